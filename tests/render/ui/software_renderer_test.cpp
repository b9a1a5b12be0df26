/*
 * Draws racked tables with the software renderer and checks the resulting images pixel by pixel,
 * both against colour constants and against the pictures the frames are composed from. The
 * parameterised tests run once for eight-ball and once for snooker: the fixture racks a table, a
 * test may change its state, and drawTable or drawShotFrame then renders that state into the back
 * buffer, which is read back. drawShotFrame is called here after a drawTable on the same renderer.
 * The remaining tests build their own state or image and cover potted balls, single balls and the
 * overlays painted straight onto a window image.
 */
#include "render/ui/software_renderer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sim/rack.h"

namespace qv::render {
namespace {

using sim::GameKind;

// Masks off the alpha byte, which QImage reports as 0xFF for RGB32 pixels, so results compare
// directly with 24-bit literals such as 0xFFFF00.
std::uint32_t rgbAt(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; }
std::uint32_t cloth() { return rgbOfWindowsColour(wincolour::ClothFill); }

// Compares an area of one image with the equally large area of the other whose top left corner is
// bAt; the default suits a picture used from its own origin. Alpha is ignored, and both areas must
// lie inside their images.
bool sameRegion(const QImage& a, const QRect& area, const QImage& b, QPoint bAt = {0, 0}) {
  for (int y = 0; y < area.height(); ++y)
    for (int x = 0; x < area.width(); ++x)
      if (rgbAt(a, area.x() + x, area.y() + y) != rgbAt(b, bAt.x() + x, bAt.y() + y)) return false;
  // An empty area also ends up here and counts as equal, so callers need a positive width and
  // height.
  return true;
}

// A renderer and a freshly racked table of one kind.
class RenderedRack : public ::testing::TestWithParam<GameKind> {
 protected:
  void SetUp() override { sim::newRack(state, GetParam(), 17); }
  // Puts every ball off the table, where nothing of them shows.
  void clearTable() {
    // Moving x alone is enough to put the balls left of the image. They stay in the array, so
    // ballCount() and the indexes do not change.
    for (int i = 0; i < state.ballCount(); ++i) state.balls[static_cast<std::size_t>(i)].x = -100.0f;
  }
  // A cloth pixel at least 3R from every ball in play.
  QPoint freeClothPixel() const {
    // Walks a coarse grid row by row from the top, 20 pixels in from the cloth's edges to keep
    // clear of its border, and takes the first point that passes.
    for (int y = ClothTop + 20; y < ClothBottom - 20; y += 7)
      for (int x = ClothLeft + 20; x < ClothRight - 20; x += 7) {
        if (x == BaulkLineX) continue;
        bool free = true;
        for (int i = 0; i < state.ballCount(); ++i) {
          const sim::Ball& b = state.balls[static_cast<std::size_t>(i)];
          if (std::hypot(b.x - static_cast<float>(x), b.y - static_cast<float>(y)) < 3.0f * state.table.radius)
            free = false;
        }
        // The D lies on a circle of radius 400 / 6 = 66.7 around the middle of the baulk line.
        // Points within 4 pixels of that circle are refused in both games, on both sides of the
        // line, which is stricter than needed but keeps the search independent of the game.
        if (free && std::abs(std::hypot(x - BaulkLineX, y - TableMiddleY) - 66.7) > 4.0) return {x, y};
      }
    // No free point gives (0, 0), which lies in the black surround, so a cloth comparison there
    // fails instead of passing by accident.
    return {};
  }
  // GoogleTest makes a new fixture object for each test, so moved balls and old back buffer
  // contents do not carry over.
  sim::TableState state;
  SoftwareRenderer renderer;
};

TEST_P(RenderedRack, ClothBaulkLineAndBlackSurround) {
  renderer.drawTable(state);
  const QImage& frame = renderer.backBuffer();
  EXPECT_EQ(frame.size(), QSize(BackBufferWidth, BackBufferHeight));
  EXPECT_EQ(frame.format(), QImage::Format_RGB32);
  // Searched for rather than fixed, because the two games place their balls differently.
  const QPoint free = freeClothPixel();
  EXPECT_EQ(rgbAt(frame, free.x(), free.y()), cloth());
  EXPECT_EQ(rgbAt(frame, ClothLeft, 200), rgbOfWindowsColour(wincolour::ClothBorder));
  // ClothRight is exclusive: the last cloth column is the one before it.
  EXPECT_EQ(rgbAt(frame, ClothRight - 1, 200), rgbOfWindowsColour(wincolour::ClothBorder));
  EXPECT_EQ(rgbAt(frame, BaulkLineX, 60), rgbOfWindowsColour(wincolour::BaulkLine));
  for (const QPoint& outside : {QPoint(0, 0), QPoint(0, 461), QPoint(861, 5), QPoint(400, 461), QPoint(863, 300)})
    EXPECT_EQ(rgbAt(frame, outside.x(), outside.y()), 0u) << outside.x() << "," << outside.y();
}

TEST_P(RenderedRack, EveryBallShowsAtItsCentre) {
  renderer.drawTable(state);
  for (int i = 0; i < state.ballCount(); ++i) {
    const sim::Ball& b = state.balls[static_cast<std::size_t>(i)];
    ASSERT_TRUE(b.onTable());
    EXPECT_NE(rgbAt(renderer.backBuffer(), toPixel(b.x), toPixel(b.y)), cloth()) << "ball " << i;
  }
}

TEST_P(RenderedRack, PocketPicturesAtTheirPlaces) {
  // A ball lying over a pocket picture would break the exact comparison below.
  clearTable();
  renderer.drawTable(state);
  const ImageList& pockets = Pictures::shared().pockets(GetParam());
  for (int k = 0; k < PocketPictureCount; ++k) {
    const PixelPoint at = pocketPicturePosition(GetParam(), k);
    EXPECT_TRUE(sameRegion(renderer.backBuffer(), QRect(at.x, at.y, PocketPictureSize, PocketPictureSize),
                           *pockets.at(k)))
        << "picture " << k;
    // The hole is dark where the simulation puts the pocket.
    const sim::Pocket p = state.table.pockets[static_cast<std::size_t>(pocketOfPicture(k))];
    // pocketOfPicture translates the picture's index into the simulation's pocket index, so this
    // ties the drawn hole to the place where the physics has it.
    EXPECT_LT(qGray(renderer.backBuffer().pixel(toPixel(p.x), toPixel(p.y))), 30) << "picture " << k;
  }
}

TEST_P(RenderedRack, FirstTouchedIndicatorOnlyAfterAContact) {
  const Pictures& pics = Pictures::shared();
  const QPoint on(FirstTouchedCentre.x, FirstTouchedCentre.y);
  // The same point in the rail picture's own coordinates, so the frame can be compared with the
  // bare rail.
  const QPoint inRail = on - QPoint(BottomRailRect.x, BottomRailRect.y);
  state.firstTouched = 0;
  renderer.drawTable(state);
  EXPECT_EQ(rgbAt(renderer.backBuffer(), on.x(), on.y()), rgbAt(pics.bottomRail, inRail.x(), inRail.y()));
  state.firstTouched = 5;
  renderer.drawTable(state);
  EXPECT_NE(rgbAt(renderer.backBuffer(), on.x(), on.y()), rgbAt(pics.bottomRail, inRail.x(), inRail.y()));
  // Shot frames keep drawing it.
  renderer.drawShotFrame(state);
  EXPECT_NE(rgbAt(renderer.backBuffer(), on.x(), on.y()), rgbAt(pics.bottomRail, inRail.x(), inRail.y()));
}

TEST_P(RenderedRack, ShotFrameEqualsFullFrameOnTheSameState) {
  state.firstTouched = 3;
  renderer.drawTable(state);
  // A deep copy is needed, since backBuffer() is drawn into again by the next call.
  const QImage full = renderer.backBuffer().copy();
  renderer.drawShotFrame(state);
  int differing = 0;
  QPoint first(-1, -1);
  for (int y = 0; y < full.height(); ++y)
    for (int x = 0; x < full.width(); ++x)
      if (full.pixel(x, y) != renderer.backBuffer().pixel(x, y)) {
        // The counter is still 0 only at the first mismatch, so this keeps the first one in row
        // order for the failure message; without a mismatch it stays (-1, -1).
        if (differing++ == 0) first = {x, y};
      }
  EXPECT_EQ(differing, 0) << "first at " << first.x() << "," << first.y();
}

TEST_P(RenderedRack, ShotFrameRedrawsTheClothUnderMovedBalls) {
  renderer.drawTable(state);
  const sim::Ball before = state.balls[0];
  // The ball pictures are about 20 pixels wide, so a shift of 60 uncovers the old centre
  // completely.
  state.balls[0].x += 60.0f;
  renderer.drawShotFrame(state);
  EXPECT_EQ(rgbAt(renderer.backBuffer(), toPixel(before.x), toPixel(before.y)), cloth());
}

TEST_P(RenderedRack, TheDOnlyInSnooker) {
  // The test looks for anything that is not cloth, so a ball near the D would be taken for its
  // line.
  clearTable();
  renderer.drawTable(state);
  // Leftmost point of the D: (231 - 400 / 6, 231).
  bool marked = false;
  // The exact x is 231 - 66.7 = 164.3; scanning 162 to 167 leaves room for rounding and line
  // width.
  for (int x = 162; x <= 167; ++x) marked = marked || rgbAt(renderer.backBuffer(), x, TableMiddleY) != cloth();
  EXPECT_EQ(marked, GetParam() == GameKind::Snooker);
  // Nothing of it right of the baulk line.
  EXPECT_EQ(rgbAt(renderer.backBuffer(), BaulkLineX + 67, TableMiddleY), cloth());
}

TEST_P(RenderedRack, RecreatedBackBufferIsBlack) {
  // Drawing first makes the black pixel below prove that the old table is gone, not merely that
  // nothing was drawn yet.
  renderer.drawTable(state);
  renderer.recreateBackBuffer();
  EXPECT_EQ(renderer.backBuffer().size(), QSize(877, 462));
  EXPECT_EQ(rgbAt(renderer.backBuffer(), 400, 200), 0u);
}

// The lambda supplies the readable suffix of each test name; GoogleTest requires these to be
// unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(BothGames, RenderedRack, ::testing::Values(GameKind::EightBall, GameKind::Snooker),
                         [](const auto& param) { return param.param == GameKind::EightBall ? "EightBall" : "Snooker"; });

TEST(PottedBalls, EightBallStaysVisibleInTheLeftRailSnookerIsOffView) {
  SoftwareRenderer renderer;
  sim::TableState eight;
  sim::newRack(eight, GameKind::EightBall, 3);
  eight.balls[4].x = sim::pottedColumnX(GameKind::EightBall);
  eight.balls[4].y = sim::pottedColumnY(16, 1);
  renderer.drawTable(eight);
  renderer.drawShotFrame(eight);
  // The left rail is 30 pixels wide, so x = 15 samples its middle.
  const QPoint potted(15, toPixel(eight.balls[4].y));
  const QPoint inRail = potted - QPoint(LeftRailRect.x, LeftRailRect.y);
  EXPECT_NE(rgbAt(renderer.backBuffer(), potted.x(), potted.y()),
            rgbAt(Pictures::shared().leftRail, inRail.x(), inRail.y()));

  sim::TableState snooker;
  sim::newRack(snooker, GameKind::Snooker, 3);
  snooker.balls[4].x = sim::pottedColumnX(GameKind::Snooker);
  snooker.balls[4].y = sim::pottedColumnY(22, 1);
  renderer.drawTable(snooker);
  // Between the pocket pieces the left rail shows nothing but itself.
  const int below = PocketPictureSize + 1, above = pocketPicturePosition(GameKind::Snooker, 5).y;
  // The strip runs from below the upper pocket picture to the top of picture 5 over the rail's
  // full width. bAt shifts it by the rail's own offset, and a single pixel of a potted ball would
  // make it differ.
  EXPECT_TRUE(sameRegion(renderer.backBuffer(), QRect(LeftRailRect.x, below, 30, above - below),
                         Pictures::shared().leftRail, QPoint(0, below - LeftRailRect.y)));
}

TEST(DrawBall, OverlayByGroupAndNothingForFramesWithoutAPicture) {
  auto drawn = [](int index, int frame, int group) {
    QImage image(30, 30, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QPainter p(&image);
    SoftwareRenderer::drawBall(p, 15.0f, 15.0f, index, frame, group, GameKind::EightBall);
    return image;
  };
  // Group 0 with frame -1 gives the plain ball without an overlay, the reference for the
  // comparisons below.
  const QImage body = drawn(2, -1, 0);
  EXPECT_FALSE(drawn(2, 136, 2) == body);     // stripe caps
  EXPECT_FALSE(drawn(3, 136, 1) == body);     // number spot
  EXPECT_TRUE(drawn(2, 12944, 2) == body);    // rim frame off the grid: no overlay
  EXPECT_TRUE(drawn(2, -5, 2) == body);
  EXPECT_TRUE(drawn(0, 136, 0) == drawn(0, 20, 1));  // the cue ball has no overlay
  // Caps facing the viewer (frame 136) cover the middle; with the pole at the
  // rim (frame 128) the coloured band crosses it.
  EXPECT_GT(qGray(drawn(2, 136, 2).pixel(15, 15)), qGray(drawn(2, 128, 2).pixel(15, 15)) + 40);
}

TEST(AimingOverlay, InvertedTwiceRestoresTheWindow) {
  SoftwareRenderer renderer;
  sim::TableState state;
  sim::newRack(state, GameKind::EightBall, 9);
  renderer.drawTable(state);
  QImage window(PresentedWidth, PresentedHeight, QImage::Format_RGB32);
  {
    // The inner scopes end each painter before the image is copied or compared.
    QPainter p(&window);
    renderer.presentBackBuffer(p);
  }
  const QImage original = window.copy();
  const QPointF cue(static_cast<double>(state.balls[0].x), static_cast<double>(state.balls[0].y));
  // Spread 0 and a wide spread are both tried, since the cone must undo itself as well as the
  // plain line does.
  for (float spread : {0.0f, 40.0f}) {
    OverlayLine line;
    {
      QPainter p(&window);
      line = SoftwareRenderer::drawAimCone(p, cue, QPointF(600.4, 120.7), spread);
    }
    // A pixel half-way along the first line is inverted.
    const int mx = (toPixel(static_cast<float>(cue.x())) + line.x2) / 2;
    // Without this check, an overlay that draws nothing would pass the restore test too.
    EXPECT_NE(window, original);
    {
      QPainter p(&window);
      SoftwareRenderer::drawAimCone(p, cue, QPointF(600.4, 120.7), spread);
    }
    // Inverting is its own inverse, 255 - (255 - v) = v, so a second call restores the window,
    // provided it gets exactly the same arguments as the first.
    EXPECT_EQ(window, original) << "spread " << spread << " x " << mx;
  }
  // Inverted means each channel becomes 255 minus itself.
  QImage grey(5, 5, QImage::Format_RGB32);
  grey.fill(qRgb(10, 100, 200));
  {
    QPainter p(&grey);
    SoftwareRenderer::drawAimCone(p, QPointF(0, 2), QPointF(4, 2), 0.0f);
  }
  // For the fill above: 255 - 10 = 245, 255 - 100 = 155 and 255 - 200 = 55. Row 0, away from the
  // line in row 2, must keep its colour.
  EXPECT_EQ(rgbAt(grey, 2, 2), static_cast<std::uint32_t>(qRgb(245, 155, 55) & 0xFFFFFF));
  EXPECT_EQ(rgbAt(grey, 2, 0), static_cast<std::uint32_t>(qRgb(10, 100, 200) & 0xFFFFFF));
}

TEST(WindowOverlay, ShotLineGaugeAndSpinSelectorColours) {
  QImage window(900, 560, QImage::Format_RGB32);
  window.fill(Qt::lightGray);
  QPainter p(&window);
  SoftwareRenderer::drawShotLine(p, QPointF(100.9, 200.2), QPointF(300.0, 200.0));
  EXPECT_EQ(rgbAt(window, 200, 200), 0xFFFF00u);

  const QRect gauge(PowerGaugeRect.x, PowerGaugeRect.y, PowerGaugeRect.width, PowerGaugeRect.height);
  SoftwareRenderer::drawPowerGauge(p, 0);
  // The gauge fills from the bottom, so its lowest part tells empty from started and its top tells
  // half from full. Samples sit 2 pixels inside the ends.
  EXPECT_EQ(rgbAt(window, gauge.center().x(), gauge.bottom() - 2), 0xE8E8FFu);
  SoftwareRenderer::drawPowerGauge(p, 50);
  EXPECT_EQ(rgbAt(window, gauge.center().x(), gauge.bottom() - 2), 0x01517Cu);
  EXPECT_EQ(rgbAt(window, gauge.center().x(), gauge.top() + 2), 0xE8E8FFu);
  SoftwareRenderer::drawPowerGauge(p, 100);
  EXPECT_EQ(rgbAt(window, gauge.center().x(), gauge.top() + 2), 0x01517Cu);

  const QPoint centre(SpinSelectorCentre.x, SpinSelectorCentre.y);
  SoftwareRenderer::drawSpinSelector(p, centre + QPoint(-8, 5));
  EXPECT_EQ(rgbAt(window, centre.x() - 8, centre.y() + 5), 0x8080FFu);
  EXPECT_EQ(rgbAt(window, centre.x() - 3, centre.y() - 12), 0xC0C0C0u);
  EXPECT_EQ(rgbAt(window, centre.x() + 12, centre.y() + 2), 0xC0C0C0u);
  // Outside the ball the picture is transparent.
  EXPECT_EQ(rgbAt(window, centre.x() - 19, centre.y() - 19), static_cast<std::uint32_t>(QColor(Qt::lightGray).rgb() & 0xFFFFFF));
  const QImage without = window.copy();
  // The optional third point adds a second mark in another colour; it is sampled 3 pixels to the
  // right of its centre.
  SoftwareRenderer::drawSpinSelector(p, centre + QPoint(-8, 5), centre + QPoint(6, -6));
  EXPECT_EQ(rgbAt(window, centre.x() + 6 + 3, centre.y() - 6), 0x800080u);
}

}  // namespace
}  // namespace qv::render
