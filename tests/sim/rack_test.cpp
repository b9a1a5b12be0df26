/*
 * Checks how balls get onto a table, either racked from a game kind and a seed or placed from a
 * position list, and the number functions such work can draw on. Racks are compared with exact
 * equality, between two builds of the same seed or against recorded values, because a tolerance
 * would hide a drift between clients. Each test sets up its own table state, so the tests can run
 * in any order.
 */
#include "sim/rack.h"

#include <gtest/gtest.h>

#include "sim/fmath.h"
#include "sim/shot.h"

#include <cmath>
#include <limits>

namespace qv::sim {
namespace {

TEST(Rack, SameSeedSamePositionsWhateverTheAppearance) {
  for (GameKind kind : {GameKind::EightBall, GameKind::Snooker}) {
    for (int seed : {1, 2, 500, 999, 1000}) {
      TableState a, b;
      int calls = 0;
      // The callback returns a changing value from 0 to n - 1, while the second rack gets no
      // callback. Equal coordinates therefore show that these draws never feed into the seeded
      // positions.
      newRack(a, kind, seed, [&](int n) { return (++calls * 7) % n; });
      newRack(b, kind, seed);
      for (int i = 0; i < a.ballCount(); ++i) {
        EXPECT_EQ(a.balls[i].x, b.balls[i].x);
        EXPECT_EQ(a.balls[i].y, b.balls[i].y);
      }
    }
  }
}

TEST(Rack, JitterStaysWithinOneUnitBelowTheExactPlace) {
  // Steps of 37 sample 28 seeds and land on both ends, 1 and 1 + 27 * 37 = 1000.
  for (int seed = 1; seed <= 1000; seed += 37) {
    TableState s;
    newRack(s, GameKind::Snooker, seed);
    const Point cue = cueStart(GameKind::Snooker);
    EXPECT_TRUE(s.balls[0].x == cue.x || s.balls[0].x == cue.x - 1.0f);
    EXPECT_TRUE(s.balls[0].y == cue.y || s.balls[0].y == cue.y - 1.0f);
    // The lower bound is truncated as well: for a spot at 100.5 the ball may stand at 99, which is
    // less than 99.5.
    for (int i = 16; i <= 21; ++i) {
      const Point spot = snookerSpot(i);
      // trunc of a value in [c - 1, c + 1)
      EXPECT_GE(s.balls[i].x, static_cast<float>(static_cast<int>(spot.x - 1.0f))) << seed << " " << i;
      EXPECT_LT(s.balls[i].x, spot.x + 1.0f) << seed << " " << i;
      EXPECT_EQ(s.balls[i].x, static_cast<float>(static_cast<int>(s.balls[i].x)));
    }
    for (int k = 0; k < 44; ++k) {
      const float u = rackJitter(seed, k);
      EXPECT_GE(u, 0.0f);
      EXPECT_LT(u, 1.0f);
    }
  }
}

// The rack is part of the contract between two clients: pin a few of them.
TEST(Rack, KnownRacks) {
  struct Case {
    GameKind kind;
    int seed;
    const char* checksum;
    float cueX, cueY, apexX, apexY;
  } cases[] = {
      {GameKind::EightBall, 1, "14375.00", 130, 230, 650, 232},
  };
  for (const Case& c : cases) {
    TableState s;
    newRack(s, c.kind, c.seed);
    EXPECT_EQ(positionChecksum(s), c.checksum);
    EXPECT_EQ(s.balls[0].x, c.cueX);
    EXPECT_EQ(s.balls[0].y, c.cueY);
    EXPECT_EQ(s.balls[15].x, c.apexX);
    EXPECT_EQ(s.balls[15].y, c.apexY);
  }
}

TEST(Rack, ResetsTheGameState) {
  TableState s;
  newRack(s, GameKind::EightBall, 3);
  ShotRunner runner(s);
  // A real shot plus the values set by hand leave the state dirty; re-racking the same object as
  // the other game then shows that nothing carries over.
  runner.run(ShotOrigin::Own, parseShotText("651.232.95.490.485."));
  s.myGroup = 2;
  s.endResult = 1;
  s.myScore = 12;
  newRack(s, GameKind::Snooker, 3);
  EXPECT_EQ(s.ballCount(), 22);
  EXPECT_EQ(s.table.radius, 10.0f);
  EXPECT_EQ(s.shotCount, 0);
  EXPECT_EQ(s.stats[0].shots, 0);
  EXPECT_EQ(s.myGroup, 0);
  EXPECT_EQ(s.endResult, 0);
  EXPECT_EQ(s.myScore, 0);
  EXPECT_EQ(s.objectiveGroup, 1);
  EXPECT_TRUE(s.cueToD);
  EXPECT_TRUE(s.shotConfirmed);
  EXPECT_EQ(s.pottedCounter, 0);
  for (int i = 0; i < 22; ++i) EXPECT_EQ(s.balls[i].potted, 0);
}

TEST(Positions, ParsesBothSeparatorsAndRejectsMalformedLines) {
  Point out[16];
  std::string text;
  // Even lines use a point and odd ones a comma: "100.25 200", then "101,5 200".
  for (int i = 0; i < 16; ++i) text += std::to_string(100 + i) + (i % 2 ? ",5 " : ".25 ") + "200\n";
  ASSERT_EQ(parsePositions(text, 16, out), "");
  EXPECT_FLOAT_EQ(out[0].x, 100.25f);
  EXPECT_FLOAT_EQ(out[1].x, 101.5f);
  struct Case {
    const char* text;
    const char* error;
  } bad[] = {
      {"1 2\n", "expected 16 lines \"x y\", found 1"},
      {"1\n", "line 1: expected two numbers \"x y\""},
      {"1 x\n", "line 1: expected two numbers \"x y\""},
      {"1.2.3 4\n", "line 1: expected two numbers \"x y\""},
      {"9999999 4\n", "line 1: expected two numbers \"x y\""},
      {"100001 4\n", "line 1: expected two numbers \"x y\""},
  };
  for (const Case& c : bad) EXPECT_EQ(parsePositions(c.text, 16, out), c.error) << c.text;
}

TEST(Positions, OffTableObjectBallsCountAsPotted) {
  TableState s;
  newRack(s, GameKind::EightBall, 1);
  Point p[16];
  for (int i = 0; i < 16; ++i) p[i] = {i % 3 == 0 ? 15.0f : 300.0f, 100.0f + static_cast<float>(i) * 10.0f};
  placeBalls(s, p, 16);
  EXPECT_EQ(s.pottedCounter, 5);  // 3, 6, 9, 12, 15 (the cue ball never counts)
  EXPECT_EQ(s.balls[3].potted, 1);
  EXPECT_EQ(s.balls[0].potted, 0);
}

TEST(Maths, OwnFunctionsAreAccurate) {
  for (float x = -10.0f; x <= 10.0f; x += 0.01f) {
    EXPECT_NEAR(fm::sin(x), static_cast<float>(std::sin(static_cast<double>(x))), 1e-6f) << x;
    EXPECT_NEAR(fm::cos(x), static_cast<float>(std::cos(static_cast<double>(x))), 1e-6f) << x;
  }
  for (float x = -1.0f; x <= 1.0f; x += 0.001f)
    EXPECT_NEAR(fm::acos(x), static_cast<float>(std::acos(static_cast<double>(x))), 2e-6f) << x;
  // The error is taken relative to the result.
  for (double b : {20.0, 400.0, 1234.0, 20000.0})
    for (double e : {1.0 / 3, 0.1, 1.0 / 47})
      EXPECT_NEAR(fm::pow(b, e) / std::pow(b, e), 1.0, 1e-14) << b << " " << e;
  // Truncation goes towards zero, not down to -2. Too large a value gives the largest int and NaN
  // gives 0, where a plain cast would be undefined behaviour.
  EXPECT_EQ(fm::truncToInt(-1.9f), -1);
  EXPECT_EQ(fm::truncToInt(1e20f), 2147483647);
  EXPECT_EQ(fm::truncToInt(std::numeric_limits<float>::quiet_NaN()), 0);
}

}  // namespace
}  // namespace qv::sim
