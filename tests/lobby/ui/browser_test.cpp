// The saved-games browser as the lobby opens it: from the menu, the toolbar
// and the replay's "open game", usable, and handing the record to the table.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTest>
#include <QFontMetrics>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

#include "files/game_record.h"
#include "files/snapshot.h"
#include "files/ui/saved_games_browser.h"
#include "lobby/ui/lobby_window.h"
#include "lobby_fixture.h"
#include "render/ui/table_window.h"
#include "sim/rack.h"
#include "text/cp1257.h"

namespace qv::lobby {
namespace {

using testing::child;

class BrowserTest : public testing::StartedLobbyTest {
 protected:
  // A sound eight-ball record of three positions.
  static void writeRecord(const std::filesystem::path& path) {
    sim::TableState s;
    sim::newRack(s, sim::GameKind::EightBall, 7);
    files::SnapshotList list;
    files::takeSnapshot(list, s, {651, 232, 60, 490, 485});
    // Moves a ball so that the second position differs from the first.
    s.balls[0].x = 400.0f;
    files::takeSnapshot(list, s, {300, 300, 40, 490, 485});
    // Set before the last snapshot, so that the final position carries the result.
    s.endResult = 1;
    files::takeSnapshot(list, s, {300, 300, 0, 0, 0});
    files::GameRecordInfo info;
    info.player1 = "testbox";
    info.player2 = "rival";
    info.winner = 1;
    files::RecordWriteOptions o;
    // A fixed time keeps the record independent of the clock; it is the same moment the file names
    // in most tests below spell out.
    o.now = {2026, 12, 15, 10, 30, 0};
    o.nowEpochSeconds = 1'000'000;
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(files::writeGameRecord(list, path, info, o).kept) << path;
  }

  // Start-up always makes the browser.
  files::SavedGamesBrowser& browser() const {
    files::SavedGamesBrowser* b = lobby_->savedGamesBrowser();
    // ASSERT needs a function that returns nothing, so a missing browser ends the program here
    // instead.
    if (!b) std::abort();
    return *b;
  }

  // What a user needs to pick and open a record.
  void expectUsable() const {
    files::SavedGamesBrowser* b = &browser();
    ASSERT_TRUE(b->isVisible());
    EXPECT_TRUE(b->isEnabled());
    EXPECT_TRUE(child<QListWidget>(b, "FileListBox1")->isEnabled());
    EXPECT_TRUE(child<QToolButton>(b, "SpeedButton1")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(b, "Button2")->isEnabled());
    // Modal over the program, but the lobby under it is not switched off
    // (that would switch off the browser, its child, too).
    EXPECT_EQ(b->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(lobby_->isEnabled());
  }
};

TEST_F(BrowserTest, OpensUsableFromMenuToolbarAndReplayAndPlaysTheRecord) {
  const std::filesystem::path record = home_ / "games" / "2026-12-15_10-30-00_rival.qvnt";
  // Written before the browser opens, so that the list already finds the file.
  writeRecord(record);
  render::TableWindow* table = lobby_->tableWindow();

  child<QAction>(lobby_, "menuWatchGames")->trigger();
  expectUsable();
  child<QPushButton>(&browser(), "Button2")->click();
  EXPECT_FALSE(browser().isVisible());

  child<QAction>(lobby_, "toolbarWatchGames")->trigger();
  expectUsable();
  auto* files = child<QListWidget>(&browser(), "FileListBox1");
  ASSERT_EQ(files->count(), 1);
  EXPECT_EQ(files->item(0)->text().toStdString(), record.filename().string());
  // Opening alone selects nothing; the view button becomes usable only once a file is chosen.
  EXPECT_FALSE(browser().viewEnabled());
  ASSERT_TRUE(browser().selectFile(record));
  EXPECT_TRUE(child<QPushButton>(&browser(), "Button1")->isEnabled());
  child<QPushButton>(&browser(), "Button1")->click();
  EXPECT_FALSE(browser().isVisible());
  ASSERT_TRUE(table->isVisible());
  EXPECT_TRUE(table->tableState().replayMode);
  // Positions count from 1, and the count of 3 is the three snapshots writeRecord took.
  EXPECT_EQ(table->replayPosition(), 1);
  EXPECT_EQ(table->replayCount(), 3);

  // The replay's "open game" brings the browser back over the table.
  emit table->openAnotherGameRequested();
  expectUsable();
  browser().close();
  table->close();
}

// Releasing the mouse over the statistics copies what was selected and hands
// the keyboard back to the file list.
TEST_F(BrowserTest, SelectingInTheInfoBoxCopiesIt) {
  const std::filesystem::path record = home_ / "games" / "2026-12-15_10-30-00_rival.qvnt";
  writeRecord(record);
  lobby_->openSavedGames();
  ASSERT_TRUE(browser().selectFile(record));
  auto* info = child<QPlainTextEdit>(&browser(), "Memo1");
  ASSERT_FALSE(info->toPlainText().isEmpty());
  // This is a copy of the widget's cursor; the selection made on it reaches the box only through
  // setTextCursor.
  QTextCursor c = info->textCursor();
  c.movePosition(QTextCursor::Start);
  c.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
  info->setTextCursor(c);
  const QString firstLine = c.selectedText();
  ASSERT_FALSE(firstLine.isEmpty());
  QApplication::clipboard()->clear();
  // Only the release is sent, because a press would first drop the selection that was just set.
  QTest::mouseRelease(info->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(QApplication::clipboard()->text(), firstLine);
  EXPECT_FALSE(info->textCursor().hasSelection());
  browser().close();
}

TEST_F(BrowserTest, NoReplayWhileAGameRuns) {
  const std::filesystem::path record = home_ / "games" / "2026-12-15_10-30-00_rival.qvnt";
  writeRecord(record);
  lobby_->openSavedGames();
  // Set by hand, which spares the test a real game; selecting a file must then be refused with
  // message 181 and no other.
  lobby_->tableWindow()->tableState().onlineGame = true;
  EXPECT_FALSE(browser().selectFile(record));
  EXPECT_EQ(shownMessages(), (std::vector<int>{181}));
  // Put back before closing, so that nothing at shutdown sees a game running.
  lobby_->tableWindow()->tableState().onlineGame = false;
  browser().close();
}

TEST_F(BrowserTest, ListShowsWholeFileNames) {
  const std::vector<std::string> names = {"2026-12-15_10-30-00_rival.qvnt",
                                          "2026-12-15_11-45-59_averyveryverylongname[x]_-.qvnt"};
  for (const std::string& n : names) writeRecord(home_ / "games" / n);
  lobby_->openSavedGames();
  // Lets the layout settle, since the widths measured below mean nothing before that.
  QApplication::processEvents();
  auto* files = child<QListWidget>(&browser(), "FileListBox1");
  ASSERT_EQ(files->count(), 2);
  const QFontMetrics fm(files->font());
  for (int i = 0; i < files->count(); ++i) {
    const QString name = files->item(i)->text();
    // The viewport is the list without its frame and scroll bar, so this is the room a name really
    // has.
    EXPECT_GE(files->viewport()->width(), fm.horizontalAdvance(name)) << name.toStdString();
  }
  EXPECT_EQ(files->textElideMode(), Qt::ElideNone);
  browser().close();
}

TEST_F(BrowserTest, NonAsciiRecordFolderIsRemembered) {
  const std::filesystem::path folder = home_ / "\u017Daidimai";
  std::filesystem::create_directories(folder);
  writeRecord(folder / "2026-12-15_10-30-00_rival.qvnt");
  lobby_->openSavedGames();
  // True means the folder was also stored; compare the Cyrillic folder in the next test, which is
  // shown but gives false.
  ASSERT_TRUE(browser().chooseFolder(folder));
  EXPECT_EQ(child<QListWidget>(&browser(), "FileListBox1")->count(), 1);
  browser().close();
  // Stored in Windows-1257, like every text of the settings file.
  EXPECT_EQ(settingsOnDisk().recordFolder, text::utf8ToCp1257(folder.string()));

  // Shown again next time, and after a restart.
  lobby_->openSavedGames();
  EXPECT_EQ(browser().folder(), folder);
  browser().close();
  // The first lobby must be gone before the second starts. From here until it is set anew, lobby_
  // points to a destroyed window and must not be used.
  started_.lobby.reset();
  started_ = startProgram(environment());
  lobby_ = started_.lobby.get();
  lobby_->openSavedGames();
  EXPECT_EQ(browser().folder(), folder);
  EXPECT_EQ(child<QListWidget>(&browser(), "FileListBox1")->count(), 1);
  browser().close();
}

TEST_F(BrowserTest, FolderThatCannotBeStoredKeepsThePreviousOne) {
  // Cyrillic letters have no place in Windows-1257, so this path cannot be written to the
  // settings.
  const std::filesystem::path cyrillic = home_ / "\u0418\u0433\u0440\u044B";
  std::filesystem::create_directories(cyrillic);
  const std::string before = settingsOnDisk().recordFolder;
  lobby_->openSavedGames();
  EXPECT_FALSE(browser().chooseFolder(cyrillic));
  EXPECT_EQ(browser().folder(), cyrillic);  // shown for now
  // Storing a damaged path would lose the working folder, so the old value must stay on disk.
  EXPECT_EQ(settingsOnDisk().recordFolder, before);
  browser().close();
}

TEST_F(BrowserTest, DefaultFolderOfAFirstRunInANonAsciiHome) {
  // The fixture has already started a lobby with the usual home, so that one has to go before the
  // home changes.
  started_.lobby.reset();
  const std::filesystem::path home = home_ / "\u017Eaid\u0117jas";
  std::filesystem::create_directories(home);
  ::setenv("QUORVANTA_HOME", home.c_str(), 1);
  // Started only after the variable is set, so that the new program takes the new home.
  started_ = startProgram(environment());
  lobby_ = started_.lobby.get();
  ASSERT_NE(lobby_, nullptr);
  EXPECT_EQ(lobby_->settings().recordFolder, text::utf8ToCp1257((home / "games").string() + "/"));
  writeRecord(home / "games" / "2026-12-15_10-30-00_rival.qvnt");
  lobby_->openSavedGames();
  // The empty last part gives the path a closing slash; paths are compared part by part, and
  // without it they would differ.
  EXPECT_EQ(browser().folder(), home / "games" / "");
  EXPECT_EQ(child<QListWidget>(&browser(), "FileListBox1")->count(), 1);
  browser().close();
  ::setenv("QUORVANTA_HOME", home_.c_str(), 1);
}

}  // namespace
}  // namespace qv::lobby
