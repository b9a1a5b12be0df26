/*
 * Follows a shot from its wire text to resting balls: the text becomes five numbers, a ShotRunner
 * bound to a TableState turns them into cue ball velocity and spin, a main loop steps the table,
 * and a settling pass numbered from -5 follows once positions are reduced to hundredths. Calling
 * begin applies the stroke without stepping, so tests inspect the cue ball there or continue with
 * runToRest. Listeners are called from inside these loops and can watch or abort. The other tests
 * cover rounding, the checksum built on it and the cue ball's respot.
 */
#include "sim/shot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "sim/physics.h"
#include "sim/rack.h"

namespace qv::sim {
namespace {

// A '.' ends a number even when no digit came before it, so "....." gives five zeros, while
// numbers the text never reaches keep their defaults 0, 0, 0, 490, 485. Other characters are
// dropped without ending a number: "-3" reads as 3 and "4,8,5" as 485. Text after the fifth '.' is
// ignored.
TEST(ShotText, ReadsFiveNumbersAndStaysInsideMalformedText) {
  struct Case {
    const char* text;
    ShotParams expected;
  } cases[] = {
      {"651.232.95.490.485.", {651, 232, 95, 490, 485}},
      {"smugis:651.232.95.490.485.", {651, 232, 95, 490, 485}},
      {"PRIVMSG x :smugis:10.20.30.480.470.trailing 1.2.3.", {10, 20, 30, 480, 470}},
      {"200.150.0.0.0.", {200, 150, 0, 0, 0}},
      {"", {0, 0, 0, 490, 485}},                        // nothing: no stroke, centre spin
      {"100.200.50", {100, 200, 50, 490, 485}},         // last number without its '.'
      {"100.200.", {100, 200, 0, 490, 485}},            // too few numbers
      {"1a2.-3.9x5.4 9 0.4,8,5.", {12, 3, 95, 490, 485}},  // junk between digits is skipped
      {"1.2.500.490.485.", {1, 2, 95, 490, 485}},       // power capped at 95
      {"99999999999999.1.1.1.1.", {999999999, 1, 1, 1, 1}},  // no overflow
      {".....", {0, 0, 0, 0, 0}},
      {"smugis:", {0, 0, 0, 490, 485}},
  };
  for (const Case& c : cases) EXPECT_EQ(parseShotText(c.text), c.expected) << c.text;
}

TEST(ShotText, FormatsBackToTheWireForm) {
  EXPECT_EQ(formatShotText({651, 232, 95, 490, 485}), "651.232.95.490.485.");
  EXPECT_EQ(parseShotText(formatShotText({1, 2, 3, 4, 5})), (ShotParams{1, 2, 3, 4, 5}));
}

TEST(Hundredths, RoundsToNearestWithTiesAwayFromZero) {
  struct Case {
    float v;
    std::int64_t h;
    const char* text;
  } cases[] = {
      {0.125f, 13, "0.13"},     {0.375f, 38, "0.38"},   {-0.125f, -13, "-0.13"}, {731.0f, 73100, "731.00"},
      {12.344f, 1234, "12.34"}, {12.346f, 1235, "12.35"}, {-100.0f, -10000, "-100.00"}, {0.004f, 0, "0.00"},
      {-0.004f, 0, "0.00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toHundredths(c.v), c.h) << c.v;
    EXPECT_EQ(formatTwoDecimals(c.v), c.text) << c.v;
  }
  EXPECT_EQ(formatHundredths(12345, ','), "123,45");
  // A reduced value stays reduced.
  for (float v : {0.1f, 131.37f, 440.99f, 0.125f})
    EXPECT_EQ(roundToHundredth(roundToHundredth(v)), roundToHundredth(v));
}

TEST(Checksum, SumsEveryBallExactlyToTheHundredth) {
  TableState s;
  newRack(s, GameKind::Snooker, 7);
  std::int64_t expected = 0;
  for (int i = 0; i < s.ballCount(); ++i) {
    s.balls[i].x = 100.01f + static_cast<float>(i);
    s.balls[i].y = 200.02f;
    // Each coordinate is rounded to an integer before it is added, so float error cannot build up
    // over the sum.
    expected += toHundredths(s.balls[i].x) + toHundredths(s.balls[i].y);
  }
  EXPECT_EQ(positionChecksumHundredths(s), expected);
  EXPECT_EQ(positionChecksum(s), formatHundredths(expected));
  // Worked out by hand for 22 balls: x gives 22 * 100.01 + (0 + ... + 21) = 2431.22 and y gives 22
  // * 200.02 = 4400.44. The literal catches an error that toHundredths would put into both sides
  // above.
  EXPECT_EQ(positionChecksum(s), "6831.66");
}

TEST(Shot, ZeroPowerPlacesTheCueBallAndIsNoShot) {
  TableState s;
  newRack(s, GameKind::EightBall, 5);
  ShotRunner runner(s);
  const ShotSummary r = runner.run(ShotOrigin::Own, ShotParams{200, 150, 0, 0, 0});
  EXPECT_FLOAT_EQ(s.balls[0].x, 200.0f);
  EXPECT_FLOAT_EQ(s.balls[0].y, 150.0f);
  // Both loops run one step even when nothing moves, so a placement still passes through every
  // stage once.
  EXPECT_EQ(r.steps, 1);
  EXPECT_EQ(r.settlingSteps, 1);
  EXPECT_EQ(s.shotCount, 0);
  EXPECT_EQ(s.stats[0].shots, 0);
  EXPECT_FALSE(s.shotRunning);
}

TEST(Shot, StrokeCountsForTheShooterAndComesToRest) {
  for (ShotOrigin origin : {ShotOrigin::Own, ShotOrigin::Other}) {
    TableState s;
    newRack(s, GameKind::EightBall, 5);
    ShotRunner runner(s);
    runner.run(origin, parseShotText("651.232.95.490.485."));
    EXPECT_EQ(s.shotCount, 1);
    EXPECT_EQ(s.stats[shooterRow(origin)].shots, 1);
    // The two rows are 0 and 1, so this is the opponent's row, which must stay untouched.
    EXPECT_EQ(s.stats[1 - shooterRow(origin)].shots, 0);
    EXPECT_GT(s.stats[shooterRow(origin)].ballContacts, 0);
    EXPECT_EQ(s.firstTouched, 15);  // the point ball of the rack
    EXPECT_TRUE(restTest(s));
    for (int i = 0; i < s.ballCount(); ++i) {
      EXPECT_EQ(s.balls[i].x, roundToHundredth(s.balls[i].x));
      EXPECT_EQ(s.balls[i].y, roundToHundredth(s.balls[i].y));
    }
  }
}

TEST(Shot, CueVelocityAndSpinFromTheShotNumbers) {
  TableState s;
  newRack(s, GameKind::EightBall, 5);
  s.balls[0].x = 131.0f, s.balls[0].y = 231.0f;
  ShotRunner runner(s);
  // The aim point lies 200 to the right of the cue ball at the same height, so the direction is
  // (1, 0) and the speed 0.05 * 40 = 2. The spin point 490, 485 is the centre and gives no spin.
  runner.begin(ShotOrigin::Own, ShotParams{331, 231, 40, 490, 485});
  EXPECT_NEAR(s.balls[0].vx, 2.0f, 1e-5f);  // 0.05 * power, straight right
  EXPECT_NEAR(s.balls[0].vy, 0.0f, 1e-5f);
  EXPECT_EQ(s.balls[0].spinX, 0.0f);
  // Below the selector's centre: back-spin, against the direction of travel.
  newRack(s, GameKind::EightBall, 5);
  s.balls[0].x = 131.0f, s.balls[0].y = 231.0f;
  runner.begin(ShotOrigin::Own, ShotParams{331, 231, 40, 490, 500});
  EXPECT_LT(s.balls[0].spinX, -1.0f);
  EXPECT_NEAR(s.balls[0].spinY, 0.0f, 0.01f);
  // Above: follow.
  newRack(s, GameKind::EightBall, 5);
  s.balls[0].x = 131.0f, s.balls[0].y = 231.0f;
  runner.begin(ShotOrigin::Own, ShotParams{331, 231, 40, 490, 470});
  EXPECT_GT(s.balls[0].spinX, 1.0f);
  // A spin point far outside the selector reads as its rim.
  const float rim = s.balls[0].spinX;
  newRack(s, GameKind::EightBall, 5);
  s.balls[0].x = 131.0f, s.balls[0].y = 231.0f;
  runner.begin(ShotOrigin::Own, ShotParams{331, 231, 40, 490, 0});
  // The previous shot was 15 above the centre (485 - 470). This one is 485 above and is held at
  // 20, and spin grows in proportion to the offset, hence the factor 20 / 15.
  EXPECT_NEAR(s.balls[0].spinX, rim * 20.0f / 15.0f, 1e-3f);
}

TEST(Shot, AimingAtTheCueBallItselfHasNoDirection) {
  TableState s;
  newRack(s, GameKind::EightBall, 5);
  const int x = static_cast<int>(s.balls[0].x), y = static_cast<int>(s.balls[0].y);
  ShotRunner runner(s);
  // The aim vector has length zero, so there is nothing to normalise: the ball must stay put
  // despite power 95 and off-centre spin. It still counts as a shot, with 0 standing for no ball
  // touched.
  runner.run(ShotOrigin::Other, ShotParams{x, y, 95, 470, 470});
  EXPECT_FLOAT_EQ(s.balls[0].x, static_cast<float>(x));
  EXPECT_EQ(s.shotCount, 1);
  EXPECT_EQ(s.firstTouched, 0);
}

TEST(Shot, CalibrationStopsAfterExactly200StepsKeepingSpin) {
  // What the main loop left, seen at the first step of the settling pass
  // (before its friction stage).
  class FirstSettlingStep final : public ShotListener {
   public:
    TableState* s = nullptr;
    bool seen = false;
    float fastest = 0, mostSpin = 0;
    void frameBegin(int step) override {
      if (step != -5) return;
      seen = true;
      for (int i = 0; i < s->ballCount(); ++i) {
        const Ball& b = s->balls[i];
        fastest = std::max(fastest, std::fabs(b.vx) + std::fabs(b.vy));
        mostSpin = std::max(mostSpin, std::fabs(b.spinX) + std::fabs(b.spinY));
      }
    }
  } probe;
  TableState s;
  newRack(s, GameKind::EightBall, 5);
  s.calibrationMode = true;
  // Frames fall on multiples of this interval. With 5, step -5 is one of them and the probe is
  // called there; with 10 it would not be.
  s.stepsPerFrame = 5;
  s.balls[0].x = TableLeft + 500.0f;
  probe.s = &s;
  ShotRunner runner(s, &probe);
  runner.begin(ShotOrigin::Other, parseShotText("smugis:831.231.30.490.485."));
  const ShotSummary r = runner.runToRest();
  EXPECT_EQ(r.steps, 200);
  // Needed before the checks below: fastest starts at 0, so a probe that was never called would
  // pass the velocity check.
  ASSERT_TRUE(probe.seen);
  // Balls still rolling after 200 steps: every velocity is gone, the spin
  // is not.
  EXPECT_EQ(probe.fastest, 0.0f);
  EXPECT_GT(probe.mostSpin, 0.1f);
}

TEST(Shot, SettlingPassDropsABallTheReductionLeftInAPocket) {
  // The reduction to hundredths can leave a ball inside a capture radius; the
  // next step drops it even though it doesn't move.
  TableState s;
  newRack(s, GameKind::EightBall, 1);
  // An x of 15 counts as off the table, which clears every object ball before ball 4 is put back.
  for (int i = 1; i < 16; ++i) s.balls[i].x = 15.0f;
  s.balls[4].x = 21.0f;
  s.balls[4].y = 43.0f;  // exactly 2R below the top-left pocket centre
  class Drops final : public ShotListener {
   public:
    int dropped = -1;
    void pocketDrop(int b) override { dropped = b; }
  } drops;
  ShotRunner runner(s, &drops);
  runner.begin(ShotOrigin::Other, ShotParams{400, 231, 0, 0, 0});  // a placement: one step
  runner.runToRest();
  EXPECT_EQ(drops.dropped, 4);
  EXPECT_EQ(s.balls[4].potted, 1);
}

TEST(Shot, AbortStopsEveryBallWhereItIs) {
  class Aborter final : public ShotListener {
   public:
    ShotRunner* runner = nullptr;
    void pauseDue(int step) override {
      // Pauses come at steps 0, 30 and 60. Steps count from 0 and the one that asks for the abort
      // is still counted, which gives the 61 expected below.
      if (step == 60) runner->abort();
    }
  } aborter;
  TableState s;
  newRack(s, GameKind::Snooker, 3);
  s.stepsPerPause = 30;
  ShotRunner runner(s, &aborter);
  // The runner takes the listener's address and the listener needs the runner's, so this link can
  // only be made once both exist, and before run.
  aborter.runner = &runner;
  const ShotSummary r = runner.run(ShotOrigin::Own, parseShotText("659.231.95.490.485."));
  EXPECT_TRUE(r.aborted);
  EXPECT_EQ(r.steps, 61);
  EXPECT_TRUE(restTest(s));
}

TEST(Shot, ListenerSeesFramesAndPausesAtTheirIntervals) {
  class Counter final : public ShotListener {
   public:
    int frames = 0, pauses = 0, begins = 0;
    void frameBegin(int) override { ++begins; }
    void frameDue(int) override { ++frames; }
    void pauseDue(int) override { ++pauses; }
  } counter;
  TableState s;
  newRack(s, GameKind::EightBall, 9);
  s.stepsPerFrame = 10;
  s.stepsPerPause = 30;
  ShotRunner runner(s, &counter);
  const ShotSummary r = runner.run(ShotOrigin::Own, parseShotText("400.231.30.490.485."));
  EXPECT_EQ(counter.frames, counter.begins);
  // Steps 0, 10, 20 ... of the main loop and the multiples among the settling
  // pass's steps -5, -4, ...
  int frames = 0, pauses = 0;
  for (int k = 0; k < r.steps; ++k) frames += k % 10 == 0, pauses += k % 30 == 0;
  // In C++ -5 % 10 is -5, not 0, so the negative steps add no frame here. Only a settling pass of
  // at least 6 steps reaches step 0, which adds one frame and one pause.
  for (int k = -5; k < -5 + r.settlingSteps; ++k) frames += k % 10 == 0, pauses += k % 30 == 0;
  EXPECT_EQ(counter.frames, frames);
  EXPECT_EQ(counter.pauses, pauses);
}

TEST(Respot, CueBallReturnsToTheFirstFreePlaceRightOfItsStart) {
  TableState s;
  newRack(s, GameKind::EightBall, 1);
  s.balls[0].x = -100.0f;
  s.balls[7].x = 140.0f;  // blocks the start position (131, 231)
  // Same height as the start, so the distance is purely horizontal: 9 at x = 131, and exactly 22
  // at 162, which is still too close.
  s.balls[7].y = 231.0f;
  respotCueBall(s);
  EXPECT_FLOAT_EQ(s.balls[0].x, 163.0f);  // first x with distance > 22 from 140
  EXPECT_FLOAT_EQ(s.balls[0].y, 231.0f);
}

}  // namespace
}  // namespace qv::sim
