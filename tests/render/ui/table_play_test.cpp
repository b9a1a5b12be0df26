// Playing on the table window as a user does: when the cue sound comes, the
// calibration notice, the "/a" rate line, the aiming cone and its repaints,
// the game record written at a game's end and the snooker foul question.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <vector>

#include "files/game_record.h"
#include "render/ui/table_window.h"
#include "text/messages.h"
#include "text/ui/message_dialog.h"
#include "text/ui/qt_text.h"

namespace qv::render {
namespace {

namespace fs = std::filesystem;

constexpr int BlackBall = 11;

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// The archive as the lobby's account would see it.
struct ArchiveStandIn : files::RecordUploader {
  std::vector<std::string> names;
  bool copyExisted = false;
  bool uploadRecord(const fs::path& copy, const std::string& archiveName) override {
    names.push_back(archiveName);
    copyExisted = fs::exists(copy);
    return true;
  }
};

class TablePlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    qputenv("QUORVANTA_HOME", home_.path().toUtf8());
    text::setLanguage(text::Language::English);
    settings_.soundOn = 0;
    settings_.stepsPerFrameSetting = 50;
    settings_.pauseMsSetting = 0;
    window_ = std::make_unique<TableWindow>(settings_);
  }
  void TearDown() override {
    window_.reset();
    ui::setMessageDialogHook({});
  }
  sim::TableState& state() { return window_->tableState(); }
  QTextEdit* chat() {
    auto* group = window_->findChild<QGroupBox*>(QStringLiteral("GroupBox2"));
    return group ? group->findChild<QTextEdit*>(QStringLiteral("Memo1")) : nullptr;
  }
  QLineEdit* chatInput() { return window_->findChild<QLineEdit*>(QStringLiteral("Edit1")); }

  // Aims at `aim`, holds the button for `holdMs` and lets go: the shot runs.
  void strike(QPoint aim, int holdMs) {
    QTest::mouseMove(window_.get(), aim);
    QTest::qWait(40);
    QTest::mousePress(window_.get(), Qt::LeftButton, Qt::NoModifier, aim);
    if (holdMs > 0) QTest::qWait(holdMs);
    QTest::mouseRelease(window_.get(), Qt::LeftButton, Qt::NoModifier, aim);
  }
  // A point 120 away from the cue ball towards the middle of the cloth.
  QPoint awayFromCue() {
    const sim::Ball& cue = state().balls[0];
    const float dx = 431.0f - cue.x, dy = 231.0f - cue.y;
    const float len = std::max(1.0f, std::sqrt(dx * dx + dy * dy));
    return {static_cast<int>(cue.x + dx / len * 120.0f), static_cast<int>(cue.y + dy / len * 120.0f)};
  }
  std::vector<fs::path> records() {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::path(home_.path().toStdString()) / "games", ec))
      if (e.path().extension() == ".qvnt") out.push_back(e.path());
    return out;
  }
  // The eight-ball black near the top-left corner pocket.
  void blackNearTheCorner() {
    state().balls[BlackBall].x = 90.0f;
    state().balls[BlackBall].y = 90.0f;
  }

  QTemporaryDir home_;
  files::Settings settings_;
  std::unique_ptr<TableWindow> window_;
};

// The cue is heard when the ball starts moving: after the 300 ms look at the
// cue line, and a received shot after a whole second.
TEST_F(TablePlayTest, TheCueSoundComesWhenTheBallStartsMoving) {
  struct Case {
    const char* what;
    bool received;
    qint64 atLeastMs;
  } cases[] = {{"own shot", false, 250}, {"received shot", true, 900}};
  for (const Case& c : cases) {
    if (c.received) window_->startGame(sim::GameKind::EightBall, 7, "Me^1500", "Rival^1500_", false);
    else window_->startPractice(sim::GameKind::EightBall);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    std::vector<std::pair<int, qint64>> requests;
    QElapsedTimer clock;
    const auto connection = QObject::connect(window_.get(), &TableWindow::soundRequested,
                                             [&](int id) { requests.emplace_back(id, clock.elapsed()); });
    if (c.received) {
      clock.start();
      window_->playReceivedShot("smugis:651.232.60.490.485.");
    } else {
      const QPoint aim(651, 232);
      QTest::mouseMove(window_.get(), aim);
      QTest::qWait(40);
      QTest::mousePress(window_.get(), Qt::LeftButton, Qt::NoModifier, aim);
      QTest::qWait(400);
      clock.start();
      QTest::mouseRelease(window_.get(), Qt::LeftButton, Qt::NoModifier, aim);
    }
    QObject::disconnect(connection);
    ASSERT_FALSE(requests.empty()) << c.what;
    EXPECT_GE(requests.front().first, 300) << c.what;
    EXPECT_LE(requests.front().first, 305) << c.what;
    EXPECT_GE(requests.front().second, c.atLeastMs) << c.what;
    for (std::size_t i = 1; i < requests.size(); ++i)
      EXPECT_TRUE(requests[i].first < 300 || requests[i].first > 305) << c.what << ": one cue sound per shot";
  }
}

// "Testing..." stands in a notice while the table is measured, never in the chat.
TEST_F(TablePlayTest, TheCalibrationShowsItsNoticeOutsideTheChat) {
  window_->setCalibrationBudget(0);  // the first test shot is already too slow
  QString shown;
  bool seen = false;
  QObject::connect(window_.get(), &TableWindow::calibrationShotDone, [&] {
    auto* notice = window_->findChild<QFrame*>(QStringLiteral("calibrationNotice"));
    if (notice && notice->isVisible()) {
      seen = true;
      if (auto* label = notice->findChild<QLabel*>()) shown = label->text();
    }
  });
  window_->runSpeedCalibration();
  EXPECT_TRUE(seen);
  EXPECT_EQ(shown.trimmed(), ui::messageText(2).trimmed());
  ASSERT_NE(chat(), nullptr);
  EXPECT_FALSE(chat()->toPlainText().contains(QStringLiteral("Testing")));
  EXPECT_TRUE(window_->isEnabled());
}

// "/a" in the chat input adds the drawing rate of each shot to the chat; any
// other text adds nothing.
TEST_F(TablePlayTest, TheRateLineFollowsOnlyTheExactCommand) {
  window_->startPractice(sim::GameKind::EightBall);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  ASSERT_TRUE(chat() && chatInput());
  struct Case {
    const char* input;
    bool line;
  } cases[] = {{"/a", true}, {"/ab", false}, {"", false}, {" /a", false}};
  for (const Case& c : cases) {
    chatInput()->setText(QString::fromLatin1(c.input));
    const QStringList before = chat()->toPlainText().split('\n', Qt::SkipEmptyParts);
    strike(awayFromCue(), 500);
    const QStringList after = chat()->toPlainText().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(after.size(), before.size() + (c.line ? 1 : 0)) << '"' << c.input << '"';
    if (c.line) {
      bool ok = false;
      const double rate = after.back().toDouble(&ok);
      EXPECT_TRUE(ok) << after.back().toStdString();
      EXPECT_GT(rate, 0.0);
    }
  }
}

// The cone stays on the cloth while the power charges.
TEST_F(TablePlayTest, TheAimConeStaysWhileThePowerCharges) {
  window_->startPractice(sim::GameKind::EightBall);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  const QPoint cue(static_cast<int>(state().balls[0].x), static_cast<int>(state().balls[0].y));
  const QPoint aim(cue.x() + 200, cue.y() - 100);  // open cloth between them
  QTest::mouseMove(window_.get(), aim);
  QTest::qWait(60);
  ASSERT_TRUE(window_->coneAim());
  QTest::mousePress(window_.get(), Qt::LeftButton, Qt::NoModifier, aim);
  QTest::qWait(120);
  EXPECT_TRUE(window_->coneAim());
  const QImage shot = window_->grab().toImage();
  const QPoint mid = (cue + aim) / 2;
  bool inverted = false;  // the cone inverts the green cloth
  for (int dx = -2; dx <= 2; ++dx)
    for (int dy = -2; dy <= 2; ++dy) inverted |= shot.pixelColor(mid + QPoint(dx, dy)).red() > 200;
  EXPECT_TRUE(inverted);
  QTest::mouseRelease(window_.get(), Qt::LeftButton, Qt::NoModifier, aim);
}

// A resting pointer repaints nothing; a moving one does.
TEST_F(TablePlayTest, ARestingAimIsNotRepainted) {
  window_->startPractice(sim::GameKind::EightBall);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  QTest::mouseMove(window_.get(), QPoint(500, 120));
  QTest::qWait(100);
  PaintCounter counter;
  window_->installEventFilter(&counter);
  QTest::qWait(300);
  EXPECT_EQ(counter.paints, 0);
  QTest::mouseMove(window_.get(), QPoint(520, 140));
  QTest::qWait(60);
  EXPECT_GT(counter.paints, 0);
  window_->removeEventFilter(&counter);
}

// After a shot, and after the window moved, the aim is taken from where the
// pointer rests, without waiting for it to move.
TEST_F(TablePlayTest, TheAimIsTakenFromThePointerAfterAShotAndAMove) {
  window_->startPractice(sim::GameKind::EightBall);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  const QPoint aim = awayFromCue();
  strike(aim, 200);
  ASSERT_EQ(state().shotCount, 1);
  QTest::qWait(80);
  ASSERT_TRUE(window_->coneAim());
  const sim::Ball& cue = state().balls[0];
  // The cone points from the cue ball through the pointer (the wobble moves it by a pixel).
  const QPointF toCone = *window_->coneAim() - QPointF(double(cue.x), double(cue.y));
  const QPointF toPointer = QPointF(aim) - QPointF(double(cue.x), double(cue.y));
  const double cross = toCone.x() * toPointer.y() - toCone.y() * toPointer.x();
  EXPECT_LT(std::abs(cross) / std::hypot(toCone.x(), toCone.y()), 3.0);

  const QPoint offset(40, 30);
  window_->move(window_->pos() + offset);
  QTest::qWait(80);
  ASSERT_TRUE(window_->coneAim());
  const QPointF moved = QPointF(aim - offset) - QPointF(double(cue.x), double(cue.y));
  const QPointF cone = *window_->coneAim() - QPointF(double(cue.x), double(cue.y));
  EXPECT_LT(std::abs(cone.x() * moved.y() - cone.y() * moved.x()) / std::hypot(cone.x(), cone.y()), 3.0);
}

// The opponent pots the black early: the local player has won; the record is
// written with the game's statistics, shown in the statistics box and sent to
// the archive.
TEST_F(TablePlayTest, AWonGameIsRecordedShownAndUploaded) {
  settings_.showStatistics = 1;
  settings_.recordKeeping = 1;
  ArchiveStandIn archive;
  window_->setRecordUploader(&archive);
  std::vector<ui::MessageDialogRequest> boxes;
  ui::setMessageDialogHook([&](const ui::MessageDialogRequest& r) {
    boxes.push_back(r);
    return ui::DialogResult::Ok;
  });
  window_->startGame(sim::GameKind::EightBall, 7, "Me^1500", "Rival^1500_", false);
  blackNearTheCorner();
  state().balls[0].x = 140.0f;
  state().balls[0].y = 140.0f;
  window_->playReceivedShot("smugis:60.60.50.490.485.");
  ASSERT_EQ(state().endResult, 1);

  ASSERT_EQ(archive.names.size(), 1u);
  // The archive takes registered names, never nicks with their ratings.
  EXPECT_EQ(archive.names[0], "Me-Rival");
  EXPECT_TRUE(archive.copyExisted);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, text::message(71));
  EXPECT_NE(boxes[0].text.find(text::message(60) + "00:00:0"), std::string::npos) << boxes[0].text;

  const std::vector<fs::path> files = records();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_NE(files[0].filename().string().find("_Rival^1500.qvnt"), std::string::npos);
  const files::RecordReadResult r = files::readGameRecord(files[0], files::ReadMode::Full);
  ASSERT_TRUE(r.ok) << r.detail;
  EXPECT_EQ(r.replayName1, "Me");
  EXPECT_EQ(r.replayName2, "Rival");
  ASSERT_EQ(r.snapshots.count(), 2);  // the shot and the final position
  EXPECT_EQ(r.snapshots.find(2)->shot.power, 50);
  EXPECT_EQ(r.snapshots.find(1)->statusCode, 5);  // player 1 won
  bool duration = false;
  for (const std::string& line : r.infoLines)
    duration |= line.rfind(text::message(60) + "00:00:0", 0) == 0;
  EXPECT_TRUE(duration);
}

// The local player puts the cue ball down and then pots the black early: a
// lost game is recorded with the placement as a node, and not uploaded.
TEST_F(TablePlayTest, ALostGameRecordsThePlacementAndIsNotUploaded) {
  ArchiveStandIn archive;
  window_->setRecordUploader(&archive);
  window_->startGame(sim::GameKind::EightBall, 7, "Me^1500", "Rival^1500_", true);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  blackNearTheCorner();
  const sim::Ball start = state().balls[0];
  const QPoint cue(static_cast<int>(start.x), static_cast<int>(start.y));
  QTest::mousePress(window_.get(), Qt::LeftButton, Qt::NoModifier, cue);
  QTest::mouseMove(window_.get(), QPoint(140, 140));
  QTest::mouseRelease(window_.get(), Qt::LeftButton, Qt::NoModifier, QPoint(140, 140));
  ASSERT_EQ(state().balls[0].x, 140.0f);
  state().shotConfirmed = true;  // the opponent has confirmed the placement
  strike(QPoint(60, 60), 500);
  ASSERT_EQ(state().endResult, 2);

  EXPECT_TRUE(archive.names.empty());
  const std::vector<fs::path> files = records();
  ASSERT_EQ(files.size(), 1u);
  const files::RecordReadResult r = files::readGameRecord(files[0], files::ReadMode::Full);
  ASSERT_TRUE(r.ok) << r.detail;
  ASSERT_EQ(r.snapshots.count(), 3);
  const files::PositionSnapshot& placement = *r.snapshots.find(3);
  EXPECT_EQ(placement.shot, (sim::ShotParams{140, 140, 0, 0, 0}));
  EXPECT_EQ(placement.positions[0].x, start.x);  // from before the drag
  EXPECT_EQ(placement.positions[0].y, start.y);
  EXPECT_EQ(placement.statusCode, 3);  // own turn, cue ball in hand
  const files::PositionSnapshot& shot = *r.snapshots.find(2);
  EXPECT_GT(shot.shot.power, 1);
  EXPECT_EQ(shot.positions[0].x, 140.0f);
  EXPECT_EQ(r.snapshots.find(1)->statusCode, 6);  // player 2 won
}

// Practice games are not recorded; a new game starts its own record and its
// own clock.
TEST_F(TablePlayTest, PracticeIsNotRecordedAndEachGameStartsAfresh) {
  window_->startPractice(sim::GameKind::EightBall);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  blackNearTheCorner();
  state().balls[0].x = 140.0f;
  state().balls[0].y = 140.0f;
  strike(QPoint(60, 60), 500);
  EXPECT_TRUE(state().balls[BlackBall].potted);
  EXPECT_EQ(state().endResult, 0);
  EXPECT_TRUE(records().empty());

  // The practice shot must not appear in the next game's record.
  state().gameStartTime = 0;
  window_->startGame(sim::GameKind::EightBall, 7, "Me^1500", "Rival^1500_", false);
  EXPECT_GT(state().gameStartTime, 0);
  blackNearTheCorner();
  state().balls[0].x = 140.0f;
  state().balls[0].y = 140.0f;
  window_->playReceivedShot("smugis:60.60.50.490.485.");
  ASSERT_EQ(state().endResult, 1);
  const std::vector<fs::path> files = records();
  ASSERT_EQ(files.size(), 1u);
  const files::RecordReadResult r = files::readGameRecord(files[0], files::ReadMode::Full);
  ASSERT_TRUE(r.ok) << r.detail;
  EXPECT_EQ(r.snapshots.count(), 2);
}

// After the opponent's snooker foul that leaves the cue ball on the table the
// local player is asked, in a box with Yes and No, who plays next.
TEST_F(TablePlayTest, TheFoulQuestionDecidesWhoPlaysNext) {
  struct Case {
    ui::DialogResult press;
    bool myTurnAfter;
  } cases[] = {{ui::DialogResult::Yes, false}, {ui::DialogResult::No, true}};
  for (const Case& c : cases) {
    window_->startGame(sim::GameKind::Snooker, 7, "Me^1500", "Rival^1500_", false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    QString question;
    QStringList buttons;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      QWidget* box = QApplication::activeModalWidget();
      if (!box) return;
      answer.stop();
      for (QLabel* label : box->findChildren<QLabel*>())
        if (!label->text().isEmpty()) question = label->text();
      QPushButton* chosen = nullptr;
      for (QPushButton* b : box->findChildren<QPushButton*>()) {
        buttons << b->text();
        if (b->text() == ui::messageText(ui::buttonMessageFor(c.press))) chosen = b;
      }
      if (chosen) chosen->click();
      else box->close();
    });
    answer.start(20);
    window_->playReceivedShot("smugis:181.400.10.490.485.");  // touches no ball: a foul
    answer.stop();
    EXPECT_EQ(question, ui::messageText(0));
    EXPECT_EQ(buttons, (QStringList{ui::messageText(ui::buttonMessageFor(ui::DialogResult::Yes)),
                                    ui::messageText(ui::buttonMessageFor(ui::DialogResult::No))}));
    EXPECT_EQ(state().myTurn, c.myTurnAfter);
    EXPECT_EQ(state().myScore, 4);
  }
}

}  // namespace
}  // namespace qv::render
