// The table window's chat as a user types into it: notes while nobody is
// there to read, help, the own line and the code request in a game.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>

#include "render/ui/table_window.h"
#include "text/messages.h"
#include "text/ui/qt_text.h"

namespace qv::render {
namespace {

// Types lines into a real table window's chat input and checks what comes back: the last line of
// the chat box, its colour, and the signals the window emits. The fixture builds a new window for
// each test, with the language set to English first, and looks up both widgets by object name.
// Those widgets belong to the window, so their pointers are valid only until TearDown resets it.
// One test covers practice and observing, the other a running game.
class TableChatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    qputenv("QUORVANTA_HOME", home_.path().toUtf8());
    text::setLanguage(text::Language::English);
    settings_.soundOn = 0;
    window_ = std::make_unique<TableWindow>(settings_);
    auto* group = window_->findChild<QGroupBox*>(QStringLiteral("GroupBox2"));
    // A fatal failure here makes the framework skip the test body, so the tests use both pointers
    // unchecked; TearDown still runs.
    ASSERT_TRUE(group);
    chat_ = group->findChild<QTextBrowser*>(QStringLiteral("Memo1"));
    input_ = group->findChild<QLineEdit*>(QStringLiteral("Edit1"));
    ASSERT_TRUE(chat_ && input_);
  }
  void TearDown() override {
    window_.reset();
    // The language is shared by the whole process, so it is put back for the tests that follow.
    text::setLanguage(text::Language::Lithuanian);
  }
  // Replaces whatever the input held; only Return arrives as a key event. Events still queued are
  // handled before returning, so callers can check at once.
  void type(const char* line) {
    input_->setFocus();
    input_->setText(QString::fromUtf8(line));
    QTest::keyClick(input_, Qt::Key_Return);
    QCoreApplication::processEvents();
  }
  QString lastLine() const { return chat_->document()->lastBlock().text(); }
  // Takes the colour of the block's first fragment. An empty block gives an invalid QColor, which
  // equals none of the expected colours.
  QColor lastColour() const {
    const QTextBlock block = chat_->document()->lastBlock();
    return block.begin().atEnd() ? QColor() : block.begin().fragment().charFormat().foreground().color();
  }

  QTemporaryDir home_;
  files::Settings settings_;
  std::unique_ptr<TableWindow> window_;
  QTextBrowser* chat_ = nullptr;
  QLineEdit* input_ = nullptr;
};

TEST_F(TableChatTest, WithoutAnOpponentTheChatSaysWhy) {
  QSignalSpy sent(window_.get(), &TableWindow::gameChatEntered);
  QSignalSpy code(window_.get(), &TableWindow::codeRequestEntered);
  window_->startPractice(sim::GameKind::EightBall);
  const struct {
    const char* line;
    int message;
    QColor colour;
  } cases[] = {{"hello", 42, QColor(0, 0, 128)}, {"/kodas", 42, QColor(0, 0, 128)},
               {"/clear", 42, QColor(0, 0, 128)}, {"/help", 44, QColor(0, 128, 0)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    type(c.line);
    EXPECT_EQ(lastLine(), ui::messageText(c.message));
    EXPECT_EQ(lastColour(), c.colour);
    EXPECT_EQ(input_->text(), "");
  }
  // Same window, now observing: "hello" is answered with message 43 instead of 42.
  window_->tableState().observing = true;
  type("hello");
  EXPECT_EQ(lastLine(), ui::messageText(43));
  // Counted over all five typed lines, commands included.
  EXPECT_EQ(sent.count(), 0);
  EXPECT_EQ(code.count(), 0);
  window_->close();
}

TEST_F(TableChatTest, InAGameLinesGoToTheOpponent) {
  QSignalSpy sent(window_.get(), &TableWindow::gameChatEntered);
  QSignalSpy code(window_.get(), &TableWindow::codeRequestEntered);
  window_->startGame(sim::GameKind::EightBall, 7, "me^1500_", "rival^1500_", true);
  type("gero žaidimo");
  ASSERT_EQ(sent.count(), 1);
  EXPECT_EQ(sent[0][0].value<std::string>(), ui::fromQString(QString::fromUtf8("gero žaidimo")));
  // Shown by the connection once sent, never twice.
  EXPECT_TRUE(chat_->document()->isEmpty());
  type("/kodas");
  EXPECT_EQ(code.count(), 1);
  type("/something");
  // Still 1, so neither "/kodas" nor the unknown command went out as chat.
  EXPECT_EQ(sent.count(), 1);

  window_->appendGameChatLine("<rival> <b>ačiū</b> http://a.lt", Qt::black);
  // The tags must appear as typed, not as formatting; the expected line ends in a space that the
  // appended one lacks.
  EXPECT_EQ(lastLine(), QString::fromUtf8("<rival> <b>ačiū</b> http://a.lt "));
  type("/clear");
  EXPECT_TRUE(chat_->document()->isEmpty());
  window_->tableState().onlineGame = false;
  window_->tableState().opponentNick.clear();
  window_->close();
}

}  // namespace
}  // namespace qv::render
