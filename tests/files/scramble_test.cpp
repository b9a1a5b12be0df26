/*
 * Scrambles bytes and restores them, once in memory with scrambleBytes and once from file to file
 * with scrambleCopy, and expects the exact input back. The lengths used as parameters lie around
 * multiples of the block length, where whole blocks give way to the tail. Further tests compare
 * the added bytes with scrambleKey and check that a missing source leaves no output file.
 */
#include <gtest/gtest.h>

#include "files/scramble.h"
#include "temp_home.h"

namespace qv::files {
namespace {

using testing::TempHomeTest;

// Since 7 is odd, 256 neighbouring indices give 256 different bytes, and i / 256 shifts each
// further run by one: index 0 gives 0, index 256 gives 1793 & 0xFF = 1.
std::string everyByte(std::size_t length) {
  std::string s(length, '\0');
  for (std::size_t i = 0; i < length; ++i) s[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
  return s;
}

class ScrambleLengths : public TempHomeTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ScrambleLengths, RestoringGivesTheExactBytesBack) {
  const std::size_t length = GetParam();
  const std::string plain = everyByte(length);
  const std::string scrambled = scrambleBytes(plain, ScrambleDirection::Scramble);
  ASSERT_EQ(scrambled.size(), length);
  EXPECT_EQ(scrambleBytes(scrambled, ScrambleDirection::Restore), plain);
  // Length 0 is equal by nature and a few bytes could meet zero keys, so a difference is demanded
  // from nine bytes on.
  if (length > 8) {
    EXPECT_NE(scrambled, plain);
  }

  // The same through files, with no line-end translation.
  spit(home() / "plain", plain);
  ASSERT_TRUE(scrambleCopy(home() / "plain", home() / "scrambled", ScrambleDirection::Scramble));
  EXPECT_EQ(slurp(home() / "scrambled"), scrambled);
  ASSERT_TRUE(scrambleCopy(home() / "scrambled", home() / "restored", ScrambleDirection::Restore));
  EXPECT_EQ(slurp(home() / "restored"), plain);
}

constexpr std::size_t B = ScrambleBlockLength;
INSTANTIATE_TEST_SUITE_P(AroundTheBlockLength, ScrambleLengths,
                         ::testing::Values(0, 1, 2, B - 1, B, B + 1, 2 * B - 1, 2 * B, 2 * B + 1, 5 * B + 3, 256,
                                           4099));

TEST(Scramble, EveryByteValueSurvivesAtEveryPosition) {
  // Each of the 256 values at each offset of a block and of the tail.
  for (std::size_t length : {B + 1, 3 * B + 7}) {
    for (int value = 0; value < 256; ++value) {
      const std::string plain(length, static_cast<char>(value));
      EXPECT_EQ(scrambleBytes(scrambleBytes(plain, ScrambleDirection::Scramble), ScrambleDirection::Restore), plain);
    }
  }
}

TEST(Scramble, KeystreamDependsOnPositionAndLengthOnly) {
  const std::string a(100, 'a'), b(100, 'b');
  const std::string sa = scrambleBytes(a, ScrambleDirection::Scramble);
  const std::string sb = scrambleBytes(b, ScrambleDirection::Scramble);
  // 'b' - 'a' is 1, so equal keys leave a difference of 1 at each index; the cast keeps it modulo
  // 256 when one sum wraps.
  for (std::size_t i = 0; i < a.size(); ++i)
    EXPECT_EQ(static_cast<unsigned char>(sb[i] - sa[i]), 1u) << i;
  // The first block restarts its stream; a 64-byte file is all tail bytes.
  EXPECT_EQ(static_cast<unsigned char>(sa[0] - 'a'), scrambleKey(0, true, 100));
  EXPECT_EQ(static_cast<unsigned char>(sa[64] - 'a'), scrambleKey(1, false, 100));
}

TEST_F(TempHomeTest, ScrambleCopyOfAMissingFileFails) {
  EXPECT_FALSE(scrambleCopy(home() / "none", home() / "out", ScrambleDirection::Scramble));
  EXPECT_FALSE(std::filesystem::exists(home() / "out"));
}

}  // namespace
}  // namespace qv::files
