// The aiming numbers of the web service: how far the aim wobbles and how wide
// the cone opens, and which numbers are accepted.
#include "sim/aiming.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sim/geometry.h"

namespace qv::sim {
namespace {

constexpr float Inf = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

TEST(AimSettings, BuiltInNumbersAndOutOfBoundsFallBackOneByOne) {
  EXPECT_EQ(AimSettings{}, (AimSettings{0.0f, 3000.0f}));
  struct Case {
    AimSettings offered, used;
  } cases[] = {
      {{1.25f, 500.0f}, {1.25f, 500.0f}},
      {{0.0f, MinWobbleDivisor}, {0.0f, MinWobbleDivisor}},
      {{MaxAimSpread, MaxWobbleDivisor}, {MaxAimSpread, MaxWobbleDivisor}},
      {{-1.0f, 500.0f}, {0.0f, 500.0f}},
      {{NaN, 500.0f}, {0.0f, 500.0f}},
      {{Inf, 500.0f}, {0.0f, 500.0f}},
      {{2.0f, 0.0f}, {2.0f, 3000.0f}},
      {{2.0f, 0.5f}, {2.0f, 3000.0f}},
      {{2.0f, -3000.0f}, {2.0f, 3000.0f}},
      {{2.0f, NaN}, {2.0f, 3000.0f}},
      {{2.0f, Inf}, {2.0f, 3000.0f}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(usableAim(c.offered), c.used) << c.offered.spread << " " << c.offered.wobbleDivisor;
}

TEST(WobbleAim, TheDivisorSetsHowFarTheAimMovesAndTheDistanceStays) {
  const Point cue{131.0f, 231.0f}, mouse{731.0f, 231.0f};  // 600 away
  struct Case {
    float divisor;
    int drawRange;  // trunc(2 * 600 / divisor): random(n) is asked for n
  } cases[] = {{3000.0f, 0}, {600.0f, 2}, {100.0f, 12}, {10.0f, 120}};
  for (const Case& c : cases) {
    int asked = -1;
    // The largest draw: the aim moves by the most the divisor allows.
    const Point p = wobbleAim(cue, mouse, c.divisor, [&](int n) {
      asked = n;
      return n - 1;
    });
    EXPECT_EQ(asked, c.drawRange == 0 ? -1 : c.drawRange) << c.divisor;  // random(0) is never asked
    // Back at the distance, nearly: the second length uses the new x.
    EXPECT_NEAR(distance(p.x, p.y, cue.x, cue.y), 600.0f, 1.0f) << c.divisor;
    const float w = 600.0f / c.divisor;
    const float moved = std::fabs(p.y - mouse.y);
    EXPECT_LE(moved, w + 1.0f) << c.divisor;
    if (c.divisor <= 100.0f) {
      EXPECT_GT(moved, 0.5f * w) << c.divisor;
    }
  }
}

TEST(ConeEdges, TheSpreadOpensTheConeInProportion) {
  const Point cue{131.0f, 231.0f}, aim{531.0f, 231.0f};  // 400 away
  const Cone none = coneEdges(cue, aim, 0.0f);
  EXPECT_EQ(none.first.x, aim.x);
  EXPECT_EQ(none.second.y, aim.y);
  for (float spread : {1.0f, 2.0f, 8.0f}) {
    const Cone c = coneEdges(cue, aim, spread);
    // aim +- n * 400 * spread / 800, n perpendicular to cue -> aim.
    EXPECT_NEAR(distance(c.first.x, c.first.y, c.second.x, c.second.y), spread, 1e-3f) << spread;
    EXPECT_NEAR(c.first.x, aim.x, 1e-3f) << spread;
  }
}

}  // namespace
}  // namespace qv::sim
