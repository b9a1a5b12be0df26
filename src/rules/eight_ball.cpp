/*
 * Turns the events of a shot into eight-ball state by reading the table, passing plain values to
 * the step functions and writing their answers back. The drop and first-contact hooks run while
 * the shot is played and leave their findings in the group, ownPotted and foulFlag.
 * eightBallEndOfShot then reads those to settle foul, turn, reason, statistics and result, so it
 * has to come after the hooks.
 */
#include "rules/eight_ball.h"

#include "rules/eight_ball_steps.h"
#include "text/messages.h"

namespace qv::rules {

namespace {

using sim::GameKind;
using sim::ShotOrigin;

int group(int ball) { return sim::groupOf(GameKind::EightBall, ball); }

int ballsLeft(const sim::TableState& s, int g) {
  return sim::ballsLeftInGroup(GameKind::EightBall, s.balls, s.ballCount(), g);
}

bool isPlayerGroup(int g) { return g == 1 || g == 2; }

// The game as this client follows it. A player follows its own game; an
// observer follows the first-named watched player ("A"), who shoots when
// observerTurn is 1 or 3, and the rest of the rules are the players' rules.
struct View {
  int* group = nullptr;      // myGroup or observerGroup; null: no game to follow
  bool shooterIsMine = false;  // the shot is the local player's (or A's)

  bool active() const { return group != nullptr; }
  // Group of the player who made the shot; 0 while the table is open.
  int shooterGroup() const { return shooterIsMine ? *group : sim::oppositeGroup(*group); }
};

// The result points into `s`, so writing through View::group changes the table itself. An online
// game takes precedence over observing; with neither, the group stays null and callers must test
// active() before using it.
View viewOf(sim::TableState& s, ShotOrigin origin) {
  if (s.onlineGame) return {&s.myGroup, origin == ShotOrigin::Own};
  if (s.observing) return {&s.observerGroup, turnCodeIsOwn(s.observerTurn)};
  return {};
}

// Starts at 1 because ball 0 is the cue ball. On an open table the group is 0 and the answer is
// false, so a black potted then cannot count as a cleared group.
bool allPotted(const sim::TableState& s, int g) {
  if (!isPlayerGroup(g)) return false;
  for (int i = 1; i < s.ballCount(); ++i)
    if (group(i) == g && !s.balls[i].potted) return false;
  return true;
}

}  // namespace

void eightBallDrop(sim::TableState& s, ShotOrigin origin, int ball) {
  if (ball <= 0) return;
  const int g = group(ball);
  View view = viewOf(s, origin);

  // Assigned before the statistics and ownPotted below, so the ball that decides the groups also
  // counts for its shooter. If the opponent pots group 2 on an open table, myGroup becomes 1, the
  // opponent's group is 2, and the pot is credited to the opponent's row.
  if (view.active()) *view.group = groupAfterPot(*view.group, g, view.shooterIsMine);

  const int row = sim::shooterRow(origin);
  const int statsGroup = origin == ShotOrigin::Own ? s.myGroup : sim::oppositeGroup(s.myGroup);
  if (g == statsGroup) s.stats[row].potted += 1;
  if (ball == BlackBall && ballsLeft(s, statsGroup) == 0) s.stats[row].potted += 1;

  if (view.active() && isPlayerGroup(view.shooterGroup()) && g == view.shooterGroup()) s.ownPotted = true;
}

void eightBallFirstContact(sim::TableState& s, ShotOrigin origin, int ball) {
  const View view = viewOf(s, origin);
  if (!view.active()) return;
  FirstContact in;
  in.touchedGroup = group(ball);
  in.myGroup = *view.group;
  in.shooterIsMine = view.shooterIsMine;
  in.shooterBallsLeft = ballsLeft(s, view.shooterGroup());
  in.foulSoFar = s.foulFlag;
  s.foulFlag = foulAfterFirstContact(in);
}

// myTurnAfter tells who fouled: if false it was the view's player, for whom the other group is
// wrong; if true it was the opponent, for whom myGroup is wrong. With myGroup 1, a first touch in
// group 2 and the turn gone, 77 is chosen, and a potted cue ball then replaces it with 81.
int foulReasonMessage(const FoulReasonInput& in) {
  int message = 0;
  const int touchedGroup = group(in.firstTouched);
  const bool black = in.firstTouched == BlackBall;
  if (touchedGroup != in.myGroup && !black && in.myGroup != 0 && !in.myTurnAfter) message = 77;
  if (touchedGroup == in.myGroup && !black && in.myGroup != 0 && in.myTurnAfter) message = 77;
  if (black && (in.myBallsLeft > 0 || in.ownPotted) && !in.myTurnAfter) message = 78;
  if (black && (in.opponentBallsLeft > 0 || in.ownPotted) && in.myTurnAfter) message = 78;
  if (in.firstTouched == 0) message = 79;
  // Unlike its neighbours, this test fills in a reason when none was found and does not replace
  // one.
  if (!in.cushionOrPocket && message == 0) message = 80;
  if (in.cueBallPotted) message = 81;
  return message;
}

RulesVerdict eightBallEndOfShot(sim::TableState& s, ShotOrigin origin, const sim::ShotParams& params,
                                ResultReporter* reporter) {
  RulesVerdict verdict;
  const bool withPower = params.power != 0;
  const bool cueOff = cueBallOffTable(s);
  const bool practice = !s.onlineGame && !s.replayMode && !s.observing;
  View view = viewOf(s, origin);

  if (view.active()) {
    // Whose turn it was, in the view's terms: the player's own turn, or A's.
    const bool mineBefore = s.onlineGame ? s.myTurn : turnCodeIsOwn(s.observerTurn);

    bool foul = s.foulFlag;
    if (withPower) {
      EightBallShot shot;
      shot.cueBallOff = cueOff;
      shot.cushionOrPocket = s.cushionOrPocket;
      shot.touchedGroup = group(s.firstTouched);
      shot.shooterBallsLeft = ballsLeft(s, view.shooterGroup());
      shot.ownPotted = s.ownPotted;
      shot.foulSoFar = s.foulFlag;
      foul = eightBallShotIsFoul(shot);
    }

    const EightBallTurn turn = eightBallTurn({.practice = false,
                                              .withPower = withPower,
                                              .foul = foul,
                                              .ownPotted = s.ownPotted,
                                              .mineBefore = mineBefore});
    // From here foulFlag means ball in hand. A placement sets it as well, which is why later uses
    // also ask for withPower before treating it as a foul.
    s.foulFlag = turn.ballInHand;

    if (withPower) {
      if (s.foulFlag) {
        const int g = *view.group;
        FoulReasonInput in;
        in.firstTouched = s.firstTouched;
        in.myGroup = g;
        in.myTurnAfter = turn.mine;
        in.ownPotted = s.ownPotted;
        in.cushionOrPocket = s.cushionOrPocket;
        in.cueBallPotted = cueOff;
        in.myBallsLeft = ballsLeft(s, g);
        in.opponentBallsLeft = ballsLeft(s, sim::oppositeGroup(g));
        const int message = foulReasonMessage(in);
        s.foulReason = message != 0 ? text::message(message) : std::string{};
      } else {
        s.foulReason.clear();
      }
    }
    // A placement leaves the reason of the foul that gave the ball in hand.

    if (s.onlineGame) s.myTurn = turn.mine;
    else s.observerTurn = turnCode(turn.mine, s.foulFlag);
  }

  if (practice) {
    const EightBallTurn turn = eightBallTurn({.practice = true});
    s.myTurn = turn.mine;
    s.foulFlag = turn.ballInHand;
  }

  if (s.foulFlag && withPower) s.stats[sim::shooterRow(origin)].fouls += 1;
  verdict.foul = view.active() && withPower && s.foulFlag;

  if (s.onlineGame && s.endResult == 0 && s.balls[BlackBall].potted) {
    BlackDown black;
    black.shooterIsLocal = origin == ShotOrigin::Own;
    black.shooterGroupCleared = allPotted(s, black.shooterIsLocal ? s.myGroup : sim::oppositeGroup(s.myGroup));
    black.foul = s.foulFlag;
    black.ownPotted = s.ownPotted;
    // Both sides of the comparison matter: an opponent who pots the black with a foul gives
    // shooterIsLocal false and shooterWins false, which are equal, so the result is 1 and the
    // local player wins.
    s.endResult = resultAfterBlack(black);
    verdict.gameEnded = true;
    const bool localWins = s.endResult == 1;
    // The arguments are lost, won and draw, in that order. MatchFlow::reportResult clears
    // onlineGame, so the tests of that flag must stay above this call.
    if (reporter) reporter->reportResult(!localWins, localWins, false);
  }
  return verdict;
}

}  // namespace qv::rules
