// Snooker rules: applied by every client at the end of each shot, from the
// local player's point of view (origin Own: the local player shot). The only
// rules decision sent over the network is the foul choice (turn.h).
#pragma once

#include "rules/turn.h"
#include "sim/shot.h"

namespace qv::rules {

inline constexpr int SnookerBlack = 21;
// Ball index of the colour of value v (2 yellow ... 7 black).
inline constexpr int colourBall(int value) { return value + 14; }

// Drop hook: marks the kind of ball potted in colourPottedMask.
void snookerDrop(sim::TableState& s, int ball);

// End of the shot, after the balls rest and before a potted cue ball is put
// back: re-spotting, fouls, points, penalty, the next ball on, the turn, the
// scores and the end of the frame. The foul choice is not made here (see
// shot_end.h): verdict.penalty tells the caller that foul points were given.
RulesVerdict snookerEndOfShot(sim::TableState& s, sim::ShotOrigin origin, const sim::ShotParams& params,
                              ResultReporter* reporter);

// Puts a potted colour back: the search starts at its spot and moves right
// until no other ball is within 2R, then truncates to whole numbers.
void respotColour(sim::TableState& s, int ball);

}  // namespace qv::rules
