// The game table window driven with real mouse events: a practice shot made
// by press, hold and release; the cue ball in hand kept to its legal area; the
// spin selector's grid; what a drawn table shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <vector>

#include "files/game_record.h"
#include "render/ui/table_window.h"
#include "rules/shot_end.h"
#include "sim/physics.h"
#include "sim/rack.h"
#include "sim/shot.h"
#include "text/messages.h"

namespace qv::render {
namespace {

class TableWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    qputenv("QUORVANTA_HOME", home_.path().toUtf8());
    settings_.soundOn = 0;
    settings_.stepsPerFrameSetting = 50;  // few frames: the test is about the game, not the drawing
    settings_.pauseMsSetting = 0;
    window_ = std::make_unique<TableWindow>(settings_);
  }
  sim::TableState& state() { return window_->tableState(); }

  QTemporaryDir home_;
  files::Settings settings_;
  std::unique_ptr<TableWindow> window_;
};

TEST_F(TableWindowTest, APracticeShotByPressHoldAndReleaseRunsToRest) {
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

TEST_F(TableWindowTest, AQuickReleaseIsTheSoftestStroke) {
  window_->startPractice(sim::GameKind::Snooker);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  const QPoint aim(700, 300);
  QTest::mouseMove(window_.get(), aim);
  QTest::mousePress(window_.get(), Qt::LeftButton, Qt::NoModifier, aim);
  QTest::mouseRelease(window_.get(), Qt::LeftButton, Qt::NoModifier, aim);
  EXPECT_EQ(state().shotCount, 1);
  EXPECT_EQ(state().stats[0].shots, 1);
  // The shot box of the hidden test panel holds the shot as it was run.
  auto* shotBox = window_->findChild<QLineEdit*>(QStringLiteral("shotBox"));
  ASSERT_NE(shotBox, nullptr);
  EXPECT_EQ(sim::parseShotText(shotBox->text().toStdString()).power, 1) << shotBox->text().toStdString();
}

TEST_F(TableWindowTest, TheCueBallInHandStaysInItsLegalArea) {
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

TEST_F(TableWindowTest, SpinClicksSnapToTheSelectorGrid) {
  window_->startPractice(sim::GameKind::EightBall);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  struct Case {
    QPoint click;
    Qt::MouseButton button;
    Qt::KeyboardModifiers mods;
    QPoint expected;
  } cases[] = {
      {{495, 480}, Qt::LeftButton, Qt::NoModifier, {494, 479}},
      {{497, 486}, Qt::MiddleButton, Qt::NoModifier, {494, 479}},  // only left and right count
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

TEST_F(TableWindowTest, TheDrawnTableShowsClothAndTheRack) {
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

namespace qv::render {
namespace {

// A short game recorded as a client records it, read back in full.
files::RecordReadResult recordedGame(const std::filesystem::path& path, std::vector<sim::TableState>& positions) {
  sim::TableState s;
  sim::newRack(s, sim::GameKind::EightBall, 33);
  s.onlineGame = true;
  s.myTurn = true;
  s.foulFlag = true;
  s.opponentNick = "Rival^1500_";
  files::SnapshotList list;
  for (const char* text : {"651.232.95.490.485.", "400.300.40.490.470.", "700.100.60.500.485."}) {
    positions.push_back(s);
    const sim::ShotParams p = sim::parseShotText(text);
    files::takeSnapshot(list, s, p);
    const auto origin = s.myTurn ? sim::ShotOrigin::Own : sim::ShotOrigin::Other;
    rules::playShot(s, origin, p, rules::EndOfShotHooks{});
    if (s.endResult != 0) break;
  }
  positions.push_back(s);
  files::takeSnapshot(list, s, {0, 0, 0, 0, 0});
  files::RecordWriteOptions options;
  options.keeping = files::RecordKeeping::Games;
  const auto written = files::writeGameRecord(list, path, files::recordInfoFrom(s, "Me", "Rival"), options);
  EXPECT_TRUE(written.kept);
  return files::readGameRecord(path, files::ReadMode::Full);
}

TEST_F(TableWindowTest, AReplayStepsThroughTheRecordedPositions) {
  std::vector<sim::TableState> positions;
  files::RecordReadResult record = recordedGame(std::filesystem::path(home_.path().toStdString()) / "g.qvnt", positions);
  ASSERT_TRUE(record.ok) << record.detail;
  const int count = record.snapshots.count();
  ASSERT_EQ(count, static_cast<int>(positions.size()));
  window_->openReplay(std::move(record), "info");
  EXPECT_TRUE(state().replayMode);
  EXPECT_EQ(window_->replayPosition(), 1);
  auto expectPosition = [&](int p) {
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(state().balls[i].x, positions[p - 1].balls[i].x) << "position " << p << " ball " << i;
      EXPECT_EQ(state().balls[i].y, positions[p - 1].balls[i].y) << "position " << p << " ball " << i;
    }
  };
  expectPosition(1);
  window_->replayForward();
  EXPECT_EQ(window_->replayPosition(), 2);
  expectPosition(2);
  window_->replayToEnd();
  expectPosition(count);
  window_->replayBack();
  expectPosition(count - 1);
  window_->replayToStart();
  expectPosition(1);
  // Playing the first shot runs it through the shot loop and lands on the
  // recorded result.
  window_->setReplaySpeed(5);
  window_->replayPlay();
  EXPECT_EQ(window_->replayPosition(), 2);
  expectPosition(2);
}

}  // namespace
}  // namespace qv::render

namespace qv::render {
namespace {

TEST_F(TableWindowTest, CaptionsFollowTheLanguageBothWays) {
  auto* restart = window_->findChild<QPushButton*>(QStringLiteral("restartButton"));
  auto* replay = window_->findChild<QGroupBox*>(QStringLiteral("GroupBox1"));
  ASSERT_TRUE(restart && replay);
  text::setLanguage(text::Language::English);
  window_->applyLanguage();
  EXPECT_EQ(restart->text(), QStringLiteral("Restart"));
  EXPECT_EQ(replay->title(), QStringLiteral("Watching"));
  text::setLanguage(text::Language::Lithuanian);
  window_->applyLanguage();
  EXPECT_EQ(restart->text(), QString::fromUtf8("Iš naujo"));
  EXPECT_EQ(replay->title(), QString::fromUtf8("Peržiūra"));
}

}  // namespace
}  // namespace qv::render
