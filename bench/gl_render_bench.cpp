// Frames of the OpenGL table view: a frame drawn into the view's framebuffer
// to its last pixel (what the shot loop asks for every stepsPerFrame steps,
// before the window shows it), and a frame drawn and read back. Runs on an X server with OpenGL (xvfb-run; Mesa's software
// rasteriser needs QUORVANTA_ALLOW_SOFTWARE_GL=1 only for the table window,
// the view itself draws with any driver); without one it reports an error.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTest>
#include <memory>

#include "render/ui/gl_table_view.h"
#include "sim/rack.h"

namespace {

using qv::render::GlFrameInputs;
using qv::render::GlTableView;
using qv::sim::GameKind;

// The view's own drawing, without the window around it.
class DrawingView : public GlTableView {
 public:
  using GlTableView::GlTableView;
  void drawFrame() {
    makeCurrent();
    paintGL();
    context()->functions()->glFinish();
  }
};

struct Scene {
  qv::sim::TableState table;
  GlFrameInputs inputs;
  std::unique_ptr<DrawingView> view;
  bool ok = false;
  explicit Scene(GameKind kind, bool reflections) {
    qv::sim::newRack(table, kind, 42);
    inputs.reflections = reflections;
    inputs.myTurn = true;
    inputs.line = {300, 200, 500, 210, 0};  // the aiming line and the cue
    if (!GlTableView::platformSupportsOpenGl()) return;
    view = std::make_unique<DrawingView>(table, [this] { return inputs; });
    view->show();
    ok = QTest::qWaitForWindowExposed(view.get()) && !view->grabFrame().isNull();
  }
};

// A frame drawn into the view's framebuffer, to the last pixel.
void BM_GlFrame(benchmark::State& state) {
  Scene scene(static_cast<GameKind>(state.range(0)), state.range(1) != 0);
  if (!scene.ok) {
    state.SkipWithError("no OpenGL view on this display");
    return;
  }
  float dx = 0.5f;
  for (auto _ : state) {
    scene.table.balls[0].x += dx;
    if (scene.table.balls[0].x > 200.0f || scene.table.balls[0].x < 60.0f) dx = -dx;
    scene.view->drawFrame();
  }
  state.SetLabel(std::string(state.range(0) == 2 ? "snooker" : "eight-ball") +
                 (state.range(1) ? ", reflections" : ", no reflections"));
}
BENCHMARK(BM_GlFrame)->Args({1, 1})->Args({2, 1})->Args({2, 0})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GlGrabbedFrame(benchmark::State& state) {
  Scene scene(GameKind::Snooker, true);
  if (!scene.ok) {
    state.SkipWithError("no OpenGL view on this display");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(scene.view->grabFrame().constBits());
}
BENCHMARK(BM_GlGrabbedFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
