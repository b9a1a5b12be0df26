// Both clients of one online game (and an observer of player 1 in
// eight-ball), fed the same shots as a real game feeds them, plus a
// deterministic player that picks sensible shots for whoever is to move.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rules/shot_end.h"
#include "sim/aiming.h"
#include "sim/rack.h"
#include "sim/shot.h"

namespace qv::rules::test {

// What the match flow does with a result, as far as the table goes.
class MatchFlowStandIn final : public ResultReporter {
 public:
  explicit MatchFlowStandIn(sim::TableState& s) : s_(s) {}
  void reportResult(bool l, bool w, bool d) override {
    ++reports;
    lost = l, won = w, draw = d;
    s_.onlineGame = false;
    s_.myTurn = false;
  }
  int reports = 0;
  bool lost = false, won = false, draw = false;

 private:
  sim::TableState& s_;
};

class FixedAnswer final : public FoulChooser {
 public:
  FoulAnswer answer = FoulAnswer::TakeTurn;
  int asked = 0;
  FoulAnswer chooseAfterOpponentFoul(const sim::TableState&) override {
    ++asked;
    return answer;
  }
};

struct Client {
  sim::TableState s;
  MatchFlowStandIn flow{s};
  FixedAnswer chooser;
};

// A deterministic player for whoever is to move in `s`: now and then a
// placement of the cue ball in hand, otherwise a stroke at a ball it may hit,
// with some error.
class ShotPicker {
 public:
  std::string next(const sim::TableState& s) {
    if (s.foulFlag && draw(3) == 0) {
      for (int tries = 0; tries < 50; ++tries) {
        const bool dZone = s.kind() == sim::GameKind::Snooker ? s.cueToD : s.shotCount == 0;
        const int x = dZone ? 170 + draw(60) : 60 + draw(740);
        const int y = dZone ? 180 + draw(100) : 60 + draw(340);
        const auto t = sim::dragTarget(s, static_cast<float>(x), static_cast<float>(y));
        if (t && t->x == static_cast<float>(x) && t->y == static_cast<float>(y))
          return sim::formatShotText({x, y, 0, 0, 0});
      }
    }
    std::vector<int> targets = candidates(s);
    if (targets.empty())
      for (int i = 1; i < s.ballCount(); ++i)
        if (s.balls[i].onTable()) targets.push_back(i);
    const int target = targets.empty() ? 1 : targets[static_cast<std::size_t>(draw(static_cast<int>(targets.size())))];
    const sim::Ball& b = s.balls[target];
    sim::ShotParams p;
    p.aimX = static_cast<int>(b.x) + draw(9) - 4;
    p.aimY = static_cast<int>(b.y) + draw(9) - 4;
    if (p.aimX < 0) p.aimX = 0;
    if (p.aimY < 0) p.aimY = 0;
    p.power = 8 + draw(50);
    p.spinX = sim::SpinCentreX;
    p.spinY = sim::SpinCentreY + (draw(4) == 0 ? 10 : 0);
    return sim::formatShotText(p);
  }

 private:
  static std::vector<int> candidates(const sim::TableState& s) {
    std::vector<int> out;
    for (int i = 1; i < s.ballCount(); ++i) {
      if (!s.balls[i].onTable()) continue;
      const int g = sim::groupOf(s.kind(), i);
      bool wanted;
      if (s.kind() == sim::GameKind::EightBall) wanted = s.myGroup == 0 ? g != 3 : g == s.myGroup;
      else wanted = s.objectiveGroup == 0 ? g >= 2 : g == s.objectiveGroup;
      if (wanted) out.push_back(i);
    }
    return out;
  }

  int draw(int n) {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int>((state_ >> 33) % static_cast<std::uint64_t>(n));
  }
  std::uint64_t state_ = 12345;
};

class TwoClients {
 public:
  TwoClients(sim::GameKind kind, int seed, FoulAnswer answer) {
    for (int k = 0; k < 2; ++k) {
      Client& c = clients[k];
      sim::newRack(c.s, kind, seed);
      c.s.onlineGame = true;
      c.s.myTurn = k == 0;  // the challenger breaks
      c.s.foulFlag = true;
      c.s.peersReady = true;
      c.s.ownNick = k == 0 ? "player1" : "player2";
      c.s.opponentNick = k == 0 ? "player2_" : "player1_";
      c.chooser.answer = answer;
    }
    sim::newRack(observer.s, kind, seed);
    observer.s.observing = kind == sim::GameKind::EightBall;
    observer.s.observerTurn = 3;
  }

  // 0 or 1: the player to move; nullopt when nobody is.
  std::optional<int> shooter() const {
    if (clients[0].s.myTurn == clients[1].s.myTurn) return std::nullopt;
    return clients[0].s.myTurn ? 0 : 1;
  }
  bool ended() const { return clients[0].s.endResult != 0 || clients[1].s.endResult != 0; }

  // Plays a shot of the player to move on every client, as the peer messages
  // would deliver it.
  void play(const std::string& text) {
    const int k = *shooter();
    Client& own = clients[k];
    Client& other = clients[1 - k];
    const sim::ShotParams p = sim::parseShotText(text);
    if (p.power == 0) {
      // The placing client puts the ball down itself and keeps the turn.
      own.s.balls[0].x = static_cast<float>(p.aimX);
      own.s.balls[0].y = static_cast<float>(p.aimY);
    } else {
      lastOwn = playShot(own.s, sim::ShotOrigin::Own, p, {&own.flow, &own.chooser});
    }
    lastOther = playShot(other.s, sim::ShotOrigin::Other, p, {&other.flow, &other.chooser});
    if (observer.s.observing) playShot(observer.s, sim::ShotOrigin::Other, p, {&observer.flow, nullptr});
    if (p.power != 0 && lastOwn.awaitingFoulAnswer) applyOpponentFoulAnswer(own.s, other.chooser.answer);
    for (Client& c : clients) c.s.shotConfirmed = true;
  }

  // A shot for the player to move (ShotPicker).
  std::string nextShot() { return picker.next(clients[*shooter()].s); }

  Client clients[2];
  Client observer;
  ShotOutcome lastOwn, lastOther;

  ShotPicker picker;
};

}  // namespace qv::rules::test
