/*
 * Tests the chat panel twice over: alone, fed with received lines and real key presses, and inside
 * a started lobby, where presses on addresses in the lobby, private and game chats must reach one
 * web page hook. The stand-alone fixture builds a new English panel for each test, and what a
 * typed line did is read back from the chat text or from the panel's signals. A panel starts
 * unconnected, so a test that wants lines to go out calls setConnected(true) first. The link
 * fixture replaces a hook shared by the whole program and must put the previous one back.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QToolButton>
#include <memory>
#include <string>

#include "lobby/ui/chat_panel.h"
#include "lobby_fixture.h"
#include "render/ui/table_window.h"
#include "text/ui/qt_text.h"

namespace qv::lobby {
namespace {

using testing::child;

// The colour of the last line of a chat.
QColor lastLineColour(const ChatView* chat) {
  // An empty block has no fragment, so its begin() is already at the end and an invalid colour
  // comes back, which equals no real one. For a line in several colours, only the first fragment
  // counts.
  const QTextBlock block = chat->document()->lastBlock();
  return block.begin().atEnd() ? QColor() : block.begin().fragment().charFormat().foreground().color();
}
QString lastLine(const ChatView* chat) { return chat->document()->lastBlock().text(); }

class ChatPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The application object has to exist before the first widget is built, and the language is
    // chosen before the panel so that its messages are in English.
    testing::testApp();
    text::setLanguage(text::Language::English);
    // The panel is given the address of own_, so that string has to outlive it.
    panelOwner_ = std::make_unique<ChatPanel>(&own_, nullptr);
    panel().resize(500, 400);
    panel().show();
    // setFocus() in type() takes effect only in an active window.
    QApplication::setActiveWindow(&panel());
  }
  void TearDown() override {
    panelOwner_.reset();
    // The language belongs to the whole process, so a later test would otherwise start in English.
    text::setLanguage(text::Language::Lithuanian);
  }
  // Replaces whatever the input holds and goes through a real Return press, so the line takes the
  // same path as a user's. Events are processed before returning so that queued work is done when
  // the caller checks.
  void type(const QString& line) {
    panel().input()->setFocus();
    panel().input()->setText(line);
    QTest::keyClick(panel().input(), Qt::Key_Return);
    QCoreApplication::processEvents();
  }
  QTabBar* tabs() { return child<QTabBar>(&panel(), "chatTabs"); }
  QToolButton* closeButton() { return child<QToolButton>(&panel(), "closeChatTab"); }

  // Declared before panelOwner_, so it is also destroyed after it.
  std::string own_ = "me";
  std::unique_ptr<ChatPanel> panelOwner_;
  ChatPanel& panel() { return *panelOwner_; }
};

TEST_F(ChatPanelTest, ReceivedPrivateLinesOpenTabsAndMarkThemUnread) {
  panel().appendPrivateLine("rival^1500", "<rival> labas", Qt::black);
  // A new tab is selected, so already read.
  ASSERT_EQ(tabs()->count(), 2);
  // Index 0 is the lobby. The tab shows the full "rival^1500", while isUnread() and privateChat()
  // look it up by the bare "rival".
  EXPECT_EQ(tabs()->currentIndex(), 1);
  EXPECT_EQ(tabs()->tabText(1), "rival^1500");
  EXPECT_FALSE(panel().isUnread("rival"));
  EXPECT_TRUE(closeButton()->isEnabled());
  EXPECT_EQ(lastLine(panel().privateChat("rival")), "<rival> labas");
  EXPECT_EQ(panel().privateChat("rival")->palette().color(QPalette::Base), QColor(255, 242, 242));

  tabs()->setCurrentIndex(0);
  EXPECT_FALSE(closeButton()->isEnabled());
  panel().appendPrivateLine("rival^1500", "<rival> ar esi?", Qt::black);
  // The lobby stays selected; the private tab waits unread, in red.
  EXPECT_EQ(tabs()->currentIndex(), 0);
  EXPECT_TRUE(panel().isUnread("rival"));
  EXPECT_EQ(tabs()->tabTextColor(1), QColor(255, 0, 0));
  EXPECT_FALSE(panel().lobbyChat()->toPlainText().contains("ar esi"));

  // A new sender's tab is selected; the other stays unread.
  panel().appendPrivateLine("bob^1400", "<bob> sveiki", Qt::black);
  ASSERT_EQ(tabs()->count(), 3);
  EXPECT_EQ(tabs()->currentIndex(), 2);
  EXPECT_FALSE(panel().isUnread("bob"));
  EXPECT_NE(tabs()->tabTextColor(2), QColor(255, 0, 0));
  EXPECT_TRUE(panel().isUnread("rival"));

  tabs()->setCurrentIndex(1);
  EXPECT_FALSE(panel().isUnread("rival"));
  EXPECT_NE(tabs()->tabTextColor(1), QColor(255, 0, 0));
  EXPECT_EQ(lastLine(panel().privateChat("rival")), "<rival> ar esi?");

  // The tab follows the player's nick; lines for the new nick land in it.
  panel().renamePrivateTab("rival^1500", "rival^1512_");
  // The part before "^" stays "rival", so the chat is still found under that nick although the tab
  // text changed.
  EXPECT_EQ(tabs()->tabText(1), "rival^1512_");
  panel().appendPrivateLine("rival^1512_", "<rival> vėl", Qt::black);
  // Still the lobby, rival and bob: a line for the new text must not open a fourth tab.
  EXPECT_EQ(tabs()->count(), 3);

  // Closing takes the tab and its text away and goes back to the lobby.
  tabs()->setCurrentIndex(1);
  closeButton()->click();
  EXPECT_EQ(tabs()->count(), 2);
  EXPECT_EQ(tabs()->currentIndex(), 0);
  EXPECT_EQ(panel().privateChat("rival"), nullptr);
  EXPECT_FALSE(closeButton()->isEnabled());
  // The lobby tab cannot be closed.
  panel().closeCurrentTab();
  // The lobby is current here, so the call changes nothing and the lobby and bob remain.
  EXPECT_EQ(tabs()->count(), 2);
}

TEST_F(ChatPanelTest, OfflineLinesGetTheNoteAndHelpWorks) {
  QSignalSpy sent(&panel(), &ChatPanel::lobbyChatEntered);
  QSignalSpy typed(&panel(), &ChatPanel::userTyped);
  type("labas");
  EXPECT_EQ(lastLine(panel().lobbyChat()), "* not connected");
  EXPECT_EQ(lastLineColour(panel().lobbyChat()), QColor(0, 0, 128));
  type("/help");
  EXPECT_EQ(lastLine(panel().lobbyChat()), ui::messageText(44));
  EXPECT_EQ(lastLineColour(panel().lobbyChat()), QColor(0, 128, 0));
  // Neither line goes out, the first for want of a connection and the second because it is a
  // command, yet both count as typed.
  EXPECT_EQ(sent.count(), 0);
  EXPECT_EQ(typed.count(), 2);
  EXPECT_EQ(panel().input()->text(), "");

  // In a private tab the note goes to that tab; "/clear" empties only it.
  panel().openPrivateChat("rival^1500");
  // The tab just opened is the current one, and the current tab decides where the note lands and
  // what "/clear" empties.
  type("hi");
  EXPECT_EQ(lastLine(panel().privateChat("rival")), "* not connected");
  type("/clear");
  EXPECT_TRUE(panel().privateChat("rival")->document()->isEmpty());
  EXPECT_FALSE(panel().lobbyChat()->document()->isEmpty());
}

TEST_F(ChatPanelTest, ConnectedLinesGoOutAsSignals) {
  panel().setConnected(true);
  QSignalSpy lobby(&panel(), &ChatPanel::lobbyChatEntered);
  QSignalSpy priv(&panel(), &ChatPanel::privateChatEntered);
  QSignalSpy version(&panel(), &ChatPanel::versionQueryEntered);
  QSignalSpy quit(&panel(), &ChatPanel::quitEntered);
  QSignalSpy save(&panel(), &ChatPanel::saveLogRequested);

  type("labas visiems");
  type("/versija");
  type("/nonsense");
  type("/save");
  // Of the four lines only the first is chat. The unknown "/nonsense" must not be sent to the
  // lobby as ordinary text either.
  ASSERT_EQ(lobby.count(), 1);
  EXPECT_EQ(lobby[0][0].value<std::string>(), "labas visiems");
  EXPECT_EQ(version.count(), 1);
  EXPECT_EQ(save.count(), 1);
  // The connection shows the own line once it has sent it.
  EXPECT_TRUE(panel().lobbyChat()->document()->isEmpty());

  panel().openPrivateChat("rival^1500");
  type("sveikas");
  type("/versija");
  ASSERT_EQ(priv.count(), 1);
  EXPECT_EQ(priv[0][0].toString(), "rival^1500");
  EXPECT_EQ(priv[0][1].value<std::string>(), "sveikas");
  // Still 1 from the lobby part: in a private tab "/versija" makes no version query, and
  // priv.count() shows that it is not sent as chat.
  EXPECT_EQ(version.count(), 1);
  EXPECT_EQ(lobby.count(), 1);

  // A command counts only at the start of the line. In the next one, the words after "/quit "
  // become the reason.
  type("say /quit now");
  EXPECT_EQ(quit.count(), 0);
  type("/quit iki kito karto");
  ASSERT_EQ(quit.count(), 1);
  EXPECT_EQ(quit[0][0].value<std::string>(), "iki kito karto");
}

// A press on an address in any chat of the program goes to the lobby's
// opener of web pages; other words open nothing.
class ChatLinkTest : public testing::StartedLobbyTest {
 protected:
  void SetUp() override {
    StartedLobbyTest::SetUp();
    // The hook captures this fixture, so TearDown has to take it out before the fixture is
    // destroyed.
    previous_ = LobbyWindow::setWebPageHook([this](const QUrl& url) { opened_.push_back(url.toString()); });
  }
  void TearDown() override {
    LobbyWindow::setWebPageHook(previous_);
    StartedLobbyTest::TearDown();
  }
  // Presses on the middle of `word` in the last line of `chat`.
  void pressOn(QTextBrowser* chat, const QString& word) {
    const QTextBlock block = chat->document()->lastBlock();
    QTextCursor c(chat->document());
    c.setPosition(block.position() + block.text().indexOf(word) + 2);
    const QPoint at = chat->cursorRect(c).center() + QPoint(2, 0);
    // cursorRect() is in viewport coordinates, so the events go to the viewport and not to the
    // browser itself.
    QTest::mousePress(chat->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(chat->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  }
  std::vector<QString> opened_;
  LobbyWindow::WebPageHook previous_;
};

TEST_F(ChatLinkTest, LinksInLobbyPrivateAndGameChatsOpenThroughTheLobby) {
  lobby_->show();
  // The press position is taken from the laid-out text, so the window has to be on screen first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(lobby_));
  lobby_->appendChatLine("<jonas> www.a.lt or javascript:alert(1)", Qt::black);
  pressOn(lobby_->chatPanel().lobbyChat(), "javascript");
  EXPECT_TRUE(opened_.empty());
  pressOn(lobby_->chatPanel().lobbyChat(), "www.a.lt");
  EXPECT_EQ(opened_, std::vector<QString>{"http://www.a.lt"});

  lobby_->chatPanel().appendPrivateLine("rival^1500", "<rival> https://b.lt/x?y=1", Qt::black);
  pressOn(lobby_->chatPanel().privateChat("rival"), "https");
  ASSERT_EQ(opened_.size(), 2u);
  EXPECT_EQ(opened_.back(), "https://b.lt/x?y=1");

  render::TableWindow* table = lobby_->tableWindow();
  ASSERT_TRUE(table);
  table->startPractice(sim::GameKind::EightBall);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(table));
  table->appendGameChatLine("<rival> http://c.lt", Qt::black);
  pressOn(table->findChild<QTextBrowser*>("Memo1"), "http");
  ASSERT_EQ(opened_.size(), 3u);
  EXPECT_EQ(opened_.back(), "http://c.lt");
  table->close();
}

}  // namespace
}  // namespace qv::lobby
