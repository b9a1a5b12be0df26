#include "sim/physics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "sim/contract.h"
#include "sim/corpus.h"
#include "sim/fmath.h"
#include "sim/rack.h"
#include "sim/shot.h"

namespace qv::sim {
namespace {

// Records what a step reports.
class Recorder final : public StepSink {
 public:
  std::vector<int> drops, cushions, jaws, sounds;
  std::vector<std::pair<int, int>> contacts;
  void pocketDrop(int b) override { drops.push_back(b); }
  void ballContact(int i, int j) override { contacts.emplace_back(i, j); }
  void cushionTouch(int b) override { cushions.push_back(b); }
  void jawBounce(int b) override { jaws.push_back(b); }
  void sound(int id) override { sounds.push_back(id); }
  void afterCollisions() override {}
  void midStep() override {}
};

float speedOf(const Ball& b) { return fm::sqrt(b.vx * b.vx + b.vy * b.vy); }

Ball ballAt(float x, float y, float vx = 0, float vy = 0) {
  Ball b;
  b.x = x, b.y = y, b.vx = vx, b.vy = vy;
  return b;
}

// An eight-ball table with every object ball parked off the table, so a test
// places only the balls it needs.
TableState emptyTable(GameKind kind = GameKind::EightBall) {
  TableState s;
  newRack(s, kind, 1);
  for (int i = 1; i < s.ballCount(); ++i) s.balls[i] = ballAt(15.0f, 100.0f + 10.0f * static_cast<float>(i));
  s.balls[0] = ballAt(131.0f, 231.0f);
  return s;
}

TEST(Collide, RestingPairsNeverCollideEvenWhenOverlapping) {
  Recorder rec;
  Ball a = ballAt(300, 200), b = ballAt(310, 200);  // 10 apart, R = 11
  EXPECT_FALSE(collide(a, b, 11.0f, rec));
  EXPECT_FLOAT_EQ(a.x, 300.0f);
  EXPECT_FLOAT_EQ(b.x, 310.0f);
  EXPECT_TRUE(rec.sounds.empty());
}

TEST(Collide, HeadOnHitPassesTheSpeedToTheStruckBall) {
  Recorder rec;
  Ball a = ballAt(278.5f, 200, 2.0f, 0), b = ballAt(300, 200);
  ASSERT_TRUE(collide(a, b, 11.0f, rec));
  EXPECT_NEAR(speedOf(a), 0.0f, 1e-3f);
  EXPECT_NEAR(b.vx, 2.0f * 2.0f / (2.0f + 0.00001f), 1e-3f);
  EXPECT_NEAR(b.vy, 0.0f, 1e-3f);
  // Pulled back along its path until the balls just touch.
  EXPECT_GE(b.x - a.x, 22.0f - 0.05f);
  EXPECT_FLOAT_EQ(b.x, 300.0f);  // b was at rest and is not moved
  ASSERT_EQ(rec.sounds.size(), 1u);
  EXPECT_EQ(rec.sounds[0], 104);  // |u| cos(theta) * 1000 = 2000: class 4, not above 2000
}

TEST(Collide, CutsKeepTheSumOfSpeedsNotTheEnergy) {
  struct Case {
    float offsetY;  // how far off the line of travel the struck ball lies
  } cases[] = {{5.0f}, {12.0f}, {18.0f}, {21.0f}};
  for (const Case& c : cases) {
    Recorder rec;
    // A starts just short of touching and its next step overlaps B by 1.5.
    const float touchX = 300.0f - fm::sqrt(22.0f * 22.0f - c.offsetY * c.offsetY);
    Ball a = ballAt(touchX - 1.5f, 200.0f, 3.0f, 0.0f), b = ballAt(300.0f, 200.0f + c.offsetY);
    ASSERT_TRUE(collide(a, b, 11.0f, rec)) << c.offsetY;
    EXPECT_NEAR(speedOf(a) + speedOf(b), 3.0f, 1e-3f) << c.offsetY;
    // Both move off at right angles (equal masses), so the energy is lower
    // than it was unless one of them keeps everything.
    const float energy = speedOf(a) * speedOf(a) + speedOf(b) * speedOf(b);
    EXPECT_LE(energy, 9.0f + 1e-3f) << c.offsetY;
    const float dot = a.vx * b.vx + a.vy * b.vy;
    EXPECT_NEAR(dot / (speedOf(a) * speedOf(b) + 1e-9f), 0.0f, 0.02f) << c.offsetY;
  }
}

TEST(Collide, BallsMovingApartKeepTheirVelocities) {
  Recorder rec;
  // Overlapping, but B runs away faster than A follows.
  Ball a = ballAt(290, 200, 0.5f, 0), b = ballAt(300, 200, 3.0f, 0);
  EXPECT_FALSE(collide(a, b, 11.0f, rec));
  EXPECT_FLOAT_EQ(a.vx, 0.5f);
  EXPECT_FLOAT_EQ(b.vx, 3.0f);
}

TEST(Step, PairsAreResolvedOnceAndReportedOuterFirst) {
  TableState s = emptyTable();
  s.balls[0] = ballAt(278.5f, 200, 2.0f, 0);
  s.balls[5] = ballAt(300, 200);
  Recorder rec;
  step(s, 0, rec);
  ASSERT_EQ(rec.contacts.size(), 1u);
  EXPECT_EQ(rec.contacts[0], std::make_pair(0, 5));
  // Negative step counters (the settling pass) skip collisions entirely.
  TableState t = emptyTable();
  t.balls[0] = ballAt(278.5f, 200, 2.0f, 0);
  t.balls[5] = ballAt(300, 200);
  Recorder rec2;
  step(t, -3, rec2);
  EXPECT_TRUE(rec2.contacts.empty());
}

TEST(Step, CushionReflectsAndCountsOnlyWhenMovingIntoIt) {
  struct Case {
    const char* what;
    float x, y, vx, vy;
    float expectVx, expectVy;
  } cases[] = {
      {"into the right cushion", 825.0f, 200.0f, 1.0f, 0.0f, -1.0f, 0.0f},
      {"away from the right cushion", 825.0f, 200.0f, -1.0f, 0.0f, -1.0f, 0.0f},
      {"into the top cushion", 300.0f, 35.0f, 0.0f, -1.0f, 0.0f, 1.0f},
      {"into the left cushion", 36.0f, 200.0f, -1.0f, 0.0f, 1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    TableState s = emptyTable();
    s.balls[0] = ballAt(c.x, c.y, c.vx, c.vy);
    s.balls[0].spinX = c.vx, s.balls[0].spinY = c.vy;  // rolling
    Recorder rec;
    step(s, 0, rec);
    ASSERT_EQ(rec.cushions.size(), 1u) << c.what;
    EXPECT_NEAR(s.balls[0].vx, c.expectVx, 0.01f) << c.what;
    EXPECT_NEAR(s.balls[0].vy, c.expectVy, 0.01f) << c.what;
    EXPECT_TRUE(s.cushionOrPocket) << c.what;
  }
}

TEST(ShotStatistics, CushionTouchCountsOnlyPositiveVelocity) {
  // Moving left along the left cushion (vx = 0, vy < 0) is touched but not
  // counted; moving down along the right cushion is.
  struct Case {
    float x, vy;
    int counted;
  } cases[] = {{TableLeft + 10.0f, -1.0f, 0}, {TableRight - 10.0f, 1.0f, 1}};
  for (const Case& c : cases) {
    TableState s = emptyTable();
    s.balls[0] = ballAt(c.x, 200.0f);
    // Place by a zero-power shot, then give the velocity by hand: one step.
    ShotRunner runner(s);
    runner.begin(ShotOrigin::Own, ShotParams{static_cast<int>(c.x), 200, 0, 490, 485});
    s.balls[0].vy = c.vy * 0.1f;  // 20 units in the 200 calibration steps
    s.balls[0].spinY = c.vy * 0.1f;
    s.balls[0].x = c.x;
    s.calibrationMode = true;  // stop after 200 steps: the ball runs along the rail
    runner.runToRest();
    EXPECT_EQ(s.stats[0].cushionTouches > 0 ? 1 : 0, c.counted) << c.x;
  }
}

TEST(Step, JawRebounds) {
  // The long piece of the top-left jaw, from behind the top cushion towards
  // the table. Balls come at it from the opening's side: straight into it
  // they keep 70 % of their speed, nearly along it almost all.
  const TableGeometry t = makeTableGeometry(GameKind::EightBall);
  const JawSegment& jaw = t.jaws[0];
  const float ex = jaw.x2 - jaw.x1, ey = jaw.y2 - jaw.y1;
  const float len = fm::sqrt(ex * ex + ey * ey);
  const float ux = ex / len, uy = ey / len;  // along the jaw, towards the table
  const float nx = -uy, ny = ux;             // normal, towards the opening
  // A contact point 80 % along the jaw, away from the pocket's capture radius.
  const float cx = jaw.x1 + 0.8f * ex, cy = jaw.y1 + 0.8f * ey;
  struct Case {
    const char* what;
    float along, across;  // direction of travel in the jaw's frame
    float minKeep, maxKeep;
  } cases[] = {
      {"head on", 0.0f, -1.0f, 0.69f, 0.71f},
      {"grazing", -1.0f, -0.08f, 0.95f, 1.0f},
  };
  for (const Case& c : cases) {
    TableState s = emptyTable();
    const float dl = fm::sqrt(c.along * c.along + c.across * c.across);
    const float dirX = (c.along * ux + c.across * nx) / dl, dirY = (c.along * uy + c.across * ny) / dl;
    const float gap = 11.0f + 0.5f * (-c.across / dl);  // half a step short of touching
    s.balls[0] = ballAt(cx + nx * gap - dirX * 2.0f, cy + ny * gap - dirY * 2.0f, dirX, dirY);
    s.balls[0].spinX = dirX, s.balls[0].spinY = dirY;
    Recorder rec;
    for (int k = 0; k < 10 && rec.jaws.empty(); ++k) step(s, k, rec);
    ASSERT_EQ(rec.jaws.size(), 1u) << c.what;
    EXPECT_TRUE(rec.drops.empty()) << c.what;
    const float keep = speedOf(s.balls[0]);
    EXPECT_GE(keep, c.minKeep) << c.what;
    EXPECT_LE(keep, c.maxKeep) << c.what;
    // Reflected: now moving away from the jaw.
    EXPECT_GT(s.balls[0].vx * nx + s.balls[0].vy * ny, 0.0f) << c.what;
  }
}

TEST(Step, StopAndRestThresholds) {
  struct Case {
    float v, spin;
    bool stopped;
  } cases[] = {
      {0.0009f, 0.01f, true},     // slow and a little spin: stops
      {0.00099f, 0.0101f, false},  // too much spin
      {0.0011f, 0.0f, false},      // too fast
  };
  for (const Case& c : cases) {
    TableState s = emptyTable();
    s.physics.rollingDecay = 0.0f;  // keep the speed exactly as given
    s.physics.slidingStep = 0.0f;
    s.balls[0] = ballAt(300, 200, c.v, 0);
    s.balls[0].spinX = c.spin;
    Recorder rec;
    step(s, 0, rec);
    EXPECT_EQ(s.balls[0].vx == 0.0f && s.balls[0].spinX == 0.0f, c.stopped) << c.v << " " << c.spin;
  }
  // The table rests only when every speed is below 0.005.
  TableState s = emptyTable();
  Recorder rec;
  step(s, 0, rec);
  EXPECT_TRUE(restTest(s));
  s.balls[3].speed = 0.005f;
  EXPECT_FALSE(restTest(s));
  s.balls[3].speed = 0.00499f;
  s.balls[3].spinX = 0.0011f;
  EXPECT_FALSE(restTest(s));
}

TEST(Step, ABallAtRestInsideACaptureRadiusDrops) {
  struct Case {
    GameKind kind;
    int pocket;
    float distance;  // from the pocket centre
    bool drops;
  } cases[] = {
      {GameKind::EightBall, 0, 22.0f, true},   {GameKind::EightBall, 0, 22.01f, false},
      {GameKind::EightBall, 1, 17.6f, true},   {GameKind::EightBall, 1, 17.7f, false},
      {GameKind::Snooker, 4, 16.0f, true},     {GameKind::Snooker, 5, 20.0f, true},
  };
  for (const Case& c : cases) {
    TableState s = emptyTable(c.kind);
    const Pocket p = s.table.pockets[c.pocket];
    const float dir = c.pocket < 3 ? 1.0f : -1.0f;  // towards the cloth
    s.balls[2] = ballAt(p.x, p.y + dir * c.distance);
    Recorder rec;
    step(s, -5, rec);
    EXPECT_EQ(!rec.drops.empty(), c.drops) << c.pocket << " at " << c.distance;
    if (c.drops) {
      EXPECT_EQ(s.balls[2].potted, 1);
      EXPECT_EQ(s.pottedCounter, 1);
      EXPECT_FLOAT_EQ(s.balls[2].x, pottedColumnX(c.kind));
    }
  }
}

TEST(Step, PottedCueBallGoesFarOffAndDoesNotSetTheFlag) {
  TableState s = emptyTable();
  s.balls[0] = ballAt(25.0f, 25.0f, 0.5f, 0.0f);
  Recorder rec;
  step(s, 0, rec);
  ASSERT_EQ(rec.drops, std::vector<int>{0});
  EXPECT_FLOAT_EQ(s.balls[0].x, -100.0f);
  EXPECT_EQ(s.pottedCounter, 0);
  EXPECT_EQ(s.balls[0].potted, 0);
  EXPECT_FALSE(s.cushionOrPocket);
}

// The physics numbers of the web service.

// A snooker break with side spin, so that each of the three numbers matters.
struct ShotResult {
  std::uint64_t hash;
  int steps;
  bool aborted;
  bool operator==(const ShotResult&) const = default;
};
ShotResult breakWith(const PhysicsSettings& physics) {
  TableState s;
  newRack(s, GameKind::Snooker, 42);
  s.physics = physics;
  const ShotSummary r = ShotRunner(s).run(ShotOrigin::Other, parseShotText("659.231.80.500.485."));
  return {hashPositions(s), r.steps, r.aborted};
}

TEST(PhysicsSettings, TheBuiltInNumbersAreTheServicesDefaults) {
  const PhysicsSettings p;
  EXPECT_EQ(p.rollingDecay, 0.001f);
  EXPECT_EQ(p.slidingStep, 0.001f);
  EXPECT_EQ(p.spinGain, 5.5f);
  EXPECT_EQ(breakWith(PhysicsSettings{0.001f, 5.5f, 0.001f}), breakWith(p));
}

TEST(PhysicsSettings, EachNumberChangesTheOutcomeOfAShot) {
  const ShotResult builtIn = breakWith({});
  ASSERT_FALSE(builtIn.aborted);
  struct Case {
    const char* what;
    PhysicsSettings p;
  } cases[] = {
      {"rolling decay 0.002", {.rollingDecay = 0.002f}},
      {"rolling decay 0.0005", {.rollingDecay = 0.0005f}},
      {"sliding step 0.002", {.slidingStep = 0.002f}},
      {"spin gain 2.5", {.spinGain = 2.5f}},
  };
  for (const Case& c : cases) {
    const ShotResult r = breakWith(c.p);
    EXPECT_NE(r.hash, builtIn.hash) << c.what;
    EXPECT_FALSE(r.aborted) << c.what;
  }
  // More rolling resistance: the balls come to rest sooner.
  EXPECT_LT(breakWith({.rollingDecay = 0.002f}).steps, builtIn.steps);
  EXPECT_GT(breakWith({.rollingDecay = 0.0005f}).steps, builtIn.steps);
}

TEST(PhysicsSettings, TheRunnerKeepsTheNumbersOfTheShotsStart) {
  // Numbers replaced while a shot runs (a settings reply handled during a
  // pause) leave that shot alone and apply to the next.
  class Replacer final : public ShotListener {
   public:
    TableState* s = nullptr;
    void pauseDue(int step) override {
      if (step == 60) s->physics.rollingDecay = 0.01f;
    }
  } replacer;
  TableState s;
  newRack(s, GameKind::Snooker, 42);
  replacer.s = &s;
  ShotRunner(s, &replacer).run(ShotOrigin::Other, parseShotText("659.231.80.500.485."));
  EXPECT_EQ(hashPositions(s), breakWith({}).hash);
  TableState withOldNumbers = s;
  withOldNumbers.physics = {};
  ShotRunner(s).run(ShotOrigin::Other, parseShotText("300.100.60.490.485."));
  ShotRunner(withOldNumbers).run(ShotOrigin::Other, parseShotText("300.100.60.490.485."));
  EXPECT_NE(hashPositions(s), hashPositions(withOldNumbers));
}

TEST(PhysicsSettings, OnlyNumbersWithinTheBoundsAreUsed) {
  constexpr float Inf = std::numeric_limits<float>::infinity();
  constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    PhysicsSettings p;
    const char* problem;  // "" when usable
  } cases[] = {
      {{}, ""},
      {{0.0f, 0.0f, 0.0f}, ""},
      {{MaxSlidingStep, MaxSpinGain, MaxRollingDecay}, ""},
      {{.rollingDecay = -0.001f}, "rolling decay must be a number from 0 to 1"},
      {{.rollingDecay = 1.5f}, "rolling decay must be a number from 0 to 1"},
      {{.rollingDecay = NaN}, "rolling decay must be a number from 0 to 1"},
      {{.slidingStep = Inf}, "sliding step must be a number from 0 to 1"},
      {{.slidingStep = -0.0001f}, "sliding step must be a number from 0 to 1"},
      {{.spinGain = 101.0f}, "spin gain must be a number from 0 to 100"},
      {{.spinGain = -Inf}, "spin gain must be a number from 0 to 100"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(physicsProblem(c.p), c.problem) << c.problem;
    EXPECT_EQ(usablePhysics(c.p), *c.problem ? PhysicsSettings{} : c.p) << c.problem;
  }
}

TEST(PhysicsSettings, WithoutFrictionAShotStillEndsAtTheStepCap) {
  // Spin that no cloth turns into motion never dies down: the table never
  // rests, and the cap ends the shot.
  TableState s = emptyTable();
  s.physics = {0.0f, 0.0f, 0.0f};
  s.balls[0].spinX = 1.0f;
  const ShotSummary r = ShotRunner(s).run(ShotOrigin::Other, parseShotText("300.200.0.0.0."));
  EXPECT_TRUE(r.aborted);
  EXPECT_EQ(r.steps, contract::MaxShotSteps);
  EXPECT_TRUE(restTest(s));
  EXPECT_EQ(s.balls[0].spinX, 0.0f);
}

TEST(SoundClass, Boundaries) {
  struct Case {
    float v;
    int c;
  } cases[] = {{20.0f, 0}, {20.1f, 1}, {80.0f, 1}, {80.5f, 2}, {200.0f, 2}, {700.0f, 3}, {700.1f, 4}, {2000.1f, 5}};
  for (const Case& c : cases) EXPECT_EQ(soundClass(c.v), c.c) << c.v;
}

}  // namespace
}  // namespace qv::sim
