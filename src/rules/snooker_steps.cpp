#include "rules/snooker_steps.h"

#include <algorithm>

namespace qv::rules {

namespace {

bool pottedChar(const SnookerShot& shot, int character) {
  return character >= 0 && character < 7 && character < static_cast<int>(shot.potted.size()) &&
         shot.potted[static_cast<std::size_t>(character)] == '1';
}

bool redPotted(const SnookerShot& shot) { return pottedChar(shot, 0); }

int coloursPotted(const SnookerShot& shot) {
  int n = 0;
  for (int v = 1; v < 7; ++v)
    if (pottedChar(shot, v)) ++n;
  return n;
}

// Value of the highest kind potted; 0 when nothing dropped.
int highestPotted(const SnookerShot& shot) {
  int highest = 0;
  for (int v = 0; v < 7; ++v)
    if (pottedChar(shot, v)) highest = v + 1;
  return highest;
}

bool anythingPotted(const SnookerShot& shot) { return highestPotted(shot) != 0; }

// The wrong kind of ball was hit first.
bool wrongBallFirst(const SnookerShot& shot) {
  const int on = shot.ballOn, touched = shot.firstTouched;
  return (on != 0 && touched != on) || (on == 0 && touched < 2);
}

}  // namespace

bool colourStaysDown(const SnookerShot& shot, int value) {
  return shot.ballOn == value && shot.firstTouched == value && coloursPotted(shot) < 2;
}

bool snookerShotIsFoul(const SnookerShot& shot) {
  const int on = shot.ballOn;
  const int colours = coloursPotted(shot);
  return shot.cueBallOff || shot.firstTouched == 0 || wrongBallFirst(shot) ||
         (anythingPotted(shot) && !pottedChar(shot, shot.firstTouched - 1)) || colours > 1 ||
         (on != 1 && redPotted(shot)) || (on == 1 && colours > 0) ||
         (on > 1 && !pottedChar(shot, on - 1) && colours > 0);
}

SnookerScore snookerScore(const SnookerShot& shot, bool foul, bool cueBallBelowZero) {
  SnookerScore score;
  const int on = shot.ballOn;
  score.continues = shot.withPower && !foul &&
                    ((on != 0 && pottedChar(shot, on - 1)) || (on == 0 && coloursPotted(shot) == 1));

  if (score.continues && on != 0) {
    score.points = on;  // one point for reds however many dropped; the colour's value in the final sequence
  } else if (score.continues) {
    for (int v = 1; v < 7; ++v)
      if (pottedChar(shot, v)) score.points = v + 1;
  }

  if (cueBallBelowZero) {
    score.penalty = 4;
  } else if (foul && wrongBallFirst(shot)) {
    score.penalty = std::max(shot.firstTouched, 4);
  } else if (foul) {
    score.penalty = std::max(highestPotted(shot), 4);
  }
  return score;
}

int nextBallOn(const SnookerShot& shot, bool foul, bool continues) {
  int on = shot.ballOn;
  const bool red = redPotted(shot);
  // After a red a colour, after a colour a red.
  if ((shot.redsGone < 15 || red) && continues) {
    if (on == 0) on = 1;
    else if (on == 1) on = 0;
  }
  // The reds are gone: the lowest colour left is on.
  if (shot.redsGone == 15 && (!red || foul)) on = shot.coloursGone + 2;
  // The next player starts on a red.
  if (on < 2 && !continues && shot.redsGone < 15) on = 1;
  return on;
}

SnookerTurn snookerTurn(const SnookerTurnInput& in) {
  SnookerTurn turn;
  // A zero-power placement never changes the turn.
  if (!in.withPower) turn.myTurn = in.myTurnBefore;
  else turn.myTurn = in.ownShot ? in.continues : !in.continues;
  // A foul with the cue ball on the table gives no ball in hand; a potted
  // cue ball (always a foul) is placed in the D.
  turn.ballInHand = in.cueToD;
  return turn;
}

FoulChoice foulChoice(const FoulChoiceInput& in) {
  if (!in.onlineGame || in.frameDecided || in.penalty <= 0 || in.cueBallOff) return FoulChoice::None;
  return in.ownShot ? FoulChoice::AwaitOpponentAnswer : FoulChoice::AskLocalPlayer;
}

FrameEnd frameEnd(int redsGone, int coloursGone, int myScore, int opponentScore) {
  if (coloursGone != 6 || redsGone != 15) return FrameEnd::GoesOn;
  if (myScore == opponentScore) return FrameEnd::BlackRespotted;
  return opponentScore < myScore ? FrameEnd::Won : FrameEnd::Lost;
}

}  // namespace qv::rules
