#include "sim/geometry.h"

#include <gtest/gtest.h>

#include "sim/fmath.h"
#include "sim/table.h"

namespace qv::sim {
namespace {

constexpr float Pi = fm::PiF;

TEST(AngleOf, BiasMakesTheZeroVectorPointAlongTheDiagonal) {
  EXPECT_NEAR(angleOf(0.0f, 0.0f), Pi / 4.0f, 1e-6f);
}

TEST(AngleOf, CompassDirections) {
  struct Case {
    float dx, dy, expected;
  } cases[] = {
      {1, 0, 0.0f},           {0, 1, Pi / 2.0f},     {-1, 0, Pi},          {0, -1, 3.0f * Pi / 2.0f},
      {1, 1, Pi / 4.0f},      {-1, -1, 5 * Pi / 4},  {100, -0.5f, 2 * Pi - 0.005f},
  };
  for (const Case& c : cases) EXPECT_NEAR(angleOf(c.dx, c.dy), c.expected, 2e-4f) << c.dx << "," << c.dy;
}

TEST(AngleBetween, IsNormalisedIntoZeroToTwoPi) {
  // P straight down from C, Q to the right: +pi/2 (y grows downwards).
  EXPECT_NEAR(angleBetween(0, 10, 0, 0, 10, 0), Pi / 2.0f, 1e-5f);
  // The other way round would be -pi/2; it is folded to 3pi/2.
  EXPECT_NEAR(angleBetween(10, 0, 0, 0, 0, 10), 3.0f * Pi / 2.0f, 1e-5f);
  for (float a = -7.0f; a < 7.0f; a += 0.37f) {
    const float r = angleBetween(fm::cos(a), fm::sin(a), 0, 0, fm::cos(-a), fm::sin(-a));
    EXPECT_GE(r, 0.0f);
    EXPECT_LT(r, 2.0f * Pi);
  }
}

TEST(NearestPointOnSegment, FootOfPerpendicularClampedToTheEnds) {
  JawSegment s;
  s.x1 = 0, s.y1 = 0, s.x2 = 10, s.y2 = 10;
  struct Case {
    float px, py, ex, ey;
  } cases[] = {
      {10, 0, 5, 5},     // foot in the middle
      {-5, -3, 0, 0},    // before the first end
      {20, 30, 10, 10},  // beyond the second end
  };
  for (const Case& c : cases) {
    const Point q = nearestPointOnSegment(s, c.px, c.py);
    EXPECT_NEAR(q.x, c.ex, 1e-5f);
    EXPECT_NEAR(q.y, c.ey, 1e-5f);
  }
  // The same with the end points given right to left.
  std::swap(s.x1, s.x2);
  std::swap(s.y1, s.y2);
  EXPECT_NEAR(nearestPointOnSegment(s, -5, -3).x, 0.0f, 1e-6f);
  EXPECT_NEAR(nearestPointOnSegment(s, 20, 30).x, 10.0f, 1e-6f);
}

TEST(SignedLineDistance, MagnitudeIsThePerpendicularDistance) {
  JawSegment s;
  s.x1 = 0, s.y1 = 0, s.x2 = 10, s.y2 = 0;
  EXPECT_NEAR(signedLineDistance(s, 5, 3), -3.0f, 1e-4f);
  EXPECT_NEAR(signedLineDistance(s, 5, -3), 3.0f, 1e-4f);
}

TEST(NearestJawSegment, FindsTheJawOfTheCornerAndDefaultsToZero) {
  const TableGeometry t = makeTableGeometry(GameKind::EightBall);
  // Just inside the top-left mouth, next to the short piece of the top jaw.
  EXPECT_EQ(nearestJawSegment(t, TableLeft + 30.0f, TableTop + 2.0f), 1);
  // Near the bottom-right corner's long vertical-side piece.
  EXPECT_EQ(nearestJawSegment(t, TableRight + 20.0f, TableBottom - 10.0f), 14);
  // Nothing within 1000: index 0.
  EXPECT_EQ(nearestJawSegment(t, 5000.0f, 5000.0f), 0);
}

}  // namespace
}  // namespace qv::sim
