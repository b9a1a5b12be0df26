/*
 * Builds lowercase names from a random per-process token mixed with an atomic call counter, so
 * threads can ask at the same time.
 */
#include "support/unique_names.h"

#include <atomic>
#include <random>

namespace qv::test {

std::uint64_t processToken() {
  static const std::uint64_t token = [] {
    std::random_device device;
    return (std::uint64_t{device()} << 32) ^ device();
  }();
  return token;
}

std::string uniqueLetters(int count) {
  static std::atomic<std::uint64_t> counter{0};
  std::uint64_t n = processToken() + 0x9E3779B97F4A7C15ull * ++counter;
  std::string letters;
  // Base-26 digits, lowest first: n = 27 and count 3 give "bba".
  for (int i = 0; i < count; ++i, n /= 26) letters += static_cast<char>('a' + n % 26);
  return letters;
}

std::string uniqueName(const std::string& prefix) { return prefix.substr(0, 6) + uniqueLetters(10); }

}  // namespace qv::test
