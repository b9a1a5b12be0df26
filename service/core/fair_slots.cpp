#include "core/fair_slots.h"

namespace qv::service {

bool FairSlots::acquire(std::chrono::steady_clock::duration maxWait) {
  const auto deadline = std::chrono::steady_clock::now() + maxWait;
  std::unique_lock lock(mutex_);
  if (waiting_.size() >= maxWaiters_ && !(free_ > 0 && waiting_.empty())) return false;
  const auto me = waiting_.insert(waiting_.end(), 0);
  const bool granted =
      changed_.wait_until(lock, deadline, [&] { return free_ > 0 && waiting_.begin() == me; });
  waiting_.erase(me);
  if (granted) --free_;
  // The next in line may now be at the front (or a slot may still be free).
  changed_.notify_all();
  return granted;
}

void FairSlots::release() {
  {
    std::lock_guard lock(mutex_);
    ++free_;
  }
  changed_.notify_all();
}

std::size_t FairSlots::waitingCount() {
  std::lock_guard lock(mutex_);
  return waiting_.size();
}

}  // namespace qv::service
