#include "rules/eight_ball.h"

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

View viewOf(sim::TableState& s, ShotOrigin origin) {
  if (s.onlineGame) return {&s.myGroup, origin == ShotOrigin::Own};
  if (s.observing) return {&s.observerGroup, turnCodeIsOwn(s.observerTurn)};
  return {};
}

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

  // The first object ball potted in a game, by either player and on any shot,
  // decides the groups; the black decides none.
  if (view.active() && *view.group == 0) {
    const int assigned = view.shooterIsMine ? g : sim::oppositeGroup(g);
    if (isPlayerGroup(assigned)) *view.group = assigned;
  }

  const int row = sim::shooterRow(origin);
  const int statsGroup = origin == ShotOrigin::Own ? s.myGroup : sim::oppositeGroup(s.myGroup);
  if (g == statsGroup) s.stats[row].potted += 1;
  if (ball == BlackBall && ballsLeft(s, statsGroup) == 0) s.stats[row].potted += 1;

  if (view.active() && isPlayerGroup(view.shooterGroup()) && g == view.shooterGroup()) s.ownPotted = true;
}

void eightBallFirstContact(sim::TableState& s, ShotOrigin origin, int ball) {
  const View view = viewOf(s, origin);
  if (!view.active()) return;
  const int g = *view.group;
  if (g != 0) {
    if (view.shooterIsMine && group(ball) != g) s.foulFlag = true;
    if (!view.shooterIsMine && group(ball) == g) s.foulFlag = true;
  }
  if (ball == BlackBall) s.foulFlag = true;
  // Hitting the black first is legal once the shooter's group is cleared.
  if (g != 0 && ball == BlackBall && ballsLeft(s, view.shooterGroup()) == 0) s.foulFlag = false;
}

int foulReasonMessage(const FoulReasonInput& in) {
  int message = 0;
  const int touchedGroup = group(in.firstTouched);
  const bool black = in.firstTouched == BlackBall;
  if (touchedGroup != in.myGroup && !black && in.myGroup != 0 && !in.myTurnAfter) message = 77;
  if (touchedGroup == in.myGroup && !black && in.myGroup != 0 && in.myTurnAfter) message = 77;
  if (black && (in.myBallsLeft > 0 || in.ownPotted) && !in.myTurnAfter) message = 78;
  if (black && (in.opponentBallsLeft > 0 || in.ownPotted) && in.myTurnAfter) message = 78;
  if (in.firstTouched == 0) message = 79;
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
    bool mineAfter = mineBefore;
    if (withPower) {
      const bool blackFirstTooEarly =
          s.firstTouched == BlackBall && (ballsLeft(s, view.shooterGroup()) > 0 || s.ownPotted);
      if (cueOff || !s.cushionOrPocket || s.firstTouched == 0 || blackFirstTooEarly) s.foulFlag = true;
      // The turn stays only with a shooter who potted an own ball without a foul.
      if (s.foulFlag || !s.ownPotted) mineAfter = !mineBefore;
    } else {
      // A cue-ball placement: the placing player keeps the ball in hand and the turn.
      s.foulFlag = true;
    }

    if (withPower) {
      if (s.foulFlag) {
        const int g = *view.group;
        FoulReasonInput in;
        in.firstTouched = s.firstTouched;
        in.myGroup = g;
        in.myTurnAfter = mineAfter;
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

    if (s.onlineGame) s.myTurn = mineAfter;
    else s.observerTurn = turnCode(mineAfter, s.foulFlag);
  }

  // Practice: the player always shoots next, with the cue ball in hand anywhere.
  if (practice) {
    s.myTurn = true;
    s.foulFlag = true;
  }

  if (s.foulFlag && withPower) s.stats[sim::shooterRow(origin)].fouls += 1;
  verdict.foul = view.active() && withPower && s.foulFlag;

  // The black decides the game whenever it drops: potted legally after the
  // shooter's group is cleared, in a shot without foul and without an own ball,
  // it wins; potted in any other way it loses.
  if (s.onlineGame && s.endResult == 0 && s.balls[BlackBall].potted) {
    const int shooterGroup = origin == ShotOrigin::Own ? s.myGroup : sim::oppositeGroup(s.myGroup);
    const bool shooterWins = allPotted(s, shooterGroup) && !s.foulFlag && !s.ownPotted;
    const bool localWins = (origin == ShotOrigin::Own) == shooterWins;
    s.endResult = localWins ? 1 : 2;
    verdict.gameEnded = true;
    if (reporter) reporter->reportResult(!localWins, localWins, false);
  }
  return verdict;
}

}  // namespace qv::rules
