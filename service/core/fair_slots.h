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
  // At most maxWaiters wait at once (0: no bound); a request beyond them is
  // refused at once, so a flood cannot tie up every worker in waiting.
  explicit FairSlots(int n, std::size_t maxWaiters = 0) : free_(n), maxWaiters_(maxWaiters) {}
  // Waits for a slot; false (and no slot held) when none came within maxWait
  // or maxWaiters are waiting already.
  bool acquire(std::chrono::steady_clock::duration maxWait);
  void release();
  // How many are waiting now.
  std::size_t waitingCount();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::list<int> waiting_;  // one node per waiter, front first
  int free_;
  std::size_t maxWaiters_;
};

}  // namespace qv::service
