// Where the rules meet the shot loop: a listener that runs the rules' hooks
// while a shot runs, and the end of a shot once the balls rest, shared by the
// table window and the headless tool.
//
// A window drives the runner itself (it draws and pauses on the way):
//
//   RulesListener rules(state, origin, &windowListener);
//   ShotRunner runner(state, &rules);
//   runner.begin(origin, params);
//   runner.runToRest();
//   ShotOutcome outcome = finishShot(state, origin, params, hooks);
//
// and does its own drawing, sounds and lines around finishShot; playShot does
// all of it for callers that draw nothing.
#pragma once

#include "rules/turn.h"
#include "sim/shot.h"

namespace qv::rules {

// Runs the rules' drop and first-contact hooks, then hands every event on to
// `next` (the window, the game record), so those see the rules' state.
class RulesListener final : public sim::ShotListener {
 public:
  RulesListener(sim::TableState& s, sim::ShotOrigin origin, sim::ShotListener* next = nullptr)
      : s_(s), origin_(origin), next_(next) {}

  void shotStart(const sim::ShotParams& params) override;
  void pocketDrop(int ball) override;
  void firstContact(int ball) override;
  void ballContact(int i, int j) override;
  void cushionTouch(int ball) override;
  void jawBounce(int ball) override;
  void sound(int id) override;
  void frameBegin(int stepCounter) override;
  void pauseDue(int stepCounter) override;
  void frameDue(int stepCounter) override;

 private:
  sim::TableState& s_;
  sim::ShotOrigin origin_;
  sim::ShotListener* next_;
};

// The parts of the program the end of a shot may call; any may be null.
struct EndOfShotHooks {
  ResultReporter* reporter = nullptr;  // the match flow's ReportResult
  FoulChooser* foulChooser = nullptr;  // the Yes/No question after the opponent's snooker foul
};

struct ShotOutcome {
  sim::ShotSummary summary;  // filled by playShot
  RulesVerdict verdict;
  // The third shot with power of an online game: the opponent goes into the
  // local list of opponents played.
  bool opponentPlayedDue = false;
  // endResult became 1 or 2 in this shot: append the final record node and
  // write the game record now.
  bool recordDue = false;
  // Snooker foul choice: this client answered it (the answer is in
  // foulAnswer and was sent by the chooser) ...
  bool foulChoiceAnswered = false;
  FoulAnswer foulAnswer = FoulAnswer::TakeTurn;
  // ... or it is to be asked and answered later: no chooser was given
  // (the match flow asks it as a question of its own) ...
  bool foulChoiceDue = false;
  // ... or this client fouled and waits for the opponent's answer
  // (applyOpponentFoulAnswer); until then it is not its turn.
  bool awaitingFoulAnswer = false;
};

// The end of a shot after ShotRunner::runToRest, in the order of the shot
// loop, as far as it is rules and table state: the rules of the game; a
// finished game leaves nobody to move; outside an online game the next shot
// may start at once (online, the match flow sets shotConfirmed when the
// confirmations are in); an observer never moves; the snooker foul choice;
// a cue ball off the table goes back to its start position. Drawing, sounds,
// record writing and lines to send stay with the caller.
ShotOutcome finishShot(sim::TableState& s, sim::ShotOrigin origin, const sim::ShotParams& params,
                       const EndOfShotHooks& hooks);

// A whole shot for callers that draw nothing: the runner with the rules'
// hooks (events also go to `next`), then finishShot.
ShotOutcome playShot(sim::TableState& s, sim::ShotOrigin origin, const sim::ShotParams& params,
                     const EndOfShotHooks& hooks, sim::ShotListener* next = nullptr);

}  // namespace qv::rules
