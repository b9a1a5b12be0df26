#pragma once
// Counts wrong passwords per client address and refuses further password
// checks from an address that has had too many within a time window, so one
// address can neither guess passwords quickly nor keep the hashing slots busy
// for everybody else.
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qv::service {

class LoginGuard {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  // maxFailures of 0 turns the guard off.
  LoginGuard(int maxFailures, std::chrono::seconds window, std::size_t maxAddresses = 100000)
      : maxFailures_(maxFailures), window_(window), maxAddresses_(maxAddresses) {}

  // False while the address has maxFailures wrong passwords in its current window.
  bool allowed(std::string_view address, TimePoint now);
  void failed(std::string_view address, TimePoint now);

 private:
  struct Count {
    TimePoint windowStart;
    int failures = 0;
  };

  int maxFailures_;
  std::chrono::seconds window_;
  std::size_t maxAddresses_;
  std::mutex mutex_;
  std::unordered_map<std::string, Count> counts_;
};

}  // namespace qv::service
