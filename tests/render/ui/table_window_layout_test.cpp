// The table window's groups and hints: the chat group's title stays clear of
// its box and input, the chat and replay groups share one place, and every
// hint stays up 6 seconds.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include "render/ui/table_window.h"
#include "text/messages.h"

namespace qv::render {
namespace {

// Checks the layout of a shown table window by geometry rather than by pixels. The style is asked
// where it puts a group box's title, using an option filled in by hand because QGroupBox keeps its
// own initialiser protected. The test compares that rectangle with the chat box and input in both
// languages, then compares the two groups' places and reads the hint time of each child widget
// that has a hint.
QRect titleRect(QGroupBox* group) {
  QStyleOptionGroupBox option;
  option.initFrom(group);
  option.text = group->title();
  option.lineWidth = 1;
  option.midLineWidth = 0;
  option.textAlignment = group->alignment();
  option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  option.features = group->isFlat() ? QStyleOptionFrame::Flat : QStyleOptionFrame::None;
  return group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
}

TEST(TableWindowLayout, ChatTitleClearOfItsBoxAndHintsLastSixSeconds) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  qputenv("QUORVANTA_HOME", home.path().toUtf8());
  files::Settings settings;
  settings.soundOn = 0;
  TableWindow window(settings);
  window.startPractice(sim::GameKind::EightBall);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  auto* chatGroup = window.findChild<QGroupBox*>(QStringLiteral("GroupBox2"));
  auto* replayGroup = window.findChild<QGroupBox*>(QStringLiteral("GroupBox1"));
  ASSERT_TRUE(chatGroup && replayGroup);
  auto* chat = chatGroup->findChild<QTextEdit*>(QStringLiteral("Memo1"));
  auto* input = chatGroup->findChild<QLineEdit*>(QStringLiteral("Edit1"));
  ASSERT_TRUE(chat && input);
  // The title's width depends on its text, so each language is measured after applyLanguage.
  for (auto lang : {text::Language::Lithuanian, text::Language::English}) {
    text::setLanguage(lang);
    window.applyLanguage();
    const QRect title = titleRect(chatGroup);
    // A null rectangle intersects nothing, so without this check the next two could pass without a
    // title.
    ASSERT_FALSE(title.isEmpty()) << chatGroup->title().toStdString();
    // Both rectangles are in the group's coordinates only while the box and input are its direct
    // children, since geometry() is relative to the parent.
    EXPECT_FALSE(title.intersects(chat->geometry())) << chatGroup->title().toStdString();
    EXPECT_FALSE(title.intersects(input->geometry()));
    EXPECT_TRUE(chatGroup->rect().contains(chat->geometry()));
    EXPECT_TRUE(chatGroup->rect().contains(input->geometry()));
    // bottom() is the last row inside: a box at top 20 with height 100 ends at 119, so an input at
    // 120 passes.
    EXPECT_LT(chat->geometry().bottom(), input->geometry().top());
  }
  text::setLanguage(text::Language::Lithuanian);
  window.applyLanguage();
  EXPECT_EQ(chatGroup->geometry(), replayGroup->geometry());

  int hinted = 0;
  for (QWidget* w : window.findChildren<QWidget*>()) {
    if (w->toolTip().isEmpty()) continue;
    ++hinted;
    // Qt's default is -1, which derives the time from the hint's length, so a widget without an
    // explicit duration fails here.
    EXPECT_EQ(w->toolTipDuration(), 6000) << w->objectName().toStdString();
  }
  EXPECT_GE(hinted, 6);  // the replay group's buttons, speed, info and open-another
}

}  // namespace
}  // namespace qv::render
