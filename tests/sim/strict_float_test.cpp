// The floating point mode every shot needs, and what happens when a library
// or a build has changed it.
#include "sim/strict_float.h"

#include <gtest/gtest.h>

#include "sim/corpus.h"
#include "sim/rack.h"
#include "sim/shot.h"

#if defined(__x86_64__)
#include <xmmintrin.h>

namespace qv::sim {
namespace {

constexpr unsigned Ftz = 1u << 15, Daz = 1u << 6, RoundTowardZero = 3u << 13;

// Restores the mode the test found, whatever the test does to it.
class FloatModeTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = _mm_getcsr(); }
  void TearDown() override { _mm_setcsr(saved_); }
  unsigned saved_ = 0;
};

// A product whose exact result is subnormal: zero when flushed.
float tinyProduct() {
  volatile float a = 1.0e-38f, b = 0.01f;
  return a * b;
}

TEST_F(FloatModeTest, FlushToZeroAndDenormalsAreZeroAreTurnedOffAndReported) {
  struct Case {
    const char* what;
    unsigned bits;
    bool ftz, daz, rounding;
    const char* text;
  } cases[] = {
      {"flush-to-zero", Ftz, true, false, false, "flush-to-zero was on"},
      {"denormals-are-zero", Daz, false, true, false, "denormals-are-zero was on"},
      {"both, as fast-math start-up code sets them", Ftz | Daz, true, true, false, "flush-to-zero was on, denormals"},
      {"rounding towards zero", RoundTowardZero, false, false, true, "rounding was not to nearest"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    _mm_setcsr(saved_ | c.bits);
    if (c.ftz) {
      ASSERT_EQ(tinyProduct(), 0.0f);  // the mode really is on
    }
    const FloatEnvironmentCheck check = enforceStrictFloatEnvironment();
    EXPECT_EQ(check.flushToZeroWasOn, c.ftz);
    EXPECT_EQ(check.denormalsAreZeroWasOn, c.daz);
    EXPECT_EQ(check.roundingWasOff, c.rounding);
    EXPECT_TRUE(check.strict);
    EXPECT_EQ(_mm_getcsr() & (Ftz | Daz | RoundTowardZero), 0u);
    EXPECT_GT(tinyProduct(), 0.0f);
    EXPECT_NE(describe(check).find(c.text), std::string::npos) << describe(check);
  }
  // Nothing to do the second time, and nothing to say.
  const FloatEnvironmentCheck again = enforceStrictFloatEnvironment();
  EXPECT_FALSE(again.changed());
  EXPECT_TRUE(again.strict);
  EXPECT_EQ(describe(again), "");
}

TEST_F(FloatModeTest, AShotStartsInTheStrictModeWhateverItFound) {
  TableState reference;
  newRack(reference, GameKind::Snooker, 42);
  ShotRunner(reference).run(ShotOrigin::Other, parseShotText("659.231.95.490.485."));

  TableState s;
  newRack(s, GameKind::Snooker, 42);
  _mm_setcsr(saved_ | Ftz | Daz);
  ShotRunner(s).run(ShotOrigin::Other, parseShotText("659.231.95.490.485."));
  EXPECT_EQ(_mm_getcsr() & (Ftz | Daz), 0u);
  EXPECT_EQ(hashPositions(s), hashPositions(reference));
}

TEST(FloatEnvironmentText, NamesWhatCannotBeFixed) {
  FloatEnvironmentCheck c;
  c.flushToZeroWasOn = true;
  c.strict = false;
  const std::string text = describe(c);
  EXPECT_NE(text.find("cannot be set"), std::string::npos) << text;
  EXPECT_NE(text.find("flush-to-zero was on"), std::string::npos) << text;
}

}  // namespace
}  // namespace qv::sim

#endif
