// The step skips balls its cache knows to do nothing. Whatever it skips, every
// step must leave every ball exactly as a step that knows nothing does, and
// report the same events in the same order: run both side by side, step by
// step, over the corpus, also with a listener that changes resting balls in
// the middle of steps.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim/corpus.h"
#include "sim/physics.h"
#include "sim/shot.h"

namespace qv::sim {
namespace {

// Changes the table the way a listener could: at a sound (`id` the sound) or
// in the middle of the step (`id` -1); true when it changed something. It
// stops after a while so that shots still end.
using Meddler = std::function<bool(TableState& s, int step, int id)>;

class LogSink final : public StepSink {
 public:
  LogSink(TableState& s, const Meddler& meddle) : s_(s), meddle_(meddle) {}
  std::vector<int> log;
  int step = 0;

  void pocketDrop(int ball) override { note(1, ball); }
  void ballContact(int i, int j) override { note(2, i * 100 + j); }
  void cushionTouch(int ball) override { note(3, ball); }
  void jawBounce(int ball) override { note(4, ball); }
  void sound(int id) override {
    log.push_back(5);
    log.push_back(id);
    if (meddle_ && meddle_(s_, step, id)) foreignCodeRan = true;
  }
  void afterCollisions() override { log.push_back(6); }
  void midStep() override {
    log.push_back(7);
    if (meddle_ && meddle_(s_, step, -1)) foreignCodeRan = true;
  }

 private:
  void note(int kind, int arg) {
    log.push_back(kind);
    log.push_back(arg);
  }
  TableState& s_;
  const Meddler& meddle_;
};

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// Empty when both tables hold the same balls bit for bit, else the first
// difference.
std::string difference(const TableState& a, const TableState& b) {
  for (int i = 0; i < a.ballCount(); ++i) {
    const Ball &x = a.balls[i], &y = b.balls[i];
    const bool same = bits(x.x) == bits(y.x) && bits(x.y) == bits(y.y) && bits(x.vx) == bits(y.vx) &&
                      bits(x.vy) == bits(y.vy) && bits(x.speed) == bits(y.speed) &&
                      bits(x.spinX) == bits(y.spinX) && bits(x.spinY) == bits(y.spinY) &&
                      x.touchedThisStep == y.touchedThisStep && x.jawHitThisStep == y.jawHitThisStep &&
                      x.potted == y.potted;
    if (!same) return "ball " + std::to_string(i);
  }
  if (a.pottedCounter != b.pottedCounter) return "potted counter";
  if (a.cushionOrPocket != b.cushionOrPocket) return "cushion or pocket";
  return {};
}

struct Outcome {
  long steps = 0;
  long dormantBallSteps = 0;  // sum over steps of the balls the cache skipped
};

// Runs every shot of a corpus case twice in lockstep, the way the shot runner
// does (loop, reduction, settling pass), and fails at the first step after
// which the two differ.
Outcome lockstep(const CorpusCase& c, const Meddler& meddle) {
  Outcome out;
  TableState a, b;
  setUpCase(a, c);
  setUpCase(b, c);
  for (std::size_t shot = 0; shot < c.shots.size(); ++shot) {
    const ShotParams params = parseShotText(c.shots[shot]);
    ShotRunner(a).begin(ShotOrigin::Other, params);
    ShotRunner(b).begin(ShotOrigin::Other, params);
    for (const int first : {0, -5}) {
      StepCache cache;
      LogSink sa(a, meddle), sb(b, meddle);
      for (int k = first, ran = 0;; ++k, ++ran) {
        const bool restA = restTest(a, cache, sa);
        const bool restB = restTest(b);
        EXPECT_EQ(restA, restB) << c.name << " shot " << shot + 1 << " step " << k;
        if (ran > 0 && restB) break;
        if (ran >= 20000) {
          ADD_FAILURE() << c.name << " shot " << shot + 1 << " does not come to rest";
          return out;
        }
        sa.step = sb.step = k;
        step(a, a.physics, k, sa, cache);
        step(b, b.physics, k, sb);
        ++out.steps;
        out.dormantBallSteps += std::popcount(cache.dormant);
        const std::string d = difference(a, b);
        if (!d.empty() || sa.log != sb.log) {
          ADD_FAILURE() << c.name << " shot " << shot + 1 << " step " << k << ": "
                        << (d.empty() ? "events differ" : d + " differs");
          return out;
        }
      }
      reduceToHundredths(a);
      reduceToHundredths(b);
    }
    respotCueBall(a);
    respotCueBall(b);
  }
  return out;
}

// The first resting ball on the table above index `from`, or -1.
int restingBall(const TableState& s, int from) {
  for (int i = from + 1; i < s.ballCount(); ++i) {
    const Ball& b = s.balls[i];
    if (b.onTable() && b.vx == 0.0f && b.vy == 0.0f && b.spinX == 0.0f && b.spinY == 0.0f) return i;
  }
  return -1;
}

TEST(StepCache, SkipsOnlyWhatChangesNothing) {
  long steps = 0, skipped = 0;
  for (const CorpusCase& c : determinismCorpus()) {
    const Outcome o = lockstep(c, {});
    steps += o.steps;
    skipped += o.dormantBallSteps;
  }
  EXPECT_GT(steps, 100'000);
  // It does skip: on average several balls per step.
  EXPECT_GT(skipped, 3 * steps);
}

TEST(StepCache, SeesWhatAListenerChangesInTheMiddleOfAStep) {
  struct Case {
    const char* name;
    Meddler meddle;
  } cases[] = {
      // In the middle of a step: a resting ball starts to roll, so it must
      // move, collide and be tested against cushions and pockets again.
      {"rolls",
       [](TableState& s, int step, int id) {
         if (id != -1 || step % 97 != 50 || step > 2000) return false;
         const int i = restingBall(s, -1);
         if (i < 0) return false;
         s.balls[i].vx = 0.4f;
         return true;
       }},
      // A resting ball is put inside a pocket's capture radius: it drops in
      // the next step.
      {"put in a pocket",
       [](TableState& s, int step, int id) {
         if (id != -1 || step % 131 != 70 || step > 2000) return false;
         const int i = restingBall(s, -1);
         if (i < 0) return false;
         s.balls[i].x = s.table.pockets[2].x - 5.0f;
         s.balls[i].y = s.table.pockets[2].y + 5.0f;
         return true;
       }},
      // At the sound of a drop, in the middle of the pocket stage: a resting
      // ball further on in index order is put in a pocket and drops in this
      // very stage.
      {"put in a pocket at a drop",
       [](TableState& s, int, int id) {
         if (id != 200) return false;
         int last = -1;
         for (int i = restingBall(s, -1); i >= 0; i = restingBall(s, i)) last = i;
         if (last < 0) return false;
         s.balls[last].x = s.table.pockets[5].x - 4.0f;
         s.balls[last].y = s.table.pockets[5].y - 4.0f;
         return true;
       }},
      // At a sound, in the middle of a stage: a later resting ball gets a
      // speed that keeps the table from resting, or spin.
      {"speed and spin at a sound",
       [](TableState& s, int step, int id) {
         if (id == -1 || step > 2000) return false;
         const int i = restingBall(s, step % 5);
         if (i < 0) return false;
         if (step % 2 == 0) s.balls[i].speed = 0.01f;
         else s.balls[i].spinX = 0.02f;
         return true;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const CorpusCase& cc : determinismCorpus()) lockstep(cc, c.meddle);
  }
}

}  // namespace
}  // namespace qv::sim
