// A table for rules tests: a few balls placed by hand, real shots run through
// the shot runner and the rules, from either client's view.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "rules/shot_end.h"
#include "sim/rack.h"
#include "sim/shot.h"
#include "text/messages.h"

namespace qv::rules::test {

struct Placed {
  int ball;
  float x, y;
};

// Remembers what the rules reported and what dropped.
class Recorder final : public ResultReporter, public FoulChooser, public sim::ShotListener {
 public:
  int reports = 0;
  bool lost = false, won = false, draw = false;
  int foulQuestions = 0;
  FoulAnswer answer = FoulAnswer::TakeTurn;
  std::vector<int> drops;

  void reportResult(bool l, bool w, bool d) override {
    ++reports;
    lost = l, won = w, draw = d;
  }
  FoulAnswer chooseAfterOpponentFoul(const sim::TableState&) override {
    ++foulQuestions;
    return answer;
  }
  void shotStart(const sim::ShotParams&) override { drops.clear(); }
  void pocketDrop(int ball) override { drops.push_back(ball); }
};

class RulesTable {
 public:
  // An online game in progress, after the break, with the local player to
  // shoot (`ownView`) or the opponent (the other client's view).
  explicit RulesTable(sim::GameKind kind, bool ownView = true) {
    text::setLanguage(text::Language::English);
    sim::newRack(s, kind, 1);
    s.onlineGame = true;
    s.myTurn = ownView;
    s.foulFlag = false;
    s.shotCount = 5;
    s.ownNick = "me";
    s.opponentNick = "rival_";
  }

  // Only these balls are on the table; every other object ball was potted
  // earlier. The cue ball must be among them.
  void place(std::initializer_list<Placed> balls) {
    sim::Point points[sim::MaxBalls];
    const float offX = sim::pottedColumnX(s.kind());
    for (int i = 0; i < s.ballCount(); ++i) points[i] = {offX, sim::pottedColumnY(s.ballCount(), i + 1)};
    for (const Placed& p : balls) points[p.ball] = {p.x, p.y};
    sim::placeBalls(s, points, s.ballCount());
  }

  // Runs a shot from this client's view: Own when it is this client's turn.
  ShotOutcome shoot(const std::string& text) {
    const sim::ShotOrigin origin = s.myTurn ? sim::ShotOrigin::Own : sim::ShotOrigin::Other;
    EndOfShotHooks hooks;
    hooks.reporter = &recorder;
    hooks.foulChooser = &recorder;
    return playShot(s, origin, sim::parseShotText(text), hooks, &recorder);
  }

  bool dropped(int ball) const {
    for (int b : recorder.drops)
      if (b == ball) return true;
    return false;
  }
  bool onTable(int ball) const { return s.balls[ball].onTable(); }

  sim::TableState s;
  Recorder recorder;
};

inline std::string msg(int index) { return text::messageIn(text::Language::English, index); }

}  // namespace qv::rules::test
