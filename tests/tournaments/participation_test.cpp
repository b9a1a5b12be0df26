// The participation state machine over a real lobby core: Alice takes part in
// tournament 17 (four players, one round of alice - bob-b and carol - dave),
// organised by zed. Times are monotonic milliseconds; the server time is
// fetched once.
#include "tournaments/participation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scripted_lobby.h"

namespace {

using namespace qv;
using irc::ChatColour;
using irc::PlayerNick;
using trn::ChatLine;
using trn::ChatPlace;
using trn::Participation;
using trn::Refresh;

using namespace test::lobby_script;

// Stands in the records as organiser and in the lobby and channel lists, but in no bracket slot,
// so he shows where organiser and player are treated differently.
const PlayerNick Zed{"zed", 1500, false};

// Slots 1 and 2 meet, as do 3 and 4; alice in slot 1 therefore has bob-b as her opponent. The open
// slots 5 to 7 belong to the later rounds.
const std::string Round1 =
    ",kmdalice(1):`alice^1500(0);0-0,kmdbob(2):`bob-b^1480(0);0-0,kmdcarol(3):`carol^1490(0);0-0"
    ",kmddave(4):`dave^1300(0);0-0,???,???,???";
// Round 1 is decided here (2-0 and 0-2), and slots 5 and 6 pair alice with dave, both at 0-0.
const std::string Round2 =
    ",kmdalice(1):`alice^1500(0);2-0,kmdbob(2):`bob-b^1480(0);0-2,kmdcarol(3):`carol^1490(0);0-2"
    ",kmddave(4):`dave^1300(0);2-0,kmdalice(1):`alice^1500(0);0-0,kmddave(4):`dave^1300(0);0-0,???";
// Puts alice in the last slot, which is where winnerText looks for the winner.
const std::string Won = Round2 + ",kmdalice(1):`alice^1500(5)";

// 20 fields: status, round, round start, round seconds, start time, organiser.
std::string record(int status, int round, const std::string& roundStart = "2026-12-17-20-0-0", int seconds = 720,
                   const std::string& start = "2026-12-17-20-0-0", const std::string& organiser = "zed^1500") {
  // Fields are told apart by their position alone, so a backtick added or dropped shifts
  // everything after it. The start time is field 8, status 10, round 15, round seconds 16,
  // organiser 18 and round start 19. With the defaults the round runs from 20:00:00 for 720 s and
  // ends at 20:12:00.
  return "Cup`-`4`1`a`2`1`" + start + "`1`" + std::to_string(status) + "`1000-3000`2`1`4`" +
         std::to_string(round) + "`" + std::to_string(seconds) + "`3`" + organiser + "`" + roundStart +
         "`2026.12.17; 19:00:00";
}

// One event can put the same text in several places, such as the game and the participation chat.
// Picking one place keeps those copies apart, in the order they were written.
std::vector<std::string> texts(const trn::Output& out, ChatPlace place = ChatPlace::Participation) {
  std::vector<std::string> found;
  for (const ChatLine& line : out.chat)
    if (line.place == place) found.push_back(line.text);
  return found;
}

// Runs the participation against a real lobby core that has already joined as alice. Tests either
// call trn_ directly or push raw server lines through feed(), which hands the lobby's effects on.
// Both objects live through the whole test, so the steps of a test build on each other and their
// order and times matter.
class ParticipationTest : public ::testing::Test {
 protected:
  ParticipationTest()
      : lobby_(irc::SessionSettings{Alice, "#qvrtpl", "Desk-PC", {}, 60'000}, english()), trn_(settings()) {
    // Dave and erin are left out of the lobby. Four members are listed, a number the quit test
    // counts down from.
    joinLobby(lobby_, "bob-b^1480fdsa carol^1490fdsa zed^1500fdsa alice^1500fdsa");
  }
  static irc::LobbyOptions english() {
    irc::LobbyOptions options;
    options.language = text::Language::English;
    return options;
  }
  static trn::ParticipationSettings settings() {
    trn::ParticipationSettings s;
    s.language = text::Language::English;
    s.ownName = "alice";
    // Zero keeps periodic refreshes out of the results: the countdown test ticks as far as 322 s
    // and expects requests from the round's end alone. The test of periodic refreshes sets 30
    // instead.
    s.refreshSeconds = 0;
    return s;
  }
  // Feeds a server line through the lobby core and every effect to the participation.
  trn::Output feed(const std::string& line, std::int64_t nowMs = 0) {
    trn::Output all;
    // The lobby has finished the whole line before the participation sees its first effect, so
    // trn_ reads the lobby's state as it is after the line. Just the effects are used; lines the
    // lobby itself would send are not in the result.
    const irc::Output out = lobby_.handleLine(line, nowMs);
    for (const irc::Effect& e : out.effects) {
      trn::Output one = trn_.handle(lobby_, e, nowMs);
      for (auto& l : one.irc.lines) all.irc.lines.push_back(l);
      for (auto& c : one.chat) all.chat.push_back(c);
      // A later effect without a request must not wipe out an earlier one, so None is skipped.
      // Bonus, activity report, closeProgram and clearChat are not merged at all; a test that
      // checks them has to call trn_ directly.
      if (one.refresh != Refresh::None) all.refresh = one.refresh;
      all.fetchServerTime |= one.fetchServerTime;
      all.showTable |= one.showTable;
    }
    return all;
  }
  // Open with data, the refresh answered, the channel joined with Bob and Carol in it.
  void openRunning(const std::string& rec = record(2, 1)) {
    // Opening asks for a refresh. Answering it at once leaves none pending, so the next request a
    // test sees comes from its own event. The own JOIN, the 353 names and the closing 366 then
    // fill the player list in the order a server sends them.
    trn_.open(lobby_, "17", Round1, rec, 0);
    trn_.refreshed(lobby_, Round1 + "|" + rec, true, 0);
    feed(from(Alice) + "JOIN :#qvrtpl-17");
    feed(Server + "353 alice^1500fdsa = #qvrtpl-17 :alice^1500fdsa bob-b^1480fdsa carol^1490fdsa zed^1500fdsa");
    feed(Server + "366 alice^1500fdsa #qvrtpl-17 :End of NAMES list");
  }

  irc::LobbyClient lobby_;
  Participation trn_;
};

// Opening with bracket and record at hand gives the own nick and opponent at once, before the
// refresh is answered. It also registers the bracket's players with the lobby, and close() has to
// undo that, or they would go on passing the refusal filters after the tournament is left.
TEST_F(ParticipationTest, OpeningJoinsTheChannelAndAsksForAnAnnouncedRefresh) {
  const trn::Output out = trn_.open(lobby_, "17", Round1, record(2, 1), 0);
  EXPECT_EQ(out.irc.lines, sent({"join #qvrtpl-17"}));
  EXPECT_EQ(out.refresh, Refresh::Announce);
  EXPECT_EQ(trn_.ownTournamentNick(), "alice^1500");
  EXPECT_EQ(trn_.ownOpponents(), std::vector<std::string>{"bob-b^1480"});
  EXPECT_TRUE(trn_.open(lobby_, "17", Round1, record(2, 1), 0).irc.lines.empty());  // already open
  // The tournament's players pass the lobby's refusal filters.
  EXPECT_TRUE(lobby_.isTournamentPlayer(Carol));
  // Being named as organiser in the record is not enough; the filter goes by the bracket's
  // players.
  EXPECT_FALSE(lobby_.isTournamentPlayer(Zed));

  const trn::Output closed = trn_.close(lobby_);
  EXPECT_EQ(closed.irc.lines, sent({"PART :#qvrtpl-17"}));
  EXPECT_FALSE(trn_.active());
  EXPECT_FALSE(lobby_.isTournamentPlayer(Carol));
}

TEST_F(ParticipationTest, ThePairingLineOfTheOpponentOpensTheTournamentOnce) {
  // The offer and its acceptance go straight to the lobby, past trn_. The participation thus has
  // no tournament when the pairing line arrives, and learns the id 17 from that line alone.
  lobby_.handleLine(from(Bob) + "PRIVMSG alice^1500fdsa :pasiulymas:1", 0);
  lobby_.accept(Bob, 5);
  const trn::Output out = feed(from(PlayerNick{"bob-b", 1480, true}) + "PRIVMSG alice^1500fdsa :trnzaidimas:17");
  EXPECT_EQ(out.irc.lines, sent({"join #qvrtpl-17"}));
  EXPECT_TRUE(out.fetchServerTime);
  EXPECT_TRUE(out.showTable);
  EXPECT_EQ(out.refresh, Refresh::Announce);
  EXPECT_EQ(texts(out, ChatPlace::Game),
            std::vector<std::string>{"It is a tournament game. Exiting game means loss in tournament"});
  EXPECT_EQ(trn_.id(), "17");
  // The line carried nothing but an id, so bracket and record are still to come with the announced
  // refresh.
  EXPECT_FALSE(trn_.hasData());
  // A second pairing line while a tournament is stored changes nothing.
  const trn::Output again = feed(from(PlayerNick{"bob-b", 1480, true}) + "PRIVMSG alice^1500fdsa :trnzaidimas:18");
  EXPECT_TRUE(again.irc.lines.empty());
  EXPECT_EQ(trn_.id(), "17");
}

TEST_F(ParticipationTest, ThePlayerListFollowsTheChannelAndChatComesOnlyFromListedClients) {
  openRunning();
  EXPECT_EQ(trn_.playerItems(), (std::vector<std::string>{"alice             1500", "bob-b             1480",
                                                           "carol             1490", "zed               1500"}));
  const PlayerNick erin{"erin", 1700, false};
  // Not listed: erin's chat is dropped until she joins.
  EXPECT_TRUE(feed(from(erin) + "PRIVMSG #qvrtpl-17 :kanteksttrn:early").chat.empty());
  EXPECT_EQ(texts(feed(from(erin) + "JOIN :#qvrtpl-17")), std::vector<std::string>{"* erin^1700 has joined"});
  EXPECT_EQ(texts(feed(from(erin) + "PRIVMSG #qvrtpl-17 :kanteksttrn:hi all")),
            std::vector<std::string>{"<erin> hi all"});
  // Chat of another tournament's channel is not this one's.
  EXPECT_TRUE(feed(from(erin) + "PRIVMSG #qvrtpl-18 :kanteksttrn:elsewhere").chat.empty());
  // A nick change replaces the entry in place: erin stays last in the list with her new rating,
  // and is not removed and added again.
  feed(from(erin) + "NICK :erin^1712fdsa");
  EXPECT_EQ(trn_.players().back(), (PlayerNick{"erin", 1712, false}));
  // PART touches the channel list alone, while QUIT takes the player out of the lobby as well. The
  // channel goes from five (alice, bob-b, carol, zed, erin) to three; the lobby goes from four to
  // three, since erin never joined it.
  EXPECT_EQ(texts(feed(from(Carol) + "PART #qvrtpl-17")), std::vector<std::string>{"* carol^1490 has left"});
  EXPECT_EQ(texts(feed(from(Bob) + "QUIT :bye")), std::vector<std::string>{"* bob-b^1480 has left (bye)"});
  EXPECT_EQ(trn_.players().size(), 3u);
  // The lobby's list lost only the quitter.
  EXPECT_EQ(lobby_.session().members().size(), 3u);
}

TEST_F(ParticipationTest, ChangeNoticesCountOnlyFromTheOrganiserAndABurstRefreshesOnce) {
  openRunning();
  // A notice carries the checksum of the organiser's data, and a refresh is due when it differs
  // from that of the stored data. Adding 7 simply makes a different number.
  const long stored = trn::changeChecksum(Round1, record(2, 1));
  const std::string changed = "atnaujtrn:" + std::to_string(stored + 7);
  struct Case {
    PlayerNick sender;
    std::string text;
    std::int64_t at;
    Refresh refresh;
  };
  // The rows share one participation and run in order. The first three must leave no request
  // behind, because the fourth has to start one and the last two have to find it still pending.
  const std::vector<Case> cases{
      {Bob, changed, 1000, Refresh::None},                               // not the organiser
      {PlayerNick{"zed-x", 1500, false}, changed, 1000, Refresh::None},  // a name containing it
      {Zed, "atnaujtrn:" + std::to_string(stored), 1000, Refresh::None},  // nothing changed
      {Zed, changed, 1000, Refresh::Quiet},
      {Zed, changed, 1100, Refresh::None},  // pending
      {Zed, changed, 1200, Refresh::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(feed(from(c.sender) + "PRIVMSG #qvrtpl-17 :" + c.text, c.at).refresh, c.refresh) << c.text;
  // The reply ends the pending refresh; a notice right after waits for the gap,
  // then the tick asks once.
  trn_.refreshed(lobby_, Round1 + "|" + record(2, 1), false, 1500);
  EXPECT_EQ(feed(from(Zed) + "PRIVMSG #qvrtpl-17 :" + changed, 2000).refresh, Refresh::None);
  EXPECT_EQ(feed(from(Zed) + "PRIVMSG #qvrtpl-17 :" + changed, 2500).refresh, Refresh::None);
  // The last request went out at 1000 ms. At 3000 ms it is still too soon for another, so both
  // notices wait; by 6000 ms the gap is over and one request serves the two of them, leaving
  // nothing for 7000 ms.
  EXPECT_EQ(trn_.tick(3000, {}).refresh, Refresh::None);
  EXPECT_EQ(trn_.tick(6000, {}).refresh, Refresh::Quiet);
  EXPECT_EQ(trn_.tick(7000, {}).refresh, Refresh::None);
}

TEST_F(ParticipationTest, ChatInputCommandsCountOnlyAtTheStartOfTheLine) {
  openRunning();
  struct Case {
    std::string input;
    std::vector<std::string> lines;
    bool close;
  };
  // A command counts as a whole word, so "/quitter" is not "/quit", yet it is not sent as chat
  // either. The bare "/quit" asks to close without sending a quit line, which leaves the session
  // connected for the calls after the loop.
  const std::vector<Case> cases{
      {"say /quit to leave", {"privmsg #qvrtpl-17 :kanteksttrn:say /quit to leave"}, false},
      {"/quitter", {}, false},
      {"/versija", {"privmsg #qvrtpl-17 :komanda:/versija"}, false},
      {"/clear", {}, false},
      {"/quit", {}, true},
  };
  for (const Case& c : cases) {
    const trn::Output out = trn_.chatInput(lobby_, c.input, 0);
    EXPECT_EQ(out.irc.lines, sent(c.lines)) << c.input;
    EXPECT_EQ(out.closeProgram, c.close) << c.input;
  }
  EXPECT_TRUE(trn_.chatInput(lobby_, "/clear", 0).clearChat);
  EXPECT_EQ(texts(trn_.chatInput(lobby_, "/help", 0)), std::vector<std::string>{"* help: /clear, /quit [reason]"});
  const trn::Output said = trn_.chatInput(lobby_, "hello", 5000);
  // An IRC server does not send a channel message back to its sender, so the own line has to be
  // written to the chat here.
  EXPECT_EQ(said.chat, (std::vector<ChatLine>{{ChatPlace::Participation, "", ChatColour::Navy, "<alice> hello"}}));
  const trn::Output quit = trn_.chatInput(lobby_, "/quit good night", 9000);
  EXPECT_EQ(quit.irc.lines, sent({"quit :good night"}));
  EXPECT_TRUE(quit.closeProgram);
  // The quit with a reason has ended the session, so typed text is answered with a notice instead
  // of being sent.
  EXPECT_EQ(texts(trn_.chatInput(lobby_, "anyone?", 9000)), std::vector<std::string>{"* not connected"});
}

TEST_F(ParticipationTest, TheWinBonusIsPaidOnceAndOnlyForAnEndSeenHappening) {
  // First data already finished: the end is not news.
  trn_.open(lobby_, "17", Won, record(3, 2), 0);
  trn::Output out = trn_.refreshed(lobby_, Won + "|" + record(3, 2), true, 0);
  EXPECT_EQ(out.bonus, 0);
  EXPECT_TRUE(out.irc.lines.empty());
  trn_.close(lobby_);

  // Status 2 is stored first, which makes the 3 that follows a change seen while the tournament is
  // open. That change is what pays the bonus and sends the line to the lobby channel.
  trn_.open(lobby_, "17", Round2, record(2, 2), 0);
  out = trn_.refreshed(lobby_, Round2 + "|" + record(2, 2), true, 0);
  EXPECT_EQ(out.bonus, 0);
  out = trn_.refreshed(lobby_, Won + "|" + record(3, 2), false, 1000);
  EXPECT_EQ(out.bonus, 5 * 4);
  EXPECT_EQ(out.irc.lines, sent({"privmsg #qvrtpl :trnivyk:3|alice|Cup|17|"}));
  EXPECT_EQ(texts(out), std::vector<std::string>{"* Tournament is finished. The winner is: alice"});
  // The same data again, or the tournament seen running and finished anew: nothing more.
  EXPECT_EQ(trn_.refreshed(lobby_, Won + "|" + record(3, 2), false, 2000).bonus, 0);
  // The memory that this end was paid has to outlive close(); otherwise leaving and reopening
  // tournament 17 with older data would pay it a second time.
  trn_.close(lobby_);
  trn_.open(lobby_, "17", Round2, record(2, 2), 0);
  EXPECT_EQ(trn_.refreshed(lobby_, Won + "|" + record(3, 2), false, 3000).bonus, 0);
}

// The last argument tells the two forms of winner text apart: true for a plain player name, false
// for a team name with its players in brackets. In the team form the name must fill a whole place
// in the list, so "malice", "alicex" and a team called "alice team" do not match.
TEST(WinnerText, TheOwnNameCountsOnlyAsAWholeName) {
  EXPECT_TRUE(trn::ownNameInWinner("alice", "alice", true));
  EXPECT_FALSE(trn::ownNameInWinner("malice", "alice", true));
  EXPECT_TRUE(trn::ownNameInWinner("Stars(bob, alice)", "alice", false));
  EXPECT_TRUE(trn::ownNameInWinner("Stars(alice, bob)", "alice", false));
  EXPECT_FALSE(trn::ownNameInWinner("Stars(malice, bob)", "alice", false));
  EXPECT_FALSE(trn::ownNameInWinner("Stars(alicex, bob)", "alice", false));
  EXPECT_FALSE(trn::ownNameInWinner("alice team(bob)", "alice", false));
}

TEST_F(ParticipationTest, ANewRoundNamesTheOwnOpponentsAndAGoneTournamentIsLeft) {
  openRunning();
  EXPECT_TRUE(trn_.isCurrentOpponent("bob-b"));
  EXPECT_FALSE(trn_.isCurrentOpponent("carol"));
  EXPECT_FALSE(trn_.isCurrentOpponent("bob"));
  trn::TickFacts facts;
  facts.tableShown = true;
  // The tick reports the table as shown before the new round arrives. The round's news is then
  // expected at the game as well as in the participation's chat.
  trn_.tick(0, facts);
  const trn::Output out = trn_.refreshed(lobby_, Round2 + "|" + record(2, 2), false, 0);
  EXPECT_EQ(texts(out), (std::vector<std::string>{"* Round 2 has begun. Your opponent is: ", "dave^1300"}));
  EXPECT_EQ(texts(out, ChatPlace::Game), texts(out));
  EXPECT_TRUE(trn_.isCurrentOpponent("dave"));
  EXPECT_FALSE(trn_.isCurrentOpponent("bob-b"));

  // This reply means the tournament is gone. Unlike the error text further down, it leaves the
  // channel and clears the players and opponents.
  const trn::Output gone = trn_.refreshed(lobby_, "PR1", false, 0);
  EXPECT_EQ(gone.irc.lines, sent({"PART :#qvrtpl-17"}));
  EXPECT_EQ(texts(gone), std::vector<std::string>{"* This tournament does not exist anymore"});
  EXPECT_TRUE(trn_.players().empty());
  EXPECT_FALSE(trn_.isCurrentOpponent("dave"));
  // A reply that is not data changes nothing.
  EXPECT_TRUE(trn_.refreshed(lobby_, "klaida:db", false, 0).chat.empty());
}

TEST_F(ParticipationTest, TheCountdownFollowsTheMonotonicClockAndTellsEachNoticeOnce) {
  // The round ends at 20:12:00; the server says 20:06:58 at 1000 ms.
  openRunning();
  // Ties the server's clock to the monotonic one. At 1000 ms there are 302 s left until 20:12:00,
  // shown as 0:5:2 without leading zeros; later readings subtract the milliseconds passed since
  // then.
  trn_.serverTime("2026-12-17-20-6-58", 1000);
  EXPECT_EQ(trn_.roundCountdownText(1000), "0:5:2");
  EXPECT_EQ(trn_.startCountdownText(1000), "-----");
  // A fast timer does not run the clock faster.
  for (std::int64_t t = 1000; t < 2000; t += 100) EXPECT_TRUE(trn_.tick(t, {}).chat.empty());
  EXPECT_EQ(trn_.roundCountdownText(1900), "0:5:2");
  EXPECT_TRUE(trn_.tick(2000, {}).chat.empty());  // 0:5:1
  // 0:5:0 is told once, even when ticks come twice in that second.
  EXPECT_EQ(texts(trn_.tick(3000, {})), std::vector<std::string>{"* Round time remaining: 0:5:0"});
  EXPECT_TRUE(trn_.tick(3500, {}).chat.empty());
  // A late tick that jumps over the one-minute mark still tells it, once.
  EXPECT_EQ(texts(trn_.tick(245'000, {})), std::vector<std::string>{"* Round time remaining: 0:1:0"});
  EXPECT_TRUE(trn_.tick(246'000, {}).chat.empty());
  // Five seconds past the end one refresh runs, not one per tick.
  EXPECT_EQ(trn_.tick(307'000, {}).refresh, Refresh::None);  // -4 s
  EXPECT_EQ(trn_.tick(308'000, {}).refresh, Refresh::Quiet);  // -5 s
  // The reply brings the same round start, so that round's end has already had its refresh and
  // later ticks ask for no other.
  trn_.refreshed(lobby_, Round1 + "|" + record(2, 1), false, 308'500);
  EXPECT_EQ(trn_.tick(309'000, {}).refresh, Refresh::None);
  EXPECT_EQ(trn_.tick(320'000, {}).refresh, Refresh::None);
  // A new round start is a new countdown with its own refresh.
  trn_.refreshed(lobby_, Round2 + "|" + record(2, 2, "2026-12-17-20-11-0", 50), false, 321'000);
  EXPECT_EQ(trn_.tick(322'000, {}).refresh, Refresh::Quiet);
}

TEST_F(ParticipationTest, BeforeTheStartTheCountdownShowsDays) {
  // Registration is still open: status 1, round 0 and "0" as round start, so there is no round to
  // count down. From 20:00 on the 17th to 21:30 on the 19th is two days and an hour and a half.
  openRunning(record(1, 0, "0", 720, "2026-12-19-21-30-0"));
  trn_.serverTime("2026-12-17-20-0-0", 0);
  EXPECT_EQ(trn_.startCountdownText(0), "2; 1:30:0");
  EXPECT_EQ(trn_.roundCountdownText(0), "-----");
  EXPECT_EQ(trn::parseServiceTime("2026-12-17-20-0-0").value() - trn::parseServiceTime("2026-12-16-20-0-0").value(),
            86400);
  // Too few parts, too many, a month of 13, a letter and a trailing space must all give no value,
  // not a partly read time.
  for (const char* bad : {"", "2026-12-17-20-0", "2026-12-17-20-0-0-1", "2026-13-17-20-0-0", "2026-12-17-x-0-0",
                          "2026-12-17-20-0-0 "})
    EXPECT_FALSE(trn::parseServiceTime(bad)) << bad;
}

TEST_F(ParticipationTest, ActivityPointsCountRealSecondsAndEachEventOnce) {
  openRunning();
  trn::TickFacts idle;
  idle.connected = true;
  // One tick every 100 ms for a minute: 60 seconds of 6 points, reported once.
  std::optional<trn::ActivityReport> report;
  int reports = 0;
  // 600 ticks cover 60 s, so 60 * 6 = 360 points. Counting ticks instead of time would give ten
  // times as many.
  for (std::int64_t t = 100; t <= 60'000; t += 100) {
    const trn::Output out = trn_.tick(t, idle);
    if (out.activity) {
      report = out.activity;
      ++reports;
    }
  }
  ASSERT_EQ(reports, 1);
  EXPECT_EQ(*report, (trn::ActivityReport{"17", "alice^1500", 360}));
  // The report hands the points over and starts again from zero, so none is reported twice.
  EXPECT_EQ(trn_.activityPoints(), 0);

  // The events of one opponent and round count once each; others nothing.
  trn_.offer(lobby_, Bob);
  trn_.offerRefusedBy("bob-b");
  trn_.offerRefusedBy("bob-b");
  trn_.offerWithdrawnBy("bob-b");
  trn_.offerWithdrawnBy("BOB-B");
  trn_.offerRefusedBy("carol");
  // Offer, refusal and withdrawal add up to 400. The repeats add nothing, and neither does carol,
  // who is not alice's opponent in round 1.
  EXPECT_EQ(trn_.activityPoints(), 100 + 200 + 100);
  // A single tick ten minutes late earns a minute at most.
  const trn::Output late = trn_.tick(660'000, idle);
  ASSERT_TRUE(late.activity);
  // Ten minutes at 6 points a second would be 3600; the cap leaves 360, on top of the 400 from the
  // events. A computer waking from sleep thus cannot earn points for the time in between.
  EXPECT_EQ(late.activity->points, 400 + 60 * 6);
}

TEST_F(ParticipationTest, AcceptingACurrentOpponentMakesATournamentPairing) {
  openRunning();
  feed(from(Bob) + "PRIVMSG alice^1500fdsa :pasiulymas:1");
  const trn::Output out = trn_.accept(lobby_, Bob, 9);
  // The pairing line goes to both forms of bob-b's nick, with and without the underscore, so it
  // reaches him whether or not he has been renamed yet.
  EXPECT_EQ(out.irc.lines, sent({"privmsg bob-b^1480fdsa :sutikimas:9", "nick alice^1500_fdsa",
                                 "privmsg bob-b^1480_fdsa,bob-b^1480fdsa :trnzaidimas:17"}));
  EXPECT_EQ(texts(out, ChatPlace::Game),
            std::vector<std::string>{"It is a tournament game. Exiting game means loss in tournament"});
  EXPECT_EQ(trn_.activityPoints(), 100);
}

TEST_F(ParticipationTest, TheChallengerOfACurrentOpponentTellsTheAcceptorToo) {
  openRunning();
  trn_.offer(lobby_, Bob);
  const trn::Output out = feed(from(Bob) + "PRIVMSG alice^1500fdsa :sutikimas:12");
  // Here bob-b accepts, so the pairing line comes from handling his answer. feed() collects the
  // participation's lines alone; anything the lobby sends itself would not show up here.
  EXPECT_EQ(out.irc.lines, sent({"privmsg bob-b^1480_fdsa,bob-b^1480fdsa :trnzaidimas:17"}));
  EXPECT_EQ(texts(out, ChatPlace::Game),
            std::vector<std::string>{"It is a tournament game. Exiting game means loss in tournament"});
}

TEST_F(ParticipationTest, AGameWithSomeoneElseIsNoPairing) {
  openRunning();
  // Carol is in the bracket and in the channel, but her round 1 opponent is dave. Membership alone
  // must not turn a game into a tournament pairing.
  trn_.offer(lobby_, Carol);
  const trn::Output out = feed(from(Carol) + "PRIVMSG alice^1500fdsa :sutikimas:12");
  EXPECT_TRUE(out.irc.lines.empty());
  EXPECT_TRUE(out.chat.empty());
}

TEST_F(ParticipationTest, OffersOfTheTournamentsPlayersShowInItsChatAndEarnOncePerRound) {
  openRunning();
  EXPECT_EQ(texts(feed(from(Bob) + "PRIVMSG alice^1500fdsa :pasiulymas:1")),
            std::vector<std::string>{"* bob-b^1480 offers to play"});
  EXPECT_EQ(trn_.tournamentOnly(lobby_.offersToMe()), std::vector<PlayerNick>{Bob});
  EXPECT_EQ(texts(feed(from(Bob) + "PRIVMSG alice^1500fdsa :atsiimti:1")),
            std::vector<std::string>{"* bob-b^1480 takes back offer"});
  feed(from(Bob) + "PRIVMSG alice^1500fdsa :pasiulymas:1");
  feed(from(Bob) + "PRIVMSG alice^1500fdsa :atsiimti:1");
  // Two offers and two withdrawals by the same opponent in one round still earn 100 in total, so
  // repeating them gains nothing.
  EXPECT_EQ(trn_.activityPoints(), 100);
  // Zed organises but plays not: his offers are the lobby's alone.
  EXPECT_TRUE(feed(from(Zed) + "PRIVMSG alice^1500fdsa :pasiulymas:1").chat.empty());
  // Zed's offer is the one still open in the lobby, as both of bob-b's were taken back. The filter
  // drops it because zed has no slot.
  EXPECT_TRUE(trn_.tournamentOnly(lobby_.offersToMe()).empty());
}

TEST_F(ParticipationTest, GameEventsAndTheOpponentsGameChatOfTheTournamentsPlayersShowToo) {
  openRunning();
  EXPECT_EQ(texts(feed(from(Bob) + "PRIVMSG #qvrtpl :ivykis:2|bob-b^1480|carol^1490|")),
            std::vector<std::string>{"* bob-b^1480 wins carol^1490"});
  // Dave is not in the channel.
  EXPECT_TRUE(feed(from(PlayerNick{"dave", 1300, false}) + "PRIVMSG #qvrtpl :ivykis:2|dave^1300|x^1500|").chat.empty());
  feed(from(Bob) + "PRIVMSG alice^1500fdsa :pasiulymas:1");
  // Accepting makes bob-b the partner in a running game; his private game text is then shown in
  // the tournament's chat too, in its own colour.
  trn_.accept(lobby_, Bob, 3);
  const trn::Output out = feed(from(PlayerNick{"bob-b", 1480, true}) + "PRIVMSG alice^1500fdsa :tekstas:gl hf");
  ASSERT_EQ(texts(out).size(), 1u);
  EXPECT_EQ(out.chat[0].colour, ChatColour::Maroon);
  // Just the end of the line is checked, so the test does not depend on what stands before the
  // name.
  EXPECT_TRUE(texts(out)[0].ends_with("bob-b> gl hf")) << texts(out)[0];
}

TEST_F(ParticipationTest, ScheduledAndPeriodicRefreshesKeepTimeNotTicks) {
  // The period is set before opening, so it applies from time 0 on.
  trn_.setSettings([] {
    auto s = settings();
    s.refreshSeconds = 30;
    return s;
  }());
  openRunning();
  // A reported game schedules an announced refresh five seconds later: not yet at 5900 ms, due at
  // 6000 ms.
  trn_.gameReported(1000);
  EXPECT_EQ(trn_.tick(5900, {}).refresh, Refresh::None);
  EXPECT_EQ(trn_.tick(6000, {}).refresh, Refresh::Announce);
  trn_.refreshed(lobby_, Round1 + "|" + record(2, 1), true, 6100);
  EXPECT_EQ(trn_.tick(7000, {}).refresh, Refresh::None);
  // The periodic one comes at 30 s; a tick five minutes late asks once.
  EXPECT_EQ(trn_.tick(30'000, {}).refresh, Refresh::Quiet);
  trn_.refreshed(lobby_, Round1 + "|" + record(2, 1), false, 30'100);
  // Many 30 s periods have gone by since the last request, yet a single one is made. The missed
  // ones are not caught up, as the tick at 331'000 ms shows.
  EXPECT_EQ(trn_.tick(330'000, {}).refresh, Refresh::Quiet);
  trn_.refreshed(lobby_, Round1 + "|" + record(2, 1), false, 330'100);
  EXPECT_EQ(trn_.tick(331'000, {}).refresh, Refresh::None);
}

TEST_F(ParticipationTest, OrganiserTabsShareChannelsAndMarkUnreadChat) {
  openRunning();
  // The participation's channel: its list is copied, nothing is joined.
  trn::Output out = trn_.openTab(lobby_, "17");
  // The participation is already in this channel, so joining again is needless; the tab starts
  // with the four players known there.
  EXPECT_TRUE(out.irc.lines.empty());
  EXPECT_EQ(trn_.tabItems("17").size(), 4u);
  // A channel not yet joined needs a join, and the new tab becomes the current one. That puts tab
  // 17 in the background for the unread check below.
  out = trn_.openTab(lobby_, "18");
  EXPECT_EQ(out.irc.lines, sent({"join #qvrtpl-18"}));
  EXPECT_EQ(trn_.currentTab(), "18");
  feed(Server + "353 alice^1500fdsa = #qvrtpl-18 :alice^1500fdsa carol^1490fdsa");
  feed(Server + "366 alice^1500fdsa #qvrtpl-18 :End of NAMES list");
  // Chat of tournament 17 reaches the participation and the (not current) tab 17.
  out = feed(from(Bob) + "PRIVMSG #qvrtpl-17 :kanteksttrn:gg");
  EXPECT_EQ(texts(out), std::vector<std::string>{"<bob-b> gg"});
  EXPECT_EQ(texts(out, ChatPlace::OrganiserTab), std::vector<std::string>{"<bob-b> gg"});
  EXPECT_TRUE(trn_.tabs()[0].unread);
  EXPECT_FALSE(trn_.tabs()[1].unread);
  trn_.selectTab("17");
  EXPECT_FALSE(trn_.tabs()[0].unread);
  // The own line typed in tab 17 shows in both places.
  out = trn_.chatInput(lobby_, "welcome", 0, "17");
  EXPECT_EQ(texts(out), std::vector<std::string>{"<alice> welcome"});
  EXPECT_EQ(texts(out, ChatPlace::OrganiserTab), std::vector<std::string>{"<alice> welcome"});
  // Closing tab 17 keeps the participation's channel; tab 18's is left.
  EXPECT_TRUE(trn_.closeTab(lobby_, "17").irc.lines.empty());
  // Nothing else uses this channel, so closing the tab leaves it. Tab 17's channel had to stay
  // because the participation still needs it.
  EXPECT_EQ(trn_.closeTab(lobby_, "18").irc.lines, sent({"PART :#qvrtpl-18"}));
  // Both earlier tabs are closed, so the count starts from zero; 25 attempts then end at the
  // limit.
  for (int id = 100; id < 125; ++id) trn_.openTab(lobby_, std::to_string(id));
  EXPECT_EQ(trn_.tabs().size(), Participation::MaxTabs);
}

}  // namespace
