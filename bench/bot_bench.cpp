// Speed of the computer player's shot choice: candidate strokes simulated per
// second in a mid-game eight-ball position, and the time of one choice at
// each strength.
#include <benchmark/benchmark.h>

#include <chrono>

#include "rules/shot_end.h"
#include "shot_search.h"
#include "sim/rack.h"
#include "sim/shot.h"

namespace {

using namespace qv;

bot::SearchOptions options(int strength) {
  bot::SearchOptions o;
  o.strength = strength;
  return o;
}

// An online eight-ball game between two clients, each choosing with strength
// 0, for a few shots after the break; returns the table of the player to
// move then. Fixed seeds, so always the same position.
sim::TableState midGame(int rackSeed, int shots) {
  sim::TableState c[2];
  for (int k = 0; k < 2; ++k) {
    sim::newRack(c[k], sim::GameKind::EightBall, rackSeed);
    c[k].onlineGame = true;
    c[k].myTurn = k == 0;
    c[k].foulFlag = true;
    c[k].opponentNick = "rival_";
  }
  for (int n = 0; n < shots; ++n) {
    const int k = c[0].myTurn ? 0 : 1;
    if (c[k].endResult != 0 || c[0].myTurn == c[1].myTurn) break;
    const bot::BotShot b = bot::chooseShot(c[k], options(0));
    if (b.placement) {
      c[k].balls[0].x = static_cast<float>(b.placement->x);
      c[k].balls[0].y = static_cast<float>(b.placement->y);
      rules::playShot(c[1 - k], sim::ShotOrigin::Other, {b.placement->x, b.placement->y, 0, 0, 0}, {});
    }
    rules::playShot(c[k], sim::ShotOrigin::Own, b.shot, {});
    rules::playShot(c[1 - k], sim::ShotOrigin::Other, b.shot, {});
  }
  return c[c[0].myTurn ? 0 : 1];
}

const sim::TableState& position() {
  static const sim::TableState s = midGame(17, 6);
  return s;
}

// One choice at a strength, without a clock: the candidate count bounds it.
// items/s is the number of candidate strokes simulated per second.
void BM_ChooseShot(benchmark::State& state) {
  const sim::TableState& s = position();
  const int strength = static_cast<int>(state.range(0));
  std::int64_t evaluated = 0;
  for (auto _ : state) {
    const bot::BotShot b = bot::chooseShot(s, options(strength));
    evaluated += b.evaluated;
    benchmark::DoNotOptimize(b.shot.power);
  }
  state.SetItemsProcessed(evaluated);
  state.counters["candidates"] = static_cast<double>(evaluated) / static_cast<double>(state.iterations());
  int onTable = 0;
  for (int i = 1; i < s.ballCount(); ++i) onTable += s.balls[i].onTable() ? 1 : 0;
  state.counters["objectBalls"] = onTable;
  state.counters["cueBallInHand"] = s.foulFlag ? 1 : 0;
}
BENCHMARK(BM_ChooseShot)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The same table with the cue ball in hand anywhere (after a foul): spots
// for the cue ball multiply the strokes to try.
void BM_ChooseShotCueBallInHand(benchmark::State& state) {
  sim::TableState s = position();
  s.foulFlag = true;
  const int strength = static_cast<int>(state.range(0));
  std::int64_t evaluated = 0;
  for (auto _ : state) {
    const bot::BotShot b = bot::chooseShot(s, options(strength));
    evaluated += b.evaluated;
    benchmark::DoNotOptimize(b.shot.power);
  }
  state.SetItemsProcessed(evaluated);
  state.counters["candidates"] = static_cast<double>(evaluated) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ChooseShotCueBallInHand)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The same with the bot's clock: the time per shot the search keeps to.
// The second argument 1 puts the cue ball in hand.
void BM_ChooseShotWithClock(benchmark::State& state) {
  sim::TableState s = position();
  s.foulFlag = state.range(1) != 0;
  bot::SearchOptions o = options(static_cast<int>(state.range(0)));
  o.nowMs = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  std::int64_t evaluated = 0;
  for (auto _ : state) {
    const bot::BotShot b = bot::chooseShot(s, o);
    evaluated += b.evaluated;
    benchmark::DoNotOptimize(b.shot.power);
  }
  state.SetItemsProcessed(evaluated);
  state.counters["candidates"] = static_cast<double>(evaluated) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ChooseShotWithClock)
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
