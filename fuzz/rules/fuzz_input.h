// The fuzzers' reader of their input: bytes, bounded numbers and short texts,
// zeros once the input is used up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv::fuzz {

inline void check(bool condition) {
  if (!condition) __builtin_trap();
}

struct Input {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos = 0;
  bool empty() const { return pos >= size; }
  int byte() { return pos < size ? data[pos++] : 0; }
  int number(int n) { return n > 0 ? (byte() << 8 | byte()) % n : 0; }
  std::string text(std::size_t most) {
    std::string s;
    const std::size_t n = static_cast<std::size_t>(byte()) % (most + 1);
    for (std::size_t i = 0; i < n && pos < size; ++i) s.push_back(static_cast<char>(data[pos++]));
    return s;
  }
};

}  // namespace qv::fuzz
