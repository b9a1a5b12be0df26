// The computer player's shot choice, judged by playing what it chooses on a
// copy of the table with the real simulation and rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mirrored_result.h"
#include "rules/eight_ball.h"
#include "rules/snooker.h"
#include "rules_table.h"
#include "shot_search.h"
#include "sim/aiming.h"
#include "two_clients.h"

namespace qv::bot {
namespace {

using rules::test::Placed;
using rules::test::RulesTable;
using sim::GameKind;

constexpr int Strengths[] = {0, 1, 2};

SearchOptions options(int strength, std::uint32_t seed = 1, std::function<std::int64_t()> clock = {}) {
  SearchOptions o;
  o.strength = strength;
  o.seed = seed;
  o.nowMs = std::move(clock);
  return o;
}

// What a chosen shot may never be: a power outside 1 ... 95, a spin point
// off the selector or not snapped like the selector snaps it, a placement
// the placing rule refuses or one without the cue ball in hand.
void expectPlayable(const sim::TableState& s, const BotShot& b) {
  EXPECT_GE(b.shot.power, 1);
  EXPECT_LE(b.shot.power, 95);
  EXPECT_TRUE(sim::withinSpinSelector(static_cast<float>(b.shot.spinX), static_cast<float>(b.shot.spinY)))
      << b.shot.spinX << "," << b.shot.spinY;
  EXPECT_EQ(b.shot.spinX % 2, 0);
  EXPECT_EQ(b.shot.spinY % 2, 1);
  EXPECT_GE(b.shot.aimX, 0);
  EXPECT_GE(b.shot.aimY, 0);
  if (b.placement) {
    EXPECT_TRUE(s.foulFlag) << "a placement without the cue ball in hand";
    const auto t = sim::dragTarget(s, static_cast<float>(b.placement->x), static_cast<float>(b.placement->y));
    ASSERT_TRUE(t.has_value()) << "placement " << b.placement->x << "," << b.placement->y << " refused";
    EXPECT_EQ(t->x, static_cast<float>(b.placement->x));
    EXPECT_EQ(t->y, static_cast<float>(b.placement->y));
  }
}

// Plays the choice on a copy of the bot's table, as its own client would.
struct Played {
  sim::TableState after;
  rules::ShotOutcome outcome;
};
Played play(const sim::TableState& s, const BotShot& b) {
  Played p{s, {}};
  if (b.placement) {
    p.after.balls[0].x = static_cast<float>(b.placement->x);
    p.after.balls[0].y = static_cast<float>(b.placement->y);
  }
  p.outcome = rules::playShot(p.after, sim::ShotOrigin::Own, b.shot, {});
  return p;
}

// A point on the line from a to b, t of the way.
Placed between(int ball, float ax, float ay, float bx, float by, float t) {
  return {ball, ax + (bx - ax) * t, ay + (by - ay) * t};
}

// Only these balls on the table, every other object ball potted earlier.
void place(RulesTable& t, const std::vector<Placed>& balls) {
  sim::Point points[sim::MaxBalls];
  const float offX = sim::pottedColumnX(t.s.kind());
  for (int i = 0; i < t.s.ballCount(); ++i) points[i] = {offX, sim::pottedColumnY(t.s.ballCount(), i + 1)};
  for (const Placed& p : balls) points[p.ball] = {p.x, p.y};
  sim::placeBalls(t.s, points, t.s.ballCount());
}

struct PotCase {
  const char* name;
  GameKind kind;
  int myGroup;     // eight-ball
  int objective;   // snooker
  int target;      // the ball to pot
  std::vector<Placed> balls;
};

TEST(ShotSearch, FindsAStraightPotAtEveryStrength) {
  // Pocket 5 (bottom right) is at (841, 441), pocket 1 (top middle) at (431, 21).
  const PotCase cases[] = {
      {"plain ball into a corner", GameKind::EightBall, 1, 1, 3,
       {{0, 400, 150}, between(3, 400, 150, 841, 441, 0.55f), {2, 200, 380}, {11, 120, 100}}},
      {"open table, striped ball into the middle", GameKind::EightBall, 0, 1, 9,
       {{0, 431, 330}, {9, 431, 120}, {11, 700, 380}}},
      {"the black with the group cleared", GameKind::EightBall, 2, 1, 11,
       {{0, 300, 300}, between(11, 300, 300, 841, 441, 0.6f), {1, 150, 80}}},
      {"a red", GameKind::Snooker, 0, 1, 4,
       {{0, 250, 120}, between(4, 250, 120, 841, 441, 0.5f), {19, 431, 380}, {21, 758, 231}}},
      {"the pink in the final sequence", GameKind::Snooker, 0, 6, 20,
       {{0, 500, 260}, between(20, 500, 260, 841, 441, 0.4f), {21, 758, 231}}},
  };
  for (const PotCase& c : cases) {
    for (int strength : Strengths) {
      SCOPED_TRACE(std::string(c.name) + ", strength " + std::to_string(strength));
      RulesTable t(c.kind);
      place(t, c.balls);
      t.s.myGroup = c.myGroup;
      t.s.objectiveGroup = c.objective;
      const BotShot b = chooseShot(t.s, options(strength, 7));
      expectPlayable(t.s, b);
      EXPECT_GE(b.evaluated, 1);
      EXPECT_FALSE(b.placement);
      const Played p = play(t.s, b);
      EXPECT_FALSE(p.after.balls[c.target].onTable()) << "not potted";
      EXPECT_FALSE(p.outcome.verdict.foul);
      if (c.target == rules::BlackBall) EXPECT_EQ(p.after.endResult, 1);
      else EXPECT_TRUE(p.after.myTurn);
    }
  }
}

TEST(ShotSearch, SameSeedAndTableGiveTheSameChoice) {
  sim::TableState s;
  sim::newRack(s, GameKind::EightBall, 321);
  s.onlineGame = true;
  s.myTurn = true;
  s.foulFlag = true;
  for (int strength : Strengths) {
    const BotShot a = chooseShot(s, options(strength, 11));
    const BotShot b = chooseShot(s, options(strength, 11));
    EXPECT_EQ(a.shot, b.shot) << strength;
    EXPECT_EQ(a.placement, b.placement) << strength;
    EXPECT_EQ(a.evaluated, b.evaluated) << strength;
  }
}

TEST(ShotSearch, WiderSearchesSimulateMoreCandidates) {
  RulesTable t(GameKind::EightBall);
  t.place({{0, 300, 200}, {1, 500, 120}, {3, 600, 300}, {5, 200, 380}, {2, 700, 100}, {4, 380, 330}, {11, 650, 231}});
  t.s.myGroup = 1;
  const int s0 = chooseShot(t.s, options(0)).evaluated;
  const int s1 = chooseShot(t.s, options(1)).evaluated;
  const int s2 = chooseShot(t.s, options(2)).evaluated;
  EXPECT_LT(s0, s1);
  EXPECT_LT(s1, s2);
}

TEST(ShotSearch, AClockStopsTheSearchButStillGivesAPlayableShot) {
  RulesTable t(GameKind::EightBall);
  t.place({{0, 300, 200}, {1, 500, 120}, {3, 600, 300}, {5, 200, 380}, {2, 700, 100}, {11, 650, 231}});
  t.s.myGroup = 1;
  t.s.foulFlag = true;
  std::int64_t now = 0;
  // Every reading of the clock is a quarter of a second later.
  const BotShot b = chooseShot(t.s, options(2, 1, [&] { return now += 250; }));
  expectPlayable(t.s, b);
  EXPECT_LE(b.evaluated, 5);
  EXPECT_TRUE(b.placement.has_value());
}

// With the cue ball in hand the spot is one the placing rule accepts: the
// home zone at the eight-ball break, the D in snooker while the cue ball must
// go there, anywhere free otherwise.
TEST(ShotSearch, PlacesTheCueBallInHandWhereTheRulesAllow) {
  struct Case {
    const char* name;
    GameKind kind;
    int shotCount;
    bool cueToD;
    bool breakRack;
  };
  const Case cases[] = {
      {"eight-ball break", GameKind::EightBall, 0, true, true},
      {"eight-ball after a foul", GameKind::EightBall, 9, true, false},
      {"snooker break", GameKind::Snooker, 0, true, true},
      {"snooker after the cue ball went down", GameKind::Snooker, 9, true, false},
  };
  for (const Case& c : cases) {
    for (int strength : Strengths) {
      SCOPED_TRACE(std::string(c.name) + ", strength " + std::to_string(strength));
      RulesTable t(c.kind);
      if (c.breakRack) {
        sim::newRack(t.s, c.kind, 58);
        t.s.onlineGame = true;
        t.s.myTurn = true;
      } else if (c.kind == GameKind::EightBall) {
        // The easy pot is behind the home zone: only a placement anywhere finds it.
        t.place({{0, 131, 231}, between(5, 500, 150, 841, 441, 0.5f), {9, 300, 300}, {11, 150, 400}});
        t.s.myGroup = 1;
      } else {
        t.place({{0, 131, 231}, {3, 600, 300}, {7, 500, 100}, {19, 431, 231}, {20, 637, 231}, {21, 758, 231}});
        t.s.objectiveGroup = 1;
      }
      t.s.shotCount = c.shotCount;
      t.s.cueToD = c.cueToD;
      t.s.foulFlag = true;
      const BotShot b = chooseShot(t.s, options(strength, 3));
      expectPlayable(t.s, b);
      ASSERT_TRUE(b.placement.has_value());
      const float x = static_cast<float>(b.placement->x), y = static_cast<float>(b.placement->y);
      if (c.kind == GameKind::EightBall && c.shotCount == 0) {
        EXPECT_LE(x, sim::BaulkX);
      }
      if (c.kind == GameKind::Snooker) {
        EXPECT_LE(x, sim::BaulkX);
        EXPECT_LE(std::hypot(x - sim::BaulkX, y - sim::MiddleY), sim::DRadius);
      }
      const Played p = play(t.s, b);
      EXPECT_FALSE(p.outcome.verdict.foul);
      if (c.kind == GameKind::EightBall && c.shotCount > 0) {
        EXPECT_GT(x, sim::BaulkX) << "the straight pot is right of the home zone";
        EXPECT_FALSE(p.after.balls[5].onTable());
      }
    }
  }
}

// The first ball hit is one the rules allow even when a wrong ball offers
// the easier pot.
TEST(ShotSearch, HitsALegalBallFirstWhenAnotherIsTheEasierPot) {
  struct Case {
    const char* name;
    GameKind kind;
    int myGroup;
    int objective;
    std::vector<Placed> balls;
  };
  // The wrong ball sits over the bottom right pocket in front of the cue
  // ball; the legal ones are far and awkward.
  const Case cases[] = {
      {"the black before the group is cleared", GameKind::EightBall, 1, 1,
       {{0, 600, 300}, between(11, 600, 300, 841, 441, 0.6f), {3, 100, 60}, {6, 440, 60}}},
      {"the black on the open table", GameKind::EightBall, 0, 1,
       {{0, 600, 300}, between(11, 600, 300, 841, 441, 0.6f), {3, 100, 60}, {10, 60, 400}}},
      {"a colour while a red is on", GameKind::Snooker, 0, 1,
       {{0, 600, 300}, between(21, 600, 300, 841, 441, 0.6f), {2, 100, 60}, {16, 231, 297}}},
      {"a red while a colour is on", GameKind::Snooker, 0, 0,
       {{0, 600, 300}, between(2, 600, 300, 841, 441, 0.6f), {21, 100, 60}, {16, 231, 297}}},
  };
  for (const Case& c : cases) {
    for (int strength : Strengths) {
      SCOPED_TRACE(std::string(c.name) + ", strength " + std::to_string(strength));
      RulesTable t(c.kind);
      place(t, c.balls);
      t.s.myGroup = c.myGroup;
      t.s.objectiveGroup = c.objective;
      const BotShot b = chooseShot(t.s, options(strength, 5));
      expectPlayable(t.s, b);
      const Played p = play(t.s, b);
      ASSERT_NE(p.after.firstTouched, 0) << "hit nothing";
      const int g = sim::groupOf(c.kind, p.after.firstTouched);
      if (c.kind == GameKind::EightBall) {
        EXPECT_NE(p.after.firstTouched, rules::BlackBall);
      } else if (c.objective == 1) {
        EXPECT_EQ(g, 1) << "first touched " << p.after.firstTouched;
      } else {
        EXPECT_GE(g, 2) << "first touched " << p.after.firstTouched;
      }
    }
  }
}

// With no straight pot on, a legal hit beats a foul: the one legal ball sits
// in a ring of balls that may not be hit first, one on its way to every
// pocket, with a gap towards the cue ball. The stroke that merely reaches
// the ball touches no cushion afterwards (a foul in eight-ball), so even the
// first sensible stroke must try harder ones.
TEST(ShotSearch, AvoidsAFoulWhenTheLegalBallIsHemmedIn) {
  const float bx = 431, by = 250;
  // 60 from the ball on its way to each pocket: the cue ball passes between
  // two of them, no ball passes one on its way to a pocket.
  const auto ring = [&](const sim::TableState& s, const std::vector<int>& blockers) {
    std::vector<Placed> out;
    for (int p = 0; p < sim::PocketCount; ++p) {
      const sim::Pocket pocket = s.table.pockets[static_cast<std::size_t>(p)];
      const float dx = pocket.x - bx, dy = pocket.y - by, d = std::hypot(dx, dy);
      out.push_back({blockers[static_cast<std::size_t>(p)], bx + dx / d * 60, by + dy / d * 60});
    }
    return out;
  };
  struct Case {
    const char* name;
    GameKind kind;
    int target;
    std::vector<int> blockers;
    Placed other;
  };
  const Case cases[] = {
      {"eight-ball", GameKind::EightBall, 3, {2, 4, 7, 9, 10, 13}, {11, 100, 400}},
      {"snooker, a red on", GameKind::Snooker, 1, {16, 17, 18, 19, 20, 21}, {2, 100, 400}},
  };
  for (const Case& c : cases) {
    for (int strength : Strengths) {
      SCOPED_TRACE(std::string(c.name) + ", strength " + std::to_string(strength));
      RulesTable t(c.kind);
      std::vector<Placed> balls = ring(t.s, c.blockers);
      balls.push_back({0, 700, 245});
      balls.push_back({c.target, bx, by});
      balls.push_back(c.other);
      place(t, balls);
      t.s.myGroup = 1;
      t.s.objectiveGroup = 1;
      const BotShot b = chooseShot(t.s, options(strength, 4));
      expectPlayable(t.s, b);
      const Played p = play(t.s, b);
      EXPECT_FALSE(p.outcome.verdict.foul) << "first touched " << p.after.firstTouched;
    }
  }
}

// Awkward tables still give a shot that can be played and comes to rest.
TEST(ShotSearch, AwkwardTablesStillGiveAPlayableShot) {
  struct Case {
    const char* name;
    GameKind kind;
    bool inHand;
    int objective;
    std::vector<Placed> balls;
  };
  const Case cases[] = {
      {"nothing left to hit", GameKind::EightBall, false, 1, {{0, 300, 200}}},
      {"nothing left, cue ball in hand", GameKind::EightBall, true, 1, {{0, 300, 200}}},
      {"cue ball in a corner", GameKind::EightBall, false, 1, {{0, 42, 42}, {3, 64, 42}, {5, 42, 64}, {11, 400, 231}}},
      {"cue ball touching the only legal ball", GameKind::EightBall, false, 1,
       {{0, 300, 200}, {3, 322, 200}, {11, 600, 300}}},
      {"snookered behind the colours", GameKind::Snooker, false, 1,
       {{0, 100, 231}, {16, 121, 211}, {17, 121, 251}, {18, 80, 211}, {19, 80, 251}, {20, 121, 231}, {21, 79, 231},
        {5, 700, 100}}},
  };
  for (const Case& c : cases) {
    for (int strength : Strengths) {
      SCOPED_TRACE(std::string(c.name) + ", strength " + std::to_string(strength));
      RulesTable t(c.kind);
      place(t, c.balls);
      t.s.myGroup = 1;
      t.s.objectiveGroup = c.objective;
      t.s.foulFlag = c.inHand;
      t.s.cueToD = false;
      const BotShot b = chooseShot(t.s, options(strength, 2));
      expectPlayable(t.s, b);
      EXPECT_EQ(b.placement.has_value(), c.inHand);
      const Played p = play(t.s, b);
      EXPECT_FALSE(p.outcome.summary.aborted);
    }
  }
}

// Two clients, each with the bot choosing for its own side when it is to
// move, play whole games: the tables stay identical and the game ends.
TEST(ShotSearch, BotAgainstBotPlaysWholeGamesToTheEnd) {
  struct Game {
    GameKind kind;
    int seed;
    int strength;
    int maxShots;
  };
  const Game games[] = {
      {GameKind::EightBall, 1, 0, 250}, {GameKind::EightBall, 404, 0, 250}, {GameKind::EightBall, 999, 1, 250},
      {GameKind::Snooker, 5, 0, 700},   {GameKind::Snooker, 640, 1, 700},
  };
  for (const Game& game : games) {
    SCOPED_TRACE(std::string(game.kind == GameKind::Snooker ? "snooker" : "pool") + " seed " +
                 std::to_string(game.seed));
    rules::test::TwoClients g(game.kind, game.seed, rules::FoulAnswer::TakeTurn);
    int shots = 0;
    while (!g.ended() && shots < game.maxShots) {
      const std::optional<int> k = g.shooter();
      ASSERT_TRUE(k.has_value()) << "nobody may shoot after shot " << shots;
      const sim::TableState& own = g.clients[*k].s;
      const BotShot b = chooseShot(own, options(game.strength, static_cast<std::uint32_t>(*k + 1)));
      {
        SCOPED_TRACE("shot " + std::to_string(shots));
        expectPlayable(own, b);
      }
      if (b.placement) g.play(sim::formatShotText({b.placement->x, b.placement->y, 0, 0, 0}));
      g.play(sim::formatShotText(b.shot));
      ++shots;
      ASSERT_EQ(sim::positionChecksum(g.clients[0].s), sim::positionChecksum(g.clients[1].s)) << "shot " << shots;
    }
    EXPECT_TRUE(g.ended()) << "no winner after " << shots << " shots";
    const int a = g.clients[0].s.endResult;
    EXPECT_TRUE(a == 1 || a == 2) << a;
    EXPECT_EQ(g.clients[1].s.endResult, rules::test::mirroredResult(a));
  }
}

// Plays strength-0 bots against each other as the bot plays its games: the
// seed from the rack and the shot number, the strength widened by the shots
// without a pot. The number of shots when it ended, or nothing.
std::optional<int> shotsToTheEnd(GameKind kind, int rackSeed, int maxShots, bool widenInDrought) {
  rules::test::TwoClients g(kind, rackSeed, rules::FoulAnswer::TakeTurn);
  PotDrought drought;
  drought.start(g.clients[0].s);
  for (int shots = 0; shots < maxShots; ++shots) {
    if (g.ended()) return shots;
    const std::optional<int> k = g.shooter();
    if (!k) return std::nullopt;
    const sim::TableState& own = g.clients[*k].s;
    const int strength = widenInDrought ? strengthInDrought(0, drought.shots()) : 0;
    const BotShot b = chooseShot(own, options(strength, static_cast<std::uint32_t>(rackSeed * 1000 + shots)));
    if (b.placement) g.play(sim::formatShotText({b.placement->x, b.placement->y, 0, 0, 0}));
    g.play(sim::formatShotText(b.shot));
    drought.shotPlayed(g.clients[0].s);
  }
  return g.ended() ? std::optional<int>(maxShots) : std::nullopt;
}

// Racks where two first-sensible-stroke bots froze the cue ball on the end
// cushion and traded the same soft safety for ever (found by playing 300
// racks); looking harder once nothing is potted ends every one of them.
TEST(ShotSearch, ADroughtOfPotsWidensTheSearchUntilTheGameEnds) {
  ASSERT_FALSE(shotsToTheEnd(GameKind::EightBall, 270, 300, false).has_value())
      << "rack 270 no longer stalls at strength 0: the racks below show nothing";
  for (const int rackSeed : {48, 131, 270, 281}) {
    const std::optional<int> shots = shotsToTheEnd(GameKind::EightBall, rackSeed, 300, true);
    EXPECT_TRUE(shots.has_value()) << "rack " << rackSeed << " still going after 300 shots";
  }
}

TEST(ShotSearch, ADroughtCountsShotsSinceABallLeftTheTableOrAScoreWentUp) {
  RulesTable t(GameKind::Snooker);
  PotDrought drought;
  drought.start(t.s);
  drought.shotPlayed(t.s);
  drought.shotPlayed(t.s);
  EXPECT_EQ(drought.shots(), 2);
  t.s.myScore += 5;  // a colour potted and respotted
  drought.shotPlayed(t.s);
  EXPECT_EQ(drought.shots(), 0);
  drought.shotPlayed(t.s);
  t.s.balls[1].x = sim::pottedColumnX(t.s.kind());  // a red gone
  drought.shotPlayed(t.s);
  EXPECT_EQ(drought.shots(), 0);
  drought.shotPlayed(t.s);
  drought.start(t.s);
  EXPECT_EQ(drought.shots(), 0) << "a new game starts without a drought";

  struct Case {
    int strength, shots, expected;
  } const cases[] = {{0, 0, 0},
                     {0, WiderSearchAfter - 1, 0},
                     {0, WiderSearchAfter, 1},
                     {2, WiderSearchAfter, 2},
                     {0, WidestSearchAfter, 2},
                     {1, 1000, 2}};
  for (const Case& c : cases)
    EXPECT_EQ(strengthInDrought(c.strength, c.shots), c.expected) << c.strength << " after " << c.shots;
}

}  // namespace
}  // namespace qv::bot
