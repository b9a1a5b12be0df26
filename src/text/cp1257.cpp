#include "text/cp1257.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace qv::text {
namespace {

// Code points of the bytes 0x80 ... 0xFF; 0 marks an unassigned byte
// (0x00 itself is below this range, so 0 is free as a marker).
constexpr std::array<char16_t, 128> HighHalf = {
    0x20AC, 0x0000, 0x201A, 0x0000, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x0000, 0x2030, 0x0000, 0x2039, 0x0000, 0x00A8, 0x02C7, 0x00B8,  // 0x88
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x0000, 0x2122, 0x0000, 0x203A, 0x0000, 0x00AF, 0x02DB, 0x0000,  // 0x98
    0x00A0, 0x0000, 0x00A2, 0x00A3, 0x00A4, 0x0000, 0x00A6, 0x00A7,  // 0xA0
    0x00D8, 0x00A9, 0x0156, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00C6,  // 0xA8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x00F8, 0x00B9, 0x0157, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00E6,  // 0xB8
    0x0104, 0x012E, 0x0100, 0x0106, 0x00C4, 0x00C5, 0x0118, 0x0112,  // 0xC0
    0x010C, 0x00C9, 0x0179, 0x0116, 0x0122, 0x0136, 0x012A, 0x013B,  // 0xC8
    0x0160, 0x0143, 0x0145, 0x00D3, 0x014C, 0x00D5, 0x00D6, 0x00D7,  // 0xD0
    0x0172, 0x0141, 0x015A, 0x016A, 0x00DC, 0x017B, 0x017D, 0x00DF,  // 0xD8
    0x0105, 0x012F, 0x0101, 0x0107, 0x00E4, 0x00E5, 0x0119, 0x0113,  // 0xE0
    0x010D, 0x00E9, 0x017A, 0x0117, 0x0123, 0x0137, 0x012B, 0x013C,  // 0xE8
    0x0161, 0x0144, 0x0146, 0x00F3, 0x014D, 0x00F5, 0x00F6, 0x00F7,  // 0xF0
    0x0173, 0x0142, 0x015B, 0x016B, 0x00FC, 0x017C, 0x017E, 0x02D9,  // 0xF8
};

struct ReverseEntry {
  char16_t codePoint;
  unsigned char byte;
};

constexpr std::size_t AssignedHighCount =
    static_cast<std::size_t>(std::count_if(HighHalf.begin(), HighHalf.end(),
                                           [](char16_t c) { return c != 0; }));

// The high half sorted by code point, for the encoder's binary search.
constexpr std::array<ReverseEntry, AssignedHighCount> buildReverse() {
  std::array<ReverseEntry, AssignedHighCount> out{};
  std::size_t n = 0;
  for (std::size_t i = 0; i < HighHalf.size(); ++i) {
    if (HighHalf[i] != 0) {
      out[n++] = {HighHalf[i], static_cast<unsigned char>(0x80 + i)};
    }
  }
  std::sort(out.begin(), out.end(),
            [](const ReverseEntry& a, const ReverseEntry& b) { return a.codePoint < b.codePoint; });
  return out;
}

constexpr auto Reverse = buildReverse();

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Decodes one UTF-8 character at `pos`. Returns the code point (empty for a
// malformed sequence) and the number of bytes consumed (at least 1). Follows
// the Unicode "maximal subpart" rule, so a broken sequence never swallows the
// character that follows it.
std::pair<std::optional<char32_t>, std::size_t> decodeUtf8(std::string_view s, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(s[pos]);
  if (lead < 0x80) return {lead, 1};

  std::size_t length = 0;
  unsigned char secondLow = 0x80;
  unsigned char secondHigh = 0xBF;
  char32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
    if (lead == 0xE0) secondLow = 0xA0;   // no overlong forms
    if (lead == 0xED) secondHigh = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
    if (lead == 0xF0) secondLow = 0x90;   // no overlong forms
    if (lead == 0xF4) secondHigh = 0x8F;  // nothing above U+10FFFF
  } else {
    return {std::nullopt, 1};
  }

  for (std::size_t k = 1; k < length; ++k) {
    if (pos + k >= s.size()) return {std::nullopt, k};
    const auto b = static_cast<unsigned char>(s[pos + k]);
    const unsigned char low = k == 1 ? secondLow : 0x80;
    const unsigned char high = k == 1 ? secondHigh : 0xBF;
    if (b < low || b > high) return {std::nullopt, k};
    cp = (cp << 6) | (b & 0x3F);
  }
  return {cp, length};
}

}  // namespace

std::optional<char32_t> cp1257ToCodePoint(unsigned char byte) {
  if (byte < 0x80) return byte;
  const char16_t cp = HighHalf[byte - 0x80];
  if (cp == 0) return std::nullopt;
  return cp;
}

std::optional<unsigned char> codePointToCp1257(char32_t codePoint) {
  if (codePoint < 0x80) return static_cast<unsigned char>(codePoint);
  if (codePoint > 0xFFFF) return std::nullopt;
  const auto it = std::lower_bound(
      Reverse.begin(), Reverse.end(), codePoint,
      [](const ReverseEntry& e, char32_t cp) { return static_cast<char32_t>(e.codePoint) < cp; });
  if (it == Reverse.end() || it->codePoint != codePoint) return std::nullopt;
  return it->byte;
}

namespace {

// UTF-8 to Windows-1257; a character the code page lacks becomes "?", or ends
// the conversion with nothing when `exact`.
std::optional<std::string> encodeCp1257(std::string_view utf8, bool exact) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const auto [cp, used] = decodeUtf8(utf8, pos);
    pos += used;
    const auto byte = cp ? codePointToCp1257(*cp) : std::nullopt;
    if (!byte && exact) return std::nullopt;
    out.push_back(byte ? static_cast<char>(*byte) : UnmappableReplacement);
  }
  return out;
}

}  // namespace

std::string utf8ToCp1257(std::string_view utf8) { return *encodeCp1257(utf8, false); }

std::optional<std::string> utf8ToCp1257Exact(std::string_view utf8) { return encodeCp1257(utf8, true); }

std::string cp1257ToUtf8(std::string_view cp1257) {
  std::string out;
  out.reserve(cp1257.size() * 2);
  for (const char c : cp1257) {
    const auto cp = cp1257ToCodePoint(static_cast<unsigned char>(c));
    if (cp) {
      appendUtf8(out, *cp);
    } else {
      out.push_back(UnmappableReplacement);
    }
  }
  return out;
}

}  // namespace qv::text
