#include "render/ui/pictures.h"

#include <gtest/gtest.h>

#include "render/table_layout.h"

namespace qv::render {
namespace {

void expectList(const ImageList& list, int count, QSize size, const char* name) {
  ASSERT_EQ(list.count(), count) << name;
  for (int i = 0; i < count; ++i) EXPECT_EQ(list.at(i)->size(), size) << name << " " << i;
  EXPECT_EQ(list.at(count), nullptr) << name;
  EXPECT_EQ(list.at(-1), nullptr) << name;
}

TEST(Pictures, SizesAndCounts) {
  const Pictures& p = Pictures::shared();
  EXPECT_EQ(p.topRail.size(), QSize(830, 30));
  EXPECT_EQ(p.leftRail.size(), QSize(30, 430));
  EXPECT_EQ(p.bottomRail.size(), QSize(830, 30));
  EXPECT_EQ(p.rightRail.size(), QSize(30, 430));
  expectList(p.eightBallBodies, 17, {22, 22}, "ImageList1");
  expectList(p.pocketsEightBall, 6, {63, 63}, "ImageList2");
  expectList(p.stripeCaps, 256, {21, 21}, "ImageList3");
  expectList(p.thinMarks, 256, {21, 21}, "ImageList4");
  expectList(p.snookerBalls, 8, {20, 20}, "ImageList5");
  expectList(p.pocketsSnooker, 6, {63, 63}, "ImageList6");
  EXPECT_EQ(p.bigCueBall.size(), QSize(40, 40));
  EXPECT_GT(p.buildMilliseconds, 0.0);
}

TEST(Pictures, BallsAreOpaqueDiscsOnATransparentGround) {
  const Pictures& p = Pictures::shared();
  auto check = [](const QImage& ball, const char* what) {
    const int c = ball.width() / 2;
    EXPECT_EQ(qAlpha(ball.pixel(c, c)), 255) << what;
    EXPECT_EQ(qAlpha(ball.pixel(0, 0)), 0) << what;
    EXPECT_EQ(qAlpha(ball.pixel(ball.width() - 1, ball.height() - 1)), 0) << what;
    // The highlight sits up and to the left of the centre.
    EXPECT_GT(qGray(ball.pixel(c - c / 3, c - c / 3)), qGray(ball.pixel(c + c / 3, c + c / 3))) << what;
  };
  for (int i = 0; i < 17; ++i) check(*p.eightBallBodies.at(i), "eight-ball");
  for (int i = 0; i < 8; ++i) check(*p.snookerBalls.at(i), "snooker");
  check(p.bigCueBall, "cue ball");
}

TEST(Pictures, BallColoursFollowTheirIndexes) {
  const Pictures& p = Pictures::shared();
  auto colour = [](const QImage& ball) { return QColor(ball.pixel(ball.width() / 2 + 2, ball.height() / 2 + 2)); };
  EXPECT_GT(colour(*p.eightBallBodies.at(0)).lightness(), 180);   // white
  EXPECT_LT(colour(*p.eightBallBodies.at(11)).lightness(), 40);   // black
  EXPECT_EQ(colour(*p.eightBallBodies.at(16)).saturation(), 0);   // grey
  EXPECT_EQ(colour(*p.eightBallBodies.at(2)).hue() / 30, colour(*p.eightBallBodies.at(3)).hue() / 30);  // both red
  EXPECT_GT(colour(*p.snookerBalls.at(1)).red(), 2 * colour(*p.snookerBalls.at(1)).green());            // red
  EXPECT_LT(colour(*p.snookerBalls.at(7)).lightness(), 40);                                          // black
}

// The mark of frame f is painted around the marker's position; the same
// picture shows the opposite mark for a hidden marker at the mirrored cell.
TEST(Pictures, OverlayMarksFollowTheMarkerGrid) {
  const Pictures& p = Pictures::shared();
  for (int frame : {58, 100, 119, 136, 150, 200}) {
    const MarkerPoint m = overlayCellCentre(frame, 11.0f);
    const int x = std::min(20, static_cast<int>(11.0f + m.x)), y = std::min(20, static_cast<int>(11.0f + m.y));
    EXPECT_GT(qAlpha(p.thinMarks.at(frame)->pixel(x, y)), 128) << frame;
    EXPECT_GT(qAlpha(p.stripeCaps.at(frame)->pixel(x, y)), 128) << frame;
  }
  // A centred spot leaves the rim free; centred caps leave the band at the rim.
  EXPECT_EQ(qAlpha(p.thinMarks.at(136)->pixel(11, 2)), 0);
  EXPECT_EQ(qAlpha(p.stripeCaps.at(136)->pixel(1, 11)), 0);
  // Spots are smaller than caps.
  auto covered = [](const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 128;
    return n;
  };
  EXPECT_LT(covered(*p.thinMarks.at(136)) * 3, covered(*p.stripeCaps.at(136)));
}

TEST(Pictures, RailsAndPocketsAreOpaqueWoodAndDarkHoles) {
  const Pictures& p = Pictures::shared();
  for (const QImage* rail : {&p.topRail, &p.leftRail, &p.bottomRail, &p.rightRail}) {
    EXPECT_EQ(rail->format(), QImage::Format_RGB32);
  }
  // Wood is warm: more red than blue, away from the pockets.
  const QColor wood(p.topRail.pixel(200, 10));
  EXPECT_GT(wood.red(), wood.blue() + 30);
  // The cushion edge next to the cloth is green.
  const QColor cushion(p.topRail.pixel(200, 27));
  EXPECT_GT(cushion.green(), cushion.red() + 40);
}

TEST(Pictures, BuildIsDeterministic) {
  const Pictures again = Pictures::build();
  const Pictures& shared = Pictures::shared();
  EXPECT_TRUE(again.topRail == shared.topRail);
  EXPECT_TRUE(*again.stripeCaps.at(77) == *shared.stripeCaps.at(77));
  EXPECT_TRUE(*again.pocketsSnooker.at(4) == *shared.pocketsSnooker.at(4));
}

}  // namespace
}  // namespace qv::render
