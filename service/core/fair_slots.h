#pragma once
// At most n holders at once, granted in arrival order. A plain semaphore may
// let a late arrival overtake, which under a burst of logins leaves an unlucky
// one waiting many times the average.
#include <chrono>
#include <cstddef>
#include <condition_variable>
#include <list>
#include <mutex>

namespace qv::service {

class FairSlots {
 public:
  explicit FairSlots(int n) : free_(n) {}
  // Waits for a slot; false (and no slot held) when none came within maxWait.
  bool acquire(std::chrono::steady_clock::duration maxWait);
  void release();
  // How many are waiting now.
  std::size_t waitingCount();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::list<int> waiting_;  // one node per waiter, front first
  int free_;
};

}  // namespace qv::service
