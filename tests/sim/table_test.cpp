/*
 * Checks the fixed layout that the physics and the rules read: pockets, cushion codes, jaw
 * segments, ball groups, spots and the column for potted balls. Geometry comes from
 * makeTableGeometry for each game, and the tests probe it at boundary points or over a grid. A
 * ball's x alone tells whether it is in play, which the group counts and the potted column rely
 * on.
 */
#include "sim/table.h"

#include <gtest/gtest.h>

#include "sim/physics.h"
#include "sim/rack.h"

namespace qv::sim {
namespace {

// Only x is set because y plays no part. Other code takes a ball out of play by giving it x = 15,
// so the comparison must stay strict.
TEST(Table, OnTableThresholdIsStrict) {
  Ball b;
  b.x = 15.0f;
  EXPECT_FALSE(b.onTable());
  b.x = 15.01f;
  EXPECT_TRUE(b.onTable());
}

TEST(Table, PocketsAndCaptureRadii) {
  struct Case {
    GameKind kind;
    float corner, middle;
  } cases[] = {{GameKind::EightBall, 22.0f, 17.6f}, {GameKind::Snooker, 20.0f, 16.0f}};
  for (const Case& c : cases) {
    const TableGeometry t = makeTableGeometry(c.kind);
    EXPECT_FLOAT_EQ(t.pockets[0].x, 21.0f);
    EXPECT_FLOAT_EQ(t.pockets[1].x, 431.0f);
    EXPECT_FLOAT_EQ(t.pockets[5].y, 441.0f);
    // Pockets 0, 2, 3 and 5 are the corners, 1 and 4 the middles. A middle pocket captures at 0.8
    // of the corner radius: 17.6 against 22, 16 against 20.
    for (int p : {0, 2, 3, 5}) EXPECT_FLOAT_EQ(t.captureRadius[p], c.corner);
    for (int p : {1, 4}) EXPECT_FLOAT_EQ(t.captureRadius[p], c.middle);
  }
}

TEST(Table, CushionCodesAtTheOpeningsAndEnds) {
  const TableGeometry t = makeTableGeometry(GameKind::EightBall);
  const float R = t.radius, M = MiddleX, F = t.middleMouth, E = t.cornerMouth;
  struct Case {
    const char* what;
    // The ball's centre, so touching a cushion means lying one radius R inside the edge.
    float x, y;
    // 1 top, 2 right, 3 bottom, 4 left, 0 for no cushion. The limits are not symmetric: the middle
    // opening ends 2 short on its right side, and the same lower end counts on the right edge but
    // not on the left. Evening out a comparison changes these rows.
    int code;
  } cases[] = {
      {"top, left of the middle opening", M - F - 0.5f, TableTop + R, 1},
      {"top, at the opening's left edge", M - F, TableTop + R, 0},
      {"top, at the opening's right edge", M + F - 2.0f, TableTop + R, 0},
      {"top, just right of the opening", M + F - 1.9f, TableTop + R, 1},
      {"top, inside the corner mouth", TableLeft + E - 1.0f, TableTop + R, 0},
      {"top, where the cushion starts", TableLeft + E - 0.9f, TableTop + R, 1},
      {"bottom, mid table", 300.0f, TableBottom - R, 3},
      {"right edge, lower end (inclusive)", TableRight - R, TableBottom - E + 1.0f, 2},
      {"left edge, lower end (strict)", TableLeft + R, TableBottom - E + 1.0f, 0},
      {"left edge, just above the end", TableLeft + R, TableBottom - E + 0.9f, 4},
      {"right edge, just below its upper end", TableRight - R, TableTop + E, 2},
      {"middle of the table", 400.0f, 200.0f, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(cushionCode(t, c.x, c.y), c.code) << c.what;
}

// The jaw test only looks at the segments of the ball's pocket column and
// band: every centre strictly inside a segment's box must find that segment
// there.
TEST(Table, EveryJawBoxLiesInItsColumnAndBand) {
  for (GameKind kind : {GameKind::EightBall, GameKind::Snooker}) {
    const TableGeometry t = makeTableGeometry(kind);
    EXPECT_EQ(t.jawGroupCount, 3);  // left corners, middles, right corners
    int inside = 0;
    for (float x = -40.0f; x < 910.0f; x += 0.7f) {
      for (float y = -40.0f; y < 510.0f; y += 0.9f) {
        for (int sg = 0; sg < JawCount; ++sg) {
          const JawSegment& s = t.jaws[sg];
          // Strict on all four sides, so a centre exactly on a box's border makes no demand on the
          // columns or bands.
          if (!(x > s.minX && x < s.maxX && y > s.minY && y < s.maxY)) continue;
          ++inside;
          ASSERT_FALSE(y >= t.jawFreeTop && y <= t.jawFreeBottom) << x << " " << y;
          // Bit sg tells whether segment sg belongs to the upper band; y grows downwards, so
          // smaller y is higher. The shift binds tighter than the &.
          ASSERT_EQ((t.jawTopSegments >> sg & 1) != 0, y < t.jawFreeTop) << sg;
          int holding = 0;
          for (int g = 0; g < t.jawGroupCount; ++g)
            if (x > t.jawGroups[g].minX && x < t.jawGroups[g].maxX) {
              ++holding;
              EXPECT_NE(t.jawGroups[g].segments >> sg & 1, 0u) << sg;
            }
          // Exactly one column may hold the point: with none the segment would be missed, and with
          // two a search that stops at the first could miss it.
          ASSERT_EQ(holding, 1) << x << " " << y;
        }
      }
    }
    // Keeps the test from passing on empty boxes: the grid has about 830,000 points per game, and
    // enough of them must fall inside a box.
    EXPECT_GT(inside, 10000);
  }
}

TEST(Table, GroupsOfBothGames) {
  const int plain[] = {1, 3, 5, 6, 8, 12, 15};
  const int striped[] = {2, 4, 7, 9, 10, 13, 14};
  for (int i : plain) EXPECT_EQ(groupOf(GameKind::EightBall, i), 1) << i;
  for (int i : striped) EXPECT_EQ(groupOf(GameKind::EightBall, i), 2) << i;
  EXPECT_EQ(groupOf(GameKind::EightBall, 11), 3);
  EXPECT_EQ(groupOf(GameKind::EightBall, 0), 0);
  for (int i = 1; i <= 15; ++i) EXPECT_EQ(groupOf(GameKind::Snooker, i), 1);
  // The six balls after the fifteen get a group each, 16 - 14 = 2 up to 21 - 14 = 7. Group 2
  // therefore means one ball here but seven in EightBall.
  for (int i = 16; i <= 21; ++i) EXPECT_EQ(groupOf(GameKind::Snooker, i), i - 14);
  EXPECT_EQ(oppositeGroup(1), 2);
  EXPECT_EQ(oppositeGroup(2), 1);
  EXPECT_EQ(oppositeGroup(3), 0);
  EXPECT_EQ(oppositeGroup(0), 0);
}

TEST(Table, BallsLeftInGroupNeverReadsUnassignedAsCleared) {
  TableState s;
  newRack(s, GameKind::EightBall, 1);
  EXPECT_EQ(ballsLeftInGroup(s.kind(), s.balls, s.ballCount(), 1), 7);
  for (int i = 0; i < s.ballCount(); ++i) s.balls[i].x = 15.0f;
  EXPECT_EQ(ballsLeftInGroup(s.kind(), s.balls, s.ballCount(), 1), 0);
  // Group 0 means none assigned yet. It reports a full 7 even on an empty table, since 0 would
  // look like a cleared group.
  EXPECT_EQ(ballsLeftInGroup(s.kind(), s.balls, s.ballCount(), 0), 7);
}

TEST(Table, PottedColumn) {
  for (int n = 1; n <= 15; ++n) EXPECT_FLOAT_EQ(pottedColumnY(16, n), 31.0f + 22.5f * static_cast<float>(n) + 20.0f);
  // Both columns have x of 15 or less, so a ball parked there reads as off the table.
  EXPECT_FLOAT_EQ(pottedColumnX(GameKind::EightBall), 15.0f);
  EXPECT_FLOAT_EQ(pottedColumnX(GameKind::Snooker), -15.0f);
}

TEST(Table, SnookerSpotsAndStarts) {
  // Balls 16 and 17 lie 66.67 either side of y = 231, halfway between the pocket rows at 21 and
  // 441. The tolerance covers the two-decimal literals.
  EXPECT_NEAR(snookerSpot(16).y, 297.67f, 0.01f);
  EXPECT_NEAR(snookerSpot(17).y, 164.33f, 0.01f);
  EXPECT_NEAR(snookerSpot(20).x, 637.4f, 0.001f);
  EXPECT_FLOAT_EQ(snookerSpot(21).x, 758.0f);
  EXPECT_FLOAT_EQ(cueStart(GameKind::EightBall).x, 131.0f);
  EXPECT_FLOAT_EQ(cueStart(GameKind::Snooker).x, 181.0f);
  EXPECT_FLOAT_EQ(cueStart(GameKind::Snooker).y, 211.0f);
}

}  // namespace
}  // namespace qv::sim
