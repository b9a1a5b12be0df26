// The eight-ball steps one at a time: one table of cases per step.
#include <gtest/gtest.h>

#include "rules/eight_ball_steps.h"

namespace qv::rules {
namespace {

// These are group values, not ball numbers. The 0 of Open also appears as touchedGroup in the
// ShotIsFoul rows, where it means that the cue ball touched nothing.
constexpr int Open = 0, Plain = 1, Striped = 2, Black = BlackGroup;

// Both the argument and the result are the local player's group, whoever potted. With the table
// open, a plain ball (1) potted by the opponent therefore gives 2 here. Once the group is 1 or 2,
// further pots leave it alone.
TEST(EightBallSteps, GroupAfterPot) {
  struct Row {
    const char* name;
    int myGroup, pottedGroup;
    bool shooterIsMine;
    int expected;
  } rows[] = {
      {"own pot on the open table takes that group", Open, Plain, true, Plain},
      {"own pot of a striped ball", Open, Striped, true, Striped},
      {"the opponent's pot gives the other group", Open, Plain, false, Striped},
      {"the opponent's striped pot", Open, Striped, false, Plain},
      {"the black decides no group", Open, Black, true, Open},
      {"the black potted by the opponent decides none either", Open, Black, false, Open},
      {"an assigned group never changes", Plain, Striped, true, Plain},
      {"not by the opponent's pot either", Striped, Striped, false, Striped},
  };
  for (const Row& r : rows) EXPECT_EQ(groupAfterPot(r.myGroup, r.pottedGroup, r.shooterIsMine), r.expected) << r.name;
}

// myGroup stays the local player's group even when the opponent shoots, so shooterIsMine = false
// turns the meaning of a contact round: touching Plain while myGroup is Plain is then a foul.
// shooterBallsLeft follows the shooter instead, so the black rows read the same for both sides.
TEST(EightBallSteps, FoulAfterFirstContact) {
  struct Row {
    const char* name;
    // The rows use designated initialisers, which must keep the declaration order of the struct. A
    // field left out takes its default, so changing a default in the rules header changes what the
    // short rows test.
    FirstContact in;
    bool foul;
  } rows[] = {
      {"own ball first", {.touchedGroup = Plain, .myGroup = Plain}, false},
      {"the opponent's ball first", {.touchedGroup = Striped, .myGroup = Plain}, true},
      {"the opponent hits my ball first",
       {.touchedGroup = Plain, .myGroup = Plain, .shooterIsMine = false}, true},
      {"the opponent hits its own ball first",
       {.touchedGroup = Striped, .myGroup = Plain, .shooterIsMine = false}, false},
      {"any ball but the black on the open table", {.touchedGroup = Striped, .myGroup = Open}, false},
      {"the black on the open table", {.touchedGroup = Black, .myGroup = Open, .shooterBallsLeft = 7}, true},
      {"the black while own balls remain", {.touchedGroup = Black, .myGroup = Plain, .shooterBallsLeft = 2}, true},
      {"the black once the own group is cleared",
       {.touchedGroup = Black, .myGroup = Plain, .shooterBallsLeft = 0}, false},
      {"the black once the opponent's group is cleared, the opponent shooting",
       {.touchedGroup = Black, .myGroup = Plain, .shooterIsMine = false, .shooterBallsLeft = 0}, false},
      {"a foul already made stays", {.touchedGroup = Plain, .myGroup = Plain, .foulSoFar = true}, true},
  };
  // The foulSoFar row would be clean by its contact alone, which proves that this step can add a
  // foul but not take one back.
  for (const Row& r : rows) EXPECT_EQ(foulAfterFirstContact(r.in), r.foul) << r.name;
}

// This step judges the finished shot, so shooterBallsLeft is the count after the pots. With the
// black touched first, 0 left and ownPotted set, an own ball was still up at the moment of
// contact, and the shot is a foul; without ownPotted the same 0 is legal. The rows give no group
// for the shooter, so a wrong-group contact arrives here through foulSoFar.
TEST(EightBallSteps, ShotIsFoul) {
  struct Row {
    const char* name;
    EightBallShot in;
    bool foul;
  } rows[] = {
      {"an own ball first and a cushion", {.cushionOrPocket = true, .touchedGroup = Plain, .shooterBallsLeft = 3},
       false},
      {"an own ball potted", {.cushionOrPocket = true, .touchedGroup = Plain, .shooterBallsLeft = 2, .ownPotted = true},
       false},
      {"the first-contact test already found a foul",
       {.cushionOrPocket = true, .touchedGroup = Striped, .shooterBallsLeft = 3, .foulSoFar = true}, true},
      {"the cue ball went down",
       {.cueBallOff = true, .cushionOrPocket = true, .touchedGroup = Plain, .shooterBallsLeft = 3}, true},
      {"nothing reached a cushion or a pocket",
       {.cushionOrPocket = false, .touchedGroup = Plain, .shooterBallsLeft = 3}, true},
      {"the cue ball touched nothing", {.cushionOrPocket = true, .touchedGroup = 0, .shooterBallsLeft = 3}, true},
      {"the black first while own balls remain",
       {.cushionOrPocket = true, .touchedGroup = Black, .shooterBallsLeft = 1}, true},
      {"the black first with the last own ball down in the same shot",
       {.cushionOrPocket = true, .touchedGroup = Black, .shooterBallsLeft = 0, .ownPotted = true}, true},
      {"the black first once the group is cleared",
       {.cushionOrPocket = true, .touchedGroup = Black, .shooterBallsLeft = 0}, false},
      {"the black first on the open table", {.cushionOrPocket = true, .touchedGroup = Black, .shooterBallsLeft = 7},
       true},
  };
  for (const Row& r : rows) EXPECT_EQ(eightBallShotIsFoul(r.in), r.foul) << r.name;
}

// The input names the shooter by mineBefore, and the outcome is again seen from the local player.
// A foul outweighs an own pot, a shot without power is a placement that leaves the turn where it
// was, and practice overrides the foul and pot fields.
TEST(EightBallSteps, Turn) {
  struct Row {
    const char* name;
    EightBallTurnInput in;
    // The two flags are independent: after a foul of ours mine is false and ballInHand is true,
    // which means that the opponent holds the cue ball.
    bool mine, ballInHand;
  } rows[] = {
      {"an own ball potted cleanly keeps the turn", {.foul = false, .ownPotted = true, .mineBefore = true}, true, false},
      {"nothing own potted passes the turn", {.foul = false, .ownPotted = false, .mineBefore = true}, false, false},
      {"a foul passes the turn with the ball in hand", {.foul = true, .ownPotted = false, .mineBefore = true}, false,
       true},
      {"a foul passes the turn even after an own pot", {.foul = true, .ownPotted = true, .mineBefore = true}, false,
       true},
      {"the opponent's miss gives me the turn", {.foul = false, .ownPotted = false, .mineBefore = false}, true, false},
      {"the opponent's foul gives me the ball in hand", {.foul = true, .mineBefore = false}, true, true},
      {"the opponent's clean pot keeps it theirs", {.foul = false, .ownPotted = true, .mineBefore = false}, false,
       false},
      {"a placement keeps the turn and the ball in hand", {.withPower = false, .mineBefore = true}, true, true},
      {"the opponent's placement too", {.withPower = false, .mineBefore = false}, false, true},
      {"practice: always mine, ball in hand", {.practice = true, .foul = false, .ownPotted = true, .mineBefore = false},
       true, true},
  };
  for (const Row& r : rows) {
    const EightBallTurn t = eightBallTurn(r.in);
    EXPECT_EQ(t.mine, r.mine) << r.name;
    EXPECT_EQ(t.ballInHand, r.ballInHand) << r.name;
  }
}

// The shooter wins with the group cleared, no foul and no own ball down in the same shot; the
// result is then mirrored if the shooter is not the local player. ownPotted is needed because
// shooterGroupCleared is also true when the last own ball fell together with the black.
TEST(EightBallSteps, ResultAfterBlack) {
  constexpr int Win = 1, Loss = 2;
  struct Row {
    const char* name;
    BlackDown in;
    int result;
  } rows[] = {
      {"potted legally after the group is cleared", {.shooterGroupCleared = true}, Win},
      {"with a foul", {.shooterGroupCleared = true, .foul = true}, Loss},
      {"together with the last own ball", {.shooterGroupCleared = true, .ownPotted = true}, Loss},
      {"while own balls remain (or on the open table)", {.shooterGroupCleared = false}, Loss},
      {"the opponent pots it legally", {.shooterIsLocal = false, .shooterGroupCleared = true}, Loss},
      {"the opponent pots it with a foul", {.shooterIsLocal = false, .shooterGroupCleared = true, .foul = true}, Win},
      {"the opponent pots it too early", {.shooterIsLocal = false, .shooterGroupCleared = false}, Win},
  };
  for (const Row& r : rows) EXPECT_EQ(resultAfterBlack(r.in), r.result) << r.name;
}

}  // namespace
}  // namespace qv::rules
