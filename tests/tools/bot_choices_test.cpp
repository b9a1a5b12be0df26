// How the bot answers a game's questions: the draw offer by who is behind,
// the snooker foul choice by whether a ball on can be hit straight.
#include <gtest/gtest.h>

#include <initializer_list>
#include <tuple>
#include <utility>

#include "game_choices.h"
#include "sim/table.h"

namespace qv::bot {
namespace {

// A table of `kind` with every object ball potted, the cue ball at (cx, cy).
sim::TableState emptyTable(sim::GameKind kind, float cx, float cy) {
  sim::TableState s;
  s.table = sim::makeTableGeometry(kind);
  for (int i = 1; i < s.ballCount(); ++i) {
    s.balls[static_cast<std::size_t>(i)].x = 0.0f;
    s.balls[static_cast<std::size_t>(i)].potted = 1;
  }
  s.balls[0].x = cx;
  s.balls[0].y = cy;
  return s;
}

void place(sim::TableState& s, int ball, float x, float y) {
  sim::Ball& b = s.balls[static_cast<std::size_t>(ball)];
  b.x = x;
  b.y = y;
  b.potted = 0;
}

TEST(BotChoices, BehindByScoreInSnookerAndByBallsLeftInEightBall) {
  sim::TableState snooker = emptyTable(sim::GameKind::Snooker, 200, 200);
  for (const auto& [mine, theirs, behind] : {std::tuple{10, 20, true}, {20, 10, false}, {15, 15, false}}) {
    snooker.myScore = mine;
    snooker.opponentScore = theirs;
    EXPECT_EQ(behindInGame(snooker), behind) << mine << " to " << theirs;
    EXPECT_EQ(acceptDrawOffer(snooker), behind);
  }

  // Eight-ball: plain balls are 1 ... 7 (group 1), striped 9 ... 15 (group 2).
  sim::TableState pool = emptyTable(sim::GameKind::EightBall, 200, 200);
  const auto leave = [&](int plain, int striped) {
    pool = emptyTable(sim::GameKind::EightBall, 200, 200);
    int k = 0;
    for (int i = 1; i < pool.ballCount(); ++i) {
      const int group = sim::groupOf(sim::GameKind::EightBall, i);
      if ((group == 1 && plain-- > 0) || (group == 2 && striped-- > 0)) place(pool, i, 100.0f + 30.0f * float(k++), 100);
    }
  };
  struct Case {
    int myGroup, plainLeft, stripedLeft;
    bool behind;
  };
  for (const Case c : {Case{1, 5, 3, true}, Case{1, 3, 5, false}, Case{2, 5, 3, false}, Case{2, 3, 5, true},
                       Case{1, 4, 4, false}, Case{0, 7, 1, false}}) {
    leave(c.plainLeft, c.stripedLeft);
    pool.myGroup = c.myGroup;
    EXPECT_EQ(behindInGame(pool), c.behind) << "group " << c.myGroup << ", " << c.plainLeft << " plain and "
                                            << c.stripedLeft << " striped left";
  }
}

TEST(BotChoices, ItGivesTheTurnBackOnlyWhenNoBallOnCanBeHitStraight) {
  // Snooker balls: reds 1 ... 15, yellow 16 (value 2) ... black 21 (value 7).
  const int red = 1, yellow = 16, blue = 19;
  const float radius = sim::makeTableGeometry(sim::GameKind::Snooker).radius;
  struct Case {
    const char* what;
    int ballOn;
    std::initializer_list<std::pair<int, std::pair<float, float>>> balls;
    bool snookered;
  };
  const Case cases[] = {
      {"a red in the open", 1, {{red, {500, 200}}}, false},
      {"the red behind the blue", 1, {{red, {500, 200}}, {blue, {350, 200}}}, true},
      {"the blue just clear of the line", 1, {{red, {500, 200}}, {blue, {350, 200 + 2 * radius + 1}}}, false},
      {"the blue beyond the red", 1, {{red, {500, 200}}, {blue, {650, 200}}}, false},
      {"the blue behind the cue ball", 1, {{red, {500, 200}}, {blue, {100, 200}}}, false},
      {"only colours left, the red is not on", 1, {{yellow, {500, 200}}}, true},
      {"any colour on: the yellow", 0, {{yellow, {500, 200}}, {red, {500, 300}}}, false},
      {"any colour on, the yellow hidden", 0, {{yellow, {500, 200}}, {blue, {350, 200}}, {red, {500, 300}}},
       false},  // the blue is a colour and is in the open
      {"the yellow on and hidden", 2, {{yellow, {500, 200}}, {red, {350, 200}}}, true},
  };
  for (const Case& c : cases) {
    sim::TableState s = emptyTable(sim::GameKind::Snooker, 200, 200);
    s.objectiveGroup = c.ballOn;
    for (const auto& [ball, at] : c.balls) place(s, ball, at.first, at.second);
    EXPECT_EQ(snookered(s), c.snookered) << c.what;
    EXPECT_EQ(foulChoice(s), c.snookered ? rules::FoulAnswer::GiveTurn : rules::FoulAnswer::TakeTurn) << c.what;
  }

  // A cue ball off the table goes back in hand: never snookered.
  sim::TableState inHand = emptyTable(sim::GameKind::Snooker, 0, 0);
  place(inHand, red, 500, 200);
  place(inHand, blue, 350, 200);
  EXPECT_FALSE(snookered(inHand));
}

}  // namespace
}  // namespace qv::bot
