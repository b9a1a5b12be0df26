// Names that do not repeat across test processes: every test runs in a
// process of its own (CTest), many of them against one shared service.
#pragma once

#include <cstdint>
#include <string>

namespace qv::test {

// A random number drawn once per process.
std::uint64_t processToken();
// `count` lowercase letters, different at every call and in every process.
std::string uniqueLetters(int count);
// At most 6 letters of `prefix`, then 10 unique letters: valid for the
// service's name rule.
std::string uniqueName(const std::string& prefix);

}  // namespace qv::test
