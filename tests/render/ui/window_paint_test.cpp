// The renderer's window side on a real widget: the back buffer presented in a
// paint event, and the inverting aiming cone on the widget's own surface.
#include <QWidget>
#include <gtest/gtest.h>

#include "render/ui/software_renderer.h"
#include "sim/rack.h"

namespace qv::render {
namespace {

class TableSurface : public QWidget {
 public:
  explicit TableSurface(const SoftwareRenderer& renderer) : renderer_(renderer) {
    setFixedSize(884, 648);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  int conesPerPaint = 0;
  QPointF cue, aim;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::lightGray);
    renderer_.presentBackBuffer(p);
    SoftwareRenderer::drawPowerGauge(p, 30);
    for (int i = 0; i < conesPerPaint; ++i) SoftwareRenderer::drawAimCone(p, cue, aim, 25.0f);
  }

 private:
  const SoftwareRenderer& renderer_;
};

TEST(WindowPaint, PresentsTheFrameAndTheConeInvertsOnTheWidget) {
  SoftwareRenderer renderer;
  sim::TableState state;
  sim::newRack(state, sim::GameKind::Snooker, 5);
  renderer.drawTable(state);

  TableSurface surface(renderer);
  surface.cue = QPointF(static_cast<double>(state.balls[0].x), static_cast<double>(state.balls[0].y));
  surface.aim = QPointF(640.0, 90.0);
  const QImage plain = surface.grab().toImage().convertToFormat(QImage::Format_RGB32);
  // The presented area is the back buffer's top-left 862 x 462 pixels.
  EXPECT_EQ(plain.copy(0, 0, PresentedWidth, PresentedHeight),
            renderer.backBuffer().copy(0, 0, PresentedWidth, PresentedHeight));
  EXPECT_EQ(plain.pixel(PresentedWidth + 1, 100), QColor(Qt::lightGray).rgb());  // right of it: the window

  surface.conesPerPaint = 1;
  const QImage once = surface.grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_NE(once, plain);
  surface.conesPerPaint = 2;
  const QImage twice = surface.grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(twice, plain);
}

}  // namespace
}  // namespace qv::render
