// Drawing through OpenGL where it cannot be had (Qt's offscreen platform, or
// a software rasteriser without the allow switch): the table window keeps its
// software renderer, says so once and plays on.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include "render/gl_support.h"
#include "render/ui/gl_table_view.h"
#include "render/ui/table_window.h"
#include "sim/physics.h"
#include "support/qt/widgets.h"
#include "text/messages.h"
#include "text/ui/qt_text.h"

namespace qv::render {
namespace {

// Whether this run can have the OpenGL view at all (then the fallback is
// not what happens).
bool openGlUsableHere() {
  if (!GlTableView::platformSupportsOpenGl()) return false;
  const GlProbe probe = GlTableView::probe();
  if (!probe.contextCreated) return false;
  return !isSoftwareRasteriser(probe.vendor, probe.renderer) || GlTableView::softwareRasteriserAllowed();
}

TEST(OpenGlFallback, TheSoftwareRendererDrawsAndPlaysAndTheChatSaysSoOnce) {
  if (openGlUsableHere()) GTEST_SKIP() << "OpenGL drawing works here";
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  qputenv("QUORVANTA_HOME", home.path().toUtf8());
  files::Settings settings;
  settings.soundOn = 0;
  settings.useOpenGL = 1;
  settings.stepsPerFrameSetting = 50;
  settings.pauseMsSetting = 0;
  TableWindow window(settings);
  window.setOpenGlDrawing(true);
  window.setOpenGlDrawing(true);  // asked again: still said only once
  EXPECT_FALSE(window.openGlActive());
  EXPECT_EQ(window.openGlView(), nullptr);

  window.startPractice(sim::GameKind::Snooker);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(window.tableState().appearance, sim::Appearance::Marker);
  auto* chat = test::child<QTextBrowser>(window, "Memo1");
  ASSERT_NE(chat, nullptr);
  const QString notice = ui::messageText(files::MessageSimpleDrawingUsed);
  EXPECT_EQ(chat->toPlainText().count(notice), 1) << chat->toPlainText().toStdString();

  // The table is drawn by the software renderer: cloth in the middle.
  const QImage shown = window.grab().toImage();
  EXPECT_EQ(QColor(shown.pixel(431, 120)), QColor(0, 128, 0));
  // A shot runs to rest.
  window.playReceivedShot("smugis:831.231.30.490.485.");
  EXPECT_TRUE(sim::restTest(window.tableState()));
  EXPECT_FALSE(window.tableState().shotRunning);
}

}  // namespace
}  // namespace qv::render
