// The status panel's model: for each kind of game state, the exact items the
// panel shows (texts with their colour and place, balls, the hand and the
// not-ready sign), the window caption and whether the player is told of a turn.
#include "render/status_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sim/rack.h"
#include "text/messages.h"

namespace qv::render {
namespace {

// An unlisted colour comes out as its number, so a wrong colour can be read from the failure
// message instead of being lost.
std::string colourName(std::uint32_t c) {
  switch (c) {
    case Green: return "green";
    case Red: return "red";
    case Lime: return "lime";
    case Blue: return "blue";
    case Grey: return "grey";
    case Black: return "black";
    default: return std::to_string(c);
  }
}

// One line per item, in drawing order, e.g. "485,575 green 'Your turn'" or
// "ball 16 f58 g1 @485,525".
std::string describe(const StatusItem& i) {
  // The usual values are left out to keep the expected strings short: size 10 and bold for texts,
  // frame 0 and group 0 for balls. A string without "size" or "regular" therefore still asserts
  // both defaults.
  const std::string at = std::to_string(i.x) + "," + std::to_string(i.y);
  switch (i.kind) {
    case StatusItem::Kind::Text: {
      std::string s = at + " " + colourName(i.colour);
      if (i.size != 10) s += " size" + std::to_string(i.size);
      if (!i.bold) s += " regular";
      return s + " '" + i.text + "'";
    }
    case StatusItem::Kind::Ball: {
      std::string s = "ball " + std::to_string(i.ball);
      if (i.frame != 0) s += " f" + std::to_string(i.frame);
      if (i.group != 0) s += " g" + std::to_string(i.group);
      return s + " @" + at;
    }
    case StatusItem::Kind::Hand: return "hand @" + at;
    case StatusItem::Kind::NotReady: return "not ready @" + at;
    // No coordinates are printed, so the tests check that the selector is present and where it
    // comes in the order, but not its position.
    case StatusItem::Kind::SpinSelector: return "spin selector";
  }
  // Reached only with a kind outside the enumeration; the switch has no default.
  return "?";
}

// Keeps the order of the items, so an expected list fixes the drawing order as well as the
// contents.
std::vector<std::string> describe(const StatusView& v) {
  std::vector<std::string> out;
  for (const StatusItem& i : v.items) out.push_back(describe(i));
  return out;
}

// The state most cases start from: an online game between Me and Rival
// (after the break), both clients ready, the local player to shoot.
sim::TableState onlineGame(sim::GameKind kind) {
  // The rack is set up first and the fields below are then laid over it, so the values that matter
  // to the panel are those written here.
  sim::TableState s;
  sim::newRack(s, kind, 7);
  s.onlineGame = true;
  s.peersReady = true;
  s.shotConfirmed = true;
  s.myTurn = true;
  // No foul, no cue ball in the D and a shot count above 0 together mean an ordinary turn: no hand
  // and no placement text. Cases switch these on one at a time.
  s.foulFlag = false;
  s.cueToD = false;
  s.shotCount = 5;
  s.ownNick = "Me^1500";
  // The trailing underscore is a marker that must not reach the panel, which shows "Rival^1600",
  // while the caption drops the rating as well and shows "Rival".
  s.opponentNick = "Rival^1600_";
  return s;
}

// Derived from the online game, so peersReady and myTurn stay true. What makes it practice is
// onlineGame being false and the opponent's name being empty, which also removes the second name
// from the panel.
sim::TableState practice(sim::GameKind kind) {
  sim::TableState s = onlineGame(kind);
  s.onlineGame = false;
  s.opponentNick.clear();
  s.foulFlag = true;
  s.cueToD = true;
  s.shotCount = 0;
  return s;
}

// Takes ball `index` off the table, as a pot leaves it.
void pot(sim::TableState& s, int index) { s.balls[static_cast<std::size_t>(index)].x = 15.0f; }

struct Case {
  const char* name;
  sim::TableState state;
  // Adjusts the copied state and the inputs just before the call. It may be null when the starting
  // state is the case itself.
  std::function<void(sim::TableState&, StatusInputs&)> change;
  std::string caption;
  bool notify;
  // The complete panel, not a selection: one extra or missing item fails the case.
  std::vector<std::string> items;
};

class StatusModel : public ::testing::Test {
 protected:
  // The expected strings are English, and the language is a global setting rather than part of the
  // state, so it has to be set before each test.
  void SetUp() override { text::setLanguage(text::Language::English); }
  // Puts the global setting back to Lithuanian, so that a test run later in the same process does
  // not inherit English.
  void TearDown() override { text::setLanguage(text::Language::Lithuanian); }

  static void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      // A copy, because the table is const and several rows start from the same state.
      sim::TableState s = c.state;
      StatusInputs in;
      // Set before the change runs, so a case can replace it. The other inputs keep their
      // defaults; the "active window" row relies on windowActive being true.
      in.currentCaption = "Quorvanta";
      if (c.change) c.change(s, in);
      const StatusView v = statusView(s, in);
      // The checks are non-fatal, so one run reports all the rows that differ, each with its name.
      EXPECT_EQ(v.caption, c.caption) << c.name;
      EXPECT_EQ(v.notify, c.notify) << c.name;
      EXPECT_EQ(describe(v), c.items) << c.name;
    }
  }
};

using sim::GameKind;
using S = sim::TableState;
using I = StatusInputs;

// The left column belongs to the local player and the right one to the opponent, 200 pixels
// further on: the cue ball sits at x = 535 or 735 and the group symbols at 485 and 685. The
// caption gets its "* " when it is the local player's turn and both sides are ready.
TEST_F(StatusModel, EightBallPlayedGames) {
  const S game = onlineGame(GameKind::EightBall);
  check({
      {"own turn, group 1: caption marked, symbols solid then stripes", game,
       [](S& s, I&) { s.myGroup = 1; }, "* Quorvanta [Me-Rival]", false,
       {"spin selector", "500,515 black 'Me^1500'", "700,515 black 'Rival^1600'", "ball 16 f58 g1 @485,525",
        "ball 16 f58 g2 @685,525", "ball 0 @535,550", "485,575 green 'Your turn'"}},
      {"opponent's turn, group 2: symbols swapped, cue ball on the right", game,
       [](S& s, I&) {
         // The turn alone moves the cue ball to the right column, makes the text red and takes the
         // mark off the caption.
         s.myTurn = false;
         // The left symbol follows the local player's group, so group 2 gives g2 on the left and
         // g1 on the right.
         s.myGroup = 2;
       },
       "Quorvanta [Me-Rival]", false,
       {"spin selector", "500,515 black 'Me^1500'", "700,515 black 'Rival^1600'", "ball 16 f58 g2 @485,525",
        "ball 16 f58 g1 @685,525", "ball 0 @735,550", "485,575 red 'Opponent's turn'"}},
      {"opponent's foul: own hand, message 96 and the reason below", game,
       [](S& s, I&) {
         // With the turn on our side the foul was the opponent's, so the hand appears in our
         // column. The reason goes 15 pixels below the message in the same colour, but smaller and
         // not bold.
         s.foulFlag = true;
         s.foulReason = "cue ball potted";
       },
       "* Quorvanta [Me-Rival]", false,
       {"spin selector", "500,515 black 'Me^1500'", "700,515 black 'Rival^1600'", "ball 0 @535,550",
        "hand @525,545", "470,575 green 'Opponent's foul. You may place cue ball anywhere'",
        "470,590 green size8 regular '(cue ball potted)'"}},
      {"own foul: the opponent's hand, message 97 in red", game,
       [](S& s, I&) {
         // The same flag with the turn on the other side means our own foul: the hand moves to x =
         // 725 and both lines turn red.
         s.myTurn = false;
         s.foulFlag = true;
         s.foulReason = "cue ball did not touch any other ball";
       },
       "Quorvanta [Me-Rival]", false,
       {"spin selector", "500,515 black 'Me^1500'", "700,515 black 'Rival^1600'", "ball 0 @735,550",
        "hand @725,545", "470,575 red 'Your foul. Opponent may place cue ball anywhere'",
        "470,590 red size8 regular '(cue ball did not touch any other ball)'"}},
      {"own break: home zone", game,
       [](S& s, I&) {
         s.foulFlag = true;
         // A shot count of 0 turns the same foul flag into the break: the text names the home zone
         // instead of a foul, and no reason line follows.
         s.shotCount = 0;
       },
       "* Quorvanta [Me-Rival]", false,
       {"spin selector", "500,515 black 'Me^1500'", "700,515 black 'Rival^1600'", "ball 0 @535,550",
        "hand @525,545", "470,575 green 'Your turn. You may place cue ball at home zone'"}},
      {"opponent's break", game,
       [](S& s, I&) {
         s.myTurn = false;
         s.foulFlag = true;
         // As in the break above, but mirrored: the hand in the right column and a red text.
         s.shotCount = 0;
       },
       "Quorvanta [Me-Rival]", false,
       {"spin selector", "500,515 black 'Me^1500'", "700,515 black 'Rival^1600'", "ball 0 @735,550",
        "hand @725,545", "470,575 red 'Opponents turn. He may place cue ball at home zone'"}},
      {"cue ball in hand while the shot runs: the plain turn text", game,
       [](S& s, I&) {
         s.foulFlag = true;
         // While the balls move, the placement message gives way to the plain turn text, which
         // also returns from x = 470 to 485. The hand stays.
         s.shotRunning = true;
       },
       "* Quorvanta [Me-Rival]", false,
       {"spin selector", "500,515 black 'Me^1500'", "700,515 black 'Rival^1600'", "ball 0 @535,550",
        "hand @525,545", "485,575 green 'Your turn'"}},
      {"not ready: no selector, no mark in the caption, the broken-connection sign", game,
       [](S& s, I&) { s.peersReady = false; }, "Quorvanta [Me-Rival]", false,
       {"500,515 black 'Me^1500'", "700,515 black 'Rival^1600'", "ball 0 @535,550", "485,575 green 'Your turn'",
        "not ready @485,475"}},
      {"won: no cue ball and no turn text, the group stays", game,
       [](S& s, I&) {
         // A result replaces the turn text and removes the cue ball, even though myTurn is still
         // true.
         s.endResult = 1;
         s.myGroup = 1;
         // Takes away the spin selector and the caption's mark, but the not-ready sign does not
         // appear, because the game is over.
         s.peersReady = false;
       },
       "Quorvanta [Me-Rival]", false,
       {"500,515 black 'Me^1500'", "700,515 black 'Rival^1600'", "ball 16 f58 g1 @485,525",
        "ball 16 f58 g2 @685,525", "485,575 lime 'You won'"}},
      {"lost", game, [](S& s, I&) { s.endResult = 2; }, "* Quorvanta [Me-Rival]", false,
       {"spin selector", "500,515 black 'Me^1500'", "700,515 black 'Rival^1600'", "485,575 black 'You lost'"}},
      {"draw", game, [](S& s, I&) { s.endResult = 3; }, "* Quorvanta [Me-Rival]", false,
       {"spin selector", "500,515 black 'Me^1500'", "700,515 black 'Rival^1600'", "485,575 blue 'Draw'"}},
      {"practice: hand, turn number with a space before it", practice(GameKind::EightBall), nullptr,
       "Quorvanta [practice]", false,
       {"spin selector", "500,515 black 'Me^1500'", "ball 0 @535,550", "hand @525,545",
        "470,575 grey 'Practice. You may place cue ball anywhere (turn: 0)'"}},
      {"practice after twelve shots", practice(GameKind::EightBall), [](S& s, I&) { s.shotCount = 12; },
       "Quorvanta [practice]", false,
       {"spin selector", "500,515 black 'Me^1500'", "ball 0 @535,550", "hand @525,545",
        "470,575 grey 'Practice. You may place cue ball anywhere (turn: 12)'"}},
  });
}

// The player is told when the window is inactive and the new caption carries the mark while the
// current one does not. The window's caption thus serves as the memory: once the marked caption is
// passed back as currentCaption, the notification stays quiet until the mark has gone and come
// again.
TEST_F(StatusModel, TurnNotificationFiresOncePerTurnWhileInactive) {
  const S game = onlineGame(GameKind::EightBall);
  // Shared by four rows, as neither the window's activity nor its current caption changes the
  // panel.
  const std::vector<std::string> items = {"spin selector", "500,515 black 'Me^1500'", "700,515 black 'Rival^1600'",
                                          "ball 0 @535,550", "485,575 green 'Your turn'"};
  check({
      {"inactive, turn not seen yet", game,
       [](S&, I& in) {
         in.windowActive = false;
         in.currentCaption = "Quorvanta [Me-Rival]";
       },
       "* Quorvanta [Me-Rival]", true, items},
      {"inactive, first caption of the window", game,
       [](S&, I& in) {
         in.windowActive = false;
         // An empty caption carries no mark either, so the first turn is announced.
         in.currentCaption.clear();
       },
       "* Quorvanta [Me-Rival]", true, items},
      {"inactive, already told", game,
       [](S&, I& in) {
         in.windowActive = false;
         // Equal to the caption about to be set, so the player has been told already.
         in.currentCaption = "* Quorvanta [Me-Rival]";
       },
       "* Quorvanta [Me-Rival]", false, items},
      {"active window", game, [](S&, I& in) { in.currentCaption = "Quorvanta [Me-Rival]"; },
       "* Quorvanta [Me-Rival]", false, items},
      {"inactive, opponent's turn", game,
       [](S& s, I& in) {
         s.myTurn = false;
         // Inactivity is not enough: on the opponent's turn the new caption has no mark.
         in.windowActive = false;
       },
       "Quorvanta [Me-Rival]", false,
       {"spin selector", "500,515 black 'Me^1500'", "700,515 black 'Rival^1600'", "ball 0 @735,550",
        "485,575 red 'Opponent's turn'"}},
      {"inactive, own turn but not ready", game,
       [](S& s, I& in) {
         // Without a ready opponent the caption loses its mark, and the notification goes with it.
         s.peersReady = false;
         in.windowActive = false;
       },
       "Quorvanta [Me-Rival]", false,
       {"500,515 black 'Me^1500'", "700,515 black 'Rival^1600'", "ball 0 @535,550", "485,575 green 'Your turn'",
        "not ready @485,475"}},
      {"inactive practice: nobody to wait for", practice(GameKind::EightBall), [](S&, I& in) { in.windowActive = false; },
       "Quorvanta [practice]", false,
       {"spin selector", "500,515 black 'Me^1500'", "ball 0 @535,550", "hand @525,545",
        "470,575 grey 'Practice. You may place cue ball anywhere (turn: 0)'"}},
  });
}

TEST_F(StatusModel, EightBallObservedAndReplayed) {
  // Neither playing online nor on turn, and with no opponent's name. ownNick still holds
  // "Me^1500", so the expected names prove that the panel takes them from the inputs or the replay
  // instead.
  S watching = onlineGame(GameKind::EightBall);
  watching.onlineGame = false;
  watching.myTurn = false;
  watching.opponentNick.clear();
  const auto observed = [](int group, int turn, bool running) {
    // Captures by value, because the returned function runs after group, turn and running have
    // gone out of scope.
    return [=](S& s, I& in) {
      in.observedName1 = "Anna^1700_";
      in.observedName2 = "Ben^1400_";
      s.observing = true;
      s.observerGroup = group;
      // Turn 2 puts the cue ball on the right without a hand; 3 and 4 mean the first or the second
      // player with the ball in hand.
      s.observerTurn = turn;
      // Unlike in a played game, a running shot hides the hand: turn 4 with the shot running shows
      // the cue ball alone.
      s.shotRunning = running;
    };
  };
  S replay = watching;
  replay.replayMode = true;
  const auto replayed = [](int code, int group) {
    return [=](S&, I& in) {
      in.replayName1 = "Me^1500";
      in.replayName2 = "Rival^1600";
      // Codes 1 and 2 give the player to shoot, 4 the second player with the ball in hand, 5 and 6
      // the winner and 7 a draw.
      in.replayStatusCode = code;
      in.replayGroup = group;
    };
  };
  S replayAfterPots = replay;
  // One ball off the table is enough for the group symbols to appear. With the full rack,
  // replayed(1, 1) shows none although it passes a group.
  pot(replayAfterPots, 1);
  check({
      {"observed, group 1, first player in hand", watching, observed(1, 3, false),
       "Quorvanta [observing: Anna-Ben]", false,
       {"spin selector", "500,515 black 'Anna^1700'", "700,515 black 'Ben^1400'", "ball 16 f58 g1 @485,525",
        "ball 16 f58 g2 @685,525", "ball 0 @535,550", "hand @525,545"}},
      {"observed, group 2, second player in hand during a shot", watching, observed(2, 4, true),
       "Quorvanta [observing: Anna-Ben]", false,
       {"spin selector", "500,515 black 'Anna^1700'", "700,515 black 'Ben^1400'", "ball 16 f58 g2 @485,525",
        "ball 16 f58 g1 @685,525", "ball 0 @735,550"}},
      {"observed, open table, second player to shoot", watching, observed(0, 2, false),
       "Quorvanta [observing: Anna-Ben]", false,
       {"spin selector", "500,515 black 'Anna^1700'", "700,515 black 'Ben^1400'", "ball 0 @735,550"}},
      {"replay with every ball on the table: no group symbols yet", replay, replayed(1, 1),
       "Quorvanta [watching: Me-Rival]", false,
       {"spin selector", "500,515 black 'Me^1500'", "700,515 black 'Rival^1600'", "ball 0 @535,550"}},
      {"replay after a pot: group symbols, player 2 in hand", replayAfterPots, replayed(4, 2),
       "Quorvanta [watching: Me-Rival]", false,
       {"spin selector", "500,515 black 'Me^1500'", "700,515 black 'Rival^1600'", "ball 16 f58 g2 @485,525",
        "ball 16 f58 g1 @685,525", "ball 0 @735,550", "hand @725,545"}},
      {"replay: player 1 won", replayAfterPots, replayed(5, 1), "Quorvanta [watching: Me-Rival]", false,
       {"spin selector", "500,515 black 'Me^1500'", "700,515 black 'Rival^1600'", "ball 16 f58 g1 @485,525",
        "ball 16 f58 g2 @685,525", "485,575 lime 'Me^1500 won'"}},
      {"replay: player 2 won", replay, replayed(6, 0), "Quorvanta [watching: Me-Rival]", false,
       {"spin selector", "500,515 black 'Me^1500'", "700,515 black 'Rival^1600'", "485,575 black 'Rival^1600 won'"}},
      {"replay: draw", replay, replayed(7, 0), "Quorvanta [watching: Me-Rival]", false,
       {"spin selector", "500,515 black 'Me^1500'", "700,515 black 'Rival^1600'", "485,575 blue 'Draw'"}},
      {"replay of a record whose names carry no rating", replay,
       [](S&, I& in) {
         // Without "^" there is nothing to cut, so panel and caption show the same full names.
         in.replayName1 = "player2";
         in.replayName2 = "player1";
         in.replayStatusCode = 2;
       },
       "Quorvanta [watching: player2-player1]", false,
       {"spin selector", "500,515 black 'player2'", "700,515 black 'player1'", "ball 0 @735,550"}},
  });
}

TEST_F(StatusModel, SnookerGames) {
  const S game = onlineGame(GameKind::Snooker);
  // Returns a change function, which a row can use directly or call first and then adjust. Its own
  // captures are by value; the rows capture it by reference, which holds because check runs them
  // before the test ends.
  const auto scores = [](int mine, int theirs, int ballOn) {
    return [=](S& s, I&) {
      s.myScore = mine;
      s.opponentScore = theirs;
      // The ball on: 1 shows ball 1 for the reds, and 0 shows the six colours 16 to 21. The single
      // colours used here follow value + 14, so 4 gives ball 18 and 7 gives ball 21.
      s.objectiveGroup = ballOn;
    };
  };
  check({
      {"own turn, red on", game, scores(12, 7, 1), "* Quorvanta [Me-Rival]", false,
       {"spin selector", "500,505 black 'Me^1500'", "700,505 black 'Rival^1600'", "ball 0 @535,535",
        "555,530 blue size15 '12'", "690,530 blue size15 '7'", "485,565 green 'Your turn'",
        "485,590 black 'objective ball:'", "ball 1 @605,595"}},
      {"opponent's turn, brown on", game,
       [&](S& s, I& in) {
         // The inner function has to be called with the same state and inputs; building it alone
         // would change nothing.
         scores(0, 4, 4)(s, in);
         s.myTurn = false;
       },
       "Quorvanta [Me-Rival]", false,
       {"spin selector", "500,505 black 'Me^1500'", "700,505 black 'Rival^1600'", "ball 0 @735,535",
        "555,530 blue size15 '0'", "690,530 blue size15 '4'", "485,565 red 'Opponent's turn'",
        "485,590 black 'objective ball:'", "ball 18 @605,595"}},
      {"opponent may place in the D, any colour on", game,
       [&](S& s, I& in) {
         scores(3, 0, 0)(s, in);
         s.myTurn = false;
         // In snooker this flag, without the foul flag, brings the hand and the home zone text.
         // That text comes last in the list, while the plain turn text stands before the ball on.
         // The six colours are 20 pixels apart, from 605 to 705.
         s.cueToD = true;
       },
       "Quorvanta [Me-Rival]", false,
       {"spin selector", "500,505 black 'Me^1500'", "700,505 black 'Rival^1600'", "ball 0 @735,535",
        "hand @725,530", "555,530 blue size15 '3'", "690,530 blue size15 '0'", "485,590 black 'objective ball:'",
        "ball 16 @605,595", "ball 17 @625,595", "ball 18 @645,595", "ball 19 @665,595", "ball 20 @685,595",
        "ball 21 @705,595", "470,565 red 'Opponents turn. He may place cue ball at home zone'"}},
      {"own cue ball in the D, black on", game,
       [&](S& s, I& in) {
         scores(60, 59, 7)(s, in);
         // The same flag on our own turn: the hand goes to the left column and the text is green.
         s.cueToD = true;
       },
       "* Quorvanta [Me-Rival]", false,
       {"spin selector", "500,505 black 'Me^1500'", "700,505 black 'Rival^1600'", "ball 0 @535,535",
        "hand @525,530", "555,530 blue size15 '60'", "690,530 blue size15 '59'", "485,590 black 'objective ball:'",
        "ball 21 @605,595", "470,565 green 'Your turn. You may place cue ball at home zone'"}},
      {"lost: scores stay, no cue ball, no ball on", game,
       [&](S& s, I& in) {
         scores(40, 72, 7)(s, in);
         // The result removes the cue ball and the ball on, though objectiveGroup still says 7.
         // The mark stays in the caption, since turn and readiness are unchanged.
         s.endResult = 2;
       },
       "* Quorvanta [Me-Rival]", false,
       {"spin selector", "500,505 black 'Me^1500'", "700,505 black 'Rival^1600'", "555,530 blue size15 '40'",
        "690,530 blue size15 '72'", "485,565 black 'You lost'"}},
      {"not ready", game,
       [&](S& s, I& in) {
         scores(0, 0, 1)(s, in);
         // The sign stands at 495,485 here, 10 pixels right of and below its place in eight-ball.
         s.peersReady = false;
       },
       "Quorvanta [Me-Rival]", false,
       {"500,505 black 'Me^1500'", "700,505 black 'Rival^1600'", "ball 0 @535,535", "555,530 blue size15 '0'",
        "690,530 blue size15 '0'", "485,565 green 'Your turn'", "485,590 black 'objective ball:'",
        "ball 1 @605,595", "not ready @495,485"}},
      {"practice: the hand even without a foul, the turn number", practice(GameKind::Snooker),
       [](S& s, I&) {
         // practice() sets this flag, so it is cleared to show that the hand does not depend on it
         // in practice. Scores and the ball on are missing as well.
         s.cueToD = false;
         s.shotCount = 3;
       },
       "Quorvanta [practice]", false,
       {"spin selector", "500,505 black 'Me^1500'", "ball 0 @535,535", "hand @525,530",
        "470,565 grey 'Practice. You may place cue ball anywhere (turn: 3)'"}},
  });
}

// The code packs four values in decimal: score 1 * 100000 + score 2 * 100 + ball on * 10 + status.
// 1200744 splits into 12, 007, 4 and 4, and 3010176 into 30, 101, 7 and 6. The last digit has the
// same meaning as the eight-ball replay codes. A finished replay still shows the ball on, unlike a
// finished played game.
TEST_F(StatusModel, SnookerReplayReadsScoresBallOnAndTurnFromTheStatusCode) {
  S replay = onlineGame(GameKind::Snooker);
  replay.onlineGame = false;
  replay.myTurn = false;
  replay.opponentNick.clear();
  replay.replayMode = true;
  const auto replayed = [](int code) {
    return [=](S&, I& in) {
      in.replayName1 = "Me^1500";
      in.replayName2 = "Rival^1600";
      // A small code simply has zeros in front: 11 means 0 : 0, ball on 1 and player 1 to shoot.
      in.replayStatusCode = code;
    };
  };
  check({
      {"12 : 7, brown on, player 2 in hand", replay, replayed(1200744), "Quorvanta [watching: Me-Rival]", false,
       {"spin selector", "500,505 black 'Me^1500'", "700,505 black 'Rival^1600'", "ball 0 @735,540",
        "hand @725,535", "555,530 blue size15 '12'", "690,530 blue size15 '7'", "485,590 black 'objective ball:'",
        "ball 18 @605,595"}},
      {"0 : 0, red on, player 1 to shoot", replay, replayed(11), "Quorvanta [watching: Me-Rival]", false,
       {"spin selector", "500,505 black 'Me^1500'", "700,505 black 'Rival^1600'", "ball 0 @535,540",
        "555,530 blue size15 '0'", "690,530 blue size15 '0'", "485,590 black 'objective ball:'",
        "ball 1 @605,595"}},
      {"player 2 won 30 : 101", replay, replayed(3010176), "Quorvanta [watching: Me-Rival]", false,
       {"spin selector", "500,505 black 'Me^1500'", "700,505 black 'Rival^1600'",
        "485,565 black 'Rival^1600 won'", "555,530 blue size15 '30'", "690,530 blue size15 '101'",
        "485,590 black 'objective ball:'", "ball 21 @605,595"}},
  });
}

TEST_F(StatusModel, CalibrationLeavesPanelAndCaptionAlone) {
  sim::TableState s = onlineGame(GameKind::EightBall);
  s.calibrationMode = true;
  StatusInputs in;
  // Inactive on the player's own turn would normally give a notification, so the false below comes
  // from calibration mode.
  in.windowActive = false;
  const StatusView v = statusView(s, in);
  EXPECT_TRUE(v.items.empty());
  // An empty caption stands for "leave the window's caption as it is", not for clearing it.
  EXPECT_TRUE(v.caption.empty());
  EXPECT_FALSE(v.notify);
}

TEST_F(StatusModel, TextsFollowTheLanguage) {
  // Overrides the English set by the fixture, so the expected texts are taken from the message
  // table instead of being written out.
  text::setLanguage(text::Language::Lithuanian);
  const StatusView v = statusView(practice(GameKind::EightBall), StatusInputs{});
  EXPECT_EQ(v.caption, text::message(82));
  // Fatal, because calling back() on an empty vector is undefined. The practice text is the last
  // item of the panel.
  ASSERT_FALSE(v.items.empty());
  // "bet kur(ėjimas: " gets its space too.
  EXPECT_EQ(v.items.back().text, text::message(94).substr(0, text::message(94).find('(')) + " (" +
                                     text::message(94).substr(text::message(94).find('(') + 1) + "0)");
}

// Cuts six characters starting at "^", the length of "^1500_", so "Me^1500_x" becomes "Mex". When
// fewer remain, as in "Me^15", the cut stops at the end of the string, and a nick that starts with
// "^" leaves an empty name.
TEST(NickBase, DropsTheRatingAndMarker) {
  const struct {
    const char* nick;
    const char* base;
  } cases[] = {
      {"", ""},
      {"Me", "Me"},  // no rating part: the name as it is
      {"Me^1500", "Me"},
      {"Me^1500_", "Me"},
      {"Me^1500_x", "Mex"},  // six characters from "^", whatever follows stays
      {"^1500", ""},
      {"Me^15", "Me"},
  };
  for (const auto& c : cases) EXPECT_EQ(nickBase(c.nick), c.base) << c.nick;
}

}  // namespace
}  // namespace qv::render
