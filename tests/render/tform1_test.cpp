// The game table window driven with real mouse events: a practice shot made
// by press, hold and release; the cue ball in hand kept to its legal area; the
// spin selector's grid; what a drawn table shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include "render/tform1.h"
#include "sim/physics.h"
#include "sim/rack.h"
#include "sim/shot.h"

namespace qv::render {
namespace {

class TableWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    qputenv("QUORVANTA_HOME", home_.path().toUtf8());
    settings_.soundOn = 0;
    settings_.stepsPerFrameSetting = 50;  // few frames: the test is about the game, not the drawing
    settings_.pauseMsSetting = 0;
    window_ = std::make_unique<TForm1>(settings_);
  }
  sim::TableState& state() { return window_->tableState(); }

  QTemporaryDir home_;
  files::Settings settings_;
  std::unique_ptr<TForm1> window_;
};

TEST_F(TableWindow, APracticeShotByPressHoldAndReleaseRunsToRest) {
  window_->startPractice(sim::GameKind::EightBall);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  const sim::TableState before = state();
  const QPoint apex(static_cast<int>(before.balls[15].x), static_cast<int>(before.balls[15].y));
  QTest::mouseMove(window_.get(), apex);
  QTest::qWait(60);  // a few aiming ticks
  QTest::mousePress(window_.get(), Qt::LeftButton, Qt::NoModifier, apex);
  QTest::qWait(1500);  // the power bar charges by one every 30 ms
  QTest::mouseRelease(window_.get(), Qt::LeftButton, Qt::NoModifier, apex);  // runs the shot
  EXPECT_EQ(state().shotCount, 1);
  EXPECT_FALSE(state().shotRunning);
  EXPECT_TRUE(sim::restTest(state()));
  EXPECT_NE(state().firstTouched, 0);
  int moved = 0;
  for (int i = 1; i < 16; ++i) moved += state().balls[i].x != before.balls[i].x;
  EXPECT_GT(moved, 3);
  // Practice: the player shoots again, with the cue ball in hand.
  EXPECT_TRUE(state().myTurn);
  EXPECT_TRUE(state().foulFlag);
}

TEST_F(TableWindow, AQuickReleaseIsTheSoftestStroke) {
  window_->startPractice(sim::GameKind::Snooker);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  const QPoint aim(700, 300);
  QTest::mouseMove(window_.get(), aim);
  QTest::mousePress(window_.get(), Qt::LeftButton, Qt::NoModifier, aim);
  QTest::mouseRelease(window_.get(), Qt::LeftButton, Qt::NoModifier, aim);
  EXPECT_EQ(state().shotCount, 1);
  EXPECT_EQ(state().stats[0].shots, 1);
}

TEST_F(TableWindow, TheCueBallInHandStaysInItsLegalArea) {
  window_->startPractice(sim::GameKind::Snooker);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  // An online snooker game at the break: the cue ball goes in the D only.
  state().onlineGame = true;
  state().opponentNick = "Rival^1500_";
  state().cueToD = true;
  const QPoint cue(static_cast<int>(state().balls[0].x), static_cast<int>(state().balls[0].y));
  QTest::mousePress(window_.get(), Qt::LeftButton, Qt::NoModifier, cue);
  QTest::mouseMove(window_.get(), QPoint(400, 231));  // beyond the baulk line
  EXPECT_FLOAT_EQ(state().balls[0].x, static_cast<float>(cue.x()));
  QTest::mouseMove(window_.get(), QPoint(200, 240));  // inside the D
  EXPECT_FLOAT_EQ(state().balls[0].x, 200.0f);
  EXPECT_FLOAT_EQ(state().balls[0].y, 240.0f);
  QTest::mouseMove(window_.get(), QPoint(231, 150));  // on the baulk line but outside the D
  EXPECT_FLOAT_EQ(state().balls[0].y, 240.0f);
  QTest::mouseRelease(window_.get(), Qt::LeftButton, Qt::NoModifier, QPoint(231, 150));
  EXPECT_FALSE(state().shotConfirmed);  // online: waits for the opponent's confirmation
}

TEST_F(TableWindow, SpinClicksSnapToTheSelectorGrid) {
  window_->startPractice(sim::GameKind::EightBall);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  struct Case {
    QPoint click;
    Qt::MouseButton button;
    Qt::KeyboardModifiers mods;
    QPoint expected;
  } cases[] = {
      {{495, 480}, Qt::LeftButton, Qt::NoModifier, {494, 479}},
      {{497, 486}, Qt::LeftButton, Qt::NoModifier, {496, 485}},
      {{500, 476}, Qt::LeftButton, Qt::ShiftModifier, {490, 475}},
      {{483, 478}, Qt::LeftButton, Qt::ControlModifier, {482, 485}},
      {{483, 478}, Qt::RightButton, Qt::NoModifier, {490, 485}},
  };
  for (const Case& c : cases) {
    QTest::mouseClick(window_.get(), c.button, c.mods, c.click);
    EXPECT_EQ(window_->spinPoint(), c.expected) << c.click.x() << "," << c.click.y();
  }
}

TEST_F(TableWindow, TheDrawnTableShowsClothAndTheRack) {
  window_->startPractice(sim::GameKind::EightBall);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  const QImage shot = window_->grab().toImage();
  ASSERT_GE(shot.width(), 862);
  const QColor cloth = shot.pixelColor(300, 120);
  EXPECT_LT(cloth.red(), 40);
  EXPECT_GT(cloth.green(), 100);
  EXPECT_LT(cloth.blue(), 40);
  for (int i = 0; i < 16; ++i) {
    const sim::Ball& b = state().balls[i];
    EXPECT_NE(shot.pixelColor(static_cast<int>(b.x), static_cast<int>(b.y)), cloth) << "ball " << i;
  }
  if (!qEnvironmentVariableIsEmpty("QV_SCREENSHOT_DIR"))
    shot.save(qEnvironmentVariable("QV_SCREENSHOT_DIR") + "/table-eight-ball.png");
}

}  // namespace
}  // namespace qv::render
