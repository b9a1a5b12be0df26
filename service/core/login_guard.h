#pragma once
// Counts attempts per key (a client address, a name) and refuses further
// ones from a key that has spent its limit within a time window. The service
// guards password attempts with it, so one address can neither guess
// passwords quickly nor keep the hashing slots busy for everybody else, and
// bounds photo uploads.
//
// An attempt is reserved before its cost is spent, under one lock, so a burst
// of concurrent attempts from one key gets at most the limit through; an
// attempt that turns out not to count (a correct password) is given back.
#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/ports.h"

namespace qv::service {

// Thrown when an address has no attempts left in its window; the request
// changed nothing and is answered "klaida:per_daug".
struct TooManyAttempts : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class WindowedLimit {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  // A counted attempt, to be given back (a correct password) or kept.
  struct Reservation {
    std::string key;
    TimePoint windowStart;
    bool counted = false;  // false when the limit is off
  };

  // maxAttempts of 0 turns the limit off; at most maxKeys keys are tracked.
  WindowedLimit(int maxAttempts, std::chrono::seconds window, std::size_t maxKeys = 100000)
      : maxAttempts_(maxAttempts), window_(window), maxKeys_(maxKeys) {}

  // Counts one attempt for the key, or nothing when it has none left.
  std::optional<Reservation> reserve(std::string_view key, TimePoint now);
  // Gives a reserved attempt back (it did not count). An attempt of a window
  // that has ended since is not given back to the new one.
  void giveBack(const Reservation& reservation);

 private:
  struct Count {
    TimePoint windowStart;
    int attempts = 0;
  };

  int maxAttempts_;
  std::chrono::seconds window_;
  std::size_t maxKeys_;
  std::mutex mutex_;
  std::unordered_map<std::string, Count> counts_;
};

// The password vault as one request from one address sees it: every hash
// and every verification first reserves an attempt of the address (throwing
// TooManyAttempts when none is left). A hash is always an attempt kept (a
// registration spends one whatever its outcome); a verification gives its
// attempt back when the password was right.
class GuardedPasswords final : public PasswordVault {
 public:
  GuardedPasswords(PasswordVault& vault, WindowedLimit& guard, Clock& clock, std::string_view address)
      : vault_(vault), guard_(guard), clock_(clock), address_(address) {}

  std::optional<std::string> hashPassword(std::string_view password) override;
  bool verifyPassword(std::string_view key, std::string_view password, std::string_view storedHash,
                      bool mayUseRecent) override;
  void forget(std::string_view key) override { vault_.forget(key); }
  void remember(std::string_view key, std::string_view password, std::string_view storedHash) override {
    vault_.remember(key, password, storedHash);
  }
  // A wrong password refused without hashing (empty, too long): counted the same.
  void countWrong();

 private:
  WindowedLimit::Reservation reserve();

  PasswordVault& vault_;
  WindowedLimit& guard_;
  Clock& clock_;
  std::string_view address_;
};

}  // namespace qv::service
