/*
 * Checks the synthesised game sounds and the gate that limits how often they play. The sound tests
 * read the generated bytes as a WAV file with a 44-byte header and compare format, loudness and
 * length. The gate tests feed ids with made-up times in milliseconds, so they need neither a real
 * clock nor an audio device.
 */
#include "text/sounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace qv::text {
namespace {

// Reads a little-endian number from its highest byte down: 34 12 gives 0x12, then 0x1200 | 0x34 =
// 0x1234. The caller must keep at + bytes within the vector, and bytes at 4 or less.
std::uint32_t le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
  return v;
}

// Skips the 44-byte header and returns the largest absolute sample. The cast to int16_t restores
// the sign, so 0xFFFF counts as -1, and widening to int before abs leaves room for 32768. Without
// samples the result is 0.
int peakOf(const std::vector<std::uint8_t>& wav) {
  int peak = 0;
  for (std::size_t i = 44; i + 1 < wav.size(); i += 2)
    peak = std::max(peak, std::abs(static_cast<int>(static_cast<std::int16_t>(le(wav, i, 2)))));
  return peak;
}

TEST(Sounds, EveryIdIsAValidMonoPcmWave) {
  for (int id : SoundIds) {
    const std::vector<std::uint8_t> wav = synthesiseSound(id);
    // The checks below read fixed offsets up to byte 43, so a shorter result has to end the test
    // here.
    ASSERT_GT(wav.size(), 44u) << id;
    EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
    // The RIFF size leaves out the tag and the size field itself, 8 bytes together.
    EXPECT_EQ(le(wav, 4, 4), wav.size() - 8) << id;
    EXPECT_EQ(std::memcmp(wav.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(le(wav, 16, 4), 16u);
    EXPECT_EQ(le(wav, 20, 2), 1u);  // PCM
    EXPECT_EQ(le(wav, 22, 2), 1u);  // mono
    EXPECT_EQ(le(wav, 24, 4), static_cast<std::uint32_t>(SoundSampleRate));
    EXPECT_EQ(le(wav, 28, 4), static_cast<std::uint32_t>(SoundSampleRate * 2));
    EXPECT_EQ(le(wav, 32, 2), 2u);
    EXPECT_EQ(le(wav, 34, 2), 16u);
    EXPECT_EQ(std::memcmp(wav.data() + 36, "data", 4), 0);
    EXPECT_EQ(le(wav, 40, 4), wav.size() - 44) << id;
    EXPECT_GT(peakOf(wav), 3000) << id;
    // Staying below full scale shows that no sample was cut off at the limit.
    EXPECT_LT(peakOf(wav), 32767) << id;
    // Ends in silence, so stopping or finishing never clicks.
    EXPECT_EQ(le(wav, wav.size() - 2, 2), 0u) << id;
  }
}

TEST(Sounds, SixteenDistinctSoundsAndSilentClassZero) {
  std::set<std::vector<std::uint8_t>> distinct;
  for (int id : SoundIds) distinct.insert(synthesiseSound(id));
  // Equal sounds would collapse into one set entry and bring the count below 16.
  EXPECT_EQ(distinct.size(), 16u);
  for (int id : {0, 100, 106, 199, 201, 300, 400, 406, -1}) {
    EXPECT_TRUE(synthesiseSound(id).empty()) << id;
    EXPECT_FALSE(hasSound(id)) << id;
  }
  EXPECT_EQ(synthesiseSound(303), synthesiseSound(303));  // deterministic
}

TEST(Sounds, StrengthsGradeAndThePocketIsTheLongest) {
  for (int set : {100, 300, 400})
    for (int k = 1; k < 5; ++k) EXPECT_LT(peakOf(synthesiseSound(set + k)), peakOf(synthesiseSound(set + k + 1))) << set + k;
  const std::size_t pocket = synthesiseSound(PocketSoundId).size();
  for (int id : SoundIds) {
    if (id == PocketSoundId) continue;
    // Sizes are whole files, header included.
    EXPECT_GT(pocket, 3 * synthesiseSound(id).size()) << id;
  }
}

struct GateStep {
  int id;
  // Time is passed in by the caller, so a step can sit exactly on a limit.
  std::int64_t atMs;
  bool heard;
};

struct GateCase {
  const char* what;
  std::vector<GateStep> steps;
};

class SoundGateTable : public ::testing::TestWithParam<GateCase> {};

TEST_P(SoundGateTable, AdmitsAsTheRateLimitSays) {
  // One gate serves all steps of a case, because a step's result depends on those before it.
  SoundGate gate;
  for (const GateStep& s : GetParam().steps)
    EXPECT_EQ(gate.admit(s.id, s.atMs), s.heard) << GetParam().what << ": id " << s.id << " at " << s.atMs;
}

// Limits are inclusive: a contact at 1000 blocks through 1030, and 1031 plays. A pocket sound at
// 1010 blocks through 1100, and 1101 plays.
const std::vector<GateCase> GateCases = {
    {"the first sound plays whatever the clock", {{103, 0, true}}},
    {"two contacts 10 ms apart", {{103, 1000, true}, {104, 1010, false}}},
    {"blocked up to and including 30 ms", {{103, 1000, true}, {401, 1030, false}, {401, 1031, true}}},
    {"a refused sound does not extend the block", {{103, 1000, true}, {103, 1020, false}, {103, 1031, true}}},
    {"pocket 10 ms after a contact, then 90 ms blocked",
     {{103, 1000, true}, {200, 1010, true}, {105, 1050, false}, {301, 1100, false}, {301, 1101, true}}},
    {"pocket sounds are never blocked", {{200, 1000, true}, {200, 1001, true}, {200, 1002, true}}},
    {"class 0 is silent but blocks for 30 ms", {{100, 1000, true}, {102, 1020, false}, {102, 1031, true}}},
    {"a class-0 contact during a pocket block shortens nothing", {{200, 1000, true}, {400, 1050, false}, {101, 1091, true}}},
};

// Test names may hold only letters, digits and underscores, so the index is used instead of the
// description.
INSTANTIATE_TEST_SUITE_P(Cases, SoundGateTable, ::testing::ValuesIn(GateCases),
                         [](const auto& param) { return "case" + std::to_string(param.index); });

TEST(SoundGate, MutedAdmitsNothingAndKeepsNoBlock) {
  SoundGate gate;
  gate.setMuted(true);
  EXPECT_FALSE(gate.admit(103, 1000));
  EXPECT_FALSE(gate.admit(200, 1001));
  gate.setMuted(false);
  // Only 1 ms after the refused pocket sound, which would have blocked for 90 ms had it been
  // admitted.
  EXPECT_TRUE(gate.admit(103, 1002));  // nothing was blocked while muted
}

}  // namespace
}  // namespace qv::text
