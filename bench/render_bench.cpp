// Frames of the software renderer drawn into its back buffer: a whole frame
// (drawTable) and the frame of a simulation step (drawShotFrame), with the
// balls of a fresh rack. Target: a shot frame well under 0.5 ms.
#include <benchmark/benchmark.h>

#include "render/ui/software_renderer.h"
#include "sim/rack.h"

namespace {

using qv::render::SoftwareRenderer;
using qv::sim::GameKind;

qv::sim::TableState rack(GameKind kind) {
  qv::sim::TableState s;
  qv::sim::newRack(s, kind, 42);
  s.firstTouched = 5;  // the indicator is drawn too
  return s;
}

void BM_DrawTable(benchmark::State& state) {
  const auto kind = static_cast<GameKind>(state.range(0));
  const qv::sim::TableState table = rack(kind);
  SoftwareRenderer renderer;
  renderer.drawTable(table);
  for (auto _ : state) {
    renderer.drawTable(table);
    benchmark::DoNotOptimize(renderer.backBuffer().constBits());
  }
  state.SetLabel(kind == GameKind::Snooker ? "snooker, 22 balls" : "eight-ball, 16 balls");
}
BENCHMARK(BM_DrawTable)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_DrawShotFrame(benchmark::State& state) {
  const auto kind = static_cast<GameKind>(state.range(0));
  qv::sim::TableState table = rack(kind);
  SoftwareRenderer renderer;
  renderer.drawTable(table);
  float dx = 0.5f;
  for (auto _ : state) {
    // Move the cue ball a little so every frame differs, as in a shot.
    table.balls[0].x += dx;
    if (table.balls[0].x > 200.0f || table.balls[0].x < 60.0f) dx = -dx;
    renderer.drawShotFrame(table);
    benchmark::DoNotOptimize(renderer.backBuffer().constBits());
  }
  state.SetLabel(kind == GameKind::Snooker ? "snooker, 22 balls" : "eight-ball, 16 balls");
}
BENCHMARK(BM_DrawShotFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
// Exactly 100 snooker shot frames, for counting instructions per frame:
//   valgrind --tool=callgrind --toggle-collect='qv::render::SoftwareRenderer::drawShotFrame*'
//     render_bench --benchmark_filter=BM_ShotFrames100
void BM_ShotFrames100(benchmark::State& state) { BM_DrawShotFrame(state); }
BENCHMARK(BM_ShotFrames100)->Arg(2)->Iterations(100)->Unit(benchmark::kMicrosecond);

// The pictures are built once at start.
void BM_BuildPictures(benchmark::State& state) {
  for (auto _ : state) {
    qv::render::Pictures pictures = qv::render::Pictures::build();
    benchmark::DoNotOptimize(pictures.topRail.constBits());
  }
}
BENCHMARK(BM_BuildPictures)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
