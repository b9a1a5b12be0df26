// Whole games played on both clients (and by an observer): every shot must
// leave the two clients with the same table and mirrored turns, groups,
// scores and statistics, and the game must end on both in the same shot.
#include <gtest/gtest.h>

#include "two_clients.h"

namespace qv::rules::test {
namespace {

using sim::GameKind;

int mirroredResult(int r) { return r == 1 ? 2 : r == 2 ? 1 : r; }

void expectMirrored(const TwoClients& g, int shot) {
  SCOPED_TRACE("shot " + std::to_string(shot));
  const sim::TableState& a = g.clients[0].s;
  const sim::TableState& b = g.clients[1].s;
  ASSERT_EQ(sim::positionChecksum(a), sim::positionChecksum(b));
  EXPECT_EQ(b.endResult, mirroredResult(a.endResult));
  EXPECT_EQ(b.myGroup, sim::oppositeGroup(a.myGroup));
  EXPECT_EQ(b.foulReason, a.foulReason);
  EXPECT_EQ(b.myScore, a.opponentScore);
  EXPECT_EQ(b.opponentScore, a.myScore);
  EXPECT_EQ(b.objectiveGroup, a.objectiveGroup);
  EXPECT_EQ(b.cueToD, a.cueToD);
  EXPECT_EQ(b.shotCount, a.shotCount);
  for (int row = 0; row < 2; ++row) {
    EXPECT_EQ(b.stats[1 - row].shots, a.stats[row].shots);
    EXPECT_EQ(b.stats[1 - row].potted, a.stats[row].potted);
    EXPECT_EQ(b.stats[1 - row].fouls, a.stats[row].fouls);
  }
  if (a.endResult == 0) {
    EXPECT_NE(a.myTurn, b.myTurn);
    EXPECT_EQ(turnCode(b), mirroredTurnCode(turnCode(a)));
  } else {
    EXPECT_FALSE(a.myTurn);
    EXPECT_FALSE(b.myTurn);
  }
  const sim::TableState& o = g.observer.s;
  if (o.observing) {
    EXPECT_EQ(sim::positionChecksum(o), sim::positionChecksum(a));
    EXPECT_EQ(o.observerGroup, a.myGroup);
    if (a.endResult == 0) {
      EXPECT_EQ(o.observerTurn, turnCode(a));
    }
  }
}

struct Game {
  GameKind kind;
  int seed;
  FoulAnswer answer;
  int maxShots;
};

TEST(WholeGames, BothClientsAgreeAfterEveryShotUntilTheEnd) {
  const Game games[] = {
      {GameKind::EightBall, 1, FoulAnswer::TakeTurn, 400},  {GameKind::EightBall, 77, FoulAnswer::TakeTurn, 400},
      {GameKind::EightBall, 500, FoulAnswer::TakeTurn, 400}, {GameKind::Snooker, 3, FoulAnswer::TakeTurn, 3000},
      {GameKind::Snooker, 9, FoulAnswer::GiveTurn, 3000},
  };
  for (const Game& game : games) {
    SCOPED_TRACE(std::string(game.kind == GameKind::Snooker ? "snooker" : "pool") + " seed " +
                 std::to_string(game.seed));
    TwoClients g(game.kind, game.seed, game.answer);
    int shots = 0, fouls = 0, placements = 0, choices = 0;
    while (!g.ended() && shots < game.maxShots) {
      ASSERT_TRUE(g.shooter().has_value()) << "nobody may shoot after shot " << shots;
      const std::string text = g.nextShot();
      g.play(text);
      ++shots;
      if (sim::parseShotText(text).power == 0) ++placements;
      if (g.lastOwn.verdict.foul) ++fouls;
      if (g.lastOther.foulChoiceAnswered) ++choices;
      // The caller writes the record in the shot that ends the game, and
      // notes the opponent at the third shot with power.
      EXPECT_EQ(g.lastOther.recordDue, g.ended());
      EXPECT_EQ(g.lastOther.opponentPlayedDue, sim::parseShotText(text).power != 0 && g.clients[0].s.shotCount == 3);
      expectMirrored(g, shots);
      if (testing::Test::HasFatalFailure()) return;
    }
    ASSERT_TRUE(g.ended()) << "no end after " << shots << " shots";
    // Exactly one result was reported on each client, and they agree.
    EXPECT_EQ(g.clients[0].flow.reports, 1);
    EXPECT_EQ(g.clients[1].flow.reports, 1);
    EXPECT_NE(g.clients[0].flow.won, g.clients[1].flow.won);
    EXPECT_GT(fouls, 0);
    EXPECT_GT(placements, 0);
    if (game.kind == GameKind::Snooker) {
      EXPECT_GT(choices, 0);
      EXPECT_EQ(g.clients[0].s.endResult == 1, g.clients[0].s.myScore > g.clients[0].s.opponentScore);
    }
  }
}

}  // namespace
}  // namespace qv::rules::test
