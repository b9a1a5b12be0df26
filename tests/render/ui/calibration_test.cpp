// The speed calibration in the table window: it runs test shots on the shown
// window, stores what it found, leaves the other windows where they are, shows
// a notice instead of writing into the chat, and cannot be started twice.
#include <gtest/gtest.h>

#include <QFrame>
#include <QGroupBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QWindow>
#include <memory>

#include "render/ui/table_window.h"

namespace qv::render {
namespace {

class CalibrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    qputenv("QUORVANTA_HOME", home_.path().toUtf8());
    settings_.soundOn = 0;
    settings_.stepsPerFrameSetting = 333;  // values no calibration gives
    settings_.pauseMsSetting = 77;
    window_ = std::make_unique<TableWindow>(settings_);
    other_.setWindowTitle(QStringLiteral("another window"));
    other_.resize(200, 100);
    other_.show();
  }

  QTemporaryDir home_;
  files::Settings settings_;
  std::unique_ptr<TableWindow> window_;
  QWidget other_;
};

TEST_F(CalibrationTest, AShotOverTheBudgetEndsItAtOnce) {
  // Every test shot takes longer than no time at all: the first one, at 29
  // steps per frame, is already too slow, so 30 is the last fast value.
  window_->setCalibrationBudget(0);
  EXPECT_EQ(window_->runSpeedCalibration(), 1);
  EXPECT_EQ(settings_.stepsPerFrameSetting, 30);
  EXPECT_EQ(settings_.pauseMsSetting, 0);
  EXPECT_FALSE(window_->tableState().calibrationMode);
  EXPECT_FALSE(window_->calibrating());
  EXPECT_FALSE(window_->isVisible());  // it was closed before, so it closes again
}

TEST_F(CalibrationTest, MeasuresOnTheShownWindowWithoutHidingTheOthers) {
  // 7 pauses of 5 ms in a 200-step shot already exceed 25 ms: the search ends
  // in the first or the second round of the countdown.
  window_->setCalibrationBudget(25);
  struct During {
    bool tableShown = true, tableExposed = true, othersShown = true, noticeShown = true, modal = true;
  } during;
  int reported = 0;
  QObject::connect(window_.get(), &TableWindow::calibrationShotDone, window_.get(), [&](int count) {
    reported = count;
    during.tableShown &= window_->isVisible();
    during.tableExposed &= window_->windowHandle() && window_->windowHandle()->isExposed();
    during.othersShown &= other_.isVisible();
    auto* notice = window_->findChild<QFrame*>(QStringLiteral("calibrationNotice"));
    during.noticeShown &= notice && notice->isVisible();
    during.modal &= window_->isModal();
    EXPECT_TRUE(window_->tableState().calibrationMode);
  });
  const int shots = window_->runSpeedCalibration();
  EXPECT_GE(shots, 1);
  EXPECT_LE(shots, 2 * 26 + 1);
  EXPECT_EQ(reported, shots);
  EXPECT_TRUE(during.tableShown);
  EXPECT_TRUE(during.tableExposed);
  EXPECT_TRUE(during.othersShown);
  EXPECT_TRUE(during.noticeShown);
  EXPECT_TRUE(during.modal);

  // What it found: the last fast value of the countdown and a pause of 0 or 5.
  EXPECT_GE(settings_.stepsPerFrameSetting, 4);
  EXPECT_LE(settings_.stepsPerFrameSetting, 30);
  EXPECT_TRUE(settings_.pauseMsSetting == 0 || settings_.pauseMsSetting == 5) << settings_.pauseMsSetting;
  EXPECT_EQ(window_->tableState().stepsPerFrame, settings_.stepsPerFrameSetting);
  EXPECT_EQ(window_->tableState().pauseMs, settings_.pauseMsSetting);

  // Afterwards: nothing of the measuring in the chat, the notice gone, the
  // window closed again and usable.
  auto* chatGroup = window_->findChild<QGroupBox*>(QStringLiteral("GroupBox2"));
  ASSERT_TRUE(chatGroup);
  auto* chat = chatGroup->findChild<QTextEdit*>(QStringLiteral("Memo1"));
  ASSERT_TRUE(chat);
  EXPECT_FALSE(chat->toPlainText().contains(QLatin1Char(')'))) << chat->toPlainText().toStdString();
  EXPECT_FALSE(window_->findChild<QFrame*>(QStringLiteral("calibrationNotice"))->isVisible());
  EXPECT_FALSE(window_->isVisible());
  EXPECT_FALSE(window_->isModal());
  EXPECT_TRUE(other_.isVisible());
  window_->startPractice(sim::GameKind::EightBall);
  EXPECT_TRUE(window_->isVisible());
  EXPECT_FALSE(window_->isModal());
}

TEST_F(CalibrationTest, CannotBeStartedTwiceOrClosedWhileItRuns) {
  window_->setCalibrationBudget(0);
  int nested = -1;
  bool closed = true;
  QObject::connect(window_.get(), &TableWindow::calibrationShotDone, window_.get(), [&] {
    nested = window_->runSpeedCalibration();  // as a second click on "Nustatyti automatiškai" would
    closed = window_->close();
  });
  EXPECT_EQ(window_->runSpeedCalibration(), 1);
  EXPECT_EQ(nested, 0);
  EXPECT_FALSE(closed);
  EXPECT_FALSE(window_->isVisible());  // closed by the calibration itself at its end
}

TEST_F(CalibrationTest, RefusedDuringAGame) {
  window_->setCalibrationBudget(0);
  window_->tableState().onlineGame = true;
  window_->tableState().opponentNick = "Rival^1500_";
  EXPECT_EQ(window_->runSpeedCalibration(), 0);
  EXPECT_EQ(settings_.stepsPerFrameSetting, 333);
  EXPECT_EQ(window_->tableState().opponentNick, "Rival^1500_");
}

}  // namespace
}  // namespace qv::render
