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
  static constexpr std::size_t NoBound = static_cast<std::size_t>(-1);
  // At most maxWaiters wait at once (0: none, a slot is free or the request
  // is refused); a request beyond them is refused at once, so a flood cannot
  // tie up every worker in waiting.
  explicit FairSlots(int n, std::size_t maxWaiters = NoBound) : free_(n), maxWaiters_(maxWaiters) {}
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
