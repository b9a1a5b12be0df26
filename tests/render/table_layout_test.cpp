/*
 * Pins down the numbers that table drawing relies on: which of 256 overlay pictures shows a marker
 * on a ball, where pocket pictures, rails, ball sprites and the power gauge go, and the shape of
 * the aiming cone. The tests share no state and can run in any order; each passes literal inputs
 * to free functions and compares the results with worked-out values. Pocket pictures are also
 * checked against the simulation's table geometry, so a change on either side shows up here.
 * Off-range inputs get expected results too, because callers may pass them.
 */
#include "render/table_layout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qv::render {
namespace {

struct FrameCase {
  const char* what;
  float mx, my;
  // 1 for a marker on the visible side, -1 for a hidden one, whose frame is 255 minus the visible
  // frame.
  int hemisphere;
  float radius;
  int frame;
};

class OverlayFrameTable : public ::testing::TestWithParam<FrameCase> {};

TEST_P(OverlayFrameTable, GivesTheGridFrame) {
  const FrameCase& c = GetParam();
  EXPECT_EQ(overlayFrame(c.mx, c.my, c.hemisphere, c.radius), c.frame) << c.what;
}

// Frames are written as column + 16 * row. The column is linear in mx; the row is my scaled by the
// half chord at mx. For (5.5, -3) and radius 11 the column is 8 + 8 * 0.5 = 12, the half chord is
// 9.53 and the row is 8 - 8 * 3 / 9.53 = 5.48, cut to 5. Test names use the index because
// GoogleTest does not accept the spaces and commas found in the descriptions.
INSTANTIATE_TEST_SUITE_P(
    Markers, OverlayFrameTable,
    ::testing::Values(FrameCase{"centre", 0.0f, 0.0f, 1, 11.0f, 8 + 16 * 8},
                      FrameCase{"centre, hidden", 0.0f, 0.0f, -1, 11.0f, 255 - 136},
                      FrameCase{"right edge", 10.99f, 0.0f, 1, 11.0f, 15 + 16 * 8},
                      FrameCase{"left rim: width 0, column 0", -11.0f, 0.0f, 1, 11.0f, 0 + 16 * 8},
                      FrameCase{"right rim: column 16 runs into the next row", 11.0f, 0.0f, 1, 11.0f, 16 + 16 * 8},
                      FrameCase{"right rim, hidden", 11.0f, 0.0f, -1, 11.0f, 255 - 144},
                      FrameCase{"top", 0.0f, -11.0f, 1, 11.0f, 8},
                      FrameCase{"bottom", 0.0f, 10.9f, 1, 11.0f, 8 + 16 * 15},
                      FrameCase{"rows scale with the chord", 5.5f, -3.0f, 1, 11.0f, 12 + 16 * 5},
                      FrameCase{"same, hidden", 5.5f, -3.0f, -1, 11.0f, 255 - 92},
                      FrameCase{"left, truncated toward zero", -10.99f, 0.0f, 1, 11.0f, 0 + 16 * 8},
                      FrameCase{"snooker-sized radius", 5.0f, 5.0f, 1, 10.0f, 12 + 16 * 12}),
    [](const ::testing::TestParamInfo<FrameCase>& param) { return "case" + std::to_string(param.index); });

TEST(OverlayFrame, RimWithOffsetLeavesTheGridWithoutUndefinedBehaviour) {
  // Width 0 on the rim: any row offset is magnified 800 000 times.
  const int frame = overlayFrame(11.0f, 0.001f, 1, 11.0f);
  // Column 16, and row 8 + 0.001 * 800 000 = 808. The result is not clamped to 0..255, so code
  // that picks a picture by it has to check the range.
  EXPECT_EQ(frame, 16 + 16 * 808);
  // An offset of -11 becomes about -8.8 million rows: far below zero, yet still within int.
  // Subtracting it from 255 puts the hidden frame above the grid instead.
  EXPECT_LT(overlayFrame(11.0f, -11.0f, 1, 11.0f), 0);
  EXPECT_GT(overlayFrame(11.0f, -11.0f, -1, 11.0f), 255);
  EXPECT_EQ(overlayFrame(std::nanf(""), 0.0f, 1, 11.0f), 0);  // a broken record selects picture 0
}

TEST(OverlayFrame, EveryCellCentreMapsBackAndHiddenFramesAreTheMirroredCells) {
  for (float radius : {11.0f, 10.0f}) {
    for (int frame = 0; frame < 256; ++frame) {
      // Cell centres keep the round trip away from cell borders, where rounding could tip a marker
      // into the neighbouring cell.
      const MarkerPoint m = overlayCellCentre(frame, radius);
      EXPECT_EQ(overlayFrame(m.x, m.y, 1, radius), frame);
      EXPECT_EQ(overlayFrame(m.x, m.y, -1, radius), 255 - frame);
      // The picture a hidden marker selects is the one of the opposite point
      // of the ball, seen through it: the grid position mirrored through the centre.
      const MarkerPoint mirrored = overlayCellCentre(255 - frame, radius);
      // 255 - (c + 16 * r) equals (15 - c) + 16 * (15 - r), so both column and row are mirrored.
      // The chord is equally long at x and -x, which lets y simply change sign.
      EXPECT_NEAR(mirrored.x, -m.x, 1e-4f);
      EXPECT_NEAR(mirrored.y, -m.y, 1e-4f);
      EXPECT_LE(std::hypot(m.x, m.y), radius);
    }
  }
}

TEST(PocketPictures, SitAtTheirPlacesAndCoverTheirPockets) {
  // Top-left corners, clockwise from the top-left pocket. The middle pictures differ between the
  // games: x is 400 in both rows for eight-ball, but 399 above and 404 below for snooker.
  const PixelPoint eight[6] = {{1, 1}, {400, 1}, {798, 1}, {798, 398}, {400, 398}, {1, 398}};
  const PixelPoint snooker[6] = {{1, 1}, {399, 1}, {798, 1}, {798, 398}, {404, 398}, {1, 398}};
  for (int k = 0; k < PocketPictureCount; ++k) {
    EXPECT_EQ(pocketPicturePosition(sim::GameKind::EightBall, k), eight[k]) << k;
    EXPECT_EQ(pocketPicturePosition(sim::GameKind::Snooker, k), snooker[k]) << k;
    for (auto kind : {sim::GameKind::EightBall, sim::GameKind::Snooker}) {
      const sim::TableGeometry g = sim::makeTableGeometry(kind);
      // Pockets are numbered differently from pictures, so the index must go through
      // pocketOfPicture. The loop bound keeps k valid; a -1 cast to size_t would be a huge index.
      const sim::Pocket pocket = g.pockets[static_cast<std::size_t>(pocketOfPicture(k))];
      const PixelPoint at = pocketPicturePosition(kind, k);
      const PixelRect rect{at.x, at.y, PocketPictureSize, PocketPictureSize};
      EXPECT_TRUE(rect.contains(toPixel(pocket.x), toPixel(pocket.y))) << "picture " << k;
    }
  }
  // Picture 3 is the bottom-right pocket, picture 5 the bottom-left one.
  EXPECT_EQ(pocketOfPicture(3), 5);
  EXPECT_EQ(pocketOfPicture(5), 3);
  EXPECT_EQ(pocketOfPicture(6), -1);
}

TEST(Layout, FrameRailsAndIndicator) {
  EXPECT_EQ(PresentedWidth, 862);
  EXPECT_EQ(ClearedWidth, 864);
  // The four rails form the frame (1, 1)-(861, 461) pinwheel fashion.
  EXPECT_EQ(TopRailRect.x + TopRailRect.width, 831);
  EXPECT_EQ(LeftRailRect.y + LeftRailRect.height, 461);
  EXPECT_EQ(BottomRailRect.x + BottomRailRect.width, 861);
  EXPECT_EQ(RightRailRect.y + RightRailRect.height, 431);
  EXPECT_EQ(FirstTouchedCentre, (PixelPoint{731, 446}));
}

TEST(Layout, WindowsColoursAreBlueGreenRed) {
  // Windows keeps red in the lowest byte, so the conversion swaps the outer bytes: 0x7C5101
  // becomes 0x01517C. The cloth value below reads the same both ways and cannot reveal a missing
  // swap.
  EXPECT_EQ(rgbOfWindowsColour(wincolour::GaugeForeground), 0x01517Cu);
  EXPECT_EQ(rgbOfWindowsColour(wincolour::GaugeBackground), 0xE8E8FFu);
  EXPECT_EQ(rgbOfWindowsColour(wincolour::ShotLine), 0xFFFF00u);
  EXPECT_EQ(rgbOfWindowsColour(wincolour::SpinPoint), 0x8080FFu);
  EXPECT_EQ(rgbOfWindowsColour(wincolour::ClothFill), 0x008000u);
}

TEST(Layout, SpritesAndGauge) {
  // The corner is the centre less the radius with the fraction dropped: 131.9 gives 131 - 11 =
  // 120. It may be negative for a ball beyond the left edge.
  EXPECT_EQ(ballPictureCorner(131.9f, 231.2f, 11), (PixelPoint{120, 220}));
  EXPECT_EQ(ballPictureCorner(-15.0f, 100.0f, 10), (PixelPoint{-25, 90}));
  // Pairs of ball number and picture: 1 and 15 share picture 1, 16 to 21 end at number less 14,
  // and numbers outside 0..21 give -1.
  const int pictures[][2] = {{0, 0}, {1, 1}, {15, 1}, {16, 2}, {21, 7}, {22, -1}, {-1, -1}};
  for (const auto& p : pictures) EXPECT_EQ(snookerPicture(p[0]), p[1]) << p[0];
  EXPECT_EQ(powerGaugeFill(0, 455), 0);
  // 50 * 455 / 100 is 227.5, rounded down. Percentages outside 0..100 are clamped, so the fill
  // never leaves the gauge.
  EXPECT_EQ(powerGaugeFill(50, 455), 227);
  EXPECT_EQ(powerGaugeFill(100, 455), 455);
  EXPECT_EQ(powerGaugeFill(-5, 455), 0);
  EXPECT_EQ(powerGaugeFill(150, 455), 455);
}

TEST(Layout, RadiiPixelsAndPicturesOutOfRange) {
  EXPECT_EQ(ballRadius(sim::GameKind::EightBall), 11);
  EXPECT_EQ(ballRadius(sim::GameKind::Snooker), 10);
  // Truncation toward zero, and values no picture can have stay defined.
  const struct {
    // Converting NaN or an oversized float to int is undefined in C++, hence the fixed results 0
    // and plus or minus 1000000000. Truncation also means -0.7 lands on pixel 0, where flooring
    // would give -1.
    float v;
    int pixel;
  } pixels[] = {{431.99f, 431}, {-0.7f, 0}, {-15.5f, -15}, {std::nanf(""), 0}, {1e20f, 1000000000},
                {-1e20f, -1000000000}};
  for (const auto& p : pixels) EXPECT_EQ(toPixel(p.v), p.pixel) << p.v;
  for (int k : {-1, PocketPictureCount}) {
    EXPECT_EQ(pocketPicturePosition(sim::GameKind::EightBall, k), (PixelPoint{0, 0})) << k;
    EXPECT_EQ(pocketOfPicture(k), -1) << k;
  }
}

TEST(AimCone, SpreadZeroIsOneLineFromCueToAim) {
  const AimCone cone = aimCone(131.7f, 231.2f, 500.9f, 100.5f, 0.0f);
  EXPECT_TRUE(cone.singleLine);
  // With no spread the overlay joins cue and aim, fractions dropped; otherwise it joins the two
  // edge points.
  EXPECT_EQ(cone.overlay, (OverlayLine{131, 231, 500, 100, 0}));
}

TEST(AimCone, EdgesLieAcrossTheAimLine) {
  // Horizontal aim: p - (100, 100) lies above the line, so n points down.
  AimCone cone = aimCone(100.0f, 100.0f, 300.0f, 100.0f, 4.0f);
  EXPECT_FALSE(cone.singleLine);
  EXPECT_NEAR(cone.edge1X, 300.0f, 1e-3f);
  EXPECT_NEAR(cone.edge1Y, 101.0f, 1e-3f);  // 200 * 4 / 800
  EXPECT_NEAR(cone.edge2Y, 99.0f, 1e-3f);
  // The expected pixels come from the computed edges, since an edge a hair under 101 would
  // truncate to 100.
  EXPECT_EQ(cone.overlay, (OverlayLine{300, toPixel(cone.edge1Y), 300, toPixel(cone.edge2Y), 0}));
  cone = aimCone(100.0f, 100.0f, 300.0f, 100.0f, 800.0f);
  // The half width is distance * spread / 800, so a spread of 800 moves each edge by the full 200:
  // 100 + 200 and 100 - 200.
  EXPECT_NEAR(cone.edge1Y, 300.0f, 1e-2f);
  EXPECT_NEAR(cone.edge2Y, -100.0f, 1e-2f);
}

TEST(AimCone, ReferencePointOnTheLineGivesNoWidth) {
  // Shifting a point of this diagonal by (-100, -100) leaves it on the line, so the normal has no
  // length and both edges fall on the aim point.
  const AimCone cone = aimCone(0.0f, 0.0f, 200.0f, 200.0f, 10.0f);
  EXPECT_FLOAT_EQ(cone.edge1X, 200.0f);
  EXPECT_FLOAT_EQ(cone.edge2Y, 200.0f);
  const AimCone still = aimCone(50.0f, 50.0f, 50.0f, 50.0f, 10.0f);  // aim on the cue ball
  EXPECT_FLOAT_EQ(still.edge1X, 50.0f);
  // Cue and aim coincide here, so there is no direction to normalise; the result must still be a
  // number.
  EXPECT_FALSE(std::isnan(still.edge2Y));
}

}  // namespace
}  // namespace qv::render
