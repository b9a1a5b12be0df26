/*
 * Checks the conversion between UTF-8 and Windows-1257 from several sides: fixed letter pairs, a
 * round trip over the 256 byte values, comparison with iconv, and malformed input. The helpers at
 * the top supply one-byte strings and the list of bytes that the code page leaves unassigned,
 * which three of the tests share. The lenient conversion replaces what it cannot map with "?",
 * while the exact one gives no result, and the last test covers that difference.
 */
#include "text/cp1257.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <array>
#include <optional>
#include <string>

namespace qv::text {
namespace {

// Built from a count and a character so that byte 0x00 gives a string of length 1; taken from a C
// string it would be empty.
std::string byteString(unsigned char b) { return std::string(1, static_cast<char>(b)); }

// These 12 bytes have no character in the code page, which leaves 244 that must survive a round
// trip.
constexpr std::array<unsigned char, 12> UnassignedBytes = {0x81, 0x83, 0x88, 0x8A, 0x8C, 0x90,
                                                           0x98, 0x9A, 0x9C, 0x9F, 0xA1, 0xA5};

bool isUnassigned(unsigned char b) {
  for (const auto u : UnassignedBytes) {
    if (u == b) return true;
  }
  return false;
}

TEST(Cp1257, LithuanianLettersHaveTheirBytesAndRoundTrip) {
  struct Letter {
    const char* utf8;
    unsigned char byte;
  };
  const Letter letters[] = {
      {"ą", 0xE0}, {"č", 0xE8}, {"ę", 0xE6}, {"ė", 0xEB}, {"į", 0xE1}, {"š", 0xF0},
      {"ų", 0xF8}, {"ū", 0xFB}, {"ž", 0xFE}, {"Ą", 0xC0}, {"Č", 0xC8}, {"Ę", 0xC6},
      {"Ė", 0xCB}, {"Į", 0xC1}, {"Š", 0xD0}, {"Ų", 0xD8}, {"Ū", 0xDB}, {"Ž", 0xDE},
  };
  std::string allUtf8;
  std::string allBytes;
  for (const auto& letter : letters) {
    SCOPED_TRACE(letter.utf8);
    EXPECT_EQ(utf8ToCp1257(letter.utf8), byteString(letter.byte));
    EXPECT_EQ(cp1257ToUtf8(byteString(letter.byte)), letter.utf8);
    allUtf8 += letter.utf8;
    allBytes += static_cast<char>(letter.byte);
  }
  EXPECT_EQ(utf8ToCp1257(allUtf8), allBytes);
  EXPECT_EQ(cp1257ToUtf8(allBytes), allUtf8);
  // The literal is split after \xDE because the "a" that follows is a hex digit and would be read
  // as part of the escape.
  EXPECT_EQ(utf8ToCp1257("Žaidimas: pulas-8\n"), "\xDE" "aidimas: pulas-8\n");
}

TEST(Cp1257, EveryAssignedByteRoundTripsAndUnassignedBecomeQuestionMark) {
  for (int i = 0; i < 256; ++i) {
    const auto b = static_cast<unsigned char>(i);
    SCOPED_TRACE(i);
    const std::string utf8 = cp1257ToUtf8(byteString(b));
    if (isUnassigned(b)) {
      EXPECT_FALSE(cp1257ToCodePoint(b).has_value());
      EXPECT_EQ(utf8, "?");
    } else {
      // ASSERT, not EXPECT: the next line dereferences the optional, which must hold a value by
      // then.
      ASSERT_TRUE(cp1257ToCodePoint(b).has_value());
      EXPECT_EQ(codePointToCp1257(*cp1257ToCodePoint(b)), b);
      EXPECT_EQ(utf8ToCp1257(utf8), byteString(b));
    }
  }
}

TEST(Cp1257, AllBytesInOneStringIncludingNul) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  std::string expected = bytes;
  // The first conversion already turns an unassigned byte into "?", and the way back keeps that
  // mark. The length stays 256, and the NUL at index 0 does not end the string.
  for (const auto u : UnassignedBytes) expected[u] = '?';
  EXPECT_EQ(utf8ToCp1257(cp1257ToUtf8(bytes)), expected);
}

// The system's own converter is an independent source for the code page.
TEST(Cp1257, AgreesWithSystemIconvForEveryByte) {
  iconv_t cd = iconv_open("UTF-8", "CP1257");
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "iconv has no CP1257";
  for (int i = 0x80; i < 256; ++i) {
    SCOPED_TRACE(i);
    char in[1] = {static_cast<char>(i)};
    char out[8] = {};
    char* inPtr = in;
    char* outPtr = out;
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    // A call without buffers puts the descriptor back into its initial state, so a failed byte
    // leaves nothing behind for the next one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    const bool systemMaps = rc != static_cast<std::size_t>(-1);
    // Where iconv maps the byte, both results must agree; where it refuses, the byte must be on
    // the unassigned list. A byte that iconv maps but the list names would fail the first check,
    // unless iconv gives "?" too.
    if (systemMaps) {
      EXPECT_EQ(cp1257ToUtf8(byteString(static_cast<unsigned char>(i))),
                std::string(out, sizeof out - outLeft));
    } else {
      EXPECT_TRUE(isUnassigned(static_cast<unsigned char>(i)));
    }
  }
  iconv_close(cd);
}

TEST(Cp1257, UnmappableAndMalformedInputBecomesQuestionMarks) {
  struct Case {
    std::string utf8;
    std::string expected;
  };
  // The number of marks follows from how far a sequence could still be valid. E2 82 is a proper
  // start of a three-byte character, so it gives one "?". After F4 the byte 90 is not allowed, so
  // F4 90 80 80 falls apart into four.
  const Case cases[] = {
      {"", ""},
      {"abc", "abc"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      {"€„”–", "\x80\x84\x94\x96"},
      {"Ѐ", "?"},                  // Cyrillic
      {"漢字", "??"},               // one "?" per character, not per byte
      {"a😀b", "a?b"},             // four-byte sequence
      {"\xC3", "?"},               // truncated at the end
      {"\xC3(", "?("},             // broken sequence does not eat the next character
      {"\xE2\x82x", "?x"},         // maximal invalid part is one "?"
      {"\xC0\xAF", "??"},          // overlong
      {"\xED\xA0\x80", "???"},     // surrogate
      {"\xF4\x90\x80\x80", "????"},// above U+10FFFF
      {"\xFF\xFE", "??"},
      {"\x80", "?"},               // lone continuation byte
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(utf8ToCp1257(c.utf8), c.expected);
  }
}

TEST(Cp1257, CodePointLookupEdges) {
  EXPECT_EQ(codePointToCp1257(0x00), 0x00);
  EXPECT_EQ(codePointToCp1257(0x7F), 0x7F);
  EXPECT_EQ(codePointToCp1257(0x0080), std::nullopt);  // C1 control, not in the code page
  EXPECT_EQ(codePointToCp1257(0x00E9), 0xE9);
  EXPECT_EQ(codePointToCp1257(0x02D9), 0xFF);
  // Byte 0x80 belongs to the euro sign, so code point 0x80 above has no byte even though the
  // numbers are equal.
  EXPECT_EQ(codePointToCp1257(0x20AC), 0x80);
  EXPECT_EQ(codePointToCp1257(0xFFFD), std::nullopt);
  EXPECT_EQ(codePointToCp1257(0x1F600), std::nullopt);
  EXPECT_EQ(codePointToCp1257(0x110000), std::nullopt);
}

}  // namespace
// Where the lenient conversion would write "?", the exact one returns an empty result, so a caller
// can tell a loss from a question mark that was in the text.
TEST(Cp1257Exact, ConvertsBalticLettersAndRefusesTheRest) {
  EXPECT_EQ(utf8ToCp1257Exact("ąčęėįšųūž ĄČĘĖĮŠŲŪŽ €"), std::string("\xE0\xE8\xE6\xEB\xE1\xF0\xF8\xFB\xFE \xC0\xC8\xC6\xCB\xC1\xD0\xD8\xDB\xDE \x80"));
  EXPECT_FALSE(utf8ToCp1257Exact("中"));
  EXPECT_FALSE(utf8ToCp1257Exact("\xC0\xAF"));  // overlong "/"
  EXPECT_FALSE(utf8ToCp1257Exact("\xC4"));      // cut short
}


}  // namespace qv::text
