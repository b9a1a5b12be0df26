// GlTableView: the three-dimensional table renderer. A child of the table
// window covering the table area (858 x 458 at (1, 1)), drawn with shaders
// and vertex buffers: lit textured balls turned by their orientation axes,
// with an optional reflection pass, the textured cloth, rails and pockets,
// the baulk line and the D, the line over the frame and the cue.
//
// It reads the table state when it paints; the table window asks for a
// repaint wherever the software renderer would draw a frame. It passes mouse
// events through to the table window.
#pragma once

#include <QImage>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "render/table_layout.h"
#include "sim/table_state.h"

namespace qv::render {

// What a frame needs beyond the table state.
struct GlFrameInputs {
  OverlayLine line;  // the line over the frame (points and kind as the window keeps them)
  bool myTurn = false;
  bool shotRunning = false;
  bool dragging = false;
  bool replayMode = false;
  bool reflections = true;  // glReflections
};

// What a trial context reports.
struct GlProbe {
  bool contextCreated = false;
  std::string vendor, renderer;
};

class GlTableView : public QOpenGLWidget, protected QOpenGLFunctions {
  Q_OBJECT
 public:
  GlTableView(const sim::TableState& state, std::function<GlFrameInputs()> inputs, QWidget* parent = nullptr);
  ~GlTableView() override;

  // Whether this platform can show an OpenGL widget at all: a real window
  // system (xcb or wayland), never Qt's offscreen or minimal platforms.
  static bool platformSupportsOpenGl();
  // A trial context on an offscreen surface: created or not, and the
  // driver's vendor and renderer strings. Creates nothing on platforms
  // that cannot show OpenGL.
  static GlProbe probe();
  // QUORVANTA_ALLOW_SOFTWARE_GL=1: draw with a software rasteriser anyway
  // (tests under Xvfb and Mesa).
  static bool softwareRasteriserAllowed();

  // The context works and the shaders are linked: frames can be drawn.
  bool ready() const { return ready_; }
  // Why the view cannot draw (empty while it can or has not tried yet).
  QString failure() const { return failure_; }
  // The current frame, drawn now; a null image without a working context.
  QImage grabFrame();

 signals:
  // The context could not be made or the shaders did not link; the view
  // draws nothing and should be replaced by the software renderer.
  void unusable(const QString& why);

 protected:
  void initializeGL() override;
  void resizeGL(int w, int h) override;
  void paintGL() override;
  void paintEvent(QPaintEvent* e) override;

 private:
  struct Resources;
  void fail(const QString& why);
  void releaseResources();

  const sim::TableState& state_;
  std::function<GlFrameInputs()> inputs_;
  std::unique_ptr<Resources> gl_;
  bool ready_ = false;
  QString failure_;
};

}  // namespace qv::render
