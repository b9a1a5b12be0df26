// The snooker steps one at a time: one table of cases per step.
#include <gtest/gtest.h>

#include "rules/snooker_steps.h"

namespace qv::rules {
namespace {

// Ball values, and the ball on "any colour".
constexpr int Red = 1, Yellow = 2, Green = 3, Blue = 5, Pink = 6, Black = 7, AnyColour = 0;
// What dropped: character 0 a red, character v the colour of value v + 1.
constexpr const char* Nothing = "0000000";
// A place in the string says only whether that kind dropped, never how many, so two reds in one
// shot would give this same string as one.
constexpr const char* ARed = "1000000";
constexpr const char* TheYellow = "0100000";
constexpr const char* YellowAndGreen = "0110000";
// The blue is worth 5, so its mark stands at index 4. A mask built with the value itself as index
// would name the pink instead.
constexpr const char* TheBlue = "0000100";
constexpr const char* ThePink = "0000010";
constexpr const char* TheBlack = "0000001";
constexpr const char* RedAndBlue = "1000100";

// The rows let a colour stay down only when it is the numbered colour due, was hit first and
// dropped alone. The blue row meets the last two conditions, but ballOn is 0 there, so the blue
// still has to come back.
TEST(SnookerSteps, ColourStaysDown) {
  struct Row {
    const char* name;
    SnookerShot shot;
    // A value on the same scale as ballOn, not an index into the mask. The answer is given for one
    // colour at a time, which is why the yellow-and-green shot appears twice, once for each of the
    // two colours.
    int colour;
    bool staysDown;
  } rows[] = {
      {"the colour on, hit first, potted alone", {.ballOn = Yellow, .firstTouched = Yellow, .potted = TheYellow},
       Yellow, true},
      {"any colour on: every colour comes back", {.ballOn = AnyColour, .firstTouched = Blue, .potted = TheBlue}, Blue,
       false},
      {"a red on", {.ballOn = Red, .firstTouched = Pink, .potted = ThePink}, Pink, false},
      {"not hit first", {.ballOn = Yellow, .firstTouched = Green, .potted = TheYellow}, Yellow, false},
      {"potted with another colour", {.ballOn = Yellow, .firstTouched = Yellow, .potted = YellowAndGreen}, Yellow,
       false},
      {"the other colour of the two", {.ballOn = Yellow, .firstTouched = Yellow, .potted = YellowAndGreen}, Green,
       false},
      {"the black at the end", {.ballOn = Black, .firstTouched = Black, .potted = TheBlack}, Black, true},
  };
  // EXPECT lets the remaining rows run after a failure, and the row's name is the only thing that
  // tells which one failed, as they all share this statement.
  for (const Row& r : rows) EXPECT_EQ(colourStaysDown(r.shot, r.colour), r.staysDown) << r.name;
}

// Several foul rows differ from a legal one in a single field, so that field alone must turn the
// answer. The in-off row is the first row plus cueBallOff; the row with the blue potted on a red
// is the second row with another mask, so a correct first contact is not enough.
TEST(SnookerSteps, ShotIsFoul) {
  struct Row {
    const char* name;
    // Zero has two meanings in these fields: ballOn 0 accepts any colour, while firstTouched 0
    // means the cue ball reached nothing.
    SnookerShot shot;
    bool foul;
  } rows[] = {
      {"a red on, a red hit and potted", {.ballOn = Red, .firstTouched = Red, .potted = ARed}, false},
      {"a red on, a red hit, nothing potted", {.ballOn = Red, .firstTouched = Red, .potted = Nothing}, false},
      {"a colour on, the blue hit and potted", {.ballOn = AnyColour, .firstTouched = Blue, .potted = TheBlue}, false},
      {"the yellow due, hit and potted", {.ballOn = Yellow, .firstTouched = Yellow, .potted = TheYellow}, false},
      {"the cue ball went down",
       {.cueBallOff = true, .ballOn = Red, .firstTouched = Red, .potted = ARed}, true},
      {"nothing touched", {.ballOn = Red, .firstTouched = 0, .potted = Nothing}, true},
      {"the wrong ball first: the pink when a red is on", {.ballOn = Red, .firstTouched = Pink, .potted = Nothing},
       true},
      {"the wrong ball first: the green when the yellow is due",
       {.ballOn = Yellow, .firstTouched = Green, .potted = Nothing}, true},
      {"a red first when a colour is on", {.ballOn = AnyColour, .firstTouched = Red, .potted = Nothing}, true},
      {"something potted but not the kind hit first", {.ballOn = Red, .firstTouched = Red, .potted = TheBlue}, true},
      {"two colours potted", {.ballOn = AnyColour, .firstTouched = Yellow, .potted = YellowAndGreen}, true},
      {"a red potted when a colour is on", {.ballOn = AnyColour, .firstTouched = Blue, .potted = RedAndBlue}, true},
      {"a colour potted with a red when a red is on", {.ballOn = Red, .firstTouched = Red, .potted = RedAndBlue},
       true},
      {"the colour due not potted but another colour", {.ballOn = Yellow, .firstTouched = Yellow, .potted = TheBlue},
       true},
  };
  for (const Row& r : rows) EXPECT_EQ(snookerShotIsFoul(r.shot), r.foul) << r.name;
}

// A penalty is the value of the offending ball, but at least four: the pink hit first costs 6,
// while a red hit first, worth 1, is raised to 4. With a correct first contact the potted colour
// counts instead, so the blue dropping beside a red costs 5.
TEST(SnookerSteps, PointsAndPenalty) {
  struct Row {
    const char* name;
    // Fields left out take the defaults of SnookerShot, so the rows without a mask depend on its
    // default meaning that nothing dropped.
    SnookerShot shot;
    // Both flags are handed in, so this step prices a foul but doesn't judge the shot.
    // cueBallBelowZero outweighs the ball hit: its row touches the black, worth 7, and still
    // expects 4.
    bool foul, cueBallBelowZero;
    // In the order continues, points, penalty. No row has both points and a penalty: a foul
    // forfeits what was potted, even a red that was on.
    SnookerScore expected;
  } rows[] = {
      {"reds potted: one point, however many", {.ballOn = Red, .firstTouched = Red, .potted = ARed}, false, false, {true, 1, 0}},
      {"a colour on, the blue potted: its value",
       {.ballOn = AnyColour, .firstTouched = Blue, .potted = TheBlue}, false, false, {true, 5, 0}},
      {"the yellow due and potted", {.ballOn = Yellow, .firstTouched = Yellow, .potted = TheYellow}, false, false,
       {true, 2, 0}},
      {"nothing potted: nothing scored, no penalty", {.ballOn = Red, .firstTouched = Red}, false, false,
       {false, 0, 0}},
      {"the pink first when a red is on: its value", {.ballOn = Red, .firstTouched = Pink, .potted = ThePink}, true,
       false, {false, 0, 6}},
      {"a red first when a colour is on: at least four", {.ballOn = AnyColour, .firstTouched = Red, .potted = ARed},
       true, false, {false, 0, 4}},
      {"nothing touched: four", {.ballOn = Red, .firstTouched = 0}, true, false, {false, 0, 4}},
      {"the right ball first, the blue potted with it: the blue's value",
       {.ballOn = Red, .firstTouched = Red, .potted = RedAndBlue}, true, false, {false, 0, 5}},
      {"the right ball first, a foul with nothing potted: four", {.ballOn = Red, .firstTouched = Red}, true, false,
       {false, 0, 4}},
      {"the cue ball down costs four whatever was hit",
       {.cueBallOff = true, .ballOn = Red, .firstTouched = Black, .potted = ARed}, true, true, {false, 0, 4}},
      {"a placement scores nothing", {.withPower = false, .ballOn = Red, .potted = Nothing}, false, false,
       {false, 0, 0}},
  };
  for (const Row& r : rows) {
    const SnookerScore got = snookerScore(r.shot, r.foul, r.cueBallBelowZero);
    EXPECT_EQ(got.continues, r.expected.continues) << r.name;
    EXPECT_EQ(got.points, r.expected.points) << r.name;
    EXPECT_EQ(got.penalty, r.expected.penalty) << r.name;
  }
}

// While reds remain, a potted red leads to a colour and the other outcomes lead back to a red.
// With all 15 gone the expected ball agrees with coloursGone + 2: none gone gives 2, the yellow;
// one gone gives 3, the green. The exception is the last red potted cleanly, which still earns a
// free choice of colour first.
TEST(SnookerSteps, NextBallOn) {
  struct Row {
    const char* name;
    // Both counts already include the shot being judged: the row that pots the last red has
    // redsGone at 15, and the one that pots the yellow has coloursGone at 1.
    SnookerShot shot;
    // The mask can't settle the next ball without these flags. The last red potted gives any
    // colour when the player continues, but the yellow when the same pot came with a foul.
    bool foul, continues;
    // The value 8 names no ball. It is what follows the black, 6 + 2, and marks that no colour is
    // left to play.
    int expected;
  } rows[] = {
      {"after a red a colour", {.ballOn = Red, .potted = ARed, .redsGone = 5}, false, true, AnyColour},
      {"after a colour a red", {.ballOn = AnyColour, .potted = TheBlue, .redsGone = 5}, false, true, Red},
      {"a miss on a colour: the next player starts on a red", {.ballOn = AnyColour, .redsGone = 5}, false, false,
       Red},
      {"a foul on a red: a red", {.ballOn = Red, .redsGone = 5}, true, false, Red},
      {"the last red potted: a colour", {.ballOn = Red, .potted = ARed, .redsGone = 15}, false, true, AnyColour},
      {"the last red potted with a foul: the yellow",
       {.ballOn = Red, .potted = ARed, .redsGone = 15, .coloursGone = 0}, true, false, Yellow},
      {"the colour after the last red: the yellow",
       {.ballOn = AnyColour, .potted = ThePink, .redsGone = 15, .coloursGone = 0}, false, true, Yellow},
      {"a miss after the last red: the yellow", {.ballOn = AnyColour, .redsGone = 15, .coloursGone = 0}, false,
       false, Yellow},
      {"final sequence: the yellow down, the green", {.ballOn = Yellow, .potted = TheYellow, .redsGone = 15,
                                                      .coloursGone = 1},
       false, true, Green},
      {"final sequence: a miss leaves the colour due", {.ballOn = Green, .redsGone = 15, .coloursGone = 1}, false,
       false, Green},
      {"the black down: past the last colour", {.ballOn = Black, .potted = TheBlack, .redsGone = 15,
                                                .coloursGone = 6},
       false, true, 8},
  };
  for (const Row& r : rows) EXPECT_EQ(nextBallOn(r.shot, r.foul, r.continues), r.expected) << r.name;
}

// For a real shot the turn is mine exactly when ownShot and continues are equal: my pot or the
// opponent's miss. A placement, with withPower false, skips that rule and keeps myTurnBefore;
// otherwise the opponent's placement would count as a miss and take the turn away.
TEST(SnookerSteps, Turn) {
  struct Row {
    const char* name;
    SnookerTurnInput in;
    // In the order myTurn, ballInHand. The second doesn't say whose hand: read with myTurn false,
    // it means that the opponent holds the cue ball.
    SnookerTurn expected;
  } rows[] = {
      {"my pot: I play on", {.ownShot = true, .continues = true}, {true, false}},
      {"my miss: the opponent plays", {.ownShot = true, .continues = false}, {false, false}},
      {"the opponent's pot: the opponent plays on", {.ownShot = false, .continues = true, .myTurnBefore = false},
       {false, false}},
      {"the opponent's miss: I play", {.ownShot = false, .continues = false, .myTurnBefore = false}, {true, false}},
      {"the opponent potted the cue ball: I place it in the D",
       {.ownShot = false, .continues = false, .myTurnBefore = false, .cueToD = true}, {true, true}},
      {"I potted the cue ball: the opponent places it",
       {.ownShot = true, .continues = false, .cueToD = true}, {false, true}},
      {"a received placement leaves the turn as it was",
       {.ownShot = false, .withPower = false, .myTurnBefore = false, .cueToD = true}, {false, true}},
  };
  for (const Row& r : rows) {
    const SnookerTurn got = snookerTurn(r.in);
    EXPECT_EQ(got.myTurn, r.expected.myTurn) << r.name;
    EXPECT_EQ(got.ballInHand, r.expected.ballInHand) << r.name;
  }
}

// Each None row removes one condition from a foul by the opponent that would otherwise ask the
// local player: the penalty, the cue ball on the table, the undecided frame or the online game.
// Only when all four hold does ownShot choose between waiting and being asked.
TEST(SnookerSteps, FoulChoice) {
  struct Row {
    const char* name;
    FoulChoiceInput in;
    FoulChoice expected;
  } rows[] = {
      {"my foul with the cue ball on the table: I wait for the answer", {.penalty = 4, .ownShot = true},
       FoulChoice::AwaitOpponentAnswer},
      {"the opponent's foul: I am asked", {.penalty = 6, .ownShot = false}, FoulChoice::AskLocalPlayer},
      {"no foul points", {.penalty = 0, .ownShot = false}, FoulChoice::None},
      {"the cue ball went down: the turn passes by rule", {.penalty = 4, .cueBallOff = true, .ownShot = false},
       FoulChoice::None},
      {"the frame is decided", {.frameDecided = true, .penalty = 4, .ownShot = false}, FoulChoice::None},
      {"not an online game", {.onlineGame = false, .penalty = 4, .ownShot = false}, FoulChoice::None},
  };
  for (const Row& r : rows) EXPECT_EQ(foulChoice(r.in), r.expected) << r.name;
}

// The scores matter only once 15 reds and 6 colours are down. A 40 to 10 lead decides nothing with
// one colour or one red left, so both counts have to be checked.
TEST(SnookerSteps, FrameEnd) {
  struct Row {
    const char* name;
    // Six colours include the black. The scores are from the local side, so swapping 40 and 10
    // turns Won into Lost, as the two clients of one game must see it.
    int redsGone, coloursGone, myScore, opponentScore;
    FrameEnd expected;
  } rows[] = {
      {"colours left", 15, 5, 40, 10, FrameEnd::GoesOn},
      {"reds left", 14, 6, 40, 10, FrameEnd::GoesOn},
      {"all down, ahead", 15, 6, 40, 10, FrameEnd::Won},
      {"all down, behind", 15, 6, 10, 40, FrameEnd::Lost},
      {"all down, level: the black comes back", 15, 6, 30, 30, FrameEnd::BlackRespotted},
  };
  for (const Row& r : rows)
    EXPECT_EQ(frameEnd(r.redsGone, r.coloursGone, r.myScore, r.opponentScore), r.expected) << r.name;
}

}  // namespace
}  // namespace qv::rules
