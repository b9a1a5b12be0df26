// One simulation step: pockets, ball-to-ball collisions, cushions, jaws,
// friction, motion and the stop tests.
#pragma once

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
};

// Runs one step with the given friction numbers. Ball-to-ball collisions are
// resolved only when stepCounter >= 0 (the settling pass runs with negative
// counters).
void step(TableState& s, const PhysicsSettings& physics, int stepCounter, StepSink& sink);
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

// Sound strength class of a value (0 ... 5).
int soundClass(float v);

// The collision routine of two balls (A = i, B = j). Returns true when they
// collided; may move both balls back along their paths even when it returns
// false. Exposed for tests.
bool collide(Ball& a, Ball& b, float radius, StepSink& sink);

}  // namespace qv::sim
