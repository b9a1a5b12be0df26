#pragma once
// requestCheck: the checksum every write request carries as "crc".
//
// It is not a secret and not a signature (the password is what authorises a
// write); it only lets the service refuse a request whose parts were cut or
// garbled on the way. Client and service must compute it identically, so this
// is the single definition both link against.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::web {

// Starting value of the running sum; part of the wire contract.
inline constexpr std::uint32_t RequestCheckSeed = 7919;
// Factor applied to the sum before each byte is added; part of the wire contract.
inline constexpr std::uint32_t RequestCheckFactor = 31;

// Continues a running check over more bytes. Each byte is taken as a signed
// 8-bit value (so bytes 0x80..0xFF count negative) and added to the sum after
// it is multiplied by the factor; arithmetic wraps modulo 2^32.
std::uint32_t requestCheckUpdate(std::uint32_t sum, std::string_view bytes) noexcept;

// The check over the concatenation name + password + record (the record is
// empty for registration, deletion and the photo operations).
std::int32_t requestCheck(std::string_view name, std::string_view password,
                          std::string_view record = {}) noexcept;

// The check over one text.
std::int32_t requestCheckOf(std::string_view text) noexcept;

// Decimal text as sent in "crc".
std::string requestCheckText(std::int32_t value);

// Parses a "crc" value: an optional "-" and 1 to 10 decimal digits within the
// signed 32-bit range; anything else gives nothing.
std::optional<std::int32_t> parseRequestCheck(std::string_view text) noexcept;

}  // namespace qv::web
