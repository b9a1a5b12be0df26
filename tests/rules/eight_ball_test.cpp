// Eight-ball rules on real shots: each case is played from the shooter's
// client, from the other player's client and by observers of either player,
// and all of them must tell the same story.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "rules/eight_ball.h"
#include "mirrored_result.h"
#include "rules_table.h"

namespace qv::rules::test {
namespace {

using sim::GameKind;

// Ball numbers by group.
constexpr int Plain = 1, Plain2 = 3, Striped = 2, Striped2 = 4, Black = BlackBall;

// Shots that were found to do what their names say on this table.
constexpr const char* PotClean = "841.21.25.490.500.";    // cue (741,121) pots (791,71), cue draws back
// A shot text holds the aim point, the power and the spin point. This one differs from PotClean
// just in the last number, 470 against 500, so the two can share one layout.
constexpr const char* PotScratch = "841.21.25.490.470.";  // the same with follow: the cue ball goes in too
// All three balls and the aim point lie on one 45 degree line where x + y = 862, for example 701 +
// 161 and 802 + 60. A position moved off that line would no longer pass the hit on straight.
constexpr const char* Combination = "841.21.40.490.485.";  // cue (701,161) -> (771,91) -> (802,60) into the corner
// The aim point adds up to 872 while cue ball and first ball add up to 862, so the first ball is
// met off centre.
constexpr const char* TwoPockets = "836.36.60.490.500.";   // cue (741,121): (791,71) and (819,419) both drop
constexpr const char* Soft = "500.231.2.490.485.";         // cue (400,231) nudges (430,231), nothing reaches a cushion
// The cue ball runs straight up x = 400, clear of the fillers at x = 200 and the black at x = 600.
// Reaching a cushion matters: it leaves the missing contact as the one foul of the shot.
constexpr const char* Miss = "400.31.20.490.485.";         // cue (400,231) to the top cushion, touching nothing
// With neither a contact nor a cushion, two foul reasons compete, which is what the case using
// this shot needs.
constexpr const char* Creep = "500.231.1.490.485.";        // cue (400,231) rolls a little and stops
constexpr const char* ScratchAlone = "841.21.20.490.485.";  // cue (791,71) straight into the corner

// The target's number decides what the pot means, an own ball, an opponent's ball or the black,
// while the geometry stays the one the shot text was made for.
std::vector<Placed> pot(int target) { return {{0, 741, 121}, {target, 791, 71}}; }
// The first ball is the one touched and the second is the one that drops. Swapping the two
// arguments turns a legal shot into a foul.
std::vector<Placed> combination(int first, int second) { return {{0, 701, 161}, {first, 771, 91}, {second, 802, 60}}; }
std::vector<Placed> twoPockets(int first, int second) { return {{0, 741, 121}, {first, 791, 71}, {second, 819, 419}}; }
std::vector<Placed> soft(int target) { return {{0, 400, 231}, {target, 430, 231}}; }
// The position has to match the shot: (400,231) for Miss and Creep, (791,71) for ScratchAlone.
std::vector<Placed> cueOnly(float x, float y) { return {{0, x, y}}; }

// One shot with its set-up and the outcome the shooter should see. The expectations for the other
// client are derived from these by mirroring, so a case is written once. Initialisers must follow
// the order of the fields.
struct Case {
  const char* name;
  int shooterGroup;  // 0 open table
  std::vector<Placed> balls;
  const char* shot;
  std::vector<int> drops{};  // what the shot must pot (in any order), to prove the set-up
  // The filler keeps a plain ball on the table, so group 1 does not count as cleared. Cases that
  // need the plains cleared before or by the shot set this to false.
  bool keepPlainFiller = true;
  bool keepStripedFiller = true;
  bool keepBlack = true;
  // Any count above 0 puts the shot after the break; the break cases set 0.
  int shotCount = 5;
  // Expected, from the shooter's client.
  bool foul = false;
  int reason = 0;  // message number, 0 none
  // 1 and 2 are the shooter's and the other player's turn, 3 and 4 the same with the ball in hand.
  // The value is not checked when the shot ends the game.
  int turnCode = 2;
  // 0 could not serve as the mark for unchanged, because it is a real expectation: the table stays
  // open.
  int group = -1;  // -1: unchanged
  // 1 is a win and 2 a loss for the shooter; 0 means that the game goes on.
  int endResult = 0;
};

// Copies of what the checks need, since the table and its recorder end with play().
struct View {
  sim::TableState s;
  int reports = 0;
  bool won = false, lost = false;
  std::vector<int> drops{};
};

enum class Client { Shooter, Other, ObserverOfShooter, ObserverOfOther };

// Builds the same position for each viewpoint, sets the groups and the turn as that client would
// hold them, and runs the same shot text. Differences between the returned views therefore come
// from the viewpoint alone.
View play(const Case& c, Client client) {
  const bool shooterSide = client == Client::Shooter || client == Client::ObserverOfShooter;
  RulesTable t(GameKind::EightBall, client == Client::Shooter);
  std::vector<Placed> balls = c.balls;
  if (c.keepPlainFiller) balls.push_back({Plain2, 200, 100});
  if (c.keepStripedFiller) balls.push_back({Striped2, 200, 360});
  // A black placed by the case must not be added again: points is filled by ball number, so a
  // second entry would move it from its place to (600,400).
  if (c.keepBlack && std::none_of(balls.begin(), balls.end(), [](const Placed& p) { return p.ball == Black; }))
    balls.push_back({Black, 600, 400});
  sim::Point points[sim::MaxBalls];
  // Every ball starts in the column of potted balls, 5 apart, so ball 3 waits at y = 55. The next
  // loop brings the placed ones back onto the table, and the rest count as down.
  for (int i = 0; i < t.s.ballCount(); ++i) points[i] = {sim::pottedColumnX(GameKind::EightBall), 40.0f + 5.0f * static_cast<float>(i)};
  for (const Placed& p : balls) points[p.ball] = {p.x, p.y};
  sim::placeBalls(t.s, points, t.s.ballCount());
  t.s.shotCount = c.shotCount;
  const int shooterGroup = c.shooterGroup;
  const int otherGroup = sim::oppositeGroup(shooterGroup);
  // An observer keeps the watched player's group and turn in fields of their own, and myTurn stays
  // false because an observer does not play.
  if (client == Client::ObserverOfShooter || client == Client::ObserverOfOther) {
    t.s.onlineGame = false;
    t.s.myTurn = false;
    t.s.observing = true;
    t.s.observerGroup = shooterSide ? shooterGroup : otherGroup;
    t.s.observerTurn = shooterSide ? 1 : 2;
  } else {
    t.s.myGroup = shooterSide ? shooterGroup : otherGroup;
  }
  t.shoot(c.shot);
  return {t.s, t.recorder.reports, t.recorder.won, t.recorder.lost, t.recorder.drops};
}

const std::vector<Case>& cases() {
  // The list is built once, on the first call, and handed out by reference; play() copies the
  // balls before adding fillers, so the cases stay unchanged.
  static const std::vector<Case> all = [] {
    std::vector<Case> v;
    auto add = [&](Case c) { v.push_back(std::move(c)); };
    add({.name = "break pots a striped ball: the breaker takes the stripes and shoots again", .shooterGroup = 0,
         .balls = pot(Striped), .shot = PotClean, .drops = {Striped}, .shotCount = 0, .turnCode = 1, .group = 2});
    // The foul costs the turn, yet the striped ball still gives the breaker group 2, and the other
    // client must end with group 1.
    add({.name = "a fouled break still decides the groups", .shooterGroup = 0, .balls = pot(Striped),
         .shot = PotScratch, .drops = {Striped, 0}, .shotCount = 0, .foul = true, .reason = 81, .turnCode = 4,
         .group = 2});
    add({.name = "the opponent's ball potted off an own ball: no foul, the turn passes", .shooterGroup = 1,
         .balls = combination(Plain, Striped), .shot = Combination, .drops = {Striped}, .turnCode = 2});
    // The same shot as in the case before with the balls swapped: a striped ball is touched first,
    // and potting an own ball does not make up for it.
    add({.name = "an own ball potted after hitting the opponent's first: foul", .shooterGroup = 1,
         .balls = combination(Striped, Plain), .shot = Combination, .drops = {Plain}, .foul = true, .reason = 77,
         .turnCode = 4});
    add({.name = "a clean pot keeps the turn", .shooterGroup = 1, .balls = pot(Plain), .shot = PotClean,
         .drops = {Plain}, .turnCode = 1});
    // Soft reaches no cushion either, so 80 would fit as well; the case shows that 78 comes first.
    add({.name = "black first while own balls are left", .shooterGroup = 1, .balls = soft(Black), .shot = Soft,
         .foul = true, .reason = 78, .turnCode = 4});
    add({.name = "black first on the open table", .shooterGroup = 0, .balls = soft(Black), .shot = Soft,
         .foul = true, .reason = 78, .turnCode = 4, .group = 0});
    add({.name = "the cue ball touches no ball", .shooterGroup = 1, .balls = cueOnly(400, 231), .shot = Miss,
         .foul = true, .reason = 79, .turnCode = 4});
    add({.name = "no ball reaches a cushion or a pocket", .shooterGroup = 1, .balls = soft(Plain), .shot = Soft,
         .foul = true, .reason = 80, .turnCode = 4});
    add({.name = "no contact and no cushion reads as no contact", .shooterGroup = 1, .balls = cueOnly(400, 231),
         .shot = Creep, .foul = true, .reason = 79, .turnCode = 4});
    // The cue ball also touched nothing, so 79 has to give way to 81.
    add({.name = "the cue ball potted alone reads as potted", .shooterGroup = 1, .balls = cueOnly(791, 71),
         .shot = ScratchAlone, .drops = {0}, .foul = true, .reason = 81, .turnCode = 4});
    add({.name = "an own ball and the cue ball potted", .shooterGroup = 2, .balls = pot(Striped), .shot = PotScratch,
         .drops = {Striped, 0}, .foul = true, .reason = 81, .turnCode = 4});
    // The black, every way it can drop.
    add({.name = "black potted legally after the group is cleared wins", .shooterGroup = 1, .balls = pot(Black),
         .shot = PotClean, .drops = {Black}, .keepPlainFiller = false, .endResult = 1});
    // A plain ball is touched first and there is no foul. The shot loses because the group was not
    // yet cleared when it began.
    add({.name = "the last own ball and the black in one shot lose", .shooterGroup = 1,
         .balls = twoPockets(Plain, Black), .shot = TwoPockets, .drops = {Plain, Black}, .keepPlainFiller = false,
         .endResult = 2});
    // The striped ball is hit first, which is legal on the open table, so the loss comes from the
    // black alone and no reason is expected.
    add({.name = "black potted on the break, without a foul, loses", .shooterGroup = 0,
         .balls = combination(Striped, Black), .shot = Combination, .drops = {Black}, .shotCount = 0,
         .endResult = 2});
    add({.name = "black potted directly on the open table loses", .shooterGroup = 0, .balls = pot(Black),
         .shot = PotClean, .drops = {Black}, .foul = true, .reason = 78, .endResult = 2});
    add({.name = "black potted with the cue ball loses though the group is cleared", .shooterGroup = 1,
         .balls = pot(Black), .shot = PotScratch, .drops = {Black, 0}, .keepPlainFiller = false, .foul = true,
         .reason = 81, .endResult = 2});
    add({.name = "black potted off an own ball while own balls remain loses", .shooterGroup = 1,
         .balls = combination(Plain, Black), .shot = Combination, .drops = {Black}, .endResult = 2});
    // Without the plain filler the group is cleared, which leaves the wrong first contact as the
    // cause of the loss.
    add({.name = "black potted after hitting the opponent's ball first loses", .shooterGroup = 1,
         .balls = combination(Striped, Black), .shot = Combination, .drops = {Black}, .keepPlainFiller = false,
         .foul = true, .reason = 77, .endResult = 2});
    return v;
  }();
  return all;
}

// Each case is played again from scratch for every viewpoint. The shooter's view is compared with
// the case, the other client with the mirrored values, and the observers with the player they
// watch.
TEST(EightBallRules, EveryCaseFromBothClientsAndBothObservers) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const View shooter = play(c, Client::Shooter);
    const View other = play(c, Client::Other);

    std::vector<int> drops = shooter.drops, expected = c.drops;
    // Both lists are sorted because a case names the potted balls in no particular order.
    std::sort(drops.begin(), drops.end());
    std::sort(expected.begin(), expected.end());
    // A wrong set-up ends the whole test here, since the rule checks below would judge a different
    // shot.
    ASSERT_EQ(drops, expected) << "the shot no longer does what the case needs";

    // The shooter's client.
    const std::string reason = c.reason ? msg(c.reason) : std::string{};
    EXPECT_EQ(shooter.s.foulReason, c.foul ? reason : std::string{});
    EXPECT_EQ(shooter.s.endResult, c.endResult);
    if (c.endResult == 0) { EXPECT_EQ(turnCode(shooter.s), c.turnCode); }
    // Without an expected change the group must still be the one the shooter started with.
    const int group = c.group >= 0 ? c.group : c.shooterGroup;
    EXPECT_EQ(shooter.s.myGroup, group);
    // Index 0 is the client's own player and 1 the opponent, so the same foul is looked for in
    // stats[1] on the other client.
    EXPECT_EQ(shooter.s.stats[0].fouls, c.foul ? 1 : 0);
    EXPECT_EQ(shooter.reports, c.endResult ? 1 : 0);
    if (c.endResult) { EXPECT_EQ(shooter.won, c.endResult == 1); }

    // The other client agrees, mirrored.
    EXPECT_EQ(other.drops, shooter.drops);
    // The text is the same on both sides, while the turn and the result are mirrored: code 4 for
    // the shooter is 3 for the other client.
    EXPECT_EQ(other.s.foulReason, shooter.s.foulReason);
    EXPECT_EQ(other.s.endResult, mirroredResult(c.endResult));
    if (c.endResult == 0) { EXPECT_EQ(turnCode(other.s), mirroredTurnCode(c.turnCode)); }
    EXPECT_EQ(other.s.myGroup, sim::oppositeGroup(group));
    EXPECT_EQ(other.s.stats[1].fouls, c.foul ? 1 : 0);
    // Both clients compute the shot themselves, so their final positions have to agree, not just
    // their verdicts.
    EXPECT_EQ(sim::positionChecksum(other.s), sim::positionChecksum(shooter.s));

    // Observers of either player show that player's own state.
    if (c.endResult == 0) {
      // Observers are compared while the game goes on, as the turn has no meaning after the end.
      const View watchingShooter = play(c, Client::ObserverOfShooter);
      const View watchingOther = play(c, Client::ObserverOfOther);
      EXPECT_EQ(watchingShooter.s.observerGroup, shooter.s.myGroup);
      EXPECT_EQ(watchingShooter.s.observerTurn, turnCode(shooter.s));
      EXPECT_EQ(watchingOther.s.observerGroup, other.s.myGroup);
      EXPECT_EQ(watchingOther.s.observerTurn, turnCode(other.s));
      EXPECT_FALSE(watchingShooter.s.myTurn);
      EXPECT_EQ(watchingShooter.reports, 0);
    }
  }
}

// The table is still open when the ball drops, so the pot has to be credited after the groups are
// decided: it must count for the opponent in stats[1].
TEST(EightBallRules, ThePotThatAssignsGroupsCountsForEitherPlayer) {
  // The opponent breaks and pots a plain ball: the opponent has the plains,
  // this client the stripes.
  RulesTable t(GameKind::EightBall, false);
  t.place({{0, 741, 121}, {Plain, 791, 71}, {Striped2, 200, 360}, {Plain2, 200, 100}, {Black, 600, 400}});
  t.s.shotCount = 0;
  t.shoot(PotClean);
  EXPECT_EQ(t.s.myGroup, 2);
  EXPECT_EQ(turnCode(t.s), 2);  // the breaker shoots again
  EXPECT_EQ(t.s.stats[1].potted, 1);
}

// Two shots on one table: a real foul first, then a shot with no power, which moves the cue ball
// and must leave the turn, the reason and the shot count alone.
TEST(EightBallRules, AReceivedPlacementKeepsTheBallInHandAndTheReason) {
  RulesTable t(GameKind::EightBall, false);
  t.place({{0, 400, 231}, {Plain, 430, 231}, {Striped2, 200, 360}, {Black, 600, 400}});
  t.s.myGroup = 2;
  t.shoot(Soft);  // the opponent fouls: no cushion
  ASSERT_EQ(turnCode(t.s), 3);
  EXPECT_EQ(t.s.foulReason, msg(80));
  // The turn is given away by hand while the ball in hand from the foul remains, which makes code
  // 4. The reason is set to 79 so that it differs from the 80 just produced and its survival can
  // be seen.
  t.s.myTurn = false;  // now the opponent places after a foul of ours
  t.s.foulReason = text::message(79);
  const int shots = t.s.shotCount;
  // With power 0 the first two numbers are the new place of the cue ball, not an aim point.
  const ShotOutcome out = t.shoot("300.300.0.0.0.");
  EXPECT_FALSE(out.verdict.foul);
  EXPECT_EQ(turnCode(t.s), 4);
  EXPECT_EQ(t.s.foulReason, msg(79));
  EXPECT_EQ(t.s.shotCount, shots);
  EXPECT_EQ(t.s.balls[0].x, 300.0f);
  EXPECT_EQ(t.s.balls[0].y, 300.0f);
}

// Practice is set up as no online game and no opponent name. The clean pot would otherwise assign
// group 2; here it assigns none, leaves the ball in hand and raises the foul count without a
// reason text.
TEST(EightBallRules, PracticeHasNoGroupsNoEndAndCountsEveryShotAsAFoul) {
  RulesTable t(GameKind::EightBall);
  t.s.onlineGame = false;
  t.s.opponentNick.clear();
  t.place({{0, 741, 121}, {Striped, 791, 71}, {Black, 600, 400}, {Plain, 200, 100}});
  t.shoot(PotClean);
  EXPECT_EQ(t.s.myGroup, 0);
  EXPECT_TRUE(t.s.myTurn);
  EXPECT_TRUE(t.s.foulFlag);
  EXPECT_TRUE(t.s.shotConfirmed);
  EXPECT_TRUE(t.s.foulReason.empty());
  EXPECT_EQ(t.s.stats[0].fouls, 1);
  // Even the black ends nothing.
  t.place({{0, 741, 121}, {Black, 791, 71}, {Plain, 200, 100}});
  // The statistics carry over from the first shot, so the second one brings the fouls to 2.
  t.shoot(PotClean);
  EXPECT_TRUE(t.dropped(Black));
  EXPECT_EQ(t.s.endResult, 0);
  EXPECT_EQ(t.recorder.reports, 0);
  EXPECT_EQ(t.s.stats[0].fouls, 2);
}

TEST(EightBallRules, APottedCueBallComesBackToItsStartPosition) {
  RulesTable t(GameKind::EightBall);
  t.place({{0, 791, 71}, {Plain, 200, 100}, {Striped2, 200, 360}, {Black, 600, 400}});
  t.s.myGroup = 1;
  t.shoot(ScratchAlone);
  EXPECT_EQ(t.s.balls[0].x, sim::cueStart(GameKind::EightBall).x);
  EXPECT_EQ(t.s.balls[0].y, sim::cueStart(GameKind::EightBall).y);
}

// myTurnAfter tells whose foul it was: false means that the local player shot and lost the turn.
// That decides whether myBallsLeft or opponentBallsLeft is consulted for the black, and whether
// touching group 1 or group 2 was wrong.
TEST(EightBallRules, FoulReasonOverwriteOrder) {
  struct Row {
    FoulReasonInput in;
    int expected;
  } rows[] = {
      // 77 for a foul of ours (turn gone) and of the opponent (turn ours).
      {{.firstTouched = Striped, .myGroup = 1, .myTurnAfter = false, .cushionOrPocket = true}, 77},
      {{.firstTouched = Plain, .myGroup = 1, .myTurnAfter = true, .cushionOrPocket = true}, 77},
      // Hitting an own ball is no reason.
      {{.firstTouched = Plain, .myGroup = 1, .myTurnAfter = false, .cushionOrPocket = true}, 0},
      // The black first: own balls left, or the last one went down in the shot.
      {{.firstTouched = Black, .myGroup = 1, .myTurnAfter = false, .cushionOrPocket = true, .myBallsLeft = 2}, 78},
      {{.firstTouched = Black, .myGroup = 1, .myTurnAfter = false, .ownPotted = true, .cushionOrPocket = true,
        .myBallsLeft = 0},
       78},
      {{.firstTouched = Black, .myGroup = 1, .myTurnAfter = true, .cushionOrPocket = true, .opponentBallsLeft = 1}, 78},
      {{.firstTouched = Black, .myGroup = 1, .myTurnAfter = false, .cushionOrPocket = true, .myBallsLeft = 0}, 0},
      // No contact overrides the wrong-ball text; no cushion only when nothing else was said.
      {{.firstTouched = 0, .myGroup = 1, .myTurnAfter = false, .cushionOrPocket = false}, 79},
      {{.firstTouched = Black, .myGroup = 0, .myTurnAfter = false, .cushionOrPocket = false}, 78},
      {{.firstTouched = Plain, .myGroup = 1, .myTurnAfter = false, .cushionOrPocket = false}, 80},
      // A potted cue ball overrides everything.
      {{.firstTouched = 0, .myGroup = 1, .myTurnAfter = false, .cushionOrPocket = false, .cueBallPotted = true}, 81},
      {{.firstTouched = Black, .myGroup = 1, .myTurnAfter = true, .cushionOrPocket = true, .cueBallPotted = true}, 81},
  };
  for (const Row& r : rows) EXPECT_EQ(foulReasonMessage(r.in), r.expected) << "first touched " << r.in.firstTouched;
}

// The reason is stored as finished text in the language active during the shot, so a later switch
// does not translate it.
TEST(EightBallRules, TheFoulReasonIsInTheActiveLanguage) {
  RulesTable t(GameKind::EightBall);
  text::setLanguage(text::Language::Lithuanian);
  t.place({{0, 400, 231}, {Plain, 200, 100}, {Striped2, 200, 360}, {Black, 600, 400}});
  t.s.myGroup = 1;
  t.shoot(Miss);
  // English is set again before the checks, so that msg(79) gives the English text and later tests
  // do not inherit Lithuanian.
  text::setLanguage(text::Language::English);
  EXPECT_EQ(t.s.foulReason, text::messageIn(text::Language::Lithuanian, 79));
  EXPECT_NE(t.s.foulReason, msg(79));
}

TEST(EightBallRules, TurnCodes) {
  EXPECT_EQ(turnCode(true, false), 1);
  EXPECT_EQ(turnCode(false, false), 2);
  EXPECT_EQ(turnCode(true, true), 3);
  EXPECT_EQ(turnCode(false, true), 4);
  // Mirroring swaps 1 with 2 and 3 with 4, so doing it twice must return the start: 3 becomes 4
  // and then 3 again.
  for (int c = 1; c <= 4; ++c) EXPECT_EQ(mirroredTurnCode(mirroredTurnCode(c)), c);
  EXPECT_EQ(mirroredTurnCode(3), 4);
}

}  // namespace
}  // namespace qv::rules::test
