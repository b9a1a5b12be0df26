/*
 * Checks how the program starts: first the bare decisions of checkStartup, then whole starts
 * through startProgram. The full starts read and write real files, settings.cfg and cheats.txt
 * under home_ and the update's script and download under programDir_, so a test prepares those
 * files before it calls startProgram. Message boxes are collected in requests_, which is how the
 * tests see what the user would have been told. Tests that start twice first reset the lobby and
 * clear requests_, so the second start finds only what the first left on disk. The last test
 * checks that an exception in an event handler becomes a message box.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <stdexcept>

#include "files/settings.h"
#include "lobby/ui/startup.h"
#include "web/program_update.h"
#include "lobby/ui/lobby_window.h"
#include "lobby_fixture.h"
#include "render/ui/table_window.h"

namespace qv::lobby {
namespace {

using testing::child;
using testing::LobbyTest;

TEST(StartupChecks, Decisions) {
  // The width limit lies between 999 and 1000. The update name must match as a whole but in either
  // case, so "quorvanta.update.bak" passes. A fatal message ends the decisions: with message 3 or
  // 4 the script stays, even where one is present. Otherwise a present script is removed, and its
  // version is compared with the running one: 152 against 152 gives message 5, 152 against 151 or
  // no version gives 285.
  const struct {
    const char* name;
    StartupInputs in;
    int fatal;
    bool removeScript;
    int updateMessage;
  } cases[] = {
      {"narrow screen", {800, "quorvanta", false, std::nullopt, 151}, 3, false, 0},
      {"just too narrow", {999, "quorvanta", true, std::nullopt, 151}, 3, false, 0},
      {"narrow screen beats the update name", {800, "quorvanta.update", false, std::nullopt, 151}, 3, false, 0},
      {"wide enough", {1000, "quorvanta", false, std::nullopt, 151}, 0, false, 0},
      {"normal", {1024, "quorvanta", false, std::nullopt, 151}, 0, false, 0},
      {"started as the update", {1024, "quorvanta.update", true, std::nullopt, 151}, 4, false, 0},
      {"update name in other case", {1024, "QUORVANTA.UPDATE", false, std::nullopt, 151}, 4, false, 0},
      {"update installed this version", {1280, "quorvanta", true, 152, 152}, 0, true, 5},
      {"old program still running", {1280, "quorvanta", true, 152, 151}, 0, true, 285},
      {"script names no version", {1280, "quorvanta", true, std::nullopt, 151}, 0, true, 285},
      {"similar name is fine", {1280, "quorvanta.update.bak", false, std::nullopt, 151}, 0, false, 0},
  };
  for (const auto& c : cases) {
    const StartupChecks out = checkStartup(c.in);
    EXPECT_EQ(out.fatalMessage, c.fatal) << c.name;
    EXPECT_EQ(out.removeUpdateScript, c.removeScript) << c.name;
    EXPECT_EQ(out.updateMessage, c.updateMessage) << c.name;
  }
}

TEST_F(LobbyTest, FirstRunMakesSettingsShowsNoticesAndCalibrates) {
  // At the calibration notice the table window exists: a budget of 0 makes
  // its first test shot too slow, so the calibration stores 30 steps per
  // frame and no pause, which the first-run settings (12) do not have.
  int testShots = 0;
  // The call hands back the hook that was installed before, and line by line the new one does that
  // hook's work too: it records the request and returns answer_.
  const auto hook = ui::setMessageDialogHook([&](const ui::MessageDialogRequest& r) {
    requests_.push_back(r);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* table = qobject_cast<render::TableWindow*>(w); table && r.messageIndex == 6) {
        table->setCalibrationBudget(0);
        // The table is the context object, so the connection ends with it; testShots is declared
        // before the program and outlives both.
        QObject::connect(table, &render::TableWindow::calibrationShotDone, table, [&](int n) { testShots = n; });
      }
    return answer_;
  });
  StartedProgram p = startProgram(environment());
  // Restored before the first assertion that can leave the test, because the lambda refers to
  // locals of this function.
  ui::setMessageDialogHook(hook);
  ASSERT_TRUE(p.lobby);
  EXPECT_TRUE(p.firstRun);
  // No OpenGL renderer: simple drawing (99), then the calibration notice (6).
  EXPECT_EQ(shownMessages(), (std::vector<int>{99, 6}));
  ASSERT_EQ(std::filesystem::file_size(home_ / "settings.cfg"), 848u);
  const files::Settings disk = settingsOnDisk();
  EXPECT_EQ(disk.loginName, "testbox");
  EXPECT_EQ(disk.language, 0);  // Lithuania
  EXPECT_EQ(disk.useOpenGL, 0);
  // The calibration ran and its results are stored.
  EXPECT_EQ(testShots, 1);
  EXPECT_EQ(disk.pauseMsSetting, 0);
  EXPECT_EQ(disk.stepsPerFrameSetting, 30);
  // The calibration must reach three places alike: the file, the lobby's settings in memory and
  // the table that plays with them.
  EXPECT_EQ(disk.pauseMsSetting, p.lobby->settings().pauseMsSetting);
  EXPECT_EQ(disk.stepsPerFrameSetting, p.lobby->settings().stepsPerFrameSetting);
  EXPECT_EQ(p.lobby->tableWindow()->tableState().stepsPerFrame, disk.stepsPerFrameSetting);
  EXPECT_EQ(p.lobby->windowTitle(), "Quorvanta");
  p.lobby.reset();

  // The second start finds the settings file of the first, so it is no first run and neither
  // notice comes again.
  requests_.clear();
  StartedProgram second = startProgram(environment());
  ASSERT_TRUE(second.lobby);
  EXPECT_FALSE(second.firstRun);
  EXPECT_TRUE(shownMessages().empty());
}

TEST_F(LobbyTest, ForceSoftDrawSkipsTheOpenGlNotice) {
  spit(home_ / "cheats.txt", "force soft\ndraw\n");
  StartedProgram p = startProgram(environment());
  ASSERT_TRUE(p.lobby);
  EXPECT_TRUE(p.lobby->flags().forceSoftDraw);
  // Only message 99 falls away; the calibration notice belongs to the first run and still comes.
  EXPECT_EQ(shownMessages(), (std::vector<int>{6}));
}

TEST_F(LobbyTest, EnglishLocaleStartsInEnglish) {
  // Set before environment() is called, so that the start sees it.
  country_ = "Germany";
  StartedProgram p = startProgram(environment());
  ASSERT_TRUE(p.lobby);
  EXPECT_EQ(text::language(), text::Language::English);
  ASSERT_FALSE(requests_.empty());
  // The text is compared, not just the index, since index 99 would be the same in either language.
  EXPECT_EQ(requests_.front().text, text::messageIn(text::Language::English, 99));
}

TEST_F(LobbyTest, DamagedSettingsAreReplacedAfterMessage101) {
  // The same length as a good file, 848 bytes, so it is the content that has to give the damage
  // away and not the size.
  spit(home_ / "settings.cfg", std::string(848, '\x01'));
  StartedProgram p = startProgram(environment());
  ASSERT_TRUE(p.lobby);
  ASSERT_FALSE(requests_.empty());
  EXPECT_EQ(requests_.front().messageIndex, 101);
  EXPECT_EQ(requests_.front().icon, ui::DialogIcon::Error);
  EXPECT_EQ(settingsOnDisk().marker, files::SettingsValidMarker);
}

TEST_F(LobbyTest, NarrowScreenEndsTheProgramAfterMessage3) {
  StartedProgram p = startProgram(environment(800));
  EXPECT_FALSE(p.lobby);
  EXPECT_NE(p.exitCode, 0);
  ASSERT_FALSE(requests_.empty());
  // The last request is checked, since the fatal message must be the one after which nothing more
  // is shown.
  EXPECT_EQ(requests_.back().messageIndex, 3);
  EXPECT_EQ(requests_.back().icon, ui::DialogIcon::Error);
  // Nothing after the error: no calibration notice.
  EXPECT_EQ(countShown(6), 0);
}

TEST_F(LobbyTest, WideScreenStarts) {
  writeReturningUserSettings();
  StartedProgram p = startProgram(environment(1024));
  EXPECT_TRUE(p.lobby);
  EXPECT_EQ(countShown(3), 0);
}

TEST_F(LobbyTest, StartedAsTheDownloadedUpdateEnds) {
  StartedProgram p = startProgram(environment(1280, "quorvanta.update"));
  EXPECT_FALSE(p.lobby);
  ASSERT_FALSE(requests_.empty());
  EXPECT_EQ(requests_.back().messageIndex, 4);
}

TEST_F(LobbyTest, UpdateScriptIsDeletedOnceWithMessage5) {
  writeReturningUserSettings();
  // The script names the running version itself, which is the case of an update that took and
  // leads to message 5.
  const std::string script = web::update::handOverScript(1, "a", "b", web::OwnVersion);
  spit(programDir_ / "quorvanta-update.sh", script);
  StartedProgram p = startProgram(environment());
  ASSERT_TRUE(p.lobby);
  EXPECT_FALSE(std::filesystem::exists(programDir_ / "quorvanta-update.sh"));
  EXPECT_EQ(countShown(5), 1);
  p.lobby.reset();

  requests_.clear();
  // The first start deleted the script, so this one has nothing left to report.
  StartedProgram again = startProgram(environment());
  ASSERT_TRUE(again.lobby);
  EXPECT_EQ(countShown(5), 0);
}

// The script ran but the program that started is not the version it was to
// install: the user is told, and the unused download is removed.
TEST_F(LobbyTest, UpdateThatDidNotTakeIsReported) {
  writeReturningUserSettings();
  spit(programDir_ / "quorvanta-update.sh", web::update::handOverScript(1, "a", "b", web::OwnVersion + 1));
  spit(programDir_ / "quorvanta.update", "new program");
  StartedProgram p = startProgram(environment());
  ASSERT_TRUE(p.lobby);
  EXPECT_FALSE(std::filesystem::exists(programDir_ / "quorvanta-update.sh"));
  EXPECT_FALSE(std::filesystem::exists(programDir_ / "quorvanta.update"));
  EXPECT_EQ(countShown(5), 0);
  EXPECT_EQ(countShown(285), 1);
}

TEST_F(LobbyTest, StoredLanguageIsUsedAtStart) {
  writeReturningUserSettings();
  files::Settings s = settingsOnDisk();
  s.language = 1;
  ASSERT_TRUE(files::saveSettings(home_ / "settings.cfg", s));
  // The opposite of the stored language, so English after the start can only have come from the
  // settings file.
  text::setLanguage(text::Language::Lithuanian);
  StartedProgram p = startProgram(environment());
  ASSERT_TRUE(p.lobby);
  EXPECT_EQ(text::language(), text::Language::English);
  EXPECT_TRUE(child<QAction>(p.lobby.get(), "menuEnglish")->isChecked());
}

// An exception thrown by an event handler is shown and the program goes on.
class Thrower : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw std::runtime_error("broken handler");
    return QObject::event(e);
  }
};

TEST_F(LobbyTest, ExceptionInEventHandlerShowsBoxAndContinues) {
  Thrower thrower;
  // The event must be on the heap, as the queue takes ownership of it. Sending only this
  // receiver's User events delivers it at once and leaves other events queued.
  QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
  QCoreApplication::sendPostedEvents(&thrower, QEvent::User);
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(requests_[0].text, "broken handler");
  EXPECT_EQ(requests_[0].icon, ui::DialogIcon::Error);
  // The application still dispatches events.
  bool ran = false;
  QTimer::singleShot(0, [&ran] { ran = true; });
  // The timer fires only from the event loop; the limit of 50 passes lets the test fail rather
  // than hang if dispatching has stopped.
  for (int i = 0; i < 50 && !ran; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace qv::lobby
