// Snooker rules on real shots, each case from both clients: scores, fouls,
// penalties, re-spotting, the ball on, the turn and the end of the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "rules/snooker.h"
#include "mirrored_result.h"
#include "rules_table.h"

namespace qv::rules::test {
namespace {

using sim::GameKind;

// These are ball numbers, as used to index the balls, not values: Red2 is ball 2 and still worth
// one point, while a ballOn of 2 means the yellow.
constexpr int Red = 1, Red2 = 2, Red3 = 3;
// setUp loops from Yellow up to Black, so these six numbers must stay consecutive and in this
// order.
constexpr int Yellow = colourBall(2), Green = colourBall(3), Brown = colourBall(4), Blue = colourBall(5),
              Pink = colourBall(6), Black = colourBall(7);

// Each shot text works only with the positions its helper below sets up. If either changes, other
// balls may drop, which the check on the drops is there to catch.
constexpr const char* PotClean = "841.21.25.490.500.";    // cue (741,121) pots (791,71), cue draws back
constexpr const char* PotScratch = "841.21.25.490.470.";  // the same with follow: the cue ball goes in too
constexpr const char* Combination = "841.21.40.490.485.";  // cue (701,161) -> (771,91) -> (801,61) into the corner
constexpr const char* TwoPockets = "841.31.45.490.500.";   // cue (741,121): (791,71) and (819,419) both drop
constexpr const char* Miss = "400.31.20.490.485.";         // cue (400,231) to the top cushion, touching nothing

// The target lies at the same point whichever ball it is, so one shot text serves for a red, the
// pink or the black, and only the rules' answer differs.
std::vector<Placed> pot(int target) { return {{0, 741, 121}, {target, 791, 71}}; }
// The ball named first is the one the cue ball meets; the second is the one that drops. This
// separates the ball hit from the ball potted.
std::vector<Placed> combination(int first, int second) { return {{0, 701, 161}, {first, 771, 91}, {second, 801, 61}}; }
std::vector<Placed> twoPockets(int first, int second) { return {{0, 741, 121}, {first, 791, 71}, {second, 819, 419}}; }

// Left-out fields give the common case: a red on, spare reds remaining, no score, no foul and the
// shooter to play again. Designated initialisers must follow the order of declaration, so moving a
// field here breaks the cases that name it.
struct Case {
  const char* name;
  std::vector<Placed> balls;  // besides these: reds as `redsOnTable`, colours on their spots unless listed in `coloursGone`
  const char* shot;
  // What the shot must physically pot, with 0 for the cue ball. It is a precondition of the case
  // rather than a result of the rules, and the order of the drops doesn't matter.
  std::vector<int> drops{};
  // A value: 0 for any colour, 1 for a red, 2 to 7 for the colour due. The lists of colours in
  // this struct hold ball numbers instead.
  int ballOn = 1;
  // Reds named in `balls` come on top of these. Zero therefore makes a potted red the last one,
  // because all the others are parked as already down.
  int redsOnTable = 3;  // spare reds far from the action
  std::vector<int> coloursGone{};
  int myScore = 0, opponentScore = 0;
  // Expected, from the shooter's client.
  bool foul = false;
  int points = 0;
  int penalty = 0;
  int ballOnAfter = 0;
  // From the shooter's client: 1 the shooter plays on, 2 the opponent plays, 4 the opponent has
  // the cue ball in hand. It is not checked once the frame has ended.
  int turnCode = 1;
  std::vector<int> respotted{};  // colours back on their spot (or right of it)
  std::vector<int> stayDown{};
  // 0 while play goes on, 1 when the shooter wins, 2 when the shooter loses.
  int endResult = 0;
};

struct Played {
  RulesTable table;
  ShotOutcome outcome;
};

// Spare reds, well away from every shot below.
const Placed SpareReds[] = {{Red3 + 1, 500, 380}, {Red3 + 2, 540, 380}, {Red3 + 3, 580, 380}, {Red3 + 4, 620, 380}};

// Later writes win here: first all balls are parked, then the colours go to their spots, then the
// spare reds, then the case's own balls. That order lets pot(Pink) take the pink off its spot
// without listing it as gone.
void setUp(RulesTable& t, const Case& c, bool shooterView) {
  sim::Point points[sim::MaxBalls];
  // Off the table to the left, 5 apart so that no two share a point: ball 3 gets y 55. The cue
  // ball is parked as well, so each case has to place it.
  for (int i = 0; i < t.s.ballCount(); ++i) points[i] = {-15.0f, 40.0f + 5.0f * static_cast<float>(i)};
  for (int colour = Yellow; colour <= Black; ++colour)
    if (std::find(c.coloursGone.begin(), c.coloursGone.end(), colour) == c.coloursGone.end())
      points[colour] = sim::snookerSpot(colour);
  // The second bound keeps the loop inside SpareReds, which has four entries.
  for (int k = 0; k < c.redsOnTable && k < 4; ++k) points[SpareReds[k].ball] = {SpareReds[k].x, SpareReds[k].y};
  for (const Placed& p : c.balls) points[p.ball] = {p.x, p.y};
  sim::placeBalls(t.s, points, t.s.ballCount());
  t.s.objectiveGroup = c.ballOn;
  // A new rack starts with the cue ball in the D, so the flag has to be cleared for a case that
  // begins in mid-frame.
  t.s.cueToD = false;
  // The case states its scores from the shooter's side; the other client must start with them
  // swapped.
  t.s.myScore = shooterView ? c.myScore : c.opponentScore;
  t.s.opponentScore = shooterView ? c.opponentScore : c.myScore;
}

// The answer has to be set before the shot, because the foul question is put while the shot is
// being run. The default, TakeTurn, is what makes a turn code of 2 right for the shooter after an
// ordinary foul.
Played play(const Case& c, bool shooterView, FoulAnswer answer = FoulAnswer::TakeTurn) {
  Played p{RulesTable(GameKind::Snooker, shooterView), {}};
  setUp(p.table, c, shooterView);
  p.table.recorder.answer = answer;
  p.outcome = p.table.shoot(c.shot);
  return p;
}

// Coordinates are cut to whole numbers when a colour comes back, so the spot is cut the same way
// before comparing. Only x may be larger, as an occupied spot moves the colour to the right and
// never up or down.
bool nearSpot(const sim::TableState& s, int colour) {
  const sim::Point spot = sim::snookerSpot(colour);
  const sim::Ball& b = s.balls[colour];
  return b.onTable() && b.y == static_cast<float>(static_cast<int>(spot.y)) && b.x >= static_cast<float>(static_cast<int>(spot.x));
}

std::vector<Case> cases() {
  std::vector<Case> v;
  auto add = [&](Case c) { v.push_back(std::move(c)); };
  add({.name = "a red potted: one point, a colour next, same player", .balls = pot(Red), .shot = PotClean,
       .drops = {Red}, .points = 1, .ballOnAfter = 0, .turnCode = 1});
  add({.name = "two reds in one shot score one point", .balls = twoPockets(Red, Red2), .shot = TwoPockets,
       .drops = {Red, Red2}, .points = 1, .ballOnAfter = 0, .turnCode = 1});
  add({.name = "a red and then the cue ball: four to the opponent, the red stays down, ball in hand in the D",
       .balls = pot(Red), .shot = PotScratch, .drops = {Red, 0}, .foul = true, .penalty = 4, .ballOnAfter = 1,
       .turnCode = 4});
  add({.name = "the pink hit first when a red is on: six to the opponent, the pink comes back", .balls = pot(Pink),
       .shot = PotClean, .drops = {Pink}, .foul = true, .penalty = 6, .ballOnAfter = 1, .turnCode = 2,
       .respotted = {Pink}});
  add({.name = "a colour on, the blue potted: five points, the blue back, a red next",
       .balls = pot(Blue), .shot = PotClean, .drops = {Blue}, .ballOn = 0, .points = 5, .ballOnAfter = 1,
       .turnCode = 1, .respotted = {Blue}});
  // The red hit is worth 1, so the minimum of four applies. It stays down, and the fouled player
  // starts on a red.
  add({.name = "a colour on, a red hit first: four", .balls = pot(Red), .shot = PotClean, .drops = {Red},
       .ballOn = 0, .foul = true, .penalty = 4, .ballOnAfter = 1, .turnCode = 2});
  add({.name = "a colour on, yellow and green together: foul, both come back",
       .balls = twoPockets(Yellow, Green), .shot = TwoPockets, .drops = {Yellow, Green}, .ballOn = 0, .foul = true,
       .penalty = 4, .ballOnAfter = 1, .turnCode = 2, .respotted = {Yellow, Green}});
  // The blue is only touched and never drops, so the penalty of 5 comes from the first contact,
  // and there is nothing to put back.
  add({.name = "a red on, a red potted off the blue: foul of the blue's value", .balls = combination(Blue, Red),
       .shot = Combination, .drops = {Red}, .foul = true, .penalty = 5, .ballOnAfter = 1, .turnCode = 2});
  add({.name = "the cue ball touches nothing: four", .balls = {{0, 400, 231}}, .shot = Miss, .foul = true,
       .penalty = 4, .ballOnAfter = 1, .turnCode = 2});
  // The last red and the colours in order.
  add({.name = "the last red potted: a colour next", .balls = pot(Red), .shot = PotClean, .drops = {Red},
       .redsOnTable = 0, .points = 1, .ballOnAfter = 0, .turnCode = 1});
  // No red is left, but the pink was taken as a free choice, so it scores 6 and returns. With no
  // colour gone, the sequence then starts at the yellow.
  add({.name = "the colour after the last red comes back and the yellow is on", .balls = pot(Pink),
       .shot = PotClean, .drops = {Pink}, .ballOn = 0, .redsOnTable = 0, .points = 6, .ballOnAfter = 2,
       .turnCode = 1, .respotted = {Pink}});
  add({.name = "final sequence: the yellow potted stays down, the green is on", .balls = pot(Yellow),
       .shot = PotClean, .drops = {Yellow}, .ballOn = 2, .redsOnTable = 0, .points = 2, .ballOnAfter = 3,
       .turnCode = 1, .stayDown = {Yellow}});
  add({.name = "final sequence: the blue first when the green is on", .balls = pot(Blue), .shot = PotClean,
       .drops = {Blue}, .ballOn = 3, .redsOnTable = 0, .coloursGone = {Yellow}, .foul = true, .penalty = 5,
       .ballOnAfter = 3, .turnCode = 2, .respotted = {Blue}});
  // The yellow was due and still comes back, because it didn't drop alone. Yellow and green are
  // worth 2 and 3, both below the minimum, so the penalty is 4.
  add({.name = "final sequence: the colour on with another colour is a foul, both come back",
       .balls = twoPockets(Yellow, Green), .shot = TwoPockets, .drops = {Yellow, Green}, .ballOn = 2,
       .redsOnTable = 0, .foul = true, .penalty = 4, .ballOnAfter = 2, .turnCode = 2,
       .respotted = {Yellow, Green}});
  // The end of the frame.
  add({.name = "the black potted last by the player ahead wins", .balls = pot(Black), .shot = PotClean,
       .drops = {Black}, .ballOn = 7, .redsOnTable = 0, .coloursGone = {Yellow, Green, Brown, Blue, Pink},
       .myScore = 40, .opponentScore = 30, .points = 7, .ballOnAfter = 8, .stayDown = {Black}, .endResult = 1});
  // The shooter reaches 20 + 7 = 27 against 30: potting the last ball doesn't win the frame by
  // itself.
  add({.name = "the black potted last by the player behind loses", .balls = pot(Black), .shot = PotClean,
       .drops = {Black}, .ballOn = 7, .redsOnTable = 0, .coloursGone = {Yellow, Green, Brown, Blue, Pink},
       .myScore = 20, .opponentScore = 30, .points = 7, .ballOnAfter = 8, .stayDown = {Black}, .endResult = 2});
  // 23 + 7 = 30 levels the scores. The black returns, so the ball on stays 7 instead of moving on
  // to 8.
  add({.name = "level after the black: it is re-spotted and play goes on", .balls = pot(Black), .shot = PotClean,
       .drops = {Black}, .ballOn = 7, .redsOnTable = 0, .coloursGone = {Yellow, Green, Brown, Blue, Pink},
       .myScore = 23, .opponentScore = 30, .points = 7, .ballOnAfter = 7, .turnCode = 1, .respotted = {Black}});
  // The foul cancels the black's 7 points and gives 4 away, so a lead of 40 to 37 becomes 40 to
  // 41. The black stays down all the same, which ends the frame.
  add({.name = "the black with the cue ball: four to the opponent decide", .balls = pot(Black),
       .shot = PotScratch, .drops = {Black, 0}, .ballOn = 7, .redsOnTable = 0,
       .coloursGone = {Yellow, Green, Brown, Blue, Pink}, .myScore = 40, .opponentScore = 37, .foul = true,
       .penalty = 4, .ballOnAfter = 8, .stayDown = {Black}, .endResult = 2});
  return v;
}

// Each case runs on two fresh tables, once as the client that shoots and once as the one that
// receives the shot. The first is checked against the case, the second against the first.
TEST(SnookerRules, EveryCaseFromBothClients) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const Played shooter = play(c, true);
    const Played other = play(c, false);
    const sim::TableState& s = shooter.table.s;

    std::vector<int> drops = shooter.table.recorder.drops, expected = c.drops;
    std::sort(drops.begin(), drops.end());
    std::sort(expected.begin(), expected.end());
    // ASSERT leaves the whole test, not just this case: if the physics gave other drops, the
    // checks on the rules below would mean nothing.
    ASSERT_EQ(drops, expected) << "the shot no longer does what the case needs";

    EXPECT_EQ(shooter.outcome.verdict.foul, c.foul);
    EXPECT_EQ(shooter.outcome.verdict.points, c.points);
    EXPECT_EQ(shooter.outcome.verdict.penalty, c.penalty);
    EXPECT_EQ(s.myScore, c.myScore + c.points);
    EXPECT_EQ(s.opponentScore, c.opponentScore + c.penalty);
    EXPECT_EQ(s.objectiveGroup, c.ballOnAfter);
    EXPECT_EQ(s.endResult, c.endResult);
    if (c.endResult == 0) { EXPECT_EQ(turnCode(s), c.turnCode); }
    for (int colour : c.respotted) EXPECT_TRUE(nearSpot(s, colour)) << "colour " << colour;
    for (int colour : c.stayDown) EXPECT_FALSE(s.balls[colour].onTable()) << "colour " << colour;
    EXPECT_EQ(s.stats[0].fouls, c.foul ? 1 : 0);
    // The result must be reported exactly once at the end of the frame, and not at all while play
    // goes on.
    EXPECT_EQ(shooter.table.recorder.reports, c.endResult ? 1 : 0);
    if (c.endResult) { EXPECT_EQ(shooter.table.recorder.won, c.endResult == 1); }
    // The cue ball is in hand (in the D) exactly when it went down.
    const bool cueWentDown = std::find(c.drops.begin(), c.drops.end(), 0) != c.drops.end();
    EXPECT_EQ(s.cueToD, cueWentDown);
    if (cueWentDown) { EXPECT_EQ(s.balls[0].x, sim::cueStart(GameKind::Snooker).x); }

    // The other client: the same table, mirrored scores, turn and result.
    const sim::TableState& o = other.table.s;
    // Both clients simulate the shot for themselves, so the balls, including those put back on
    // their spots, have to end in the same places.
    EXPECT_EQ(sim::positionChecksum(o), sim::positionChecksum(s));
    EXPECT_EQ(o.myScore, s.opponentScore);
    EXPECT_EQ(o.opponentScore, s.myScore);
    EXPECT_EQ(o.objectiveGroup, s.objectiveGroup);
    EXPECT_EQ(o.endResult, mirroredResult(s.endResult));
    if (c.endResult == 0) { EXPECT_EQ(turnCode(o), mirroredTurnCode(turnCode(s))); }
    EXPECT_EQ(o.cueToD, s.cueToD);
  }
}

// The two clients take different paths after one foul: the offender's stops and waits, while the
// other asks its player at once. They agree on the turn only after applyOpponentFoulAnswer has run
// on the offender's table.
TEST(SnookerRules, AFoulLeavingTheCueBallOnTheTableIsDecidedByTheFouledPlayer) {
  const Case pinkFirst{.name = "pink first", .balls = pot(Pink), .shot = PotClean, .drops = {Pink}};
  for (const FoulAnswer answer : {FoulAnswer::TakeTurn, FoulAnswer::GiveTurn}) {
    Played offender = play(pinkFirst, true, answer);
    Played fouled = play(pinkFirst, false, answer);
    ASSERT_EQ(offender.outcome.verdict.penalty, 6);
    // The offender waits for the answer and meanwhile may not shoot.
    EXPECT_TRUE(offender.outcome.awaitingFoulAnswer);
    EXPECT_FALSE(offender.table.s.myTurn);
    EXPECT_EQ(offender.table.recorder.foulQuestions, 0);
    // The fouled player is asked once and the answer sets its turn.
    EXPECT_TRUE(fouled.outcome.foulChoiceAnswered);
    EXPECT_EQ(fouled.table.recorder.foulQuestions, 1);
    EXPECT_EQ(fouled.table.s.myTurn, answer == FoulAnswer::TakeTurn);
    // The answer arrives at the offender: both clients agree on the turn.
    applyOpponentFoulAnswer(offender.table.s, answer);
    EXPECT_EQ(turnCode(offender.table.s), mirroredTurnCode(turnCode(fouled.table.s)));
    EXPECT_FALSE(offender.table.s.foulFlag);
  }
}

TEST(SnookerRules, NoChoiceWhenTheCueBallWentDown) {
  const Case inOff{.name = "in-off", .balls = pot(Red), .shot = PotScratch, .drops = {Red, 0}};
  Played offender = play(inOff, true);
  Played fouled = play(inOff, false);
  EXPECT_FALSE(offender.outcome.awaitingFoulAnswer);
  EXPECT_FALSE(fouled.outcome.foulChoiceAnswered);
  EXPECT_EQ(fouled.table.recorder.foulQuestions, 0);
  EXPECT_EQ(turnCode(fouled.table.s), 3);  // in hand, in the D

  // The fouled player places the cue ball in the D; the offender's client runs
  // the placement and still shows the ball in the fouled player's hand.
  RulesTable& t = offender.table;
  // The offender's table has myTurn false, so this runs as the opponent's shot. It touches no
  // ball, yet as a placement it is no foul: the turn code stays 4 and the opponent's score stays
  // at the 4 from the in-off.
  const ShotOutcome placed = t.shoot("200.231.0.0.0.");
  EXPECT_FALSE(placed.verdict.foul);
  EXPECT_EQ(placed.verdict.penalty, 0);
  EXPECT_EQ(turnCode(t.s), 4);
  EXPECT_TRUE(t.s.cueToD);
  EXPECT_EQ(t.s.opponentScore, 4);
}

TEST(SnookerRules, CueToDFollowsTheCueBall) {
  RulesTable t(GameKind::Snooker);
  EXPECT_TRUE(t.s.cueToD);  // at the rack
  t.place({{0, 400, 231}, {Red, 500, 380}, {Pink, 600, 100}});
  t.shoot(Miss);
  EXPECT_FALSE(t.s.cueToD);
  // The miss passed the turn on, and shoot takes the shot's origin from myTurn, so without this
  // the next shot would run as the opponent's.
  t.s.myTurn = true;
  t.place({{0, 741, 121}, {Red, 791, 71}, {Red2, 500, 380}});
  t.shoot(PotScratch);
  EXPECT_TRUE(t.s.cueToD);
}

TEST(SnookerRules, AColourWhoseSpotIsTakenGoesToTheFirstFreePlaceOnItsRight) {
  // A red sits on the pink spot when the pink is potted as the colour on.
  RulesTable t(GameKind::Snooker);
  const sim::Point pinkSpot = sim::snookerSpot(Pink);
  t.place({{0, 741, 121}, {Pink, 791, 71}, {Red, pinkSpot.x, pinkSpot.y}, {Black, 758, 231}});
  // With any colour on, potting the pink is legal and it has to come back, which makes the rules
  // look for a place beside the red on its spot.
  t.s.objectiveGroup = 0;
  t.shoot(PotClean);
  ASSERT_TRUE(t.dropped(Pink));
  // Two balls just touch when their centres are two radii apart, so this is the nearest x that
  // clears the red. The checks allow 1 either way, as the final position is cut to a whole number.
  const float minX = pinkSpot.x + 2.0f * t.s.table.radius;
  EXPECT_GT(t.s.balls[Pink].x, minX - 1.0f);
  EXPECT_LE(t.s.balls[Pink].x, minX + 1.0f);
  EXPECT_EQ(t.s.balls[Pink].y, static_cast<float>(static_cast<int>(pinkSpot.y)));

  // A cluster along the middle line pushes the black far to the right.
  RulesTable c(GameKind::Snooker);
  const sim::Point blackSpot = sim::snookerSpot(Black);
  // Centres 20.5 apart leave no gap wide enough for the black, so it must pass all three reds and
  // land beyond the last, about another 20 to its right.
  c.place({{0, 200, 100}, {Red, blackSpot.x, blackSpot.y}, {Red2, blackSpot.x + 20.5f, blackSpot.y},
           {Red3, blackSpot.x + 41.0f, blackSpot.y}});
  respotColour(c.s, Black);
  EXPECT_GT(c.s.balls[Black].x, blackSpot.x + 41.0f + 20.0f - 1.0f);
  EXPECT_EQ(c.s.balls[Black].x, static_cast<float>(static_cast<int>(c.s.balls[Black].x)));
  // A free spot is used as it is, truncated.
  RulesTable f(GameKind::Snooker);
  f.place({{0, 200, 100}});
  respotColour(f.s, Yellow);
  EXPECT_EQ(f.s.balls[Yellow].x, static_cast<float>(static_cast<int>(sim::snookerSpot(Yellow).x)));
  EXPECT_EQ(f.s.balls[Yellow].y, static_cast<float>(static_cast<int>(sim::snookerSpot(Yellow).y)));
}

// Outside an online game the blue drops and returns to its spot, but neither score moves and the
// turn stays with the local player.
TEST(SnookerRules, PracticeScoresNothingAndPutsColoursBack) {
  RulesTable t(GameKind::Snooker);
  t.s.onlineGame = false;
  t.s.opponentNick.clear();
  t.place({{0, 741, 121}, {Blue, 791, 71}, {Red, 500, 380}});
  t.shoot(PotClean);
  EXPECT_TRUE(t.dropped(Blue));
  EXPECT_TRUE(nearSpot(t.s, Blue));
  EXPECT_EQ(t.s.myScore, 0);
  EXPECT_EQ(t.s.opponentScore, 0);
  EXPECT_TRUE(t.s.myTurn);
  EXPECT_TRUE(t.s.foulFlag);
  EXPECT_TRUE(t.s.shotConfirmed);
}

TEST(SnookerRules, TheMaskMarksTheKindOfEveryBallPotted) {
  RulesTable t(GameKind::Snooker);
  t.place({{0, 741, 121}, {Yellow, 791, 71}, {Green, 819, 419}, {Red, 500, 380}});
  // The listener is driven by a runner directly, without the end-of-shot handling in shoot, so the
  // mask can be read just as the drops left it. It is declared first because the runner holds a
  // pointer to it.
  RulesListener rules(t.s, sim::ShotOrigin::Own);
  sim::ShotRunner runner(t.s, &rules);
  runner.run(sim::ShotOrigin::Own, sim::parseShotText(TwoPockets));
  EXPECT_STREQ(t.s.colourPottedMask, "0110000");
}

}  // namespace
}  // namespace qv::rules::test
