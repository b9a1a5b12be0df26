/*
 * Exercises the lobby window as a returning user finds it after start-up, by triggering its menu
 * actions, buttons, lists and tabs and then reading widget texts, recorded message numbers and the
 * settings file. Widgets are found by object name, and actions also by their designed Lithuanian
 * text, which is kept in a property and so still identifies them after a switch to English.
 * Several tests show or hide the table window first, because its visibility decides whether
 * practice, the choice of renderer and accepting an offer are possible. Language, the web page
 * hook and the application name are shared by the whole process and are put back after use.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QStyle>
#include <QUrl>
#include <QWidget>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

#include "files/local_lists.h"
#include "lobby/ui/about_box.h"
#include "lobby/ui/chat_panel.h"
#include "lobby/ui/ignore_list_dialog.h"
#include "lobby/ui/lobby_window.h"
#include "lobby/ui/settings_dialog.h"
#include "lobby_fixture.h"
#include "render/ui/table_window.h"

namespace qv::lobby {
namespace {

using testing::captionSnapshot;
using testing::child;
using testing::LobbyTest;

// A designed Lithuanian text as a QString.
QString lt(const char* utf8) { return QString::fromUtf8(utf8); }

// Finds an action by the Lithuanian text kept in its property and not by the text on show, so the
// same call works in both languages. Where several actions share a text, nth picks one in
// findChildren() order: with nth 1 the first match raises seen to 1 and the second is returned.
// seen++ comes after &&, so only matches are counted. Without a match, a failure is recorded and
// null is returned.
QAction* actionWithDesignedText(QObject* root, const char* designed, int nth = 0) {
  int seen = 0;
  for (QAction* a : root->findChildren<QAction*>())
    if (a->property("qvDesignedText").toString() == lt(designed) && seen++ == nth) return a;
  ADD_FAILURE() << "no action " << designed;
  return nullptr;
}

using LobbyWindowTest = testing::StartedLobbyTest;

TEST_F(LobbyWindowTest, LanguageSwitchRetitlesEveryWindowAndComesBackExactly) {
  ASSERT_EQ(text::language(), text::Language::Lithuanian);
  // Both dialogs are fetched before the switch, so the test covers windows that already exist when
  // the language changes.
  SettingsDialog* settingsDialog = lobby_->settingsDialog();
  IgnoreListDialog* ignoreDialog = lobby_->ignoreListDialog();
  // captionSnapshot() lists the texts in a fixed order, so two snapshots can be compared whole at
  // the end.
  const std::vector<QString> lobbyDesigned = captionSnapshot(lobby_);
  const std::vector<QString> settingsDesigned = captionSnapshot(settingsDialog);

  // Designed texts in Lithuanian.
  EXPECT_EQ(actionWithDesignedText(lobby_, "Nustatymai...")->text(), lt("Nustatymai..."));
  EXPECT_EQ(child<QPushButton>(settingsDialog, "okButton")->text(), lt("Gerai"));
  EXPECT_EQ(settingsDialog->windowTitle(), lt("Nustatymai"));
  EXPECT_EQ(child<QTabWidget>(lobby_, "offerPages")->tabText(2), lt("Kita"));

  actionWithDesignedText(lobby_, "Apie");  // exists
  child<QAction>(lobby_, "menuEnglish")->trigger();
  EXPECT_EQ(text::language(), text::Language::English);
  EXPECT_EQ(actionWithDesignedText(lobby_, "Nustatymai...")->text(), "Settings...");
  // The text "Pulas-8" belongs to more than one action, and this is the second of them.
  EXPECT_EQ(actionWithDesignedText(lobby_, "Pulas-8", 1)->text(), "Pool-8");
  EXPECT_EQ(child<QPushButton>(lobby_, "sortByName")->toolTip(), "Sort players by name");
  // The blank at the end belongs to the caption. Blinking moves it to the front, so it must
  // survive translation.
  EXPECT_EQ(child<QTabWidget>(lobby_, "offerPages")->tabText(0), "Offers to me ");
  EXPECT_EQ(child<QTabWidget>(lobby_, "offerPages")->tabText(2), "Other");
  // The reason for refusing is an editable field, but its default text follows the language too.
  EXPECT_EQ(child<QLineEdit>(lobby_, "refuseReason")->text(), "no reason");
  EXPECT_EQ(child<QPushButton>(settingsDialog, "okButton")->text(), "OK");
  EXPECT_EQ(settingsDialog->windowTitle(), "Settings");
  EXPECT_EQ(ignoreDialog->windowTitle(), "Ignore list");
  // This caption stays Lithuanian in the English interface.
  EXPECT_EQ(child<QCheckBox>(settingsDialog, "fastDrawing")->text(), lt("Greitas piešimas(lėtiems komp.)"));
  EXPECT_EQ(lobby_->windowTitle(), "Quorvanta");
  EXPECT_NE(captionSnapshot(lobby_), lobbyDesigned);
  // The choice is saved at once and later messages follow it.
  EXPECT_EQ(settingsOnDisk().language, 1);
  EXPECT_EQ(text::message(5), "The program has been successfuly updated");

  child<QAction>(lobby_, "menuLithuanian")->trigger();
  EXPECT_EQ(text::language(), text::Language::Lithuanian);
  // The comparison covers the whole window, so a single caption, hint or trailing blank that fails
  // to come back makes it fail.
  EXPECT_EQ(captionSnapshot(lobby_), lobbyDesigned);
  EXPECT_EQ(captionSnapshot(settingsDialog), settingsDesigned);
  EXPECT_EQ(settingsOnDisk().language, 0);
}

TEST_F(LobbyWindowTest, WindowCreatedAfterSwitchStartsInCurrentLanguage) {
  lobby_->switchLanguage(text::Language::English);
  // Built on the stack after the switch, so it never receives a language change and has to pick
  // the current language while it is constructed. It is gone before TearDown destroys the lobby.
  IgnoreListDialog later(lobby_);
  EXPECT_EQ(later.windowTitle(), "Ignore list");
  EXPECT_EQ(child<QPushButton>(&later, "deleteButton")->text(), "Delete");
  SettingsDialog laterSettings(*lobby_);
  EXPECT_EQ(child<QPushButton>(&laterSettings, "cancelButton")->text(), "Cancel");

  lobby_->switchLanguage(text::Language::Lithuanian);
  IgnoreListDialog again(lobby_);
  EXPECT_EQ(again.windowTitle(), lt("Ignoruojamų sąrašas"));
}

TEST_F(LobbyWindowTest, PracticeStartsOnTheTableWindow) {
  render::TableWindow* table = lobby_->tableWindow();
  ASSERT_NE(table, nullptr);
  EXPECT_FALSE(table->isVisible());
  child<QAction>(lobby_, "menuPracticeSnooker")->trigger();
  EXPECT_TRUE(table->isVisible());
  // The kind of game shows which menu item really started a practice, as visibility alone would
  // not tell snooker from pool.
  EXPECT_EQ(table->tableState().kind(), sim::GameKind::Snooker);
  // While the table is shown the menu only brings it forward.
  child<QAction>(lobby_, "popupPracticePool")->trigger();
  EXPECT_EQ(table->tableState().kind(), sim::GameKind::Snooker);
  // Hiding the table is enough to let the same menu item start a new game.
  table->hide();
  child<QAction>(lobby_, "popupPracticePool")->trigger();
  EXPECT_EQ(table->tableState().kind(), sim::GameKind::EightBall);
  table->hide();
}

TEST_F(LobbyWindowTest, RendererChoiceRefusedWhileTableShown) {
  QAction* openGl = child<QAction>(lobby_, "menuOpenGl");
  QAction* simple = child<QAction>(lobby_, "menuSimpleDrawing");
  EXPECT_TRUE(simple->isChecked());
  lobby_->tableWindow()->show();
  // Triggering a checkable action moves the check mark by itself, so on refusal the window has to
  // put the mark back on the simple drawing as well as leave the setting alone.
  openGl->trigger();
  EXPECT_EQ(shownMessages(), (std::vector<int>{167}));
  EXPECT_TRUE(simple->isChecked());
  EXPECT_EQ(lobby_->settings().useOpenGL, 0);
  lobby_->tableWindow()->hide();
  openGl->trigger();
  EXPECT_TRUE(openGl->isChecked());
  // This time the choice is read from the file, so it was saved at once and not only at closing.
  EXPECT_EQ(settingsOnDisk().useOpenGL, 1);
}

TEST_F(LobbyWindowTest, PersonalInfoNeedsConnection) {
  child<QAction>(lobby_, "menuPersonalInfo")->trigger();
  // Offline, the menu item answers with message 161 and nothing else.
  EXPECT_EQ(shownMessages(), (std::vector<int>{161}));
}

TEST_F(LobbyWindowTest, ClosingSavesSettingsAndSignalsTheEnd) {
  // None of these changes is saved by the test itself. Closing the window has to collect them from
  // the controls.
  child<QCheckBox>(lobby_, "ratingFilter")->setChecked(true);
  child<QSpinBox>(lobby_, "ratingFrom")->setValue(1400);
  child<QSpinBox>(lobby_, "ratingTo")->setValue(2200);
  lobby_->resize(900, 620);
  bool closed = false;
  QObject::connect(lobby_, &LobbyWindow::closed, [&closed] { closed = true; });
  // The table is a window of its own, so it is opened here to see that closing the lobby takes it
  // away too.
  lobby_->tableWindow()->show();
  // close() returns false when the window refuses the close event, so the result is checked as
  // well as the signal.
  EXPECT_TRUE(lobby_->close());
  EXPECT_TRUE(closed);
  EXPECT_FALSE(lobby_->tableWindow()->isVisible());
  const files::Settings disk = settingsOnDisk();
  EXPECT_EQ(disk.ratingFilterOn, 1);
  EXPECT_EQ(disk.ratingFilterFrom, 1400);
  EXPECT_EQ(disk.ratingFilterTo, 2200);
  // These are the numbers given to resize() above, so the stored size is the one at the moment of
  // closing.
  EXPECT_EQ(disk.lobbyRect.width, 900);
  EXPECT_EQ(disk.lobbyRect.height, 620);
}

TEST_F(LobbyWindowTest, DisabledLobbyRefusesToClose) {
  // A disabled lobby turns the close request down, and once enabled again it closes normally, so
  // nothing of the refusal may linger.
  lobby_->setEnabled(false);
  EXPECT_FALSE(lobby_->close());
  lobby_->setEnabled(true);
  EXPECT_TRUE(lobby_->close());
}

TEST_F(LobbyWindowTest, SortButtonsSwitchModeResortAndSave) {
  // Inserted out of alphabetical order on purpose: adomas comes second and must still be listed
  // first.
  for (const char* nick : {"rival^1500", "adomas^1800_", "bob^1700"}) lobby_->insertPlayer(nick);
  auto* byName = child<QPushButton>(lobby_, "sortByName");
  auto* byRating = child<QPushButton>(lobby_, "sortByRating");
  EXPECT_EQ(byName->text(), "V");
  EXPECT_EQ(lobby_->playerItems()[0], itemForNick("adomas^1800_"));

  byName->click();  // 1 -> 3: playing players last
  EXPECT_EQ(byName->text(), "*V");
  // Only "adomas^1800_" ends in an underscore, and it moves from first to last, so that ending is
  // what marks a playing player.
  EXPECT_EQ(lobby_->playerItems().back(), itemForNick("adomas^1800_"));
  EXPECT_EQ(settingsOnDisk().lobbyListOrder, 3);

  byRating->click();  // -> 2
  // The mark shows which order is in use, so the button that lost it must be blank.
  EXPECT_EQ(byName->text(), "");
  EXPECT_EQ(byRating->text(), "V");
  // The highest number comes first: 1800, 1700, 1500. The underscore no longer sends adomas to the
  // end.
  EXPECT_EQ(lobby_->playerItems(),
            (std::vector<std::string>{itemForNick("adomas^1800_"), itemForNick("bob^1700"),
                                      itemForNick("rival^1500")}));
  EXPECT_EQ(settingsOnDisk().lobbyListOrder, 2);

  // Item colours follow the rating.
  auto* list = child<QListWidget>(lobby_, "playerList");
  // Row 2 is rival with 1500, which holds only while the list is sorted by rating.
  EXPECT_EQ(list->item(2)->foreground().color(), QColor(0, 128, 0));
}

TEST_F(LobbyWindowTest, ActionButtonsFollowSelectionAndPrivateTabCloses) {
  lobby_->insertPlayer("rival^1500");
  auto* list = child<QListWidget>(lobby_, "playerList");
  auto* closeTab = child<QToolButton>(lobby_, "closeChatTab");
  auto* tabs = child<QTabBar>(lobby_, "chatTabs");
  EXPECT_FALSE(closeTab->isEnabled());

  list->setCurrentRow(0);
  // The return value is the item the buttons now act on, here the selected player.
  EXPECT_EQ(lobby_->refreshLobbyButtons(), itemForNick("rival^1500"));
  lobby_->openPrivateChat("rival");
  EXPECT_EQ(tabs->count(), 2);
  // Opening a private chat also selects its tab, which is why the close button is enabled without
  // a further step.
  EXPECT_TRUE(closeTab->isEnabled());
  tabs->setCurrentIndex(0);
  EXPECT_FALSE(closeTab->isEnabled());
  tabs->setCurrentIndex(1);
  closeTab->click();
  EXPECT_EQ(tabs->count(), 1);
  EXPECT_FALSE(closeTab->isEnabled());
}

TEST_F(LobbyWindowTest, IgnoreMenuEditsTheListAndTogglesIgnoring) {
  lobby_->insertPlayer("rival^1500");
  // The ignore actions work on the selected player, so a row has to be current before they are
  // triggered.
  child<QListWidget>(lobby_, "playerList")->setCurrentRow(0);
  actionWithDesignedText(lobby_, "Ignoruoti žaidėją")->trigger();
  // Only the nick goes into the file, without "^1500".
  EXPECT_EQ(files::loadIgnoreList(home_ / "ignorelist.txt"), (std::vector<std::string>{"rival"}));
  auto* chat = child<QTextBrowser>(lobby_, "lobbyChat");
  EXPECT_TRUE(chat->toPlainText().contains(QString::fromUtf8("* rival pridėtas į ignoruojamų sąrašą")));
  actionWithDesignedText(lobby_, "Ištrinti iš ignoruojamų sąrašo")->trigger();
  EXPECT_TRUE(files::loadIgnoreList(home_ / "ignorelist.txt").empty());

  // Each trigger flips the setting and saves it, so two of them lead from on back to off.
  child<QAction>(lobby_, "menuIgnoringOn")->trigger();
  EXPECT_EQ(settingsOnDisk().ignoreListOn, 1);
  child<QAction>(lobby_, "menuIgnoringOn")->trigger();
  EXPECT_EQ(settingsOnDisk().ignoreListOn, 0);
}

TEST_F(LobbyWindowTest, OfferPageSelectsFirstOfferAndEnablesAccept) {
  auto* pages = child<QTabWidget>(lobby_, "offerPages");
  auto* offersToMe = child<QListWidget>(lobby_, "offersToMe");
  offersToMe->addItem(QString::fromStdString(itemForNick("rival^1500")));
  // Selecting the first offer is tied to a change of page. Setting the index it already has would
  // emit nothing, so the test leaves page 0 and comes back.
  pages->setCurrentIndex(1);
  pages->setCurrentIndex(0);
  ASSERT_EQ(offersToMe->selectedItems().size(), 1);
  EXPECT_EQ(lobby_->refreshLobbyButtons(), itemForNick("rival^1500"));
  // Accept and refuse for an offer to me; offering and taking back are not.
  const auto buttons = lobby_->findChildren<QToolButton*>();
  // Looks the button up by the Lithuanian hint kept in its property, as these buttons are told
  // apart by hint here. An unknown hint records a failure and gives null.
  auto byHint = [&](const char* hint) -> QToolButton* {
    for (QToolButton* b : buttons)
      if (b->property("qvDesignedHint").toString() == lt(hint)) return b;
    ADD_FAILURE() << hint;
    return nullptr;
  };
  EXPECT_TRUE(byHint("Priimti pasiūlymą")->isEnabled());
  EXPECT_TRUE(byHint("Atmesti pasiūlymą")->isEnabled());
  EXPECT_FALSE(byHint("Siūlyti žaisti")->isEnabled());
  EXPECT_FALSE(byHint("Atsiimti pasiūlymą")->isEnabled());
  // No accepting while the table window is open.
  lobby_->tableWindow()->show();
  // The state of the buttons is worked out anew by this call, now with the table visible.
  lobby_->refreshLobbyButtons();
  EXPECT_FALSE(byHint("Priimti pasiūlymą")->isEnabled());
  lobby_->tableWindow()->hide();
}

TEST_F(LobbyWindowTest, BlinkMovesTheBlankAndStopsWithoutOffersToMe) {
  auto* pages = child<QTabWidget>(lobby_, "offerPages");
  EXPECT_EQ(pages->tabText(1), lt("Siūlau aš "));
  // The caption keeps its length while blinking: the blank at the end moves to the front and back.
  lobby_->startBlink(500);
  QElapsedTimer waited;
  waited.start();
  // The blinking needs the event loop to run, so events are processed until the caption changes.
  // The limit of 3000 ms keeps the test from hanging if it never does, and the check below then
  // fails.
  while (pages->tabText(1) == lt("Siūlau aš ") && waited.elapsed() < 3000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(pages->tabText(1), lt(" Siūlau aš"));
  // Nothing offered to me: the blinking stops and "Siūlo man" is normal again.
  EXPECT_EQ(pages->tabText(0), lt("Siūlo man "));
  pages->setCurrentIndex(1);  // a page switch resets both captions
  EXPECT_EQ(pages->tabText(1), lt("Siūlau aš "));
}

TEST_F(LobbyWindowTest, TabCompletesNickInInput) {
  lobby_->insertPlayer("jonas^1500");
  auto* input = child<QLineEdit>(lobby_, "lobbyInput");
  // The Tab key has to reach the input, which needs both an active window and the focus.
  QApplication::setActiveWindow(lobby_);
  input->setFocus();
  input->setText("labas jo");
  QTest::keyClick(input, Qt::Key_Tab);
  // Only the last word is completed, "jo" to "jonas", and the "^1500" of the list item is left
  // out. The text before it stays.
  EXPECT_EQ(input->text(), "labas jonas");
}

TEST_F(LobbyWindowTest, HintsWaitHalfASecondOrPracticallyForever) {
  // Asks the application's style afresh on each call, so a changed setting is seen without
  // restarting anything.
  auto wakeUpDelay = [] { return QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay); };
  EXPECT_EQ(wakeUpDelay(), 500);  // the returning user's setting is on
  SettingsDialog* dialog = lobby_->settingsDialog();
  dialog->openDialog();
  child<QCheckBox>(dialog, "showHints")->setChecked(false);
  child<QPushButton>(dialog, "okButton")->click();
  // The delay is in milliseconds, so this is 1000 seconds, nearly 17 minutes. The hints are not
  // removed, they just come too late to be seen.
  EXPECT_EQ(wakeUpDelay(), 1000000);
  EXPECT_EQ(settingsOnDisk().showHints, 0);
  dialog->openDialog();
  child<QCheckBox>(dialog, "showHints")->setChecked(true);
  child<QPushButton>(dialog, "okButton")->click();
  EXPECT_EQ(wakeUpDelay(), 500);
}

// Offline, the toolbar's connect button does what "Greitas jungimasis" does.
TEST_F(LobbyWindowTest, ToolbarConnectButtonConnectsLikeQuickConnect) {
  // The connect dialog is a top-level window, so it is searched for among all windows of the
  // program by its object name, and it must be visible to count.
  auto connectDialogShown = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "TForm4" && w->isVisible()) return true;
    return false;
  };
  auto closeConnectDialog = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "TForm4") w->close();
  };
  QAction* button = child<QAction>(lobby_, "toolbarConnect");
  ASSERT_TRUE(button->isEnabled());
  child<QAction>(lobby_, "menuQuickConnect")->trigger();
  // What the menu item did is recorded as its messages and whether the dialog appeared, so the
  // test need not know which of the two happens here.
  const std::vector<int> byMenu = shownMessages();
  const bool dialogByMenu = connectDialogShown();
  closeConnectDialog();
  // Puts the lobby back as it was before the first attempt: usable again and with no recorded
  // messages, so that the button's result can be compared with the menu's.
  lobby_->setEnabled(true);
  requests_.clear();

  button->trigger();
  EXPECT_EQ(shownMessages(), byMenu);
  EXPECT_EQ(connectDialogShown(), dialogByMenu);
  // Without this check, two actions that both do nothing would pass as equal.
  EXPECT_TRUE(dialogByMenu || !byMenu.empty());  // it did something a user sees
  closeConnectDialog();
  lobby_->setEnabled(true);
}

TEST_F(LobbyWindowTest, EachChatTabKeepsItsOwnTextAndTypedLine) {
  ChatPanel& chat = lobby_->chatPanel();
  auto* input = child<QLineEdit>(lobby_, "lobbyInput");
  auto* tabs = child<QTabBar>(lobby_, "chatTabs");
  input->setText("to everybody");
  lobby_->openPrivateChat("rival");
  // A newly opened tab starts with an empty input. The line typed before has to be put aside for
  // the lobby tab and not carried over.
  EXPECT_EQ(input->text(), "");
  input->setText("hello rival");
  lobby_->openPrivateChat("bob");
  EXPECT_EQ(input->text(), "");
  input->setText("hi bob");

  // Tab 0 is the lobby, 1 is rival and 2 is bob. Tab 1 is visited twice to show that a line
  // survives being left again, and it comes last because the checks below need rival to be
  // current.
  const struct {
    int tab;
    const char* typed;
  } visits[] = {{1, "hello rival"}, {0, "to everybody"}, {2, "hi bob"}, {1, "hello rival"}};
  for (const auto& v : visits) {
    tabs->setCurrentIndex(v.tab);
    EXPECT_EQ(input->text(), v.typed) << v.tab;
  }

  // Each tab shows its own chat text.
  ASSERT_NE(chat.privateChat("rival"), nullptr);
  ASSERT_NE(chat.privateChat("bob"), nullptr);
  // Appended straight to the widget, while the next line goes through the lobby, so text that
  // strays into another tab would show up in the checks.
  chat.privateChat("rival")->append("<rival> labas");
  lobby_->appendChatLine("lobby line", Qt::black);
  EXPECT_EQ(chat.currentChat(), chat.privateChat("rival"));
  EXPECT_TRUE(chat.currentChat()->isVisible());
  EXPECT_FALSE(chat.lobbyChat()->isVisible());
  EXPECT_FALSE(chat.lobbyChat()->toPlainText().contains("labas"));
  EXPECT_FALSE(chat.privateChat("bob")->toPlainText().contains("labas"));
  EXPECT_FALSE(chat.privateChat("rival")->toPlainText().contains("lobby line"));

  // Closing a private tab goes back to the lobby with its own line.
  child<QToolButton>(lobby_, "closeChatTab")->click();
  // The lobby becomes current, not the neighbouring tab, and its own typed line returns with it.
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_EQ(input->text(), "to everybody");
  EXPECT_EQ(chat.privateChat("rival"), nullptr);
  // Closing rival moves bob from index 2 to 1. The typed line has to follow the tab and not the
  // old index, or "hi bob" would be lost here.
  tabs->setCurrentIndex(1);
  EXPECT_EQ(tabs->tabText(1), "bob");
  EXPECT_EQ(input->text(), "hi bob");
}

class LinkTest : public testing::StartedLobbyTest {
 protected:
  void SetUp() override {
    StartedLobbyTest::SetUp();
    // The hook is set after the base SetUp and holds a pointer to this fixture, so TearDown
    // restores the previous one before the lobby goes.
    previous_ = LobbyWindow::setWebPageHook([this](const QUrl& url) { opened_.push_back(url.toString()); });
  }
  void TearDown() override {
    LobbyWindow::setWebPageHook(previous_);
    StartedLobbyTest::TearDown();
  }
  // Gives a null string when nothing has been opened yet, so a check fails cleanly instead of
  // reading an empty vector.
  QString lastOpened() const { return opened_.empty() ? QString() : opened_.back(); }
  std::vector<QString> opened_;
  LobbyWindow::WebPageHook previous_;
};

TEST_F(LinkTest, HelpAndHomeLinksFollowTheInterfaceLanguage) {
  const QString base = LobbyWindow::siteBaseUrl();
  AboutBox* about = lobby_->aboutBox();
  // Triggers the action and returns the address on top of the list, so that one line of a check
  // covers both.
  auto open = [&](const char* name) {
    child<QAction>(lobby_, name)->trigger();
    return lastOpened();
  };
  const struct {
    text::Language lang;
    int game;
    const char* rules;
    const char* tournaments;
    const char* home;
  } cases[] = {
      {text::Language::Lithuanian, 1, "html/pagalba.htm#pulas", "html/trnhelp.htm", ""},
      {text::Language::Lithuanian, 2, "html/pagalba.htm#snukeris", "html/trnhelp.htm", ""},
      {text::Language::English, 1, "html/pagalba.htm#en-pool", "html/trnhelp.htm#en", "en/"},
      {text::Language::English, 2, "html/pagalba.htm#en-snooker", "html/trnhelp.htm#en", "en/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rules);
    lobby_->switchLanguage(c.lang);
    // Written straight into the live record, so the rules links have to look at the game choice
    // when they are triggered and not when the window is built.
    lobby_->settings().gameChoice = c.game;
    EXPECT_EQ(open("menuRules"), base + c.rules);
    EXPECT_EQ(open("toolbarRules"), base + c.rules);
    EXPECT_EQ(open("menuTournamentHelp"), base + c.tournaments);
    child<QToolButton>(lobby_, "siteLogo")->click();
    EXPECT_EQ(lastOpened(), base + c.home);
    EXPECT_EQ(about->webLinkTarget(), base + c.home);
    // The about box's link opens the same page.
    emit child<QLabel>(about, "webLink")->linkActivated(about->webLinkTarget());
    EXPECT_EQ(lastOpened(), base + c.home);
  }
}

TEST_F(LobbyWindowTest, AboutBoxSaysVersionOnce) {
  AboutBox* about = lobby_->aboutBox();
  for (text::Language lang : {text::Language::English, text::Language::Lithuanian}) {
    lobby_->switchLanguage(lang);
    about->openDialog();
    const QString word = lang == text::Language::English ? "Version" : "Versija";
    int times = 0;
    // Counts the word across all labels of the box, so a second label that repeats it raises the
    // sum above 1.
    for (QLabel* l : about->findChildren<QLabel*>()) times += static_cast<int>(l->text().count(word));
    EXPECT_EQ(times, 1) << word.toStdString();
    EXPECT_EQ(about->versionLabelText(), word + " 1.51");
    about->accept();
  }
}

// Window titles are the windows' own: no program name is appended to them.
TEST_F(LobbyWindowTest, NoDisplayNameIsAppendedToWindowTitles) {
  const QString name = QCoreApplication::applicationName();
  // Qt gives the application name as the display name as long as none was set. The changed name
  // can therefore show through below only if the program left the display name alone.
  QCoreApplication::setApplicationName("probe");
  // A display name set by the program would not follow the application name.
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), "probe");
  // The application object is shared by the tests of the program, so the name goes back before the
  // last check.
  QCoreApplication::setApplicationName(name);
  EXPECT_EQ(name, "Quorvanta");
}

}  // namespace
}  // namespace qv::lobby
