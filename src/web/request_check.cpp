/*
 * Computes the check over the parts of a request and converts it to and from decimal text. Both
 * entry points run requestCheckUpdate from the same seed, so feeding the parts in turn equals
 * feeding their concatenation. The sum stays unsigned while it runs, so overflow wraps, and turns
 * signed at the end.
 */
#include "web/request_check.h"

namespace qv::web {

std::uint32_t requestCheckUpdate(std::uint32_t sum, std::string_view bytes) noexcept {
  for (const char c : bytes) {
    // char -> int8 -> int32 sign-extends; the conversion to uint32 is modular.
    const auto value = static_cast<std::int32_t>(static_cast<std::int8_t>(c));
    // From the seed 7919, "a" (97) gives 7919 * 31 + 97 = 245586; a byte 0xFF would subtract 1.
    sum = sum * RequestCheckFactor + static_cast<std::uint32_t>(value);
  }
  return sum;
}

std::int32_t requestCheck(std::string_view name, std::string_view password,
                          std::string_view record) noexcept {
  std::uint32_t sum = RequestCheckSeed;
  sum = requestCheckUpdate(sum, name);
  sum = requestCheckUpdate(sum, password);
  sum = requestCheckUpdate(sum, record);
  return static_cast<std::int32_t>(sum);  // modular since C++20
}

std::int32_t requestCheckOf(std::string_view text) noexcept {
  return static_cast<std::int32_t>(requestCheckUpdate(RequestCheckSeed, text));
}

std::string requestCheckText(std::int32_t value) { return std::to_string(value); }

std::optional<std::int32_t> parseRequestCheck(std::string_view text) noexcept {
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  // A lone "-" is empty by now and is refused here.
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::int64_t magnitude = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    magnitude = magnitude * 10 + (c - '0');
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  // The sign is applied before the range test, so -2147483648 passes and 2147483648 does not.
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

}  // namespace qv::web
