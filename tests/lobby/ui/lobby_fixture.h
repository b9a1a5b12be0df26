// Shared set-up of the lobby's widget tests: one application for the whole
// program, a fresh home folder per test, and message boxes recorded instead
// of shown.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "files/settings.h"
#include "support/files.h"
#include "support/qt/message_dialogs.h"
#include "support/qt/test_application.h"
#include "support/qt/widgets.h"
#include "text/ui/message_dialog.h"
#include "lobby/ui/startup.h"
#include "lobby/ui/lobby_window.h"
#include "text/messages.h"

namespace qv::lobby::testing {

// The program's own application class, as the program runs it.
inline QApplication& testApp() { return test::testApplication<ExceptionSafeApplication>(); }

class LobbyTest : public ::testing::Test, protected test::RecordedMessageDialogs {
 protected:
  void SetUp() override {
    testApp();
    ASSERT_FALSE(homeDir_.path().empty()) << "no temporary folder";
    home_ = homeDir_.path();
    ::setenv("QUORVANTA_HOME", home_.c_str(), 1);
    programDir_ = home_ / "bin";
    std::filesystem::create_directories(programDir_);
    recordMessageDialogs();
  }
  void TearDown() override {
    stopRecordingMessageDialogs();
    ::unsetenv("QUORVANTA_HOME");
    text::setLanguage(text::Language::Lithuanian);
  }

  ProgramEnvironment environment(int screenWidth = 1024, const char* programName = "quorvanta") const {
    ProgramEnvironment env;
    env.screenWidth = screenWidth;
    env.programFile = programDir_ / programName;
    env.englishCountryName = country_;
    env.computerName = "testbox";
    return env;
  }

  long countShown(int index) const {
    const std::vector<int> shown = shownMessages();
    return std::count(shown.begin(), shown.end(), index);
  }

  static std::string slurp(const std::filesystem::path& p) { return test::slurp(p); }
  static void spit(const std::filesystem::path& p, const std::string& bytes) { test::spit(p, bytes); }

  // A settings file as a returning user has it, so start-up does not run the
  // first-run calibration.
  void writeReturningUserSettings() const {
    files::Settings s;
    s.language = 0;
    s.loginName = "testbox";
    s.quitReason = "ate";
    ASSERT_TRUE(files::saveSettings(home_ / "settings.cfg", s));
  }

  // The settings as the file holds them now.
  files::Settings settingsOnDisk() const {
    const std::string bytes = slurp(home_ / "settings.cfg");
    EXPECT_EQ(bytes.size(), files::SettingsSize);
    files::SettingsBytes raw{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), raw.size()), raw.begin());
    return files::deserializeSettings(raw).settings;
  }

  test::TempDir homeDir_{"qvlobby"};
  std::filesystem::path home_;
  std::filesystem::path programDir_;
  std::string country_ = "Lithuania";
};

// Every caption, hint, menu text, tab text and window title of a window and
// its children, in a fixed order, to compare a window before and after a
// language switch.
inline std::vector<QString> captionSnapshot(QWidget* window) {
  std::vector<QString> out;
  out.push_back(window->windowTitle());
  QList<QObject*> objects = window->findChildren<QObject*>();
  for (QObject* o : objects) {
    if (auto* b = qobject_cast<QAbstractButton*>(o)) out.push_back(b->text() + "|" + b->toolTip());
    else if (auto* l = qobject_cast<QLabel*>(o)) out.push_back(l->text());
    else if (auto* m = qobject_cast<QMenu*>(o)) out.push_back(m->title());
    else if (auto* g = qobject_cast<QGroupBox*>(o)) out.push_back(g->title());
    else if (auto* e = qobject_cast<QLineEdit*>(o)) out.push_back(e->text());
    else if (auto* t = qobject_cast<QTabWidget*>(o)) {
      for (int i = 0; i < t->count(); ++i) out.push_back(t->tabText(i));
    } else if (auto* a = qobject_cast<QAction*>(o)) {
      out.push_back(a->text() + "|" + a->toolTip());
    } else if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow()) {
      out.push_back(w->windowTitle());
    }
  }
  return out;
}

using test::child;

// A returning user's program, started and showing its lobby.
class StartedLobbyTest : public LobbyTest {
 protected:
  void SetUp() override {
    LobbyTest::SetUp();
    writeReturningUserSettings();
    started_ = startProgram(environment());
    ASSERT_TRUE(started_.lobby);
    lobby_ = started_.lobby.get();
    requests_.clear();
  }
  void TearDown() override {
    started_.lobby.reset();
    LobbyTest::TearDown();
  }
  StartedProgram started_;
  LobbyWindow* lobby_ = nullptr;
};

}  // namespace qv::lobby::testing
