/*
 * Applies the game's rules to a shot, partly while the balls roll and partly once they rest.
 * RulesListener sits between the shot runner and an optional further listener, updating the table
 * state on pots and eight-ball first contacts before passing events on. finishShot then judges the
 * resting table, settles the turn and respots the cue ball. playShot joins both halves; a caller
 * with its own runner calls finishShot after the run.
 */
#include "rules/shot_end.h"

#include "rules/eight_ball.h"
#include "rules/snooker.h"
#include "rules/snooker_steps.h"

namespace qv::rules {

using sim::GameKind;

void RulesListener::shotStart(const sim::ShotParams& params) {
  if (next_) next_->shotStart(params);
}

// The rules act before next_ is told, so that listener sees the table with the pot already
// applied. Ball 0 is only passed on; finishShot deals with a potted cue ball.
void RulesListener::pocketDrop(int ball) {
  if (ball != 0) {
    if (s_.kind() == GameKind::Snooker) snookerDrop(s_, ball);
    else eightBallDrop(s_, origin_, ball);
  }
  if (next_) next_->pocketDrop(ball);
}

void RulesListener::firstContact(int ball) {
  // Snooker judges the first contact only at the end of the shot.
  if (s_.kind() == GameKind::EightBall) eightBallFirstContact(s_, origin_, ball);
  if (next_) next_->firstContact(ball);
}

void RulesListener::ballContact(int i, int j) {
  if (next_) next_->ballContact(i, j);
}
void RulesListener::cushionTouch(int ball) {
  if (next_) next_->cushionTouch(ball);
}
void RulesListener::jawBounce(int ball) {
  if (next_) next_->jawBounce(ball);
}
void RulesListener::sound(int id) {
  if (next_) next_->sound(id);
}
void RulesListener::frameBegin(int stepCounter) {
  if (next_) next_->frameBegin(stepCounter);
}
void RulesListener::pauseDue(int stepCounter) {
  if (next_) next_->pauseDue(stepCounter);
}
void RulesListener::frameDue(int stepCounter) {
  if (next_) next_->frameDue(stepCounter);
}

ShotOutcome finishShot(sim::TableState& s, sim::ShotOrigin origin, const sim::ShotParams& params,
                       const EndOfShotHooks& hooks) {
  ShotOutcome out;
  const bool withPower = params.power != 0;
  // Saved before the verdict, which can end the game: the foul choice and recordDue need the
  // earlier values.
  const bool wasOnline = s.onlineGame;
  const int resultBefore = s.endResult;

  out.opponentPlayedDue = s.shotCount == 3 && s.onlineGame && withPower;

  out.verdict = s.kind() == GameKind::Snooker ? snookerEndOfShot(s, origin, params, hooks.reporter)
                                              : eightBallEndOfShot(s, origin, params, hooks.reporter);
  // Due only on the shot that decides the game: endResult going from 0 to 1 gives true, while 1
  // staying 1 gives false.
  out.recordDue = resultBefore == 0 && (s.endResult == 1 || s.endResult == 2);

  // A finished game (the opponent still known): nobody moves any more.
  if (!s.onlineGame && !s.opponentNick.empty()) s.myTurn = false;
  if (!s.onlineGame) s.shotConfirmed = true;
  if (s.observing) s.myTurn = false;

  // Snooker: after a foul that left the cue ball on the table the fouled
  // player chooses who plays next. Not once the frame is decided.
  if (s.kind() == GameKind::Snooker) {
    FoulChoiceInput in;
    in.onlineGame = wasOnline;
    in.frameDecided = s.endResult != 0;
    in.penalty = out.verdict.penalty;
    in.cueBallOff = cueBallOffTable(s);
    in.ownShot = origin == sim::ShotOrigin::Own;
    switch (foulChoice(in)) {
      case FoulChoice::None: break;
      case FoulChoice::AwaitOpponentAnswer:
        s.myTurn = false;
        out.awaitingFoulAnswer = true;
        break;
      case FoulChoice::AskLocalPlayer:
        if (hooks.foulChooser) {
          out.foulAnswer = hooks.foulChooser->chooseAfterOpponentFoul(s);
          out.foulChoiceAnswered = true;
          applyOwnFoulAnswer(s, out.foulAnswer);
        } else {
          // With no chooser the turn stays as the verdict left it, and the caller has to obtain
          // the answer.
          out.foulChoiceDue = true;
        }
        break;
    }
  }

  // Must come last: respotting earlier would hide a potted cue ball from the cueBallOffTable test
  // above.
  sim::respotCueBall(s);
  return out;
}

ShotOutcome playShot(sim::TableState& s, sim::ShotOrigin origin, const sim::ShotParams& params,
                     const EndOfShotHooks& hooks, sim::ShotListener* next) {
  RulesListener rules(s, origin, next);
  sim::ShotRunner runner(s, &rules);
  runner.begin(origin, params);
  const sim::ShotSummary summary = runner.runToRest();
  ShotOutcome out = finishShot(s, origin, summary.params, hooks);
  out.summary = summary;
  return out;
}

}  // namespace qv::rules
