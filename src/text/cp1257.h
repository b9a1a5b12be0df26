// Windows-1257 (Baltic) <-> Unicode. Every text on the wire, in files and in
// the service is Windows-1257 bytes; the widgets and the source files speak
// UTF-8. These conversions are the one place where the two meet.
//
// Nothing here throws or fails: a character that Windows-1257 cannot hold
// (and a malformed UTF-8 sequence) becomes "?", and so does one of the twelve
// bytes that Windows-1257 leaves unassigned (0x81 0x83 0x88 0x8A 0x8C 0x90
// 0x98 0x9A 0x9C 0x9F 0xA1 0xA5) when it is turned back into UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv::text {

inline constexpr char UnmappableReplacement = '?';

// The Unicode code point of one Windows-1257 byte; empty for an unassigned byte.
std::optional<char32_t> cp1257ToCodePoint(unsigned char byte);

// The Windows-1257 byte of a code point; empty when the code page lacks it.
std::optional<unsigned char> codePointToCp1257(char32_t codePoint);

// UTF-8 text to Windows-1257 bytes. Unmappable characters become one "?"
// each; a malformed UTF-8 sequence becomes one "?" per maximal invalid part.
std::string utf8ToCp1257(std::string_view utf8);

// The same, but refusing (empty result) a text with a character the code page
// lacks or a malformed sequence: for texts that must arrive exactly.
std::optional<std::string> utf8ToCp1257Exact(std::string_view utf8);

// Windows-1257 bytes to UTF-8 text. Unassigned bytes become "?".
std::string cp1257ToUtf8(std::string_view cp1257);

}  // namespace qv::text
