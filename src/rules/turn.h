// What the rules hand to the rest of the program: the turn code, the verdict
// of a shot, the result hand-over and the snooker foul choice.
#pragma once

#include "sim/table_state.h"

namespace qv::rules {

using sim::turnCode;
// The same position seen from the other player's side (1 <-> 2, 3 <-> 4).
int mirroredTurnCode(int code);
// True when the player whose view the code is in is to shoot.
inline bool turnCodeIsOwn(int code) { return code == 1 || code == 3; }

// What the rules decided about one shot (the table state holds the rest).
struct RulesVerdict {
  bool foul = false;     // the shot (with power) was a foul
  int points = 0;        // snooker: points for the shooter
  int penalty = 0;       // snooker: foul points for the other player
  bool gameEnded = false;  // endResult became 1 or 2 in this shot
};

// The single hand-over of a game's result to the match flow and the rating
// update; exactly one of the three is true. The match flow implements it.
class ResultReporter {
 public:
  virtual ~ResultReporter() = default;
  virtual void reportResult(bool lost, bool won, bool draw) = 0;
};

// The snooker choice after the opponent's foul that left the cue ball on the
// table. GiveTurn: the offender plays again ("tavoejimas:1");
// TakeTurn: the fouled player plays ("manoejimas:1").
enum class FoulAnswer : int { GiveTurn = 1, TakeTurn = 2 };

// Asked on the fouled player's client (message 0, Yes = GiveTurn). The
// implementation also sends the answer line to the opponent.
class FoulChooser {
 public:
  virtual ~FoulChooser() = default;
  virtual FoulAnswer chooseAfterOpponentFoul(const sim::TableState& s) = 0;
};

// The fouled player's own answer, applied on the fouled player's client.
void applyOwnFoulAnswer(sim::TableState& s, FoulAnswer answer);
// The opponent's answer arriving at the offender's client
// ("tavoejimas:1" gives the turn back, "manoejimas:1" keeps it away).
void applyOpponentFoulAnswer(sim::TableState& s, FoulAnswer answer);

// A ball potted off the table (x <= 0): where a potted cue ball lies.
inline bool cueBallOffTable(const sim::TableState& s) { return s.balls[0].x <= 0.0f; }

}  // namespace qv::rules
