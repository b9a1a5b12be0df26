// The match flow of two clients joined by a wire that carries their IRC lines
// as the server would: each line is parsed back into its sender, keyword and
// payload before the other side sees it.
#include "rules/match_flow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "irc/message.h"
#include "sim/shot.h"
#include "effect_search.h"
#include "two_clients.h"

namespace qv::match {
namespace {

using rules::FoulAnswer;
using sim::GameKind;


irc::PlayerNick nick(std::string name, int rating, bool playing = false) { return {std::move(name), rating, playing}; }

struct Side {
  explicit Side(irc::PlayerNick lobbyNick) : lobby(std::move(lobbyNick)) {}
  irc::PlayerNick lobby;
  sim::TableState s;
  MatchFlow flow{s, text::Language::English};
  std::vector<Effect> effects;
  std::vector<std::string> lines;
  std::vector<std::string> checksums;  // after each shot or placement
  FoulAnswer foulAnswer = FoulAnswer::TakeTurn;
  irc::PlayerNick playing() const {
    irc::PlayerNick p = lobby;
    p.playing = true;
    return p;
  }
};

// Two clients and the wire between them. Side 0 challenged and breaks.
class Match {
 public:
  explicit Match(GameKind kind, int seed = 7) : kind_(kind) {
    start(0, seed);
    start(1, seed);
  }

  // Both nick changes reach the other side: the game may begin.
  void ready() {
    carry(0, side(0).flow.nickChanged(side(1).lobby, side(1).playing(), now));
    carry(1, side(1).flow.nickChanged(side(0).lobby, side(0).playing(), now));
  }

  Side& side(int k) { return k == 0 ? a : b; }

  // Carries out what a flow returned, as a headless shell does: lines onto
  // the wire, shots run at once.
  void carry(int k, Output out) {
    Side& me = side(k);
    for (std::string& line : out.lines) {
      me.lines.push_back(line);
      wire.emplace_back(k, std::move(line));
    }
    for (Effect& e : out.effects) {
      me.effects.push_back(e);
      if (const auto* run = std::get_if<effect::RunShot>(&e)) {
        if (holdShots) {
          heldShots.emplace_back(k, *run);
          continue;
        }
        runShot(k, *run);
      } else if (const auto* done = std::get_if<effect::ShotDone>(&e)) {
        me.checksums.push_back(done->checksum);
      } else if (const auto* ask = std::get_if<effect::Ask>(&e)) {
        if (ask->question == Question::FoulChoice && autoAnswerFoul)
          carry(k, me.flow.answerFoulChoice(me.foulAnswer, now));
      }
    }
  }

  void runShot(int k, const effect::RunShot& run) {
    Side& me = side(k);
    const rules::ShotOutcome outcome = rules::playShot(me.s, run.origin, run.params, me.flow.shotEndHooks());
    carry(k, me.flow.shotFinished(run.origin, outcome.summary.params, outcome, now));
  }

  // Delivers every line on the wire (and those they cause).
  void deliver() {
    while (!wire.empty()) {
      auto [from, line] = wire.front();
      wire.pop_front();
      deliverLine(from, line);
    }
  }
  // One raw line from side `from`, under `senderNick` (its current nick).
  void deliverLine(int from, const std::string& line, std::optional<irc::PlayerNick> senderNick = {}) {
    const irc::PlayerNick sender = senderNick.value_or(side(from).playing());
    std::string text = ":" + sender.ircNick() + "!~u@127.0.0.1 " + line;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    const auto message = irc::parseLine(text);
    ASSERT_TRUE(message) << line;
    const int to = 1 - from;
    const std::string own = side(to).playing().ircNick();
    bool addressed = false;
    for (std::string_view target : splitTargets(message->param(0))) addressed = addressed || irc::sameNick(target, own);
    if (!addressed) return;
    const irc::effect::PeerLine peer{sender, std::string(irc::keywordOf(*message)),
                                     std::string(irc::keywordArgument(*message)), false};
    carry(to, side(to).flow.peerLine(peer, now));
  }

  static std::vector<std::string_view> splitTargets(std::string_view list) {
    std::vector<std::string_view> out;
    while (!list.empty()) {
      const std::size_t comma = list.find(',');
      out.push_back(list.substr(0, comma));
      if (comma == std::string_view::npos) break;
      list.remove_prefix(comma + 1);
    }
    return out;
  }

  // The player to move plays one shot of the picker (placing first when it
  // chooses to), and everything is delivered.
  void playOne() {
    const int k = side(0).flow.mayShoot() ? 0 : 1;
    Side& me = side(k);
    ASSERT_TRUE(me.flow.mayShoot()) << "nobody may shoot";
    const sim::ShotParams p = sim::parseShotText(picker.next(me.s));
    if (p.power == 0) carry(k, me.flow.placeCueBall(p.aimX, p.aimY, now));
    else carry(k, me.flow.shoot(p, now));
    deliver();
  }

  bool anyMayShoot() { return a.flow.mayShoot() || b.flow.mayShoot(); }

  GameKind kind_;
  Side a{nick("alice", 1500)};
  Side b{nick("bob", 1480)};
  std::deque<std::pair<int, std::string>> wire;
  rules::test::ShotPicker picker;
  std::int64_t now = 1'000;
  bool autoAnswerFoul = true;
  bool holdShots = false;
  std::vector<std::pair<int, effect::RunShot>> heldShots;

 private:
  void start(int k, int seed) {
    GameStart g;
    g.kind = kind_;
    g.seed = seed;
    g.own = side(k).lobby;
    g.opponent = side(1 - k).playing();
    g.ownBreaks = k == 0;
    carry(k, side(k).flow.start(g));
  }
};

// ---- whole games --------------------------------------------------------

struct WholeGame {
  GameKind kind;
  int seed;
  FoulAnswer answer;
};

class WholeGames : public ::testing::TestWithParam<WholeGame> {};

TEST_P(WholeGames, BothTablesAgreeAndTheResultsAreComplementary) {
  const WholeGame game = GetParam();
  Match m(game.kind, game.seed);
  m.a.foulAnswer = m.b.foulAnswer = game.answer;
  EXPECT_FALSE(m.anyMayShoot()) << "nobody aims before the nick changes";
  m.ready();
  int shots = 0;
  while (m.a.s.endResult == 0 && m.b.s.endResult == 0 && shots < 600) {
    ASSERT_TRUE(m.anyMayShoot()) << "stuck after " << shots << " shots";
    m.playOne();
    ++shots;
    ASSERT_EQ(m.a.checksums, m.b.checksums) << "after shot " << shots;
  }
  ASSERT_LT(shots, 600);
  EXPECT_EQ(countOf<effect::Desync>(m.a.effects) + countOf<effect::Desync>(m.b.effects), 0);
  ASSERT_EQ(countOf<effect::ReportResult>(m.a.effects), 1);
  ASSERT_EQ(countOf<effect::ReportResult>(m.b.effects), 1);
  const Result ra = lastOf<effect::ReportResult>(m.a.effects)->result;
  const Result rb = lastOf<effect::ReportResult>(m.b.effects)->result;
  EXPECT_TRUE((ra == Result::Won && rb == Result::Lost) || (ra == Result::Lost && rb == Result::Won));
  // Each side writes its own record once; only the winner's is a win.
  EXPECT_EQ(countOf<effect::WriteRecord>(m.a.effects), 1);
  EXPECT_EQ(countOf<effect::WriteRecord>(m.b.effects), 1);
  EXPECT_EQ(countOf<effect::AppendPendingLoss>(m.a.effects), 1);
  EXPECT_EQ(countOf<effect::AppendPendingLoss>(m.b.effects), 1);
  EXPECT_EQ(lastOf<effect::ReportResult>(m.a.effects)->opponentNick, "bob^1480_");
  EXPECT_EQ(lastOf<effect::ReportResult>(m.a.effects)->opponentRating, 1480);
  EXPECT_FALSE(m.anyMayShoot());
  for (const Effect& e : m.a.effects) EXPECT_FALSE(std::holds_alternative<effect::Refused>(e)) << describe(e);
  for (const Effect& e : m.b.effects) EXPECT_FALSE(std::holds_alternative<effect::Refused>(e)) << describe(e);
}

INSTANTIATE_TEST_SUITE_P(Games, WholeGames,
                         ::testing::Values(WholeGame{GameKind::EightBall, 7, FoulAnswer::TakeTurn},
                                           WholeGame{GameKind::EightBall, 512, FoulAnswer::TakeTurn},
                                           WholeGame{GameKind::Snooker, 3, FoulAnswer::TakeTurn},
                                           WholeGame{GameKind::Snooker, 77, FoulAnswer::GiveTurn}));

// ---- readiness and the start --------------------------------------------

TEST(MatchStart, OnlyTheChallengedPlayerTakingItsPlayingNickMakesTheGameReady) {
  Match m(GameKind::EightBall);
  // Someone else takes bob's playing nick first: not the opponent.
  m.carry(0, m.a.flow.nickChanged(nick("mallory", 1500), m.b.playing(), m.now));
  // bob changes something else.
  m.carry(0, m.a.flow.nickChanged(m.b.lobby, nick("bob", 1999, true), m.now));
  EXPECT_FALSE(m.a.flow.mayShoot());
  m.carry(0, m.a.flow.nickChanged(m.b.lobby, m.b.playing(), m.now));
  EXPECT_TRUE(m.a.flow.mayShoot());
  EXPECT_EQ(m.a.s.myTurn, true);
  EXPECT_EQ(m.b.s.myTurn, false);
  EXPECT_TRUE(m.a.s.foulFlag && m.b.s.foulFlag);
}

TEST(MatchStart, AQuitOrKickBeforeReadinessEndsTheStartUnrated) {
  for (const auto how : {irc::effect::Leave::Quit, irc::effect::Leave::Kick}) {
    Match m(GameKind::EightBall);
    m.carry(0, m.a.flow.playerLeft({m.b.lobby, how, "gone", "op"}));
    const auto report = lastOf<effect::ReportResult>(m.a.effects);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->result, Result::Draw);
    EXPECT_EQ(countOf<effect::WriteRecord>(m.a.effects), 0);
  }
}

TEST(MatchStart, TheBusyAnswerEndsTheAcceptorsGameAsADrawAndClosesTheTable) {
  Match m(GameKind::EightBall);
  m.carry(1, m.b.flow.opponentBusy());
  EXPECT_EQ(lastOf<effect::ReportResult>(m.b.effects)->result, Result::Draw);
  EXPECT_EQ(countOf<effect::Warning>(m.b.effects), 1);
  EXPECT_EQ(countOf<effect::TableClosed>(m.b.effects), 1);
  EXPECT_FALSE(m.b.flow.hasOpponent());
}

// A program that must be updated stops playing: the game is a draw, once, and
// the table stays open (the update's questions come next).
TEST(MatchStart, AProgramTooOldToPlayEndsItsGameAsADrawOnce) {
  Match m(GameKind::EightBall);
  m.ready();
  m.carry(0, m.a.flow.endAsDraw());
  ASSERT_EQ(countOf<effect::ReportResult>(m.a.effects), 1);
  EXPECT_EQ(lastOf<effect::ReportResult>(m.a.effects)->result, Result::Draw);
  EXPECT_EQ(countOf<effect::WriteRecord>(m.a.effects), 0);
  EXPECT_EQ(countOf<effect::TableClosed>(m.a.effects), 0);
  EXPECT_FALSE(m.a.flow.running());
  m.carry(0, m.a.flow.endAsDraw());
  EXPECT_EQ(countOf<effect::ReportResult>(m.a.effects), 1);
}

// ---- shots checked and queued -------------------------------------------

TEST(ReceivedShots, MalformedOrUnplayableShotTextsAreRefused) {
  const char* bad[] = {"320.200.57.490.485",   "320.200.57.490.485.1", "320.200.-5.490.485.",
                       "320.200.96.490.485.",  "320.200.57.490.520.", "320.200.57.460.485.",
                       "320..57.490.485.",     " 320.200.57.490.485.", "1234567890.200.57.490.485.",
                       "320.200.0.490.485.7.", "320.200.0.12.4."};
  for (const char* text : bad) {
    Match m(GameKind::EightBall);
    m.ready();
    // alice is to break: her lines reach bob, who checks them.
    m.carry(1, m.b.flow.peerLine({m.a.playing(), "smugis:", text, false}, m.now));
    EXPECT_EQ(countOf<effect::RunShot>(m.b.effects), 0) << text;
    EXPECT_EQ(countOf<effect::Refused>(m.b.effects), 1) << text;
  }
  Match m(GameKind::EightBall);
  m.ready();
  m.carry(1, m.b.flow.peerLine({m.a.playing(), "smugis:", "320.200.57.490.485.", false}, m.now));
  EXPECT_EQ(countOf<effect::RunShot>(m.b.effects), 1) << "the same line well formed runs";
  EXPECT_EQ(parseShotTextStrict("320.200.57.490.485."), (sim::ShotParams{320, 200, 57, 490, 485}));
}

TEST(ReceivedShots, AShotOutOfTurnOrFromAnotherNickIsRefused) {
  Match m(GameKind::EightBall);
  m.ready();
  // alice is to break; a shot "from bob" is out of turn.
  m.carry(0, m.a.flow.peerLine({m.b.playing(), "smugis:", "400.250.40.490.485.", false}, m.now));
  // bob's lobby nick, and a third player, are not the opponent.
  m.carry(1, m.b.flow.peerLine({m.a.lobby, "smugis:", "400.250.40.490.485.", false}, m.now));
  m.carry(1, m.b.flow.peerLine({nick("mallory", 1500, true), "smugis:", "400.250.40.490.485.", false}, m.now));
  EXPECT_EQ(countOf<effect::RunShot>(m.a.effects), 0);
  EXPECT_EQ(countOf<effect::RunShot>(m.b.effects), 0);
  EXPECT_EQ(countOf<effect::Refused>(m.a.effects), 1);
  EXPECT_EQ(countOf<effect::Refused>(m.b.effects), 2);
}

TEST(ReceivedShots, APlacementTheRulesRefuseIsNotRun) {
  Match m(GameKind::EightBall);
  m.ready();
  // At the break the cue ball stays in the home zone; on a ball is no place either.
  const sim::Ball& oneBall = m.b.s.balls[1];
  const std::string onBall = std::to_string(static_cast<int>(oneBall.x)) + "." +
                             std::to_string(static_cast<int>(oneBall.y)) + ".0.0.0.";
  for (const std::string& text : {std::string("700.250.0.0.0."), onBall}) {
    m.carry(1, m.b.flow.peerLine({m.a.playing(), "smugis:", text, false}, m.now));
    EXPECT_EQ(countOf<effect::RunShot>(m.b.effects), 0) << text;
  }
  // The placing side refuses it too, and its ball stays put.
  const float x = m.a.s.balls[0].x;
  m.carry(0, m.a.flow.placeCueBall(700, 250, m.now));
  EXPECT_EQ(m.a.s.balls[0].x, x);
  EXPECT_TRUE(m.a.lines.empty());
}

TEST(ReceivedShots, APlacementSendsTwoLinesKeepsTheTurnAndPutsTheBallOnTheIntegers) {
  Match m(GameKind::EightBall);
  m.ready();
  m.carry(0, m.a.flow.placeCueBall(150, 251, m.now));
  ASSERT_GE(m.a.lines.size(), 2u);
  EXPECT_EQ(m.a.lines[0], "privmsg bob^1480_fdsa :smugis:150.251.0.0.0.\r");
  EXPECT_EQ(m.a.lines[1], "privmsg bob^1480_fdsa :patvirtinimas:1\r");
  EXPECT_EQ(m.a.s.balls[0].x, 150.0f);
  EXPECT_EQ(m.a.s.balls[0].y, 251.0f);
  EXPECT_TRUE(m.a.s.myTurn);
  EXPECT_FALSE(m.a.flow.mayShoot()) << "waits for bob's confirmation";
  m.deliver();
  EXPECT_EQ(m.b.s.balls[0].x, 150.0f);
  EXPECT_TRUE(m.a.flow.mayShoot());
  EXPECT_EQ(m.a.checksums, m.b.checksums);
}

TEST(ReceivedShots, AShotArrivingDuringAShotWaitsItsTurnAndTheQueueIsBounded) {
  Match m(GameKind::EightBall);
  m.ready();
  m.holdShots = true;
  m.carry(0, m.a.flow.shoot({600, 250, 40, 490, 485}, m.now));
  m.deliver();  // bob starts running alice's break but the shell holds it
  ASSERT_EQ(m.heldShots.size(), 2u);
  // A hostile second shot while bob still simulates, and more than may wait.
  for (std::size_t i = 0; i < MatchFlow::MaxDeferredLines + 2; ++i)
    m.carry(1, m.b.flow.peerLine({m.a.playing(), "smugis:", "600.250.40.490.485.", false}, m.now));
  EXPECT_EQ(countOf<effect::RunShot>(m.b.effects), 1) << "nothing runs inside a running shot";
  EXPECT_EQ(countOf<effect::Refused>(m.b.effects), 2) << "only what the queue cannot hold is refused at once";
  // When the break ends the waiting shots are checked against the table then.
  m.holdShots = false;
  const auto held = m.heldShots;
  m.heldShots.clear();
  for (const auto& [k, run] : held) m.runShot(k, run);
  EXPECT_LE(countOf<effect::RunShot>(m.b.effects), 1 + static_cast<int>(MatchFlow::MaxDeferredLines));
  EXPECT_FALSE(m.b.flow.shotInProgress());
}

// ---- confirmations -------------------------------------------------------

TEST(Confirmations, ARepeatedLineFromOnePeerDoesNotStandInForAnother) {
  Match m(GameKind::EightBall);
  m.a.s.observerSlots[0] = "rival^1480";
  m.ready();
  m.carry(0, m.a.flow.placeCueBall(150, 251, m.now));
  EXPECT_EQ(m.a.lines[0], "privmsg bob^1480_fdsa,rival^1480fdsa :smugis:150.251.0.0.0.\r");
  for (int i = 0; i < 3; ++i) m.carry(0, m.a.flow.peerLine({m.b.playing(), "patvirtinimas:", "1", false}, m.now));
  EXPECT_FALSE(m.a.s.shotConfirmed) << "the observer has not confirmed";
  m.carry(0, m.a.flow.peerLine({nick("stranger", 1500), "patvirtinimas:", "1", false}, m.now));
  EXPECT_FALSE(m.a.s.shotConfirmed);
  m.carry(0, m.a.flow.peerLine({nick("rival", 1480), "patvirtinimas:", "1", false}, m.now));
  EXPECT_TRUE(m.a.s.shotConfirmed);
  EXPECT_EQ(m.a.s.confirmationCount, 11);
}

// ---- draw offers --------------------------------------------------------

TEST(DrawOffers, OnlyOnTheOwnTurnAndOncePerGame) {
  Match m(GameKind::EightBall);
  m.ready();
  m.carry(1, m.b.flow.offerDraw());  // bob's turn? no
  EXPECT_TRUE(m.b.lines.empty());
  m.carry(0, m.a.flow.offerDraw());
  EXPECT_EQ(m.a.lines.back(), "privmsg bob^1480_fdsa :siulaulygiasias:1\r");
  EXPECT_FALSE(m.a.flow.drawOfferAvailable());
  const std::size_t sent = m.a.lines.size();
  m.carry(0, m.a.flow.offerDraw());
  EXPECT_EQ(m.a.lines.size(), sent);
  m.deliver();
  EXPECT_EQ(m.b.flow.openQuestion(), Question::DrawOffer);
  m.carry(1, m.b.flow.answerDrawOffer(false));
  m.deliver();
  EXPECT_TRUE(m.a.s.onlineGame);
  EXPECT_EQ(lastOf<effect::ChatLine>(m.a.effects)->text, text::messageIn(text::Language::English, 38));
}

TEST(DrawOffers, AnAcceptedOfferEndsBothSidesAsADrawAndForgedAnswersAreIgnored) {
  Match m(GameKind::EightBall);
  m.ready();
  // An acceptance without an offer, and one from another nick, change nothing.
  m.carry(0, m.a.flow.peerLine({m.b.playing(), "Sutinkulygiosiom:", "1", false}, m.now));
  EXPECT_TRUE(m.a.s.onlineGame);
  m.carry(0, m.a.flow.offerDraw());
  m.carry(0, m.a.flow.peerLine({nick("mallory", 1500, true), "Sutinkulygiosiom:", "1", false}, m.now));
  EXPECT_TRUE(m.a.s.onlineGame);
  m.deliver();
  m.carry(1, m.b.flow.answerDrawOffer(true));
  m.deliver();
  EXPECT_EQ(lastOf<effect::ReportResult>(m.a.effects)->result, Result::Draw);
  EXPECT_EQ(lastOf<effect::ReportResult>(m.b.effects)->result, Result::Draw);
  EXPECT_EQ(m.a.s.endResult, 3);
  EXPECT_EQ(m.b.s.endResult, 3);
}

// ---- leaving -----------------------------------------------------------

TEST(Leaving, AnEscapeIsALossForTheLeaverAndAWinWithRecordForTheOther) {
  Match m(GameKind::EightBall);
  m.a.s.observerSlots[0] = "rival^1480";
  m.ready();
  m.carry(1, m.b.flow.leave());
  // bob's opponent is alice; no observer on bob's side.
  EXPECT_EQ(m.b.lines.front(), "privmsg alice^1500_fdsa :pabegau:1\r");
  EXPECT_EQ(lastOf<effect::ReportResult>(m.b.effects)->result, Result::Lost);
  EXPECT_EQ(lastOf<effect::WriteRecord>(m.b.effects)->result, Result::Lost);
  EXPECT_EQ(lastOf<effect::WriteRecord>(m.b.effects)->opponentNick, "alice^1500_") << "known after leaving";
  m.deliver();
  EXPECT_EQ(lastOf<effect::ReportResult>(m.a.effects)->result, Result::Won);
  EXPECT_EQ(lastOf<effect::WriteRecord>(m.a.effects)->result, Result::Won);
  EXPECT_EQ(m.a.s.endResult, 1);
  // Once ended, alice's leaving says goodbye to opponent and observer and reports nothing.
  m.carry(0, m.a.flow.leave());
  EXPECT_EQ(m.a.lines.back(), "privmsg bob^1480_fdsa,rival^1480fdsa :isejau:1\r");
  EXPECT_EQ(countOf<effect::ReportResult>(m.a.effects), 1);
}

// ---- inactivity ---------------------------------------------------------

TEST(Inactivity, TheQuestionComesAfter120SecondsAndNoStartsTheCountAgain) {
  Match m(GameKind::EightBall);
  m.ready();
  // alice is to break: bob waits.
  m.carry(1, m.b.flow.tick(m.now));
  m.carry(1, m.b.flow.tick(m.now + 119'000));
  EXPECT_EQ(countOf<effect::Ask>(m.b.effects), 0);
  m.carry(1, m.b.flow.tick(m.now + 120'000));
  EXPECT_EQ(countOf<effect::Ask>(m.b.effects), 1);
  m.carry(1, m.b.flow.answerIdleClaim(false, m.now + 125'000));
  m.carry(1, m.b.flow.tick(m.now + 244'000));
  EXPECT_EQ(countOf<effect::Ask>(m.b.effects), 1);
  m.carry(1, m.b.flow.tick(m.now + 245'000));
  EXPECT_EQ(countOf<effect::Ask>(m.b.effects), 2);
  m.carry(0, m.a.flow.tick(m.now));  // alice's own turn clock started at readiness
  m.carry(1, m.b.flow.answerIdleClaim(true, m.now + 246'000));
  EXPECT_EQ(lastOf<effect::ReportResult>(m.b.effects)->result, Result::Won);
  m.now += 246'000;
  m.deliver();
  EXPECT_EQ(lastOf<effect::ReportResult>(m.a.effects)->result, Result::Lost);
}

TEST(Inactivity, AnEarlyClaimOrOneOnTheClaimersOwnTurnIsADraw) {
  {
    Match m(GameKind::EightBall);
    m.ready();
    m.carry(0, m.a.flow.peerLine({m.b.playing(), "tupralaimejai?:", "1", false}, m.now + 30'000));
    EXPECT_EQ(lastOf<effect::ReportResult>(m.a.effects)->result, Result::Draw);
  }
  {
    Match m(GameKind::EightBall);
    m.ready();
    // bob is not to move: a claim from alice on bob's side finds it alice's turn.
    m.carry(1, m.b.flow.peerLine({m.a.playing(), "tupralaimejai?:", "1", false}, m.now + 500'000));
    EXPECT_EQ(lastOf<effect::ReportResult>(m.b.effects)->result, Result::Draw);
  }
}

// ---- connection ends -----------------------------------------------------

TEST(ConnectionEnds, EachEndsTheGameOnceWithItsResult) {
  using irc::effect::Leave;
  struct Case {
    const char* name;
    Result result;
    int endResult;
    bool record;
    const char* chat;  // the game chat's line, "" for none
    std::function<Output(Match&)> event;
  };
  // Only an operator's kick decides; anyone else who got the channel's
  // operator status ends the game unrated, whichever side was kicked.
  const Case cases[] = {
      {"own connection lost", Result::Lost, 2, false, "", [](Match& m) { return m.a.flow.connectionLost(); }},
      {"opponent quit", Result::Won, 1, true, "* bob^1480_ has left (bye)",
       [](Match& m) { return m.a.flow.playerLeft({m.b.playing(), Leave::Quit, "bye", ""}); }},
      {"opponent kicked by an operator", Result::Won, 1, true, "* your opponent bob^1480_ was kicked (flood)",
       [](Match& m) { return m.a.flow.playerLeft({m.b.playing(), Leave::Kick, "flood", "op^2000fdsa", true}); }},
      {"opponent kicked by someone else", Result::Draw, 3, false,
       "* your opponent bob^1480_ was kicked (flood) by mal^1500, who is not an operator: the game ends unrated",
       [](Match& m) { return m.a.flow.playerLeft({m.b.playing(), Leave::Kick, "flood", "mal^1500fdsa", false}); }},
      {"own kick by an operator", Result::Lost, 2, true, "* you were kicked (flood)",
       [](Match& m) { return m.a.flow.ownKicked({"op^2000fdsa", "flood", true}); }},
      {"own kick by someone else", Result::Draw, 3, false,
       "* you were kicked (flood) by mal^1500, who is not an operator: the game ends unrated",
       [](Match& m) { return m.a.flow.ownKicked({"mal^1500fdsa", "flood", false}); }},
  };
  for (const Case& c : cases) {
    Match m(GameKind::EightBall);
    m.ready();
    m.carry(0, c.event(m));
    EXPECT_EQ(m.a.s.endResult, c.endResult) << c.name;
    m.carry(0, c.event(m));  // a second time changes nothing
    m.carry(0, m.a.flow.connectionLost());
    EXPECT_EQ(countOf<effect::ReportResult>(m.a.effects), 1) << c.name;
    EXPECT_EQ(lastOf<effect::ReportResult>(m.a.effects)->result, c.result) << c.name;
    EXPECT_EQ(countOf<effect::WriteRecord>(m.a.effects), c.record ? 1 : 0) << c.name;
    EXPECT_EQ(m.a.s.endResult, c.endResult) << c.name;
    const auto chat = lastOf<effect::ChatLine>(m.a.effects);
    if (*c.chat) {
      ASSERT_TRUE(chat) << c.name;
      EXPECT_EQ(chat->text, c.chat) << c.name;
    }
    EXPECT_FALSE(m.a.flow.mayShoot()) << c.name;
  }
}

TEST(ConnectionEnds, AnUnratedKickIsToldInLithuanianToo) {
  sim::TableState s;
  MatchFlow flow(s, text::Language::Lithuanian);
  GameStart start;
  start.own = nick("alice", 1500);
  start.opponent = nick("bob", 1480, true);
  start.ownBreaks = true;
  flow.start(start);
  flow.nickChanged(nick("bob", 1480), nick("bob", 1480, true), 0);
  const Output out = flow.playerLeft({nick("bob", 1480, true), irc::effect::Leave::Kick, "x", "mal^1500fdsa"});
  const auto chat = lastOf<effect::ChatLine>(out.effects);
  ASSERT_TRUE(chat);
  EXPECT_EQ(chat->text, "* prie\xF0inink\xE0 bob^1480_ i\xF0met\xEB (x) ne operatorius mal^1500: \xFE"
                        "aidimas baigtas be reitingo");
  EXPECT_EQ(lastOf<effect::ReportResult>(out.effects)->result, Result::Draw);
}

TEST(ConnectionEnds, TheOpponentsRatingIsTheOneAtTheStart) {
  Match m(GameKind::EightBall);
  m.ready();
  m.carry(0, m.a.flow.nickChanged(m.b.playing(), nick("bob", 2900, true), m.now));
  m.carry(0, m.a.flow.playerLeft({nick("bob", 2900, true), irc::effect::Leave::Quit, "bye", ""}));
  EXPECT_EQ(lastOf<effect::ReportResult>(m.a.effects)->opponentRating, 1480);
}

// ---- the foul choice ----------------------------------------------------

TEST(FoulChoice, TheAnswerGoesToTheOffenderAndOnlyAnAwaitedAnswerCounts) {
  Match m(GameKind::Snooker, 3);
  m.autoAnswerFoul = false;
  m.ready();
  // Not awaited: refused.
  m.carry(0, m.a.flow.peerLine({m.b.playing(), "tavoejimas:", "1", false}, m.now));
  EXPECT_EQ(countOf<effect::Refused>(m.a.effects), 1);
  // alice places in the D and misses everything: a foul with the cue ball on the table.
  m.carry(0, m.a.flow.placeCueBall(170, 230, m.now));
  m.deliver();
  m.carry(0, m.a.flow.shoot({170, 60, 30, 490, 485}, m.now));
  m.deliver();
  ASSERT_EQ(m.b.flow.openQuestion(), Question::FoulChoice);
  EXPECT_FALSE(m.a.flow.mayShoot());
  EXPECT_FALSE(m.b.flow.mayShoot());
  m.carry(1, m.b.flow.answerFoulChoice(FoulAnswer::GiveTurn, m.now));
  m.deliver();
  EXPECT_TRUE(m.a.flow.mayShoot());
  EXPECT_FALSE(m.b.flow.mayShoot());
  EXPECT_EQ(lastOf<effect::FoulChoiceMade>(m.a.effects)->answer, FoulAnswer::GiveTurn);
}

// ---- what arrives while a shot runs --------------------------------------

// Plays seed `seed` to its end once: how many shots (placements included)
// it takes and whether its last shot won the game for its shooter.
struct PlayedGame {
  int shots = 0;
  bool lastShooterWon = false;
};
PlayedGame playToTheEnd(GameKind kind, int seed) {
  Match m(kind, seed);
  m.ready();
  PlayedGame g;
  int shooter = 0;
  while (m.a.s.endResult == 0 && m.b.s.endResult == 0 && g.shots < 600) {
    shooter = m.a.flow.mayShoot() ? 0 : 1;
    m.playOne();
    ++g.shots;
  }
  const auto report = lastOf<effect::ReportResult>(m.side(shooter).effects);
  g.lastShooterWon = report && report->result == Result::Won;
  return g;
}

// The shot that ends a game decides it, whatever reaches the other client
// while that shot still waits or runs there: the shooter leaving at once,
// escaping, being kicked, or the receiver's own connection ending.
TEST(DuringAShot, TheShotThatEndsTheGameDecidesItWhateverArrivesMeanwhile) {
  constexpr int Seed = 7;
  const PlayedGame game = playToTheEnd(GameKind::EightBall, Seed);
  ASSERT_TRUE(game.lastShooterWon) << "the fixture needs a game won by its last shot";
  struct Case {
    const char* name;
    // What reaches the receiver `r` from or about the shooter while the shot waits.
    std::function<Output(Match&, Side& shooter, Side& receiver)> event;
  };
  const Case cases[] = {
      {"the shooter quits",
       [](Match&, Side& shooter, Side& r) {
         return r.flow.playerLeft({shooter.playing(), irc::effect::Leave::Quit, "bye", ""});
       }},
      {"the shooter is kicked",
       [](Match&, Side& shooter, Side& r) {
         return r.flow.playerLeft({shooter.playing(), irc::effect::Leave::Kick, "flood", "op"});
       }},
      {"the shooter escapes",
       [](Match& m, Side& shooter, Side& r) {
         return r.flow.peerLine({shooter.playing(), "pabegau:", "1", false}, m.now);
       }},
      {"the receiver's connection ends", [](Match&, Side&, Side& r) { return r.flow.connectionLost(); }},
      {"the receiver is kicked", [](Match&, Side&, Side& r) { return r.flow.ownKicked({"op", "flood", true}); }},
  };
  for (const Case& c : cases) {
    Match m(GameKind::EightBall, Seed);
    m.ready();
    for (int i = 1; i < game.shots; ++i) m.playOne();
    const int k = m.a.flow.mayShoot() ? 0 : 1;
    Side& shooter = m.side(k);
    Side& receiver = m.side(1 - k);
    m.holdShots = true;
    const sim::ShotParams last = sim::parseShotText(m.picker.next(shooter.s));
    m.carry(k, shooter.flow.shoot(last, m.now));
    m.deliver();
    ASSERT_EQ(m.heldShots.size(), 2u) << c.name;
    // The shooter's table is done first (no pause before its own shot).
    m.holdShots = false;
    const auto held = m.heldShots;
    m.heldShots.clear();
    m.runShot(held[0].first, held[0].second);
    m.carry(1 - k, c.event(m, shooter, receiver));
    EXPECT_EQ(countOf<effect::ReportResult>(receiver.effects), 0) << c.name << ": nothing decided mid-shot";
    m.runShot(held[1].first, held[1].second);
    ASSERT_EQ(countOf<effect::ReportResult>(receiver.effects), 1) << c.name;
    EXPECT_EQ(lastOf<effect::ReportResult>(receiver.effects)->result, Result::Lost) << c.name;
    EXPECT_EQ(lastOf<effect::ReportResult>(shooter.effects)->result, Result::Won) << c.name;
    EXPECT_EQ(receiver.s.endResult, 2) << c.name;
  }
}

// A snooker foul: the opponent answers the foul choice and plays its next
// shot before this client's table has come to rest. Both count, in order.
TEST(DuringAShot, AFoulAnswerAndTheNextShotThatComeEarlyAreHandledAfterTheShot) {
  Match m(GameKind::Snooker, 3);
  m.ready();
  m.carry(0, m.a.flow.placeCueBall(170, 230, m.now));
  m.deliver();
  m.holdShots = true;
  m.carry(0, m.a.flow.shoot({170, 60, 30, 490, 485}, m.now));  // misses everything
  m.deliver();
  ASSERT_EQ(m.heldShots.size(), 2u);
  m.holdShots = false;
  auto held = m.heldShots;
  m.heldShots.clear();
  // bob runs the foul at once and takes the turn (auto-answered); alice still animates.
  m.runShot(held[1].first, held[1].second);
  ASSERT_EQ(lastOf<effect::FoulChoiceMade>(m.b.effects)->answer, FoulAnswer::TakeTurn);
  m.deliver();
  EXPECT_EQ(countOf<effect::Refused>(m.a.effects), 0);
  m.runShot(held[0].first, held[0].second);
  for (const Effect& e : m.a.effects) EXPECT_FALSE(std::holds_alternative<effect::Refused>(e)) << describe(e);
  EXPECT_EQ(lastOf<effect::FoulChoiceMade>(m.a.effects)->byOpponent, true);
  m.deliver();
  ASSERT_TRUE(m.b.flow.mayShoot()) << "bob took the turn";
  m.playOne();
  for (const Effect& e : m.a.effects) EXPECT_FALSE(std::holds_alternative<effect::Refused>(e)) << describe(e);
  EXPECT_EQ(m.a.checksums, m.b.checksums);
  EXPECT_TRUE(m.a.s.onlineGame);
}

// A flood of lines during one shot is bounded; a departure is never dropped.
TEST(DuringAShot, WaitingLinesAreBoundedButADepartureAlwaysWaits) {
  Match m(GameKind::EightBall);
  m.ready();
  m.holdShots = true;
  m.carry(0, m.a.flow.shoot({600, 250, 40, 490, 485}, m.now));
  for (std::size_t i = 0; i < MatchFlow::MaxDeferredLines + 10; ++i)
    m.carry(0, m.a.flow.peerLine({m.b.playing(), "tekstas:", "x", false}, m.now));
  EXPECT_EQ(countOf<effect::Refused>(m.a.effects), 10);
  m.carry(0, m.a.flow.playerLeft({m.b.playing(), irc::effect::Leave::Quit, "bye", ""}));
  m.holdShots = false;
  const auto held = m.heldShots;
  m.heldShots.clear();
  m.runShot(held[0].first, held[0].second);
  ASSERT_EQ(countOf<effect::ReportResult>(m.a.effects), 1);
  EXPECT_EQ(lastOf<effect::ReportResult>(m.a.effects)->result, Result::Won);
}

// ---- draw offers and questions against the clock ------------------------

// bob offers a draw on alice's turn again and again: asked once, then
// refused without a question; alice's idle clock stands while it is open.
TEST(DrawOffers, TheOpponentOffersOnceAndTheOwnClockStandsWhileItsQuestionIsOpen) {
  Match m(GameKind::EightBall);
  m.ready();
  const std::int64_t t0 = m.now;
  m.carry(0, m.a.flow.tick(t0));
  m.carry(0, m.a.flow.peerLine({m.b.playing(), "siulaulygiasias:", "1", false}, t0 + 1'000));
  ASSERT_EQ(m.a.flow.openQuestion(), Question::DrawOffer);
  EXPECT_FALSE(m.a.flow.mayShoot());
  for (std::int64_t t = t0 + 2'000; t <= t0 + 300'000; t += 1'000) m.carry(0, m.a.flow.tick(t));
  m.carry(0, m.a.flow.answerDrawOffer(false));
  m.carry(0, m.a.flow.tick(t0 + 300'000));
  for (int i = 0; i < 5; ++i)
    m.carry(0, m.a.flow.peerLine({m.b.playing(), "siulaulygiasias:", "1", false}, t0 + 301'000));
  EXPECT_EQ(countOf<effect::Ask>(m.a.effects), 1) << "one offer a game";
  EXPECT_FALSE(m.a.flow.openQuestion());
  EXPECT_EQ(countOf<effect::Refused>(m.a.effects), 5);
  EXPECT_EQ(std::count_if(m.a.lines.begin(), m.a.lines.end(),
                          [](const std::string& l) { return l.find("nesutinkulygiosiom:") != std::string::npos; }),
            1)
      << "only the one question is answered";
  // 300 s have passed, but alice's turn counts only from the answer.
  m.carry(0, m.a.flow.peerLine({m.b.playing(), "tupralaimejai?:", "1", false}, t0 + 310'000));
  EXPECT_EQ(lastOf<effect::ReportResult>(m.a.effects)->result, Result::Draw);
}

TEST(DrawOffers, AClaimAfterTheAnswerCountsTheTurnFromTheAnswer) {
  Match m(GameKind::EightBall);
  m.ready();
  const std::int64_t t0 = m.now;
  m.carry(0, m.a.flow.peerLine({m.b.playing(), "siulaulygiasias:", "1", false}, t0));
  m.carry(0, m.a.flow.tick(t0 + 200'000));
  m.carry(0, m.a.flow.answerDrawOffer(false));
  m.carry(0, m.a.flow.tick(t0 + 200'000));
  m.carry(0, m.a.flow.peerLine({m.b.playing(), "tupralaimejai?:", "1", false}, t0 + 200'000 + MatchFlow::IdleClaimMs));
  EXPECT_EQ(lastOf<effect::ReportResult>(m.a.effects)->result, Result::Lost) << "idle for 120 s after the answer";
}

// An opponent that never confirms a shot holds the game: after the
// inactivity time the waiting player may claim it, as for an idle turn.
TEST(Inactivity, AWithheldConfirmationIsTheOpponentsInactivity) {
  for (const bool confirmedLate : {false, true}) {
    Match m(GameKind::EightBall);
    m.ready();
    m.carry(0, m.a.flow.shoot({600, 250, 40, 490, 485}, m.now));
    // bob runs the break but his confirmation is lost on the way.
    std::deque<std::pair<int, std::string>> kept;
    while (!m.wire.empty()) {
      auto [from, line] = m.wire.front();
      m.wire.pop_front();
      if (from == 1 && line.find(":patvirtinimas:") != std::string::npos) {
        kept.emplace_back(from, line);
        continue;
      }
      m.deliverLine(from, line);
    }
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_FALSE(m.a.s.shotConfirmed);
    const std::int64_t t0 = m.now;
    m.carry(0, m.a.flow.tick(t0));
    m.carry(0, m.a.flow.tick(t0 + MatchFlow::IdleClaimMs - 1'000));
    if (confirmedLate) {
      m.now = t0 + MatchFlow::IdleClaimMs - 1'000;
      m.deliverLine(kept[0].first, kept[0].second);
      m.carry(0, m.a.flow.tick(t0 + MatchFlow::IdleClaimMs + 1'000));
      EXPECT_EQ(countOf<effect::Ask>(m.a.effects), 0) << "the clock starts again on the turn it now is";
      continue;
    }
    EXPECT_EQ(countOf<effect::Ask>(m.a.effects), 0);
    m.carry(0, m.a.flow.tick(t0 + MatchFlow::IdleClaimMs));
    ASSERT_EQ(m.a.flow.openQuestion(), Question::IdleClaim);
    m.carry(0, m.a.flow.answerIdleClaim(true, t0 + MatchFlow::IdleClaimMs + 2'000));
    EXPECT_EQ(lastOf<effect::ReportResult>(m.a.effects)->result, Result::Won);
    EXPECT_EQ(m.a.lines.back(), "privmsg bob^1480_fdsa :tupralaimejai?:1\r");
  }
}

// An opponent that never takes its playing nick holds the game too.
TEST(Inactivity, AnOpponentThatNeverBecomesReadyCanBeClaimed) {
  Match m(GameKind::EightBall);
  m.carry(0, m.a.flow.tick(m.now));
  m.carry(0, m.a.flow.tick(m.now + MatchFlow::IdleClaimMs));
  ASSERT_EQ(m.a.flow.openQuestion(), Question::IdleClaim);
  m.carry(0, m.a.flow.answerIdleClaim(true, m.now + MatchFlow::IdleClaimMs));
  EXPECT_FALSE(m.a.flow.running());
  EXPECT_EQ(countOf<effect::ReportResult>(m.a.effects), 1);
}

// ---- the position check -------------------------------------------------

TEST(PositionCheck, DifferentTablesEndTheGameAsADrawOnBothSides) {
  Match m(GameKind::EightBall);
  m.ready();
  m.b.s.balls[5].x += 0.5f;  // bob's table drifted
  m.carry(0, m.a.flow.shoot({600, 250, 40, 490, 485}, m.now));
  m.deliver();
  for (Side* s : {&m.a, &m.b}) {
    ASSERT_EQ(countOf<effect::Desync>(s->effects), 1);
    EXPECT_EQ(lastOf<effect::ReportResult>(s->effects)->result, Result::Draw);
    EXPECT_EQ(lastOf<effect::WriteRecord>(s->effects)->result, Result::Draw);
    EXPECT_EQ(s->s.endResult, 3);
  }
  // A check line that is not one is refused, a check for a shot not run yet is dropped.
  m.carry(0, m.a.flow.peerLine({m.b.playing(), std::string(CheckKeyword), "x|12", false}, m.now));
  EXPECT_EQ(countOf<effect::Refused>(m.a.effects), 1);
}

}  // namespace
}  // namespace qv::match
