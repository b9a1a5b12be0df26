// The OpenGL table view on a real X server (Xvfb with Mesa's software
// rasteriser, allowed by QUORVANTA_ALLOW_SOFTWARE_GL=1): frames grabbed from
// its framebuffer and read pixel by pixel. Without an OpenGL context (Qt's
// offscreen platform) every test skips.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>

#include "render/gl_geometry.h"
#include "render/ui/gl_table_view.h"
#include "render/ui/table_window.h"
#include "sim/physics.h"
#include "sim/rack.h"

namespace qv::render {
namespace {

bool near(QRgb pixel, int r, int g, int b, int tolerance) {
  return std::abs(qRed(pixel) - r) <= tolerance && std::abs(qGreen(pixel) - g) <= tolerance &&
         std::abs(qBlue(pixel) - b) <= tolerance;
}
bool isCloth(QRgb pixel) { return near(pixel, 0, 128, 0, 6); }
bool isYellow(QRgb pixel) { return near(pixel, 255, 255, 0, 2); }

class GlViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!GlTableView::platformSupportsOpenGl()) GTEST_SKIP() << "no window system with OpenGL (offscreen platform)";
    if (!GlTableView::probe().contextCreated) GTEST_SKIP() << "no OpenGL context";
    sim::newRack(state_, sim::GameKind::EightBall, 1);
    view_ = std::make_unique<GlTableView>(state_, [this] { return inputs_; });
    view_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    frame();  // the first frame makes the context
    if (!view_->ready()) GTEST_SKIP() << "the OpenGL view could not start: " << view_->failure().toStdString();
  }
  void rack(sim::GameKind kind) { sim::newRack(state_, kind, 1); }
  QImage frame() {
    const QImage image = view_->grabFrame();
    if (!image.isNull()) {
      EXPECT_EQ(image.size(), QSize(gl::ViewWidth, gl::ViewHeight));
    }
    return image;
  }
  // The pixel that shows table point (x, y).
  static QRgb at(const QImage& image, float x, float y) {
    const gl::WidgetPoint p = gl::widgetPointOfTable(x, y);
    return image.pixel(static_cast<int>(p.x), static_cast<int>(p.y));
  }

  sim::TableState state_;
  GlFrameInputs inputs_;
  std::unique_ptr<GlTableView> view_;
};

TEST_F(GlViewTest, DrawsTheClothAndEveryBallWhereTheRackPutsIt) {
  for (const auto kind : {sim::GameKind::EightBall, sim::GameKind::Snooker}) {
    rack(kind);
    for (const bool reflections : {true, false}) {
      inputs_.reflections = reflections;
      const QImage image = frame();
      ASSERT_FALSE(image.isNull());
      EXPECT_TRUE(isCloth(at(image, 431.5f, 120.5f))) << std::hex << at(image, 431.5f, 120.5f);
      EXPECT_TRUE(isCloth(at(image, 600.5f, 380.5f)));
      for (int i = 0; i < state_.ballCount(); ++i) {
        const sim::Ball& b = state_.balls[static_cast<std::size_t>(i)];
        if (!b.onTable()) continue;
        EXPECT_FALSE(isCloth(at(image, b.x, b.y))) << "ball " << i << " kind " << static_cast<int>(kind);
      }
      // The rails and the pockets' holes are no cloth either.
      EXPECT_FALSE(isCloth(at(image, 431.5f, 10.5f)));
      EXPECT_FALSE(isCloth(at(image, 20.5f, 20.5f)));
    }
  }
}

// The D's pixels: the line colour (0, 0.4, 0) somewhere near each point of
// the half circle, in snooker only.
TEST_F(GlViewTest, DrawsTheDOnlyInSnooker) {
  for (const auto kind : {sim::GameKind::EightBall, sim::GameKind::Snooker}) {
    rack(kind);
    state_.balls[0].x = 700.0f, state_.balls[0].y = 100.0f;  // the cue ball out of the way
    const QImage image = frame();
    ASSERT_FALSE(image.isNull());
    int found = 0;
    for (const float degrees : {120.0f, 150.0f, 180.0f, 210.0f, 240.0f}) {
      const float a = degrees * 3.14159265f / 180.0f;
      const float x = gl::DRadius * std::cos(a) - 198.0f + gl::ModelOffsetX;
      const float y = gl::DRadius * std::sin(a) + gl::ModelOffsetY;
      bool line = false;
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) line = line || near(at(image, x + float(dx), y + float(dy)), 0, 102, 0, 4);
      found += line;
    }
    EXPECT_EQ(found, kind == sim::GameKind::Snooker ? 5 : 0);
  }
}

// A replayed placement: a dotted yellow line, five pixels off and five on.
TEST_F(GlViewTest, DotsTheReplayedPlacementLine) {
  rack(sim::GameKind::EightBall);
  sim::Ball& cue = state_.balls[0];
  cue.x = 100.5f, cue.y = 331.5f;
  inputs_.replayMode = true;
  inputs_.line = {100, 331, 300, 331, 1};
  const QImage dotted = frame();
  ASSERT_FALSE(dotted.isNull());
  int checked = 0;
  // Pixel n along the line is at table x = 100.5 + n (pixel centres); the
  // middle of every run of five, past the ball.
  for (int run = 6; run < 38; ++run) {
    const int n = run * 5 + 2;
    const QRgb p = at(dotted, 100.5f + float(n), 331.5f);
    EXPECT_EQ(isYellow(p), run % 2 == 1) << "pixel " << n << " " << std::hex << p;
    ++checked;
  }
  EXPECT_EQ(checked, 32);
  // The next stroke of a replay: the same line solid.
  inputs_.line.kind = 0;
  const QImage solid = frame();
  for (int n = 30; n < 190; ++n) EXPECT_TRUE(isYellow(at(solid, 100.5f + float(n), 331.5f))) << n;
}

TEST_F(GlViewTest, AimingLineIsPinkAndTheShotLineYellow) {
  rack(sim::GameKind::EightBall);
  sim::Ball& cue = state_.balls[0];
  cue.x = 150.5f, cue.y = 120.5f;
  inputs_.myTurn = true;
  inputs_.line = {151, 121, 350, 120, 0};
  const QImage aiming = frame();
  EXPECT_TRUE(near(at(aiming, 250.5f, 120.5f), 255, 128, 255, 2)) << std::hex << at(aiming, 250.5f, 120.5f);
  inputs_.myTurn = false;
  EXPECT_TRUE(isCloth(at(frame(), 250.5f, 120.5f)));  // not the own turn: no line
  inputs_.line.kind = 2;
  EXPECT_TRUE(isYellow(at(frame(), 250.5f, 120.5f)));  // a shot that starts
}

// The cue lies behind the cue ball, away from the aim, once the aim is at
// least one radius from the ball.
TEST_F(GlViewTest, DrawsTheCueOnlyForAnAimOneRadiusOrMoreAway) {
  rack(sim::GameKind::EightBall);
  sim::Ball& cue = state_.balls[0];
  cue.x = 300.5f, cue.y = 150.5f;
  const float r = state_.table.radius;
  inputs_.line.kind = 2;
  const struct {
    float distance;
    bool cue;
  } cases[] = {{r - 1.0f, false}, {r + 1.0f, true}, {3.0f * r, true}};
  for (const auto& c : cases) {
    // Aim up and to the right, at 45 degrees: the cue goes down and to the left.
    const float d = c.distance / std::sqrt(2.0f);
    inputs_.line.x2 = static_cast<int>(std::lround(cue.x + d));
    inputs_.line.y2 = static_cast<int>(std::lround(cue.y - d));
    const float actual = std::hypot(float(inputs_.line.x2) - cue.x, float(inputs_.line.y2) - cue.y);
    if ((actual >= r) != c.cue) continue;  // rounding crossed the threshold
    const QImage image = frame();
    const float back = 120.0f / std::sqrt(2.0f);
    const QRgb behind = at(image, cue.x - back, cue.y + back);
    EXPECT_EQ(!isCloth(behind), c.cue) << "distance " << c.distance << " " << std::hex << behind;
  }
}

// The table window itself with OpenGL drawing on: the view sits over the
// table, the balls turn by their axes, and switching off gives the software
// renderer back.
TEST(GlTableWindow, DrawsThroughTheViewAndSwitchesBack) {
  if (!GlTableView::platformSupportsOpenGl() || !GlTableView::probe().contextCreated)
    GTEST_SKIP() << "no OpenGL context here";
  if (!GlTableView::softwareRasteriserAllowed()) GTEST_SKIP() << "needs QUORVANTA_ALLOW_SOFTWARE_GL=1";
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  qputenv("QUORVANTA_HOME", home.path().toUtf8());
  files::Settings settings;
  settings.soundOn = 0;
  settings.stepsPerFrameSetting = 100;  // a few frames: each one composes the whole window
  settings.pauseMsSetting = 0;
  TableWindow window(settings);
  window.setOpenGlDrawing(true);
  ASSERT_NE(window.openGlView(), nullptr);
  window.startPractice(sim::GameKind::EightBall);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(window.tableState().appearance, sim::Appearance::Axes);
  GlTableView* view = window.openGlView();
  EXPECT_EQ(view->geometry(), QRect(1, 1, 858, 458));
  ASSERT_FALSE(view->grabFrame().isNull());
  ASSERT_TRUE(window.openGlActive());

  const sim::Ball before = window.tableState().balls[0];
  window.playReceivedShot("smugis:831.231.25.490.485.");
  EXPECT_TRUE(sim::restTest(window.tableState()));
  const sim::Ball& after = window.tableState().balls[0];
  EXPECT_NE(after.x, before.x);
  EXPECT_NE(after.axisA[0], before.axisA[0]);  // turned as it rolled
  const QImage image = view->grabFrame();
  ASSERT_FALSE(image.isNull());
  const gl::WidgetPoint p = gl::widgetPointOfTable(after.x, after.y);
  EXPECT_FALSE(isCloth(image.pixel(static_cast<int>(p.x), static_cast<int>(p.y))));

  window.setOpenGlDrawing(false);
  EXPECT_EQ(window.openGlView(), nullptr);
  EXPECT_FALSE(window.openGlActive());
  EXPECT_EQ(window.tableState().appearance, sim::Appearance::Marker);
  window.startPractice(sim::GameKind::Snooker);
  const QImage software = window.grab().toImage();
  EXPECT_EQ(QColor(software.pixel(431, 120)), QColor(0, 128, 0));
}

}  // namespace
}  // namespace qv::render
