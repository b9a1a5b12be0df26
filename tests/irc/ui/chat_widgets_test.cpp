/*
 * Drives the real chat view and chat input widgets with simulated mouse and key events and checks
 * what a user would notice: colour runs, cursor shape, clipboard, scroll position and the text
 * being typed. The view fixture shows a window and collects the links it is asked to open in a
 * vector, so no browser is started. Free helpers turn character positions into viewport points,
 * which lets the mouse tests follow the layout. The input fixture collects the lines handed out;
 * its tests depend on when the event loop runs, because the clearing after Enter is deferred.
 */
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <vector>

#include "irc/ui/chat_input.h"
#include "irc/ui/chat_view.h"

namespace {

using qv::irc::ui::ChatInput;
using qv::irc::ui::ChatView;

// A run of one colour in a chat line.
struct ColourRun {
  QString text;
  QColor colour;
  bool anchor = false;
};

// Qt joins neighbouring characters of equal format into one fragment, so the number of runs shows
// how often the format changes within the line. Lines count from 0, one text block per chat line.
std::vector<ColourRun> runsOfLine(const ChatView& view, int line) {
  std::vector<ColourRun> runs;
  const QTextBlock block = view.document()->findBlockByNumber(line);
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment f = it.fragment();
    runs.push_back({f.text(), f.charFormat().foreground().color(), f.charFormat().isAnchor()});
  }
  return runs;
}

// The middle of the character at `position`, in viewport coordinates.
QPoint pointOf(ChatView& view, int position) {
  // A cursor of its own, so measuring moves neither the caret nor the selection of the view.
  QTextCursor c(view.document());
  c.setPosition(position);
  const QRect left = view.cursorRect(c);
  c.setPosition(position + 1);
  const QRect right = view.cursorRect(c);
  // Holds only while both caret places lie on the same visual line; across a wrap the average
  // would land somewhere else.
  return QPoint((left.left() + right.left()) / 2, left.center().y());
}

// Just right of the caret place before the character at `position`.
QPoint edgeOf(ChatView& view, int position) {
  QTextCursor c(view.document());
  c.setPosition(position);
  const QRect r = view.cursorRect(c);
  // One pixel keeps the point nearest to this caret place; the middle of a character could count
  // for either side.
  return QPoint(r.left() + 1, r.center().y());
}

class ChatViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view_.resize(600, 200);
    view_.setLinkOpener([this](const QUrl& url) { opened_.push_back(url); });
    view_.show();
    // Caret rectangles and mouse events need a window that is really up, so a test stops here if
    // it never appears.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view_));
  }
  ChatView view_;
  std::vector<QUrl> opened_;
};

TEST_F(ChatViewTest, LinkBetweenTwoWordsIsBlueAndTheWordsKeepTheLineColour) {
  const QColor teal(0, 128, 128);
  view_.appendChatLine("<jonas> see http://a.lt/x now", teal);
  const std::vector<ColourRun> runs = runsOfLine(view_, 0);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].text, "<jonas> see ");
  EXPECT_EQ(runs[0].colour, teal);
  EXPECT_EQ(runs[1].text, "http://a.lt/x");
  EXPECT_EQ(runs[1].colour, QColor(0, 0, 255));
  EXPECT_TRUE(runs[1].anchor);
  // The line given ends in "now", yet a blank is expected behind it: the view adds one in a line
  // with a link. The markup line in the next test gains none.
  EXPECT_EQ(runs[2].text, " now ");
  EXPECT_EQ(runs[2].colour, teal);
  EXPECT_FALSE(runs[0].anchor || runs[2].anchor);
}

TEST_F(ChatViewTest, LongLineAndAddressLineAndMarkup) {
  view_.appendChatLine(QString(150, 'x') + " http://a.lt", Qt::black);
  view_.appendChatLine("http://a.lt/only", Qt::black);
  view_.appendChatLine("<b>bold</b> <a href=\"javascript:x\">x</a> <img src=\"file:///etc\">", Qt::red);
  // An empty document already has one block, so three lines making three blocks means the first
  // line fills it and no empty line trails.
  ASSERT_EQ(view_.document()->blockCount(), 3);

  const std::vector<ColourRun> longLine = runsOfLine(view_, 0);
  // One run means no link: the address, starting at index 151 behind the letters and the blank,
  // stays plain text in the line's colour.
  ASSERT_EQ(longLine.size(), 1u);
  EXPECT_EQ(longLine[0].colour, QColor(Qt::black));

  const std::vector<ColourRun> address = runsOfLine(view_, 1);
  ASSERT_EQ(address.size(), 3u);
  EXPECT_EQ(address[0].text, " ");
  EXPECT_EQ(address[1].text, "http://a.lt/only");

  // Markup from the network is shown as the text it is.
  EXPECT_EQ(view_.document()->findBlockByNumber(2).text(),
            "<b>bold</b> <a href=\"javascript:x\">x</a> <img src=\"file:///etc\">");
  const std::vector<ColourRun> markup = runsOfLine(view_, 2);
  // Bold text, an anchor or an image would each bring its own format and split the line into
  // several runs.
  ASSERT_EQ(markup.size(), 1u);
  EXPECT_FALSE(markup[0].anchor);
  EXPECT_EQ(markup[0].colour, QColor(Qt::red));
}

TEST_F(ChatViewTest, PressOpensOnlyWebAddressesAndShowsTheHand) {
  view_.appendChatLine("<a> http://a.lt/x and www.b.lt and javascript:alert(1)", Qt::black);
  // The first block starts at document position 0, so an index in this text is also a cursor
  // position.
  const QString text = view_.document()->firstBlock().text();
  const struct {
    const char* word;
    const char* opened;  // null: nothing opens
  } cases[] = {{"http://a.lt/x", "http://a.lt/x"}, {"www.b.lt", "http://www.b.lt"},
               {"javascript", nullptr}, {"and", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    opened_.clear();
    // Two characters in, the point is well inside the word: "and" is found first at 18, between
    // the two links, so its "d" at 20 is hit.
    const QPoint at = pointOf(view_, text.indexOf(QString::fromLatin1(c.word)) + 2);
    QTest::mouseMove(view_.viewport(), at);
    // On X the move warps the pointer and its event comes back from the server.
    const Qt::CursorShape shape = c.opened ? Qt::PointingHandCursor : Qt::IBeamCursor;
    EXPECT_TRUE(QTest::qWaitFor([&] { return view_.viewport()->cursor().shape() == shape; }))
        << "the cursor is " << view_.viewport()->cursor().shape() << ", not " << shape;
    QTest::mousePress(view_.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(view_.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    if (c.opened) {
      ASSERT_EQ(opened_.size(), 1u);
      EXPECT_EQ(opened_[0], QUrl(QString::fromLatin1(c.opened)));
    } else {
      EXPECT_TRUE(opened_.empty());
    }
  }
}

TEST_F(ChatViewTest, ReleaseCopiesTheSelectionAndLetsGoOfIt) {
  view_.appendChatLine("first line", Qt::black);
  view_.appendChatLine("second line", Qt::black);
  int released = 0;
  QObject::connect(&view_, &ChatView::released, [&] { ++released; });
  // An old clipboard text could otherwise pass for the copied one.
  QApplication::clipboard()->clear();
  const QPoint from = edgeOf(view_, 0);
  // The caret place before character 5 is the one behind "first", which covers characters 0 to 4.
  const QPoint to = edgeOf(view_, 5);
  QTest::mousePress(view_.viewport(), Qt::LeftButton, Qt::NoModifier, from);
  QTest::mouseMove(view_.viewport(), to);
  QTest::mouseRelease(view_.viewport(), Qt::LeftButton, Qt::NoModifier, to);
  EXPECT_EQ(QApplication::clipboard()->text(), "first");
  EXPECT_FALSE(view_.textCursor().hasSelection());
  EXPECT_EQ(released, 1);
}

TEST_F(ChatViewTest, NewLinesScrollToTheEnd) {
  for (int i = 0; i < 100; ++i) view_.appendChatLine(QString("line %1").arg(i), Qt::black);
  QScrollBar* bar = view_.verticalScrollBar();
  // Without overflow the value and the maximum would both be 0 and the checks below would prove
  // nothing.
  ASSERT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());
  bar->setValue(0);
  view_.appendChatLine("one more", Qt::black);
  EXPECT_EQ(bar->value(), bar->maximum());
  // A narrower view wraps the lines anew and still shows the newest.
  bar->setValue(0);
  view_.resize(300, 150);
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->value(), bar->maximum());
}

class ChatInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    input_.show();
    QApplication::setActiveWindow(&input_);
    input_.setFocus();
    QObject::connect(&input_, &ChatInput::lineEntered, [this](const QString& l) { entered_.push_back(l); });
  }
  // Does not run the event loop, so a test can still look at the moment between the key and the
  // deferred clearing; key() below does run it.
  void enter(const QString& line) {
    input_.setText(line);
    QTest::keyClick(&input_, Qt::Key_Return);
  }
  void key(Qt::Key k) {
    QTest::keyClick(&input_, k);
    QCoreApplication::processEvents();  // the deferred caret and clearing
  }
  ChatInput input_;
  QStringList entered_;
};

TEST_F(ChatInputTest, EnterHandsOutTheLineAndClearsAfterTheKey) {
  enter("labas");
  EXPECT_EQ(entered_, QStringList{"labas"});
  EXPECT_EQ(input_.text(), "labas");  // still there while the key is handled
  QCoreApplication::processEvents();
  EXPECT_EQ(input_.text(), "");
  // An empty line is not handed out.
  key(Qt::Key_Return);
  EXPECT_EQ(entered_.size(), 1);
}

TEST_F(ChatInputTest, KeysTypedRightAfterEnterAreKept) {
  enter("labas");
  // Typed while the clearing is still pending, which may take away only the entered line and not
  // these new characters.
  QTest::keyClicks(&input_, "ir");
  QCoreApplication::processEvents();
  EXPECT_EQ(input_.text(), "ir");
}

TEST_F(ChatInputTest, UpAndDownWalkTheHistory) {
  for (const char* line : {"one", "two", "three"}) enter(line);
  QCoreApplication::processEvents();
  const struct {
    Qt::Key key;
    const char* shown;
  } steps[] = {{Qt::Key_Up, "three"}, {Qt::Key_Up, "two"}, {Qt::Key_Up, "one"}, {Qt::Key_Up, "one"},
               {Qt::Key_Down, "two"}, {Qt::Key_Down, "three"}, {Qt::Key_Down, ""}};
  for (const auto& s : steps) {
    key(s.key);
    EXPECT_EQ(input_.text(), s.shown);
    EXPECT_EQ(input_.cursorPosition(), input_.text().size());
  }
}

TEST_F(ChatInputTest, TakesAtMost200Characters) {
  QTest::keyClicks(&input_, QString(210, 'a'));
  EXPECT_EQ(input_.text().size(), 200);
  // The limit holds for text set by the program as well as for typed text: 300 characters are cut
  // to 200.
  input_.setText(QString(300, 'b'));
  EXPECT_EQ(input_.text().size(), 200);
}

}  // namespace
