// One simulation step: pockets, ball-to-ball collisions, cushions, jaws,
// friction, motion and the stop tests.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "table_state.h"

namespace qv::sim {

// Receives what a step reports, in the order it happens. The shot runner
// implements it; the physics never depends on what the sink does.
class StepSink {
 public:
  virtual ~StepSink() = default;
  virtual void pocketDrop(int ball) = 0;
  virtual void ballContact(int i, int j) = 0;
  virtual void cushionTouch(int ball) = 0;
  virtual void jawBounce(int ball) = 0;
  virtual void sound(int id) = 0;
  // Between the collisions and the cushions (drawing of the cloth).
  virtual void afterCollisions() = 0;
  // Between the jaws and the friction: appearance, drawing and pacing. The
  // physics clears touchedThisStep right after it.
  virtual void midStep() = 0;

  // Set by a sink whenever it ran code outside the simulation (a listener
  // that may have changed any ball); the step then checks again what it
  // knows about resting balls, and clears it.
  bool foreignCodeRan = false;
};

// What one step of a shot hands to the next: the balls known to do nothing
// in a step. Such a ball rests (no velocity, no spin, its resting speed, no
// flags) where no pocket captures it and no cushion touches it, and nothing
// has changed it since; every stage would leave it as it is and report
// nothing, so the step skips it. A fresh cache knows no such ball. Valid for
// one shot's loop only: whoever changes balls between steps resets it.
struct StepCache {
  struct Resting {
    float x, y, vx, vy, speed, spinX, spinY;
    std::uint8_t touched, jawHit;
  };
  std::uint64_t dormant = 0;             // bit i: ball i does nothing
  std::array<Resting, MaxBalls> seen{};  // each dormant ball as it fell dormant
  // Bands of width 2R + 1 along x and along y (with a spare band at each
  // end), each the set of balls whose centre lies in it; all empty between
  // steps.
  static constexpr int Bands = 64;
  std::array<std::uint64_t, Bands + 2> bandX{}, bandY{};
  void reset() { dormant = 0; }
};

// Runs one step with the given friction numbers. Ball-to-ball collisions are
// resolved only when stepCounter >= 0 (the settling pass runs with negative
// counters).
void step(TableState& s, const PhysicsSettings& physics, int stepCounter, StepSink& sink);
// The same, skipping the balls the cache knows to do nothing and updating it.
// Results and reports are exactly those of the step above.
void step(TableState& s, const PhysicsSettings& physics, int stepCounter, StepSink& sink, StepCache& cache);
// The same with the table's own numbers (s.physics).
inline void step(TableState& s, int stepCounter, StepSink& sink) { step(s, s.physics, stepCounter, sink); }

// What physics numbers from outside the program (the web service, the
// command line) may be: finite and within these bounds. Beyond them a shot
// either never slows down or runs away to infinity; inside them every shot
// still ends, at the latest at contract::MaxShotSteps.
inline constexpr float MaxRollingDecay = 1.0f;
inline constexpr float MaxSlidingStep = 1.0f;
inline constexpr float MaxSpinGain = 100.0f;
// Empty when usable, else what is wrong, naming the number.
std::string physicsProblem(const PhysicsSettings& p);
// The offered numbers when usable, else the built-in ones: both clients get
// the same reply and so make the same choice.
PhysicsSettings usablePhysics(const PhysicsSettings& offered);

// True when every ball in play has speed < 0.005 and |spin| <= 0.001.
bool restTest(const TableState& s);
// The same within a shot's loop, using (and checking) what the cache knows.
bool restTest(const TableState& s, StepCache& cache, StepSink& sink);

// Sound strength class of a value (0 ... 5).
int soundClass(float v);

// The collision routine of two balls (A = i, B = j). Returns true when they
// collided; may move both balls back along their paths even when it returns
// false. Exposed for tests.
bool collide(Ball& a, Ball& b, float radius, StepSink& sink);

}  // namespace qv::sim
