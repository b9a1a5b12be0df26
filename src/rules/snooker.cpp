/*
 * Works out what a finished snooker shot means for the local player's table. Drops mark kinds in
 * colourPottedMask during the shot; once the balls rest, snookerEndOfShot gathers the table values
 * into a SnookerShot, puts back colours that may not stay down and, in an online game, runs the
 * steps for foul, score, next ball, turn and frame end. Re-spotting has to come before the count
 * of missing colours, which feeds both the next ball on and the frame end.
 */
#include "rules/snooker.h"

#include <string_view>

#include "rules/snooker_steps.h"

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
  // Several balls of one kind leave a single mark; a value of 0 would index before the mask.
  if (v >= 1 && v <= 7) s.colourPottedMask[v - 1] = '1';
}

void respotColour(sim::TableState& s, int ball) {
  const sim::Point spot = sim::snookerSpot(ball);
  const sim::Point p = sim::respotSearch(s, ball, spot.x, spot.y);
  sim::Ball& b = s.balls[ball];
  // gone() looks at x, so moving the ball back onto the cloth is what takes it out of the later
  // count of missing colours.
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
  const bool ownShot = origin == ShotOrigin::Own;

  if (withPower) s.cueToD = cueOff;

  SnookerShot shot;
  shot.withPower = withPower;
  shot.cueBallOff = cueOff;
  shot.ballOn = s.objectiveGroup;
  shot.firstTouched = value(s.firstTouched);
  // A view of the live mask, not a copy, so the mask must stay unchanged until the last step has
  // read it.
  shot.potted = std::string_view(s.colourPottedMask, 7);
  for (int i = 1; i <= 15; ++i)
    if (gone(s.balls[i])) ++shot.redsGone;

  for (int c = 2; c <= 7; ++c)
    if (maskSet(s, c - 1) && !colourStaysDown(shot, c)) respotColour(s, colourBall(c));

  if (online) {
    // Counts what stayed down after the re-spotting above: with the reds gone before the shot and
    // the yellow legally potted, coloursGone is 1 and nextBallOn gives 1 + 2 = 3.
    for (int i = colourBall(2); i <= SnookerBlack; ++i)
      if (gone(s.balls[i])) ++shot.coloursGone;

    // A cue-ball placement keeps the ball in hand, as on the placing client.
    const bool foul = withPower && snookerShotIsFoul(shot);
    const SnookerScore score = snookerScore(shot, foul, s.balls[0].x < 0.0f);

    const int row = sim::shooterRow(origin);
    if (foul) s.stats[row].fouls += 1;
    if (score.continues) s.stats[row].potted += 1;

    s.objectiveGroup = nextBallOn(shot, foul, score.continues);

    const SnookerTurn turn = snookerTurn({.ownShot = ownShot,
                                          .withPower = withPower,
                                          .continues = score.continues,
                                          .myTurnBefore = s.myTurn,
                                          .cueToD = s.cueToD});
    s.myTurn = turn.myTurn;
    s.foulFlag = turn.ballInHand;

    if (ownShot) {
      s.myScore += score.points;
      s.opponentScore += score.penalty;
    } else {
      s.myScore += score.penalty;
      s.opponentScore += score.points;
    }

    verdict.foul = foul;
    verdict.points = score.points;
    verdict.penalty = score.penalty;

    // A result already set is kept. Level scores put the black back and leave endResult at 0, so
    // play goes on and no draw is reported.
    if (s.endResult == 0) {
      switch (frameEnd(shot.redsGone, shot.coloursGone, s.myScore, s.opponentScore)) {
        case FrameEnd::GoesOn: break;
        case FrameEnd::BlackRespotted:
          respotColour(s, SnookerBlack);
          s.objectiveGroup = 7;
          break;
        case FrameEnd::Won:
        case FrameEnd::Lost: {
          const bool localWins = s.myScore > s.opponentScore;
          s.endResult = localWins ? 1 : 2;
          verdict.gameEnded = true;
          if (reporter) reporter->reportResult(!localWins, localWins, false);
          break;
        }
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
