/*
 * Keeps a counter with a fixed time window per key and places it in front of the password vault.
 * The mutex covers only the counting, so no hash runs under it; the Reservation carries the window
 * start, by which giveBack recognises the count it came from.
 */
#include "core/login_guard.h"

namespace qv::service {

std::optional<WindowedLimit::Reservation> WindowedLimit::reserve(std::string_view key, TimePoint now) {
  if (maxAttempts_ <= 0) return Reservation{std::string(key), now, false};
  std::lock_guard lock(mutex_);
  auto found = counts_.find(std::string(key));
  if (found == counts_.end()) {
    if (counts_.size() >= maxKeys_) {
      std::erase_if(counts_, [&](const auto& entry) { return now - entry.second.windowStart >= window_; });
      // Still full: forgetting a key only gives it a fresh window.
      if (counts_.size() >= maxKeys_) counts_.erase(counts_.begin());
    }
    found = counts_.emplace(std::string(key), Count{now, 0}).first;
  } else if (now - found->second.windowStart >= window_) {
    // The window runs from its first attempt and is not extended by later ones.
    found->second = Count{now, 0};
  }
  // With a limit of 30, the 30th attempt raises 29 to 30 and passes; the 31st is refused and not
  // counted.
  if (found->second.attempts >= maxAttempts_) return std::nullopt;
  ++found->second.attempts;
  return Reservation{std::string(key), found->second.windowStart, true};
}

void WindowedLimit::giveBack(const Reservation& reservation) {
  if (!reservation.counted) return;
  std::lock_guard lock(mutex_);
  const auto found = counts_.find(reservation.key);
  // The entry may have been dropped or restarted meanwhile.
  if (found == counts_.end() || found->second.windowStart != reservation.windowStart) return;
  if (found->second.attempts > 0) --found->second.attempts;
}

WindowedLimit::Reservation GuardedPasswords::reserve() {
  auto reservation = guard_.reserve(address_, clock_.now());
  if (!reservation) throw TooManyAttempts("too many password attempts from one address");
  return std::move(*reservation);
}

std::optional<std::string> GuardedPasswords::hashPassword(std::string_view password) {
  const auto reservation = reserve();
  try {
    return vault_.hashPassword(password);
  } catch (const Overloaded&) {
    guard_.giveBack(reservation);  // no hash was spent
    throw;
  }
}

bool GuardedPasswords::verifyPassword(std::string_view key, std::string_view password, std::string_view storedHash,
                                      bool mayUseRecent) {
  const auto reservation = reserve();
  bool matches = false;
  try {
    matches = vault_.verifyPassword(key, password, storedHash, mayUseRecent);
  } catch (const Overloaded&) {
    guard_.giveBack(reservation);
    throw;
  }
  if (matches) guard_.giveBack(reservation);
  return matches;
}

// Dropping the reservation keeps the attempt counted; this too throws TooManyAttempts when none is
// left.
void GuardedPasswords::countWrong() { reserve(); }

}  // namespace qv::service
