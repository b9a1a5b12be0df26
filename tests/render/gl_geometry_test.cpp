/*
 * Checks the geometry behind the OpenGL picture by comparing returned matrices, quads, vertices
 * and colours with expected numbers. The ball tests turn a pair of axis vectors with rollStep,
 * hand them to ballOrientation through orientationOnly, and ask where the resulting matrix sends
 * the sphere's pole, its x axis or a point on its surface. The cue, overlay, table and sphere
 * tests compare corners, colours and texture numbers with literals or with rules such as a fixed
 * width. Two larger sets of cases run as parameterised suites, the others as loops or single
 * checks. The tests share constants and helpers but no changing state.
 */
#include "render/gl_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "render/gl_support.h"

namespace qv::render::gl {
namespace {

// Ball radius in table units. ballOrientation receives axes scaled by R together with R itself,
// and the cue's hiding distance and tip gap are multiples of it.
constexpr float R = 11.0f;

// Compares component by component, so a failure shows which coordinate is off. The checks are
// non-fatal, and a tolerance of 0 asks for exact equality.
void expectNear(Vec3 a, Vec3 b, float tolerance, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// The turn the shot loop gives a rolling ball's axes in one step (spin
// (sx, sy), the same formula with the same sign).
void rollStep(float v[3], float sx, float sy) {
  // Must not be zero, because the axis below is divided by it: a call with sx = sy = 0 would turn
  // the vector into NaN.
  const float spin = std::sqrt(sx * sx + sy * sy);
  // The axis lies in the table plane at right angles to (sx, sy), and the angle is 0.07 radians
  // per unit of spin. For (2, 0) the axis is (0, -1, 0) and the turn 0.14 radians.
  const Vec3 turned = rotateAboutAxis({v[0], v[1], v[2]}, {sy / spin, -sx / spin, 0.0f}, 0.07f * spin);
  v[0] = turned.x, v[1] = turned.y, v[2] = turned.z;
}

// The rotation part of the ball's placement, without position or size. The twist about the
// sphere's own z axis acts first and leaves the pole where it is; the tilt then carries the pole
// to its place, so swapping the factors would give another orientation.
Mat4 orientationOnly(const float a[3], const float b[3]) {
  const BallOrientation o = ballOrientation(a, b, R);
  return rotation(o.tiltDegrees, o.tiltAxis) * rotation(o.twistDegrees, {0.0f, 0.0f, 1.0f});
}

struct AxesCase {
  const char* what;
  // The two must also be perpendicular, since a rigid rotation cannot carry the pole and the x
  // axis to anything else. In the "general" row the dot product is 0.36 * 0.8 - 0.48 * 0.6 = 0.
  Vec3 a, b;  // unit axes, scaled by R in the test
};

class BallOrientationTable : public ::testing::TestWithParam<AxesCase> {};

// The sphere's pole lands on axisA and its x axis on axisB, both turned half
// round the view axis, so the sphere is a rigid copy of the ball's axes.
TEST_P(BallOrientationTable, PutsThePoleAndTheXAxisOnTheAxes) {
  const AxesCase& c = GetParam();
  const float a[3] = {c.a.x * R, c.a.y * R, c.a.z * R}, b[3] = {c.b.x * R, c.b.y * R, c.b.z * R};
  const Mat4 m = orientationOnly(a, b);
  // Half a turn about the view axis negates x and y and keeps z: the axis (0.6, 0, 0.8) is
  // expected at (-0.6, 0, 0.8).
  expectNear(transformDirection(m, {0, 0, 1}), {-c.a.x, -c.a.y, c.a.z}, 1e-4f, std::string(c.what) + ": pole");
  expectNear(transformDirection(m, {1, 0, 0}), {-c.b.x, -c.b.y, c.b.z}, 1e-4f, std::string(c.what) + ": x axis");
}

// Makes (S, S, 0) a unit vector, as 0.5 + 0.5 = 1.
const float S = std::sqrt(0.5f);
// The suffix is built from the index because GoogleTest accepts only letters, digits and
// underscores in test names, while the descriptions contain spaces and brackets. The description
// still appears in the failure message.
INSTANTIATE_TEST_SUITE_P(
    Axes, BallOrientationTable,
    ::testing::Values(AxesCase{"as racked", {0, 0, 1}, {1, 0, 0}},
                      AxesCase{"pole away, x turned", {0, 0, 1}, {0, -1, 0}},
                      AxesCase{"pole towards the viewer", {0, 0, -1}, {1, 0, 0}},
                      AxesCase{"pole towards the viewer, x turned", {0, 0, -1}, {0, 1, 0}},
                      AxesCase{"pole in the table plane (vz = 0)", {1, 0, 0}, {0, 0, 1}},
                      AxesCase{"pole in the plane, diagonal", {S, S, 0}, {0, 0, -1}},
                      AxesCase{"tilted away", {0.6f, 0, 0.8f}, {0.8f, 0, -0.6f}},
                      AxesCase{"tilted towards the viewer", {0, 0.6f, -0.8f}, {1, 0, 0}},
                      AxesCase{"general", {0.36f, 0.48f, 0.8f}, {0.8f, -0.6f, 0}}),
    [](const ::testing::TestParamInfo<AxesCase>& param) { return "case" + std::to_string(param.index); });

TEST(BallOrientation, CountsAPoleInTheTablePlaneAsFacingAway) {
  // vz = 0: s = +1, so the tilt is arcsin(1) = 90 degrees, not 180 - 90.
  const float a[3] = {0, -R, 0}, b[3] = {R, 0, 0};
  const BallOrientation o = ballOrientation(a, b, R);
  EXPECT_FLOAT_EQ(o.tiltDegrees, 90.0f);
  // Just past the table plane the other branch applies: arcsin(0.6) is 36.8699 degrees, and with
  // vz negative the tilt becomes 180 - 36.8699 = 143.1301.
  const float below[3] = {0, -0.6f * R, -0.8f * R};
  EXPECT_NEAR(ballOrientation(below, b, R).tiltDegrees, 180.0f - 36.8699f, 1e-3f);
}

TEST(BallOrientation, SurvivesAxesThatAreNotQuiteOfLengthR) {
  // Rounding in the shot loop leaves |(vx, vy)| a hair above R: no NaN.
  const float a[3] = {R * 1.0001f, 0, 0}, b[3] = {0, 0, R};
  // The arcsine of 1.0001 is NaN, so the ratio has to be limited to 1 before the angle is taken.
  const BallOrientation o = ballOrientation(a, b, R);
  EXPECT_FALSE(std::isnan(o.tiltDegrees));
  EXPECT_FALSE(std::isnan(o.twistDegrees));
  // Zero axes have no direction at all; the twist must still come out as a number.
  const float zero[3] = {0, 0, 0};
  const BallOrientation none = ballOrientation(zero, zero, R);
  EXPECT_FALSE(std::isnan(none.twistDegrees));
}

// Normalising an axis divides by its length, so a zero axis needs its own path. The axis (0, 0, 5)
// further down is not of unit length, yet the result is, which shows that the length of the axis
// does not scale the turn.
TEST(RotateAboutAxis, LeavesTheVectorAloneForAZeroAxis) {
  expectNear(rotateAboutAxis({1, 2, 3}, {0, 0, 0}, 1.0f), {1, 2, 3}, 0.0f, "zero axis");
  Mat4 identity;
  // A default-constructed Mat4 is the expected value here. Note the units: rotation takes degrees,
  // rotateAboutAxis radians.
  EXPECT_EQ(rotation(90.0f, {0, 0, 0}).m, identity.m);
  // The formula's sign: a turn of +90 degrees about z takes x to -y.
  expectNear(rotateAboutAxis({1, 0, 0}, {0, 0, 5}, 3.14159265f / 2.0f), {0, -1, 0}, 1e-6f, "sign");
}

// As the shot loop turns the axes of a rolling ball, the part of the ball
// the viewer sees moves the way the ball travels.
TEST(BallOrientation, ShowsARollingBallRollingForwards) {
  // Unit directions, so that the scale of 2 below gives the same turn of 0.14 radians in each row.
  const struct {
    float sx, sy;
  } directions[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {0.6f, 0.8f}, {-0.8f, 0.6f}};
  for (const auto& d : directions) {
    float a[3] = {0, 0, R}, b[3] = {R, 0, 0};
    // Start from a general orientation.
    rollStep(a, 0.3f, 0.7f), rollStep(b, 0.3f, 0.7f);
    const Mat4 before = orientationOnly(a, b);
    // The material point facing the viewer (-z), in the sphere's own frame:
    // the inverse of a rotation is its transpose.
    Mat4 inverse;
    // Fills the 3x3 rotation part; the remaining elements keep their default values.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) inverse.at(r, c) = before.at(c, r);
    const Vec3 point = transformDirection(inverse, {0, 0, -1});
    // Both axes take the same turn, which keeps them perpendicular and of length R.
    rollStep(a, d.sx * 2.0f, d.sy * 2.0f), rollStep(b, d.sx * 2.0f, d.sy * 2.0f);
    const Vec3 moved = transformDirection(orientationOnly(a, b), point);
    // Projects the new position on the direction of travel. The point started on the view axis, so
    // a turn of 0.14 radians moves it by about sin(0.14) = 0.14; the limit of 0.05 leaves room for
    // rounding but fails for a turn the wrong way.
    EXPECT_GT(moved.x * d.sx + moved.y * d.sy, 0.05f) << "direction " << d.sx << "," << d.sy;
  }
}

TEST(ProjectionView, ShowsATablePointOnTheSoftwarePicturesPixel) {
  const Mat4 pv = projectionView();
  const struct {
    float x, y;
  } points[] = {{1, 1}, {859, 459}, {431, 231}, {31, 431}, {700.5f, 100.25f}};
  for (const auto& p : points) {
    const Vec3 clip = transformPoint(pv, {p.x - ModelOffsetX, p.y - ModelOffsetY, BallDepth});
    // Maps clip coordinates from -1..1 to pixels. The y formula is reversed because clip y grows
    // upwards and pixel y downwards.
    const float px = (clip.x + 1.0f) / 2.0f * ViewWidth, py = (1.0f - clip.y) / 2.0f * ViewHeight;
    const WidgetPoint w = widgetPointOfTable(p.x, p.y);
    EXPECT_NEAR(px, w.x, 1e-3f) << p.x;
    EXPECT_NEAR(py, w.y, 1e-3f) << p.y;
    // Zero tolerance: the shift of one pixel is exact, so table x = 1 is widget column 0.
    EXPECT_NEAR(w.x, p.x - 1.0f, 0.0f);
  }
  // Nearer things have smaller depth: the line in front of the balls, the
  // balls in front of the cloth.
  const float line = transformPoint(pv, {0, 0, LineDepth}).z, ball = transformPoint(pv, {0, 0, BallDepth}).z;
  const float cloth = transformPoint(pv, {0, 0, ClothDepth}).z;
  EXPECT_LT(line, ball);
  EXPECT_LT(ball, cloth);
  // Depths outside -1..1 would be clipped away, so the nearest and the farthest layer are checked
  // against the ends.
  EXPECT_GT(line, -1.0f);
  EXPECT_LT(cloth, 1.0f);
}

// The cue at every direction, the diagonals included: the first corners on
// one side, the widths fixed, nothing folded or collapsed.
TEST(CueQuad, KeepsItsShapeInEveryDirection) {
  // The tip's half width grows with the drawn length, which is CueLength less the gap of 1.5 * 11
  // = 16.5 before the ball's centre.
  const float tipHalf = (CueLength - 1.5f * R) * 5.0f * 0.00125f;
  // The values around 45 straddle the diagonal, where code that picks a main axis would switch;
  // -45 repeats 315 with a negative angle.
  for (float degrees : {0.0f, 30.0f, 44.99f, 45.0f, 45.01f, 90.0f, 135.0f, 180.0f, 225.0f, 270.0f, 315.0f, -45.0f}) {
    const float rad = degrees * 3.14159265f / 180.0f;
    const float cx = 400.0f, cy = 230.0f, ex = cx + 120.0f * std::cos(rad), ey = cy + 120.0f * std::sin(rad);
    const CueQuad q = cueQuad(cx, cy, ex, ey, R);
    ASSERT_TRUE(q.visible) << degrees;
    const auto& c = q.corners;
    for (const Vec3& p : c) ASSERT_FALSE(std::isnan(p.x) || std::isnan(p.y)) << degrees;
    // Corners 0 and 1 form the butt, 2 and 3 the tip.
    EXPECT_NEAR(length(c[0] - c[1]), 2.0f * CueButtHalfWidth, 1e-3f) << degrees;
    EXPECT_NEAR(length(c[3] - c[2]), 2.0f * tipHalf, 1e-3f) << degrees;
    // The first corners lie on the same side of the cue (seen along it from
    // the butt), so the texture never flips.
    const Vec3 along = (c[3] + c[2]) * 0.5f - (c[0] + c[1]) * 0.5f;
    EXPECT_NEAR(length(along), CueLength - 1.5f * R, 1e-2f) << degrees;
    // At 0 degrees "along" points to +x, so the negative cross product means that corner 0 has a
    // smaller y than corner 1.
    EXPECT_LT(cross(along, c[0] - c[1]).z, 0.0f) << degrees;
    // The butt lies behind the cue ball, away from the aim point.
    const Vec3 butt = (c[0] + c[1]) * 0.5f;
    EXPECT_NEAR(butt.x + ModelOffsetX, cx - CueLength * std::cos(rad), 1e-2f) << degrees;
    EXPECT_NEAR(butt.y + ModelOffsetY, cy - CueLength * std::sin(rad), 1e-2f) << degrees;
    EXPECT_EQ(c[0].z, LineDepth);
  }
}

// The limit itself counts as visible: a distance of 10.99 hides the cue, 11 shows it.
TEST(CueQuad, IsHiddenWhileTheAimIsWithinOneRadius) {
  EXPECT_FALSE(cueQuad(400, 230, 400 + R - 0.01f, 230, R).visible);
  EXPECT_TRUE(cueQuad(400, 230, 400 + R, 230, R).visible);
  const CueQuad same = cueQuad(400, 230, 400, 230, R);  // no direction at all
  EXPECT_FALSE(same.visible);
  for (const Vec3& p : same.corners) EXPECT_FALSE(std::isnan(p.x) || std::isnan(p.y));
}

// The pattern repeats every ten pixels: 79 has remainder 9 and is on, 80 has 0 and is off. For -5
// the C++ remainder is negative, so it has to be brought into 0..9 first, giving 5, which is on.
TEST(Stipple, AlternatesFivePixelsOffAndFiveOn) {
  const struct {
    int pixel;
    bool on;
  } cases[] = {{0, false}, {4, false}, {5, true}, {9, true}, {10, false}, {15, true}, {79, true}, {80, false},
               {85, true}, {-5, true}};
  for (const auto& c : cases) EXPECT_EQ(stippleOn(c.pixel), c.on) << c.pixel;
}

struct OverlayCase {
  const char* what;
  OverlayInputs in;
  bool visible;
  float green;  // 0.5 aiming, 1 yellow
  bool stippled;
};

class OverlayTable : public ::testing::TestWithParam<OverlayCase> {};

TEST_P(OverlayTable, DecidesLineColourAndPattern) {
  const OverlayCase& c = GetParam();
  const OverlayDraw d = overlayDraw(c.in);
  EXPECT_EQ(d.visible, c.visible) << c.what;
  // A hidden line has no meaningful colour or ends, so the zeros in those rows are not compared.
  if (!c.visible) return;
  EXPECT_EQ(d.red, 1.0f) << c.what;
  EXPECT_EQ(d.green, c.green) << c.what;
  // Blue follows from green: yellow is (1, 1, 0), the aiming colour (1, 0.5, 1).
  EXPECT_EQ(d.blue, c.green == 1.0f ? 0.0f : 1.0f) << c.what;
  EXPECT_EQ(d.stippled, c.stippled) << c.what;
  // The line starts at the cue ball, not at the line's own first point: the aiming row has 310
  // there and 300 for the ball.
  EXPECT_EQ(d.fromX, c.in.cueX) << c.what;
  EXPECT_EQ(d.toX, static_cast<float>(c.in.line.x2)) << c.what;
}

// Puts the cue ball at (300, 200) in all rows, so they differ in the line and the four flags
// alone.
OverlayInputs overlayIn(OverlayLine line, bool myTurn, bool shotRunning, bool dragging, bool replay) {
  OverlayInputs in;
  in.line = line;
  in.cueX = 300.0f;
  in.cueY = 200.0f;
  in.myTurn = myTurn;
  in.shotRunning = shotRunning;
  in.dragging = dragging;
  in.replayMode = replay;
  return in;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, OverlayTable,
    ::testing::Values(
        OverlayCase{"aiming", overlayIn({310, 190, 500, 210, 0}, true, false, false, false), true, 0.5f, false},
        OverlayCase{"not my turn", overlayIn({310, 190, 500, 210, 0}, false, false, false, false), false, 0, false},
        OverlayCase{"dragging", overlayIn({310, 190, 500, 210, 0}, true, false, true, false), false, 0, false},
        OverlayCase{"no aim yet", overlayIn({0, 0, 500, 210, 0}, true, false, false, false), false, 0, false},
        OverlayCase{"shot starting", overlayIn({300, 200, 500, 210, 2}, false, true, false, false), true, 1, false},
        OverlayCase{"replay, next stroke", overlayIn({300, 200, 500, 210, 0}, false, false, false, true), true, 1,
                    false},
        OverlayCase{"replay, next placement", overlayIn({300, 200, 150, 300, 1}, false, false, false, true), true, 1,
                    true},
        OverlayCase{"replay while the shot runs", overlayIn({300, 200, 500, 210, 0}, false, true, false, true),
                    false, 0, false},
        OverlayCase{"replay at its end", overlayIn({0, 0, 0, 0, 0}, false, false, false, true), false, 0, false}),
    [](const ::testing::TestParamInfo<OverlayCase>& param) { return "case" + std::to_string(param.index); });

TEST(SphereMesh, IsAClosedUnitSphereWithGluTextureCoordinates) {
  const Mesh m = sphereMesh(24, 24);
  // Fatal, because the fixed indices below would read past the end of a smaller mesh. 24 divisions
  // need 25 vertices per row, as the seam is stored twice with different s.
  ASSERT_EQ(m.vertices.size(), 25u * 25u);
  EXPECT_EQ(m.indices.size(), 24u * 24u * 6u);
  for (const MeshVertex& v : m.vertices) {
    EXPECT_NEAR(v.px * v.px + v.py * v.py + v.pz * v.pz, 1.0f, 1e-5f);
    EXPECT_EQ(v.px, v.nx);
    EXPECT_GE(v.s, 0.0f);
    EXPECT_LE(v.t, 1.0f);
  }
  for (const auto i : m.indices) EXPECT_LT(i, m.vertices.size());
  // t = 0 at the -z pole; s = 0.25 on +x at the equator.
  EXPECT_NEAR(m.vertices.front().pz, -1.0f, 1e-6f);
  // Row 12 of 24 is the equator and column 6 of 24 a quarter of the way round: index 12 * 25 + 6 =
  // 306, s = 6 / 24 = 0.25.
  const MeshVertex& quarter = m.vertices[12u * 25u + 6u];
  EXPECT_NEAR(quarter.s, 0.25f, 1e-6f);
  EXPECT_NEAR(quarter.px, 1.0f, 1e-5f);
}

TEST(TableQuads, PlaceClothRailsAndTheGamesPockets) {
  for (const auto kind : {sim::GameKind::EightBall, sim::GameKind::Snooker}) {
    const bool snooker = kind == sim::GameKind::Snooker;
    const std::vector<TexturedQuad> quads = tableQuads(kind);
    ASSERT_FALSE(quads.empty());
    const TexturedQuad& cloth = quads.front();
    EXPECT_EQ(cloth.texture, ClothTexture);
    expectNear(cloth.corners[0], {-400, -200, ClothDepth}, 0, "cloth corner");
    expectNear(cloth.corners[2], {400, 200, ClothDepth}, 0, "cloth corner");
    int pockets = 0;
    for (const TexturedQuad& q : quads) {
      const int base = snooker ? SnookerPocketTextureBase : PocketTextureBase;
      if (q.texture >= base && q.texture < base + 6) {
        ++pockets;
        // Every pocket piece is a 62-wide square (60 high for the last) of the table's corners or middles.
        EXPECT_NEAR(length(q.corners[0] - q.corners[2]), q.texture == base + 5 ? std::hypot(62.0f, 60.0f)
                                                                                 : std::hypot(62.0f, 62.0f),
                    1e-3f);
      }
      // Guards against mixing the sets: textures 0 to 5 belong to eight-ball and 9 to 14 to
      // snooker.
      EXPECT_FALSE(snooker && q.texture < 6) << "eight-ball pocket in snooker";
      EXPECT_FALSE(!snooker && q.texture >= 9 && q.texture < 15) << "snooker pocket in eight-ball";
    }
    EXPECT_EQ(pockets, 6);
    // The middle pockets sit 2 units further out in snooker.
    auto leftmost = [&](int texture) {
      for (const TexturedQuad& q : quads)
        if (q.texture == texture)
          return std::min({q.corners[0].x, q.corners[1].x, q.corners[2].x, q.corners[3].x});
      // Reached when no quad has the texture; 0 differs from the four expected positions, so a
      // missing piece fails the test.
      return 0.0f;
    };
    if (snooker) {
      EXPECT_FLOAT_EQ(leftmost(SnookerPocketTextureBase + 1), 31.0f - 62.0f);
      EXPECT_FLOAT_EQ(leftmost(SnookerPocketTextureBase + 4), -32.0f);
    } else {
      EXPECT_FLOAT_EQ(leftmost(PocketTextureBase + 1), 29.0f - 62.0f);
      EXPECT_FLOAT_EQ(leftmost(PocketTextureBase + 4), -30.0f);
    }
  }
}

TEST(TableLines, TheDIsAHalfCircleLeftOfTheBaulkLine) {
  const auto baulk = baulkLine();
  EXPECT_EQ(baulk[0].x, -198.0f);
  const std::vector<Vec3> d = dArc();
  ASSERT_GE(d.size(), 31u);
  // Distance from (-198, 0) proves the circle, and the limit on x that the arc stays on the left
  // half.
  for (const Vec3& p : d) {
    EXPECT_NEAR(std::hypot(p.x + 198.0f, p.y), DRadius, 1e-3f);
    EXPECT_LE(p.x, -198.0f + 1e-3f);
  }
}

// Eight-ball pictures are numbered ball + 1. Snooker takes its cue ball from the eight-ball set,
// shows the reds 1 to 15 with picture 0 and the colours 16 to 21 with ball - 15, so ball 21 has
// picture 6.
TEST(BallTexture, PicksTheSetAndPictureOfEveryBall) {
  const struct {
    sim::GameKind kind;
    int ball;
    bool snookerSet;
    int index;
  } cases[] = {{sim::GameKind::EightBall, 0, false, 1}, {sim::GameKind::EightBall, 11, false, 12},
               {sim::GameKind::EightBall, 15, false, 16}, {sim::GameKind::Snooker, 0, false, 1},
               {sim::GameKind::Snooker, 1, true, 0},      {sim::GameKind::Snooker, 15, true, 0},
               {sim::GameKind::Snooker, 16, true, 1},     {sim::GameKind::Snooker, 21, true, 6}};
  for (const auto& c : cases) {
    const BallTexture t = ballTexture(c.kind, c.ball);
    EXPECT_EQ(t.snookerSet, c.snookerSet) << c.ball;
    EXPECT_EQ(t.index, c.index) << c.ball;
  }
}

// The two answers are not opposites: empty strings and the generic Windows driver are neither.
// "LLVM" or "Mesa" alone must not count as software, since hardware rows contain them too, and the
// vendor is compared without regard to case.
TEST(OpenGlDriver, OnlyAHardwareDriverPassesTheStartUpTest) {
  const struct {
    const char* vendor;
    const char* renderer;
    bool hardware;
    bool software;
  } cases[] = {
      {"", "", false, false},
      {"Microsoft Corporation", "GDI Generic", false, false},
      {"MICROSOFT", "D3D12 (NVIDIA)", false, false},
      {"Mesa/X.org", "llvmpipe (LLVM 15.0.6, 256 bits)", false, true},
      {"Mesa", "softpipe", false, true},
      {"Mesa Project", "Software Rasterizer (SWRAST)", false, true},
      {"LLVMpipe", "anything", false, true},
      {"Intel", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", true, false},
      {"AMD", "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", true, false},
      {"NVIDIA Corporation", "NVIDIA GeForce GTX 1060/PCIe/SSE2", true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(render::hardwareOpenGl(c.vendor, c.renderer), c.hardware) << c.vendor << " / " << c.renderer;
    EXPECT_EQ(render::isSoftwareRasteriser(c.vendor, c.renderer), c.software) << c.vendor << " / " << c.renderer;
  }
}

}  // namespace
}  // namespace qv::render::gl
