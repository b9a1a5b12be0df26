#include "core/login_guard.h"

#include <iterator>

namespace qv::service {

bool LoginGuard::allowed(std::string_view address, TimePoint now) {
  if (maxFailures_ <= 0) return true;
  std::lock_guard lock(mutex_);
  const auto found = counts_.find(std::string(address));
  if (found == counts_.end()) return true;
  if (now - found->second.windowStart >= window_) {
    counts_.erase(found);
    return true;
  }
  return found->second.failures < maxFailures_;
}

void LoginGuard::failed(std::string_view address, TimePoint now) {
  if (maxFailures_ <= 0) return;
  std::lock_guard lock(mutex_);
  auto found = counts_.find(std::string(address));
  if (found == counts_.end()) {
    if (counts_.size() >= maxAddresses_) {
      std::erase_if(counts_, [&](const auto& entry) { return now - entry.second.windowStart >= window_; });
      // Still full: forgetting an address only gives it a fresh window.
      if (counts_.size() >= maxAddresses_) counts_.erase(counts_.begin());
    }
    found = counts_.emplace(std::string(address), Count{now, 0}).first;
  } else if (now - found->second.windowStart >= window_) {
    found->second = Count{now, 0};
  }
  ++found->second.failures;
}

}  // namespace qv::service
