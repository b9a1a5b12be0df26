// The eight-ball rules as separate steps, each a plain function of plain
// values: the groups, the foul tests, the turn and the end of the game.
// eight_ball.cpp gathers the values from the table and calls them in order;
// the tests check each step on its own.
//
// "Shooter" is the player who made the shot; "mine" is the player whose view
// this client follows (the local player, or an observer's first-named
// player).
#pragma once

namespace qv::rules {

// The black's group; groups 1 and 2 are the players'.
inline constexpr int BlackGroup = 3;

// Group of the view after a ball of `pottedGroup` dropped: the first object
// ball potted decides the groups, by either player and on any shot; the
// black decides none.
int groupAfterPot(int myGroup, int pottedGroup, bool shooterIsMine);

// The first-contact foul test, when the cue ball first touches a ball.
struct FirstContact {
  int touchedGroup = 0;
  int myGroup = 0;             // 0 open table
  bool shooterIsMine = true;
  int shooterBallsLeft = 7;    // ballsLeftInGroup of the shooter's group
  bool foulSoFar = false;
};
bool foulAfterFirstContact(const FirstContact& in);

// The foul tests of a shot with power, once the balls rest.
struct EightBallShot {
  bool cueBallOff = false;       // the cue ball went down
  bool cushionOrPocket = false;  // a ball dropped or touched a cushion or jaw
  int touchedGroup = 0;          // group of the first ball touched; 0 nothing touched
  int shooterBallsLeft = 7;      // ballsLeftInGroup of the shooter's group (7 while open)
  bool ownPotted = false;
  bool foulSoFar = false;        // from the first-contact test
};
bool eightBallShotIsFoul(const EightBallShot& in);

// Who shoots next and whether with the cue ball in hand.
struct EightBallTurnInput {
  bool practice = false;  // alone at the table
  bool withPower = true;  // false: a cue-ball placement
  bool foul = false;
  bool ownPotted = false;
  bool mineBefore = true;
};
struct EightBallTurn {
  bool mine = false;
  bool ballInHand = false;
};
EightBallTurn eightBallTurn(const EightBallTurnInput& in);

// The result once the black has dropped.
struct BlackDown {
  bool shooterIsLocal = true;
  bool shooterGroupCleared = false;  // every ball of the shooter's group potted (false while open)
  bool foul = false;
  bool ownPotted = false;
};
// 1 the local player wins, 2 the local player loses.
int resultAfterBlack(const BlackDown& in);

}  // namespace qv::rules
