// Speed of the simulation core: single physics steps with 16 and 22 balls in
// motion, and whole shots run to rest headless (with the settling pass).
#include <benchmark/benchmark.h>

#include "sim/corpus.h"
#include "sim/physics.h"
#include "sim/rack.h"
#include "sim/shot.h"

namespace {

using namespace qv::sim;

class NullSink final : public StepSink {
 public:
  void pocketDrop(int) override {}
  void ballContact(int, int) override {}
  void cushionTouch(int) override {}
  void jawBounce(int) override {}
  void sound(int) override {}
  void afterCollisions() override {}
  void midStep() override {}
};

// A table a few hundred steps into a full-power break: most balls moving.
TableState breakInProgress(GameKind kind, int seed, const char* shot) {
  TableState s;
  newRack(s, kind, seed);
  ShotRunner runner(s);
  runner.begin(ShotOrigin::Other, parseShotText(shot));
  NullSink sink;
  for (int i = 0; i < 300; ++i) step(s, i, sink);
  return s;
}

// As the shot runner steps: with the cache of the resting balls.
void stepsInMotion(benchmark::State& state, GameKind kind, int seed, const char* shot) {
  const TableState start = breakInProgress(kind, seed, shot);
  TableState s = start;
  NullSink sink;
  StepCache cache;
  int n = 300;
  for (auto _ : state) {
    step(s, s.physics, n++, sink, cache);
    if (n == 1300) {  // stay within the busy part of the shot
      s = start;
      cache.reset();
      n = 300;
    }
    benchmark::DoNotOptimize(s.balls[0].x);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Step16Balls(benchmark::State& state) { stepsInMotion(state, GameKind::EightBall, 1, "651.232.95.490.485."); }
void BM_Step22Balls(benchmark::State& state) { stepsInMotion(state, GameKind::Snooker, 42, "659.231.95.490.485."); }

void shotToRest(benchmark::State& state, GameKind kind, int seed, const char* positions, const char* shot) {
  TableState start;
  CorpusCase c{"bench", kind, seed, positions, {}};
  setUpCase(start, c);
  const ShotParams params = parseShotText(shot);
  long steps = 0;
  for (auto _ : state) {
    TableState s = start;
    ShotRunner runner(s);
    const ShotSummary r = runner.run(ShotOrigin::Other, params);
    steps += r.steps + r.settlingSteps;
    benchmark::DoNotOptimize(s.balls[0].x);
  }
  state.counters["steps/shot"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
}

void BM_EightBallBreak(benchmark::State& state) {
  shotToRest(state, GameKind::EightBall, 1, "", "651.232.95.490.485.");
}
void BM_SnookerBreak(benchmark::State& state) { shotToRest(state, GameKind::Snooker, 42, "", "659.231.95.490.485."); }

// Mid-game eight-ball: four balls potted, the rest spread over the table as
// a break leaves them; a medium shot (power 40) that sends the cue ball into
// the black and both on to the cushions. The kind of shot the computer
// player's search simulates thousands of times per decision.
const char* const MidGame =
    "491.66 210.86\n640.17 54.31\n15 73.5\n740.45 290.08\n609 396.61\n15 96\n373.97 140.94\n"
    "711.92 220.76\n714.46 253.32\n15 118.5\n442.45 56.58\n603.47 205.55\n547.75 376.76\n15 141\n"
    "669.27 400.85\n399.98 370.64\n";
void BM_MidGameShot(benchmark::State& state) {
  shotToRest(state, GameKind::EightBall, 1, MidGame, "603.206.40.490.485.");
}

const char* const LongRoll =
    "100 231\n15 73.5\n15 96\n15 118.5\n15 141\n15 163.5\n15 186\n15 208.5\n15 231\n"
    "15 253.5\n15 276\n15 298.5\n15 321\n15 343.5\n15 366\n15 388.5\n";
void BM_LongSlowRoll(benchmark::State& state) {
  shotToRest(state, GameKind::EightBall, 1, LongRoll, "831.231.20.490.485.");
}

}  // namespace

BENCHMARK(BM_Step16Balls);
BENCHMARK(BM_Step22Balls);
BENCHMARK(BM_EightBallBreak)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SnookerBreak)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MidGameShot)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LongSlowRoll)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
