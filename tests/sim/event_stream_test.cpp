// What a listener sees while a shot runs is part of the simulation's results:
// the rules act on drops and first contacts as they happen, the window draws
// the positions of every frame, the statistics read velocities at cushion
// touches. These tests record the whole stream of the corpus shots (every
// call, its arguments, the state of the balls it concerns and, at every
// frame, the full physics state of every ball) and compare its hash with the
// one recorded when the stream was known to be right. Any change to the
// order of events, to a value seen in the middle of a step or to the step
// count changes the hash. Regenerate the values only when a change is meant
// to change results, as for the corpus.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "sim/corpus.h"
#include "sim/physics.h"
#include "sim/shot.h"

namespace qv::sim {
namespace {

// FNV-1a over 32-bit words: enough to tell streams apart, cheap at -O0.
class StreamHash {
 public:
  void word(std::uint32_t w) {
    h_ ^= w;
    h_ *= 1099511628211ull;
    ++words_;
  }
  void value(int v) { word(static_cast<std::uint32_t>(v)); }
  void value(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    word(bits);
  }
  std::uint64_t hash() const { return h_; }
  long words() const { return words_; }

 private:
  std::uint64_t h_ = 14695981039346656037ull;
  long words_ = 0;
};

enum Tag : int {
  ShotStartTag = 1,
  PocketDropTag,
  FirstContactTag,
  BallContactTag,
  CushionTouchTag,
  JawBounceTag,
  SoundTag,
  FrameBeginTag,
  PauseDueTag,
  FrameDueTag,
};

class Recorder final : public ShotListener {
 public:
  Recorder(const TableState& s, StreamHash& h) : s_(s), h_(h) {}

  void shotStart(const ShotParams& p) override {
    tag(ShotStartTag);
    for (int v : {p.aimX, p.aimY, p.power, p.spinX, p.spinY}) h_.value(v);
  }
  void pocketDrop(int ball) override { event(PocketDropTag, ball); }
  void firstContact(int ball) override { event(FirstContactTag, ball); }
  void ballContact(int i, int j) override {
    event(BallContactTag, i);
    ballState(j);
  }
  void cushionTouch(int ball) override { event(CushionTouchTag, ball); }
  void jawBounce(int ball) override { event(JawBounceTag, ball); }
  void sound(int id) override {
    tag(SoundTag);
    h_.value(id);
  }
  void frameBegin(int step) override {
    tag(FrameBeginTag);
    h_.value(step);
  }
  void pauseDue(int step) override {
    tag(PauseDueTag);
    h_.value(step);
  }
  void frameDue(int step) override {
    tag(FrameDueTag);
    h_.value(step);
    for (int i = 0; i < s_.ballCount(); ++i) {
      ballState(i);
      const Ball& b = s_.balls[i];
      if (s_.appearance == Appearance::Marker) {
        h_.value(b.markerX);
        h_.value(b.markerY);
        h_.value(b.hemisphere);
      } else if (s_.appearance == Appearance::Axes) {
        for (int k = 0; k < 3; ++k) {
          h_.value(b.axisA[k]);
          h_.value(b.axisB[k]);
        }
      }
    }
  }

 private:
  void tag(Tag t) { h_.value(static_cast<int>(t)); }
  void event(Tag t, int ball) {
    tag(t);
    ballState(ball);
    h_.value(s_.firstTouched);
    h_.value(s_.cushionOrPocket ? 1 : 0);
    h_.value(s_.pottedCounter);
  }
  void ballState(int i) {
    const Ball& b = s_.balls[i];
    h_.value(i);
    for (float v : {b.x, b.y, b.vx, b.vy, b.speed, b.spinX, b.spinY}) h_.value(v);
    h_.value(b.touchedThisStep | b.jawHitThisStep << 8 | b.potted << 16);
  }

  const TableState& s_;
  StreamHash& h_;
};

struct Variant {
  Appearance appearance;
  int stepsPerFrame;
  int stepsPerPause;
  bool calibration;
};

// Runs one corpus case as runDeterminismCorpus does, with the recorder as
// listener, and hashes the stream together with each shot's summary, end
// positions and statistics.
StreamHash recordCase(const CorpusCase& c, const Variant& v) {
  StreamHash h;
  TableState s;
  setUpCase(s, c);
  s.appearance = v.appearance;
  s.stepsPerFrame = v.stepsPerFrame;
  s.stepsPerPause = v.stepsPerPause;
  s.calibrationMode = v.calibration;
  for (const std::string& text : c.shots) {
    Recorder recorder(s, h);
    ShotRunner runner(s, &recorder);
    const ShotSummary r = runner.run(ShotOrigin::Other, parseShotText(text));
    h.value(r.steps);
    h.value(r.settlingSteps);
    h.value(r.aborted ? 1 : 0);
    respotCueBall(s);
    for (int i = 0; i < s.ballCount(); ++i) {
      h.value(s.balls[i].x);
      h.value(s.balls[i].y);
    }
    for (const PlayerStats& st : s.stats)
      for (int n : {st.shots, st.potted, st.fouls, st.cushionTouches, st.ballContacts}) h.value(n);
    h.value(s.firstTouched);
    h.value(s.cushionOrPocket ? 1 : 0);
  }
  return h;
}

std::string hex(std::uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%016" PRIx64, v);
  return buf;
}

// Every step is a frame and a pause, so the full state of every step is in
// the stream; one value per corpus case, in corpus order.
TEST(ShotEventStream, EveryStepOfEveryCorpusShotIsUnchanged) {
  const char* const expected[] = {
      "2389944c215b9842", "f17b6c172e96634e", "b65e8ad4a0ad09ce", "b6bd77614a929e62", "9e1a4e3497136297",
      "296be9bdbb3b1b98", "7854e9c235394ce1", "8b7d2cf8dce8a06f", "bff457117f4e19f4", "310fdbd9257af6c3",
  };
  const auto& corpus = determinismCorpus();
  ASSERT_EQ(corpus.size(), std::size(expected));
  long words = 0;
  for (std::size_t k = 0; k < corpus.size(); ++k) {
    const StreamHash h = recordCase(corpus[k], {Appearance::None, 1, 1, false});
    EXPECT_EQ(hex(h.hash()), expected[k]) << corpus[k].name;
    words += h.words();
  }
  // The stream holds every step's state, not just a few events.
  EXPECT_GT(words, 5'000'000);
}

// Frames and pauses at other intervals, the appearance state the renderers
// draw, and the calibration mode (no sounds, 200 steps): one hash over the
// whole corpus each.
TEST(ShotEventStream, FramesPausesAppearanceAndCalibrationAreUnchanged) {
  struct Case {
    const char* name;
    Variant variant;
    const char* expected;
  } cases[] = {
      {"defaults", {Appearance::None, 5, 30, false}, "e4f54329c19c479c"},
      {"odd intervals", {Appearance::None, 7, 13, false}, "e7798f79948a7b82"},
      {"marker", {Appearance::Marker, 3, 30, false}, "e4411c0d84668996"},
      {"axes", {Appearance::Axes, 3, 30, false}, "9be42b383a17a15c"},
      {"calibration", {Appearance::None, 1, 30, true}, "9822ad520c98e5da"},
  };
  for (const Case& c : cases) {
    std::uint64_t all = 0;
    for (const CorpusCase& cc : determinismCorpus()) all = all * 31 + recordCase(cc, c.variant).hash();
    EXPECT_EQ(hex(all), c.expected) << c.name;
  }
}

// The corpus runs every shot with a listener; headless callers (the
// computer player's search, the benchmarks) run without one and must end
// every shot in the same place after the same number of steps.
TEST(ShotEventStream, ShotsWithoutAListenerEndAsWithOne) {
  std::vector<std::string> withListener;
  runDeterminismCorpus([&](const CorpusShotResult& r) {
    withListener.push_back(r.caseName + " " + hex(r.positionHash) + " " + std::to_string(r.steps) + " " +
                           std::to_string(r.settlingSteps));
  });
  std::vector<std::string> without;
  for (const CorpusCase& c : determinismCorpus()) {
    TableState s;
    setUpCase(s, c);
    for (const std::string& text : c.shots) {
      ShotRunner runner(s);
      const ShotSummary r = runner.run(ShotOrigin::Other, parseShotText(text));
      respotCueBall(s);
      without.push_back(c.name + " " + hex(hashPositions(s)) + " " + std::to_string(r.steps) + " " +
                        std::to_string(r.settlingSteps));
    }
  }
  EXPECT_EQ(without, withListener);
}

}  // namespace
}  // namespace qv::sim
