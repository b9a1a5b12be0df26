/*
 * Checks how replay speeds map to pacing and how ReplayCursor walks through the positions of a
 * recorded game. threePositions() builds a list with the oldest position at its head, as a record
 * read back has it, and the cursor numbers it from 1 up to the final table.
 */
#include "files/replay.h"

#include <gtest/gtest.h>

#include "sim/aiming.h"
#include "sim/rack.h"

namespace qv::files {
namespace {

TEST(ReplayPacing, FiveSpeeds) {
  struct Case {
    int speed;
    ReplayPacing expected;
  } cases[] = {
      {1, {1, 1, 20}}, {2, {10, 3, 20}}, {3, {30, 12, 5}}, {4, {30, 24, 2}}, {5, {30, 20, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(replayPacing(c.speed, 12, 5), c.expected) << c.speed;
  EXPECT_EQ(replayPacing(2, 3, 0).stepsPerFrame, 1);  // never below one
}

// A record of three positions: two shots and the final table.
SnapshotList threePositions() {
  sim::TableState s;
  sim::newRack(s, sim::GameKind::EightBall, 1);
  SnapshotList list;
  takeSnapshot(list, s, {651, 232, 95, 490, 485});
  s.balls[0].x = 400.0f;
  takeSnapshot(list, s, {300, 300, 0, 0, 0});
  s.balls[0].x = 300.0f;
  takeSnapshot(list, s, {300, 300, 0, 0, 0});
  // A record read back links newest first: re-link in file order.
  SnapshotList read;
  for (const PositionSnapshot& e : list.fromHead()) read.link(e);
  return read;
}

TEST(ReplayCursor, PositionsRunFromTheStartToTheFinalTable) {
  ReplayCursor c(threePositions());
  ASSERT_EQ(c.count(), 3);
  // The label counts shots rather than positions: three positions hold two shots and the final
  // table, so position 1 reads 0/2 and position 2 reads 1/2.
  EXPECT_EQ(c.label(), "0/2");
  sim::TableState s;
  sim::newRack(s, sim::GameKind::EightBall, 1);
  const float startX = s.balls[0].x;
  s.balls[0].x = 700.0f;
  s.balls[0].vx = 3.0f;
  c.applyTo(s);
  EXPECT_EQ(s.balls[0].x, startX);
  EXPECT_EQ(s.balls[0].vx, 0.0f);
  EXPECT_EQ(c.gauge(), sim::barForPower(95));
  c.setPosition(2);
  EXPECT_EQ(c.label(), "1/2");
  c.applyTo(s);
  EXPECT_EQ(s.balls[0].x, 400.0f);
  EXPECT_EQ(c.spinPoint(), std::make_pair(490, 485));  // (0, 0) shows the centre
  // Positions out of range are clamped, 99 to the last and -4 to the first.
  c.setPosition(99);
  EXPECT_TRUE(c.atEnd());
  EXPECT_EQ(c.gauge(), 0);
  c.applyTo(s);
  EXPECT_EQ(s.balls[0].x, 300.0f);
  c.setPosition(-4);
  EXPECT_EQ(c.position(), 1);
}

}  // namespace
}  // namespace qv::files
