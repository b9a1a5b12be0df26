// Eight-ball rules: applied by every client from the events of a shot, from
// the local player's point of view (origin Own: the local player shot).
// Nothing about the outcome is exchanged; both clients derive the same
// fouls, turn, groups and result from the same simulation.
//
// An observer follows the game from the first-named watched player's view
// (observerGroup, observerTurn) with exactly the players' tests, so what it
// shows always agrees with the players' own state.
#pragma once

#include "rules/turn.h"
#include "sim/shot.h"

namespace qv::rules {

inline constexpr int BlackBall = 11;

// Drop hook, for every object ball that drops during the shot.
void eightBallDrop(sim::TableState& s, sim::ShotOrigin origin, int ball);
// First-contact hook, when the cue ball first touches `ball`.
void eightBallFirstContact(sim::TableState& s, sim::ShotOrigin origin, int ball);
// End of the shot, after the balls rest and before a potted cue ball is put
// back: fouls, turn, foul reason, statistics, practice and the black.
RulesVerdict eightBallEndOfShot(sim::TableState& s, sim::ShotOrigin origin, const sim::ShotParams& params,
                                ResultReporter* reporter);

// Inputs of the foul reason, read after the turn has changed: a cleared
// `myTurnAfter` means the local player fouled.
struct FoulReasonInput {
  int firstTouched = 0;
  int myGroup = 0;
  bool myTurnAfter = false;
  bool ownPotted = false;
  bool cushionOrPocket = false;
  bool cueBallPotted = false;
  int myBallsLeft = 7;        // ballsLeftInGroup(myGroup)
  int opponentBallsLeft = 7;  // ballsLeftInGroup(oppositeGroup(myGroup))
};
// The message number (77 ... 81) of the reason of a foul; each later test
// overrides an earlier one. 0 when no test applies.
int foulReasonMessage(const FoulReasonInput& in);

}  // namespace qv::rules
