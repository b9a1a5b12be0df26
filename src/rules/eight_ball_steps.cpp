#include "rules/eight_ball_steps.h"

namespace qv::rules {

namespace {

bool isPlayerGroup(int g) { return g == 1 || g == 2; }
int otherGroup(int g) { return g == 1 ? 2 : g == 2 ? 1 : 0; }

}  // namespace

int groupAfterPot(int myGroup, int pottedGroup, bool shooterIsMine) {
  if (myGroup != 0) return myGroup;
  const int assigned = shooterIsMine ? pottedGroup : otherGroup(pottedGroup);
  return isPlayerGroup(assigned) ? assigned : 0;
}

bool foulAfterFirstContact(const FirstContact& in) {
  bool foul = in.foulSoFar;
  if (in.myGroup != 0) {
    if (in.shooterIsMine && in.touchedGroup != in.myGroup) foul = true;
    if (!in.shooterIsMine && in.touchedGroup == in.myGroup) foul = true;
  }
  const bool black = in.touchedGroup == BlackGroup;
  if (black) foul = true;
  // Hitting the black first is legal once the shooter's group is cleared.
  if (in.myGroup != 0 && black && in.shooterBallsLeft == 0) foul = false;
  return foul;
}

bool eightBallShotIsFoul(const EightBallShot& in) {
  const bool blackFirstTooEarly = in.touchedGroup == BlackGroup && (in.shooterBallsLeft > 0 || in.ownPotted);
  return in.foulSoFar || in.cueBallOff || !in.cushionOrPocket || in.touchedGroup == 0 || blackFirstTooEarly;
}

EightBallTurn eightBallTurn(const EightBallTurnInput& in) {
  // Practice: the player always shoots next, with the cue ball in hand anywhere.
  if (in.practice) return {true, true};
  // A cue-ball placement: the placing player keeps the ball in hand and the turn.
  if (!in.withPower) return {in.mineBefore, true};
  // The turn stays only with a shooter who potted an own ball without a foul.
  const bool passes = in.foul || !in.ownPotted;
  return {passes ? !in.mineBefore : in.mineBefore, in.foul};
}

int resultAfterBlack(const BlackDown& in) {
  // Potted legally after the shooter's group is cleared, in a shot without
  // foul and without an own ball, the black wins; any other way it loses.
  const bool shooterWins = in.shooterGroupCleared && !in.foul && !in.ownPotted;
  return in.shooterIsLocal == shooterWins ? 1 : 2;
}

}  // namespace qv::rules
