// Running one shot to rest: the shot text, the cue stroke, the step loop with
// its events, the two-decimal reduction and the settling pass.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "table_state.h"

namespace qv::sim {

// The five numbers of a shot. power 0 places the cue ball at (aimX, aimY).
struct ShotParams {
  int aimX = 0;
  int aimY = 0;
  int power = 0;
  int spinX = SpinCentreX;
  int spinY = SpinCentreY;
  bool operator==(const ShotParams&) const = default;
};

enum class ShotOrigin : int { Own = 1, Other = 2 };

// Reads the five numbers of a shot text ("531.211.95.490.485."). Anything
// before the first digit-or-dot that follows a "smugis:" marker is skipped when
// the marker is present. Never reads outside the text; see contract.h for what
// a malformed text yields.
ShotParams parseShotText(std::string_view text);
// "aimX.aimY.power.spinX.spinY."
std::string formatShotText(const ShotParams& p);

// What the runner reports while a shot runs. Every method has an empty
// default so a listener overrides only what it needs. The core never waits,
// draws or reads a clock: pauseDue is where a window sleeps and processes its
// events, frameDue where it draws.
class ShotListener {
 public:
  virtual ~ShotListener() = default;
  // Before the stroke, while the turn and foul state are still those before
  // the shot (the game record takes its snapshot here).
  virtual void shotStart(const ShotParams& params) { (void)params; }
  virtual void pocketDrop(int ball) { (void)ball; }
  virtual void firstContact(int ball) { (void)ball; }
  virtual void ballContact(int i, int j) { (void)i, (void)j; }
  virtual void cushionTouch(int ball) { (void)ball; }
  virtual void jawBounce(int ball) { (void)ball; }
  virtual void sound(int id) { (void)id; }
  // After the collisions of a step whose frame is due (cloth, pockets, the
  // first-touched indicator may be drawn).
  virtual void frameBegin(int stepCounter) { (void)stepCounter; }
  virtual void pauseDue(int stepCounter) { (void)stepCounter; }
  // Ball positions are those to draw for this frame.
  virtual void frameDue(int stepCounter) { (void)stepCounter; }
};

struct ShotSummary {
  ShotParams params;
  int steps = 0;          // steps of the main loop
  int settlingSteps = 0;  // steps of the settling pass
  bool aborted = false;   // shotRunning was cleared or the step cap was hit
};

// Index of the statistics row of the shooter: 0 local (own shot), 1 remote.
inline int shooterRow(ShotOrigin o) { return o == ShotOrigin::Own ? 0 : 1; }

// Runs a shot from its start to the end of the settling pass: the parts of a
// shot that belong to the simulation. The caller (window, headless tool)
// applies the rules afterwards and then calls respotCueBall.
class ShotRunner {
 public:
  explicit ShotRunner(TableState& state, ShotListener* listener = nullptr)
      : s_(state), listener_(listener) {}

  // Start of a shot: makes sure of the floating point mode (strict_float.h),
  // takes the table's physics numbers, saves the balls, clears the per-shot
  // flags, counts the shot and sets the cue ball's velocity and spin (or
  // places it for power 0).
  void begin(ShotOrigin origin, const ShotParams& params);
  // Steps until the table is at rest (or the shot is aborted), then reduces the
  // positions to two decimals, runs the settling pass and reduces again.
  ShotSummary runToRest();
  // begin + runToRest.
  ShotSummary run(ShotOrigin origin, const ShotParams& params);

  // The parameters of the shot begun (power capped, as run).
  const ShotParams& params() const { return params_; }

  // Abort from a listener: the balls stop where they are; end-of-shot work
  // still runs.
  void abort() { s_.shotRunning = false; }

 private:
  int loop(int firstStep, bool& aborted);
  TableState& s_;
  ShotListener* listener_;
  ShotOrigin origin_ = ShotOrigin::Other;
  ShotParams params_{};
  // Taken from the table at begin(): numbers replaced while a shot runs (a
  // settings reply handled during a pause) apply from the next shot on.
  PhysicsSettings physics_{};
};

// Rounds every ball position to the nearest hundredth (ties away from zero).
void reduceToHundredths(TableState& s);
float roundToHundredth(float v);

// Exact hundredths of a float (ties away from zero), and its text with two
// decimals and the given separator.
std::int64_t toHundredths(float v);
std::string formatHundredths(std::int64_t hundredths, char separator = '.');
std::string formatTwoDecimals(float v, char separator = '.');

// Sum of x + y over all balls in play, as exact hundredths, and its text.
std::int64_t positionChecksumHundredths(const TableState& s);
std::string positionChecksum(const TableState& s);

// The re-spot search: from (x, y) move right in steps of 1 until no other ball
// in play has its centre within 2R, then truncate to whole numbers.
Point respotSearch(const TableState& s, int ball, float x, float y);
// A cue ball left off the table (x <= 0) goes back to its start position.
void respotCueBall(TableState& s);

// Two-decimal velocity of the cue ball for a shot, for tests and tools.
float cueSpeedForPower(int power);

}  // namespace qv::sim
