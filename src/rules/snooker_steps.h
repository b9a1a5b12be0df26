// The snooker rules as separate steps, each a plain function of plain values:
// the colours that come back, the foul tests, the points and the penalty, the
// next ball on, the turn, the foul choice and the end of the frame.
// snooker.cpp gathers the values from the table and calls them in order; the
// tests check each step on its own.
#pragma once

#include <string_view>

namespace qv::rules {

// One shot with its balls at rest, as the steps read it. Ball values: red 1,
// yellow 2 ... black 7; 0 for the cue ball (nothing touched).
struct SnookerShot {
  bool withPower = true;    // false: a received cue-ball placement
  bool cueBallOff = false;  // the cue ball went down
  int ballOn = 1;           // 1 a red, 0 any colour, 2 ... 7 the colour due
  int firstTouched = 0;     // value of the first ball touched
  // What dropped: character 0 a red, character v (1 ... 6) the colour of
  // value v + 1.
  std::string_view potted = "0000000";
  int redsGone = 0;     // reds off the table, this shot's included
  int coloursGone = 0;  // colours off the table after re-spotting
};

// A colour potted in this shot stays down only when it was the ball on, was
// hit first and was the only colour potted.
bool colourStaysDown(const SnookerShot& shot, int value);

// The foul tests of a shot with power.
bool snookerShotIsFoul(const SnookerShot& shot);

struct SnookerScore {
  bool continues = false;  // the shooter potted legally and plays on
  int points = 0;          // for the shooter
  int penalty = 0;         // for the other player
};
// `cueBallBelowZero`: the cue ball lies left of x = 0 (potted); it costs four.
SnookerScore snookerScore(const SnookerShot& shot, bool foul, bool cueBallBelowZero);

// The ball on for the next shot.
int nextBallOn(const SnookerShot& shot, bool foul, bool continues);

// Who plays next, with the cue ball in hand or not. The cue ball is in hand
// only after it went down, and then only in the D (`cueToD`).
struct SnookerTurnInput {
  bool ownShot = true;  // the local player shot
  bool withPower = true;
  bool continues = false;
  bool myTurnBefore = true;
  bool cueToD = false;
};
struct SnookerTurn {
  bool myTurn = false;
  bool ballInHand = false;
};
SnookerTurn snookerTurn(const SnookerTurnInput& in);

// After a foul that left the cue ball on the table the fouled player chooses
// who plays next.
enum class FoulChoice {
  None,                 // no foul points, the cue ball went down, or the frame is decided
  AwaitOpponentAnswer,  // the local player fouled: not its turn until the answer comes
  AskLocalPlayer,       // the opponent fouled: the local player is asked
};
struct FoulChoiceInput {
  bool onlineGame = true;  // as it was before the shot
  bool frameDecided = false;
  int penalty = 0;
  bool cueBallOff = false;
  bool ownShot = true;
};
FoulChoice foulChoice(const FoulChoiceInput& in);

// Once every ball is down.
enum class FrameEnd { GoesOn, BlackRespotted, Won, Lost };
FrameEnd frameEnd(int redsGone, int coloursGone, int myScore, int opponentScore);

}  // namespace qv::rules
