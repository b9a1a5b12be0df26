// The software table renderer: builds each frame in an off-screen back buffer
// from the shared pictures and draws the aiming lines, the shot line, the spin
// selector and the power gauge on the window.
//
// The back buffer is QImage::Format_RGB32 (877 x 462): the 24-bit colour of the
// frame in Qt's native 32-bit layout, the format its raster engine blends
// premultiplied sprites onto fastest. The window shows its top-left 862 x 462
// pixels at (0, 0).
#pragma once

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QPointF>
#include <array>
#include <optional>

#include "pictures.h"
#include "sim/table_state.h"
#include "render/table_layout.h"

namespace qv::render {

class SoftwareRenderer {
 public:
  SoftwareRenderer();

  // Replaces the back buffer by a new black one of the same format and size
  // (done at every shot start, before anything of the shot is drawn).
  void recreateBackBuffer();
  const QImage& backBuffer() const { return backBuffer_; }

  // A whole frame: black surround, rails, first-touched indicator, cloth,
  // pockets and every ball in index order.
  //
  // touchedThisStep is left alone: the simulation clears it at the end of every
  // step, right after the frame of that step is drawn, and nothing reads it in
  // between; clearing it here would let a repaint during a shot write to state
  // the simulation owns.
  void drawTable(const sim::TableState& state);
  // The frame of a simulation step: cloth, indicator, pockets and balls. The
  // rails are not redrawn, so eight-ball balls parked in the left rail stay
  // visible; only the inner edge of the cushions is restored (see the .cpp).
  void drawShotFrame(const sim::TableState& state);

  // The presented area: the back buffer's top-left 862 x 462 pixels.
  QRect presentedRect() const { return {0, 0, PresentedWidth, PresentedHeight}; }
  // Copies the presented area to (0, 0) of a window painter (a plain copy).
  void presentBackBuffer(QPainter& window) const;

  // Parts of a frame, on any painter.
  static void drawCloth(QPainter& painter, sim::GameKind kind);
  static void drawPockets(QPainter& painter, sim::GameKind kind);
  // One ball centred on (x, y). frame: overlay picture 0..255 (others draw no
  // overlay); group as groupOf gives it. Also used by the status panel.
  static void drawBall(QPainter& painter, float x, float y, int index, int frame, int group, sim::GameKind kind);
  static int overlayFrame(float markerX, float markerY, int hemisphere, float radius) {
    return render::overlayFrame(markerX, markerY, hemisphere, radius);
  }

  // Overlay drawing on the window (never kept in the back buffer).
  //
  // The aiming cone in inverting mode: every pixel of its lines becomes its
  // inverse, so drawing the same cone again restores the window. Returns the
  // overlayLine points of the cone (kind 0).
  static OverlayLine drawAimCone(QPainter& window, QPointF cue, QPointF aim, float spread);
  // The yellow line of a shot that starts, from the cue ball centre to its aim.
  static void drawShotLine(QPainter& window, QPointF cue, QPointF aim);
  // The spin selector with its spin point; `hover` draws the purple hover mark.
  static void drawSpinSelector(QPainter& window, QPoint spinPoint, std::optional<QPoint> hover = std::nullopt);
  // The power gauge at (870, 4): `value` 0..100 fills it from the bottom.
  static void drawPowerGauge(QPainter& window, int value);

  // The line the OpenGL renderer draws over its frame, kept current by the
  // window's aiming, shot start and replay.
  OverlayLine overlayLine;

 private:
  void drawBalls(QPainter& p, const sim::TableState& state) const;
  void drawFirstTouched(QPainter& p, const sim::TableState& state) const;
  const QImage& staticLayer(sim::GameKind kind);

  const Pictures& pictures_;
  QImage backBuffer_;
  // Rails, cloth and pockets of each game kind, made once: a shot frame copies
  // the cloth and pockets from here instead of drawing them again.
  std::array<QImage, 2> staticLayers_;
};

}  // namespace qv::render
