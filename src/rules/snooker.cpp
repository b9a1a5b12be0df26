#include "rules/snooker.h"

#include <algorithm>

namespace qv::rules {

namespace {

using sim::GameKind;
using sim::ShotOrigin;

int value(int ball) { return sim::groupOf(GameKind::Snooker, ball); }

// A ball counts as gone when it lies in the potted column (off the cloth).
bool gone(const sim::Ball& b) { return b.x < 20.0f; }

bool maskSet(const sim::TableState& s, int character) {
  return character >= 0 && character < 7 && s.colourPottedMask[character] == '1';
}

}  // namespace

void snookerDrop(sim::TableState& s, int ball) {
  const int v = value(ball);
  if (v >= 1 && v <= 7) s.colourPottedMask[v - 1] = '1';
}

void respotColour(sim::TableState& s, int ball) {
  const sim::Point spot = sim::snookerSpot(ball);
  const sim::Point p = sim::respotSearch(s, ball, spot.x, spot.y);
  sim::Ball& b = s.balls[ball];
  b.x = p.x;
  b.y = p.y;
  b.vx = b.vy = b.speed = b.spinX = b.spinY = 0.0f;
  b.potted = 0;
}

RulesVerdict snookerEndOfShot(sim::TableState& s, ShotOrigin origin, const sim::ShotParams& params,
                              ResultReporter* reporter) {
  RulesVerdict verdict;
  const bool withPower = params.power != 0;
  // Decided before anything can end the game: a reported result clears
  // onlineGame, and that must not turn the rest of this shot into practice.
  const bool online = s.onlineGame;
  const bool practice = !online && !s.replayMode && !s.observing;
  const bool cueOff = cueBallOffTable(s);

  if (withPower) s.cueToD = cueOff;

  int redsGone = 0;
  for (int i = 1; i <= 15; ++i)
    if (gone(s.balls[i])) ++redsGone;
  int coloursPotted = 0;
  int highestPotted = -1;  // highest mask character set
  for (int v = 0; v < 7; ++v)
    if (maskSet(s, v)) highestPotted = v;
  for (int v = 1; v < 7; ++v)
    if (maskSet(s, v)) ++coloursPotted;
  const bool redPotted = maskSet(s, 0);
  const int touched = value(s.firstTouched);
  int& on = s.objectiveGroup;

  // A colour stays down only when it was the ball on, was hit first and was
  // the only colour potted; while reds remain every colour comes back.
  for (int c = 2; c <= 7; ++c)
    if (maskSet(s, c - 1) && (on != c || touched != c || coloursPotted >= 2)) respotColour(s, colourBall(c));

  if (online) {
    int coloursGone = 0;
    for (int i = colourBall(2); i <= SnookerBlack; ++i)
      if (gone(s.balls[i])) ++coloursGone;

    if (withPower) {
      s.foulFlag = false;
      bool anyPotted = false;
      for (int v = 0; v < 7; ++v) anyPotted = anyPotted || maskSet(s, v);
      const bool foul = cueOff || s.firstTouched == 0 || (on != 0 && touched != on) || (on == 0 && touched < 2) ||
                        (anyPotted && !maskSet(s, touched - 1)) || coloursPotted > 1 || (on != 1 && redPotted) ||
                        (on == 1 && coloursPotted > 0) || (on > 1 && !maskSet(s, on - 1) && coloursPotted > 0);
      if (foul) s.foulFlag = true;
    } else {
      // A cue-ball placement keeps the ball in hand, as on the placing client.
      s.foulFlag = s.cueToD;
    }
    const bool foul = withPower && s.foulFlag;

    const bool continues =
        withPower && !foul && ((on != 0 && maskSet(s, on - 1)) || (on == 0 && coloursPotted == 1));

    const int row = sim::shooterRow(origin);
    if (foul) s.stats[row].fouls += 1;
    if (continues) s.stats[row].potted += 1;

    int points = 0;
    if (continues && on != 0) {
      points = on;  // one point for reds however many dropped; the colour's value in the final sequence
    } else if (continues) {
      for (int v = 1; v < 7; ++v)
        if (maskSet(s, v)) points = v + 1;
    }

    int penalty = 0;
    if (s.balls[0].x < 0.0f) {
      penalty = 4;
    } else if (foul && ((on != 0 && touched != on) || (on == 0 && touched < 2))) {
      penalty = std::max(touched, 4);
    } else if (foul) {
      penalty = std::max(highestPotted + 1, 4);
    }

    // The next ball on.
    if ((redsGone < 15 || redPotted) && continues) {
      if (on == 0) on = 1;
      else if (on == 1) on = 0;
    }
    if (redsGone == 15 && (!redPotted || foul)) on = coloursGone + 2;
    if (on < 2 && !continues && redsGone < 15) on = 1;

    // A zero-power placement never changes the turn.
    if (withPower) s.myTurn = origin == ShotOrigin::Own ? continues : !continues;

    if (origin == ShotOrigin::Own) {
      s.myScore += points;
      s.opponentScore += penalty;
    } else {
      s.myScore += penalty;
      s.opponentScore += points;
    }

    // The cue ball is in hand only after it went down, and then only in the D.
    if (!s.cueToD) s.foulFlag = false;

    verdict.foul = foul;
    verdict.points = points;
    verdict.penalty = penalty;

    if (coloursGone == 6 && redsGone == 15 && s.endResult == 0) {
      if (s.myScore == s.opponentScore) {
        respotColour(s, SnookerBlack);
        on = 7;
      } else {
        const bool localWins = s.opponentScore < s.myScore;
        s.endResult = localWins ? 1 : 2;
        verdict.gameEnded = true;
        if (reporter) reporter->reportResult(!localWins, localWins, false);
      }
    }
  }

  if (practice) {
    s.myTurn = true;
    s.foulFlag = true;
  }
  return verdict;
}

}  // namespace qv::rules
