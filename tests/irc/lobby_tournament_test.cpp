// The lobby core's tournament routing, fed lines as ngircd relays them:
// tournament channels are known by the command's channel field only, their
// members and chat go to the tournament side and never to the lobby's list,
// and the tournament keywords count only where and from whom they belong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "irc/lobby_client.h"
#include "support/scripted_lobby.h"

namespace {

using namespace qv::irc;
using namespace qv::irc::effect;
using qv::text::Language;

using namespace qv::test::lobby_script;

// The third field marks a player as playing and puts an underscore into the IRC nick: this one is
// written bob-b^1480_fdsa, while the Bob listed in the lobby is bob-b^1480fdsa.
const PlayerNick BobPlaying{"bob-b", 1480, true};

ChatLine lobby(ChatColour colour, std::string text) { return ChatLine{ChatTarget::Lobby, "", colour, std::move(text)}; }

// Alice registered, in the lobby channel with Bob and Carol.
LobbyClient inLobby(LobbyOptions options = {}) {
  // The expected notices are compared word for word in English, so the language is set here,
  // whatever the caller passed.
  options.language = Language::English;
  LobbyClient client(SessionSettings{Alice, "#qvrtpl", "Desk-PC", {}, 60'000}, std::move(options));
  joinLobby(client, "@bob-b^1480fdsa carol^1490fdsa alice^1500fdsa");
  // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile in a
  // function that returns a client.
  EXPECT_TRUE(client.session().inChannel());
  return client;
}

// Same order as the names in inLobby, own nick included; vectors compare element by element, so a
// reordered list fails too.
const std::vector<PlayerNick> LobbyMembers{Bob, Carol, Alice};

// Picks the effects of one type out of the mixed list in their order, for checks that leave the
// other effects open.
template <typename E>
std::vector<E> all(const std::vector<Effect>& effects) {
  std::vector<E> found;
  for (const Effect& e : effects)
    if (const auto* item = std::get_if<E>(&e)) found.push_back(*item);
  return found;
}

// Letter case is ignored, but nothing may stand before or after the name and its id. An id has at
// most nine digits and no leading zero, so a tournament has one spelling: 17 passes, 017 does not.
TEST(TournamentChannel, IdsComeOnlyFromTheWholeChannelField) {
  struct Case {
    const char* channel;
    const char* id;  // nullptr: not a tournament channel
  };
  for (const Case& c : std::vector<Case>{{"#qvrtpl-17", "17"},
                                         {"#QVRTPL-17", "17"},
                                         {"#qvrtpl-123456789", "123456789"},
                                         {"#qvrtpl", nullptr},
                                         {"#qvrtpl-", nullptr},
                                         {"#qvrtpl-017", nullptr},
                                         {"#qvrtpl-0", nullptr},
                                         {"#qvrtpl-1234567890", nullptr},
                                         {"#qvrtpl-17x", nullptr},
                                         {"#qvrtpl--17", nullptr},
                                         {"#qvrtplx-17", nullptr},
                                         {"#qvrtsn-17", nullptr},
                                         {"x#qvrtpl-17", nullptr},
                                         {"#qvrtpl-17,#qvrtpl", nullptr},
                                         {"#qvrtpl-1 7", nullptr}}) {
    const auto id = tournamentIdOf("#qvrtpl", c.channel);
    // The optional string makes this a comparison of text, not of pointers; nullptr must take the
    // other branch, as no string can be built from it.
    if (c.id) EXPECT_EQ(id, std::optional<std::string>(c.id)) << c.channel;
    else EXPECT_FALSE(id) << c.channel;
  }
  EXPECT_EQ(tournamentChannel("#qvrtpl", "17"), "#qvrtpl-17");
}

// One client plays the whole session, so the steps depend on their order. Whole lists are compared
// after each step: an extra effect, such as a lobby join for Erin, fails like a missing one.
TEST(TournamentChannel, MembersAndChatGoToTheTournamentSideNotTheLobbyList) {
  LobbyClient alice = inLobby();
  struct Step {
    std::string line;
    std::vector<std::string> lines;
    std::vector<Effect> effects;
  };
  const PlayerNick erin{"erin", 1700, false};
  // The 353 line yields nothing by itself; its names are held until 366 ends the list and reports
  // them together. Only then does the client, finding itself alone, set the channel mode. The last
  // QUIT reports nothing because Alice has parted by then.
  const std::vector<Step> script{
      {from(Alice) + "JOIN :#qvrtpl-17", {}, {TournamentJoin{"17", Alice, true}}},
      // Alone in it: the channel is made secret, as the lobby channel is.
      {Server + "353 alice^1500fdsa @ #qvrtpl-17 :@alice^1500fdsa", {}, {}},
      {Server + "366 alice^1500fdsa #qvrtpl-17 :End of NAMES list",
       {"mode #qvrtpl-17 +s-o alice^1500fdsa"},
       {TournamentNames{"17", {Alice}}}},
      {from(Bob) + "JOIN :#qvrtpl-17", {}, {TournamentJoin{"17", Bob, false}}},
      // A player outside the lobby channel is still a tournament member.
      {from(erin) + "JOIN #qvrtpl-17", {}, {TournamentJoin{"17", erin, false}}},
      {from(Bob) + "PRIVMSG #qvrtpl-17 :kanteksttrn:hello all", {}, {TournamentChat{"17", Bob, "hello all"}}},
      {from(Bob) + "PRIVMSG #QVRTPL-17 :atnaujtrn:-1234", {}, {TournamentChanged{"17", Bob, "-1234"}}},
      {from(erin) + "NICK :erin^1712fdsa", {}, {TournamentNick{erin, PlayerNick{"erin", 1712, false}}}},
      {from(PlayerNick{"erin", 1712, false}) + "QUIT :bye", {}, {TournamentQuit{PlayerNick{"erin", 1712, false}, "bye"}}},
      {from(Bob) + "PART #qvrtpl-17 :later", {}, {TournamentPart{"17", Bob, false}}},
      {from(Alice) + "PART #qvrtpl-17", {}, {TournamentPart{"17", Alice, true}}},
      // Out of every tournament channel, quits and nick changes are the lobby's alone.
      {from(erin) + "QUIT :again", {}, {}},
  };
  for (const Step& step : script) {
    const Output out = alice.handleLine(step.line, 0);
    EXPECT_EQ(out.lines, sent(step.lines)) << step.line;
    EXPECT_EQ(out.effects, step.effects) << step.line;
    EXPECT_EQ(alice.session().members(), LobbyMembers) << step.line;
  }
  // Alice's own PART has to drop the channel from the session, or later quits would still go to
  // the tournament side.
  EXPECT_TRUE(alice.session().tournamentChannels().empty());
}

// A QUIT names no channel, so one line has to serve both sides: the lobby loses the player and the
// tournament is told too. Bob's JOIN is not played here; Alice being in a tournament channel is
// enough to pass his quit on.
TEST(TournamentChannel, ALobbyMemberQuittingLeavesBothLists) {
  LobbyClient alice = inLobby();
  alice.handleLine(from(Alice) + "JOIN :#qvrtpl-17", 0);
  const Output out = alice.handleLine(from(Bob) + "QUIT :gone", 0);
  EXPECT_EQ(all<PlayerLeft>(out.effects).size(), 1u);
  EXPECT_EQ(all<TournamentQuit>(out.effects), (std::vector<TournamentQuit>{TournamentQuit{Bob, "gone"}}));
  EXPECT_EQ(alice.session().members(), (std::vector<PlayerNick>{Carol, Alice}));
}

// A refusal sends no reply and leaves the member list as it was. Where a reason is given, the one
// effect is an Ignored that carries the line unchanged.
TEST(TournamentChannel, HostileLinesAreRefusedAndTouchNothing) {
  struct Case {
    std::string line;
    std::string why;  // the reason of the one Ignored; empty: no effect at all
  };
  // The reason tells which rule stopped the line. In event 3 the sender bob-b is only the
  // beginning of bob-bx, so the event is not about him; x3 does not count as the number 3. Event 5
  // names no player and is refused here for its target, Alice.
  const std::vector<Case> cases{
      {from(Bob) + "PRIVMSG #qvrtpl-17x :kanteksttrn:hi", "sent neither to this client nor to the lobby channel"},
      {from(Bob) + "PRIVMSG #qvrtpl-017 :kanteksttrn:hi", "sent neither to this client nor to the lobby channel"},
      {from(Bob) + "PRIVMSG #other-17 :atnaujtrn:5", "sent neither to this client nor to the lobby channel"},
      {from(Bob) + "PRIVMSG #qvrtpl-17 :hi kanteksttrn:x", "no keyword at the start of the text"},
      {from(Bob) + "PRIVMSG #qvrtpl :kanteksttrn:x", "tournament channel keyword outside a tournament channel"},
      {from(Bob) + "PRIVMSG alice^1500fdsa :atnaujtrn:5", "tournament channel keyword outside a tournament channel"},
      {from(Bob) + "PRIVMSG #qvrtpl-17 :trnivyk:5|4|1|Cup|17|0|go", "keyword not used on a tournament channel"},
      {from(Bob) + "PRIVMSG #qvrtpl-17 :pasiulymas:1", "keyword not used on a tournament channel"},
      {Server + "PRIVMSG #qvrtpl-17 :atnaujtrn:5", "sender is not a player"},
      {":bob-b^1480!~pc@h PRIVMSG #qvrtpl-17 :atnaujtrn:5", "sender is not a player"},
      {from(Alice) + "PRIVMSG #qvrtpl-17 :kanteksttrn:echo", "this client's own line"},
      {":someone!~s@h JOIN :#qvrtpl-17", "not a player's nick"},
      {from(Bob) + "JOIN :#qvrtpl-17,#qvrtpl", ""},
      {from(Bob) + "PART #qvrtpl-017", ""},
      {from(Bob) + "KICK #qvrtpl-17 carol^1490fdsa :x", ""},
      // Names of a channel that is neither; a user cannot send a numeric.
      {Server + "366 alice^1500fdsa #qvrtpl-17x :End of NAMES list", ""},
      {from(Bob) + "366 alice^1500fdsa #qvrtpl-17 :End of NAMES list", "server reply from a user"},
      {from(Bob) + "PRIVMSG alice^1500fdsa :trnzaidimas:17", "tournament game not from the opponent"},
      {from(Bob) + "PRIVMSG #qvrtpl :trnzaidimas:17", "tournament game sent to the channel"},
      {from(Bob) + "PRIVMSG #qvrtpl :trnivyk:4|carol|4|1|Cup|17|", "tournament event not about its sender"},
      {from(Bob) + "PRIVMSG #qvrtpl :trnivyk:3|bob-bx|Cup|17|", "tournament event not about its sender"},
      {from(Bob) + "PRIVMSG #qvrtpl :trnivyk:1|carol^1490|x|", "tournament event not about its sender"},
      {from(Bob) + "PRIVMSG #qvrtpl :trnivyk:9|bob-b|x|", "not a tournament event"},
      {from(Bob) + "PRIVMSG #qvrtpl :trnivyk:x3|bob-b|x|", "not a tournament event"},
      {from(Bob) + "PRIVMSG alice^1500fdsa :trnivyk:5|4|1|Cup|17|0|go|", "tournament event not sent to the lobby channel"},
  };
  for (const Case& c : cases) {
    // A fresh client for each line, so no result depends on state left by an earlier one.
    LobbyClient alice = inLobby();
    const Output out = alice.handleLine(c.line, 0);
    EXPECT_TRUE(out.lines.empty()) << c.line;
    if (c.why.empty()) EXPECT_TRUE(out.effects.empty()) << c.line;
    else EXPECT_EQ(out.effects, (std::vector<Effect>{Ignored{c.line, c.why}})) << c.line;
    EXPECT_EQ(alice.session().members(), LobbyMembers) << c.line;
  }
}

// The event number picks the sentence and the fields between the bars fill it. In
// 4|bob-b|8|1|Cup|17| the creator is bob-b, 8 the size, 1 is shown as individual, then come name
// and id; a 2 in the place of that 1 is shown as team, as in event 5.
TEST(TournamentEvents, ShownInBlueWhenTheNoticesAreOn) {
  LobbyClient alice = inLobby();
  struct Case {
    std::string payload;
    std::string shown;
  };
  // The winner in event 3 is a team that lists the sender among its members, which is enough for
  // the event to be about him.
  for (const Case& c : std::vector<Case>{
           {"4|bob-b|8|1|Cup|17|", "* bob-b creates 8 persons individual tournament Cup (id 17)"},
           {"3|team (carol, bob-b)|Cup|17|", "* team (carol, bob-b) wins tournament Cup (id 17)"},
           {"5|8|2|Cup|17|3|come", "* Registration to 8 teams team tournament Cup (id 17) is open. "
                                  "Registered till now: 3 teams. come"},
       }) {
    const Output out = alice.handleLine(from(Bob) + "PRIVMSG #qvrtpl :trnivyk:" + c.payload, 0);
    EXPECT_EQ(out.effects, (std::vector<Effect>{lobby(ChatColour::Blue, c.shown)})) << c.payload;
  }
  LobbyOptions quiet;
  quiet.tournamentNotices = false;
  LobbyClient bob = inLobby(quiet);
  EXPECT_TRUE(bob.handleLine(from(Bob) + "PRIVMSG #qvrtpl :trnivyk:4|bob-b|8|1|Cup|17|", 0).effects.empty());
}

// An event with a bad field is refused whole, not cleaned: a bar would shift the fields after it,
// and a CR or LF would end the IRC line and start another command.
TEST(TournamentEvents, BuiltEventsRefuseFieldsThatWouldAddFieldsOrLines) {
  EXPECT_EQ(buildEvent(3, {"ann", "Cup", "17"}), std::optional<std::string>("3|ann|Cup|17|"));
  EXPECT_FALSE(buildEvent(5, {"8", "1", "Cup", "17", "3", "see|2|x"}));
  EXPECT_FALSE(buildEvent(5, {"8", "1", "Cup", "17", "3", "line\rPRIVMSG x"}));
  EXPECT_FALSE(buildEvent(5, {"8", "1", "Cup", "17", "3", "line\n"}));
  EXPECT_FALSE(buildEvent(0, {}));
  EXPECT_FALSE(buildEvent(6, {}));

  LobbyClient alice = inLobby();
  // An IRC server does not relay a channel message back to its sender, so the client has to show
  // its own notice when it sends the line.
  const Output out = alice.announceTournamentEvent(3, {"alice", "Cup", "17"});
  EXPECT_EQ(out.lines, sent({"privmsg #qvrtpl :trnivyk:3|alice|Cup|17|"}));
  EXPECT_EQ(out.effects, (std::vector<Effect>{lobby(ChatColour::Blue, "* alice wins tournament Cup (id 17)")}));
  const Output refused = alice.announceTournamentEvent(5, {"8", "1", "Cup", "17", "3", "a|b"});
  EXPECT_TRUE(refused.lines.empty());
  EXPECT_TRUE(refused.effects.empty());
}

// The sender is checked against the running game, not the lobby list: Carol is listed and still
// refused. Bob passes under his playing nick during the game and is refused after gameEnded, so
// the order of these calls matters.
TEST(TournamentPairing, TheGameLineComesOnlyFromTheRunningGamesOpponent) {
  LobbyClient alice = inLobby();
  alice.handleLine(from(Bob) + "PRIVMSG alice^1500fdsa :pasiulymas:1", 0);
  alice.accept(Bob, 17);
  // Without a running game the refusal of Carol's line would prove nothing about who the opponent
  // is.
  ASSERT_TRUE(alice.gameRunning());
  const std::string fromCarol = from(Carol) + "PRIVMSG alice^1500fdsa :trnzaidimas:17";
  EXPECT_EQ(alice.handleLine(fromCarol, 0).effects,
            (std::vector<Effect>{Ignored{fromCarol, "tournament game not from the opponent"}}));
  const std::string badId = from(BobPlaying) + "PRIVMSG alice^1500fdsa :trnzaidimas:17;x";
  EXPECT_EQ(alice.handleLine(badId, 0).effects,
            (std::vector<Effect>{Ignored{badId, "tournament game without a tournament id"}}));
  EXPECT_EQ(alice.handleLine(from(BobPlaying) + "PRIVMSG alice^1500fdsa :trnzaidimas:17", 0).effects,
            (std::vector<Effect>{TournamentGame{BobPlaying, "17"}}));
  // After the game a late line from the same player attaches to nothing.
  alice.gameEnded();
  const std::string late = from(Bob) + "PRIVMSG alice^1500fdsa :trnzaidimas:18";
  EXPECT_EQ(alice.handleLine(late, 0).effects,
            (std::vector<Effect>{Ignored{late, "tournament game not from the opponent"}}));

  // The pairing line reaches the opponent under its playing and its listed nick.
  EXPECT_EQ(alice.sendTournamentGame(Bob, "17").lines,
            sent({"privmsg bob-b^1480_fdsa,bob-b^1480fdsa :trnzaidimas:17"}));
  EXPECT_EQ(alice.sendTournamentGame(BobPlaying, "17").lines, sent({"privmsg bob-b^1480_fdsa :trnzaidimas:17"}));
  EXPECT_TRUE(alice.sendTournamentGame(Bob, "17 x").lines.empty());
}

// These options refuse every challenge, and the rating floor of 1600 lies above both Bob at 1480
// and Carol at 1490. Being on the tournament player list has to get a challenger past both.
TEST(TournamentPass, ATournamentPlayersChallengePassesTheRefusalFilters) {
  LobbyOptions options;
  options.refuseAll = true;
  options.ratingFilter = true;
  options.ratingFrom = 1600;
  LobbyClient alice = inLobby(options);
  const std::string challenge = from(Bob) + "PRIVMSG alice^1500fdsa :pasiulymas:1";
  EXPECT_EQ(alice.handleLine(challenge, 0).lines.size(), 1u);  // the refusal
  EXPECT_TRUE(alice.offersToMe().empty());

  // Listed as a whole name, in any letter case; a name that only contains it does not pass.
  alice.setTournamentPlayers({"BOB-B", "caro"});
  EXPECT_TRUE(alice.handleLine(challenge, 120'000).lines.empty());
  EXPECT_EQ(alice.offersToMe(), std::vector<PlayerNick>{Bob});
  // The entry caro is the beginning of carol, so a prefix comparison would let her through; she
  // must still get the refusal line.
  EXPECT_EQ(alice.handleLine(from(Carol) + "PRIVMSG alice^1500fdsa :pasiulymas:1", 120'000).lines.size(), 1u);
  EXPECT_EQ(alice.offersToMe(), std::vector<PlayerNick>{Bob});
}

TEST(TournamentSending, JoinLeaveChatAndVersionQuery) {
  LobbyClient alice = inLobby();
  EXPECT_EQ(alice.joinTournament("17").lines, sent({"join #qvrtpl-17"}));
  EXPECT_EQ(alice.leaveTournament("17").lines, sent({"PART :#qvrtpl-17"}));
  EXPECT_EQ(alice.sendTournamentVersionQuery("17").lines, sent({"privmsg #qvrtpl-17 :komanda:/versija"}));
  // None of these is a tournament id, so nothing may be sent; the one with CR and LF would
  // otherwise carry a second join command.
  for (const char* bad : {"", "017", "17 x", "17\r\njoin #x", "1234567890"}) {
    EXPECT_TRUE(alice.joinTournament(bad).lines.empty()) << bad;
    EXPECT_TRUE(alice.leaveTournament(bad).lines.empty()) << bad;
    EXPECT_TRUE(alice.sendTournamentChat(bad, "hi", 0).lines.empty()) << bad;
  }

  // The chat shares the lobby chat's flood credit: 10, 7, 4, then 1 warns, then the quit.
  const Output first = alice.sendTournamentChat("17", "hello", 0);
  EXPECT_EQ(first.lines, sent({"privmsg #qvrtpl-17 :kanteksttrn:hello"}));
  EXPECT_EQ(first.effects, (std::vector<Effect>{TournamentChatLine{"17", ChatColour::Navy, "<alice> hello"}}));
  // This lobby line takes 3 from the shared credit. Without it the next tournament line would
  // leave 4 instead of 1 and bring no warning.
  alice.sendLobbyChat("lobby line", 0);
  const Output warned = alice.sendTournamentChat("17", "again", 0);
  EXPECT_EQ(warned.effects,
            (std::vector<Effect>{TournamentChatLine{"17", ChatColour::Red, "* stop flooding chat!"},
                                 TournamentChatLine{"17", ChatColour::Navy, "<alice> again"}}));
  const Output flooded = alice.sendTournamentChat("17", "more", 0);
  EXPECT_EQ(flooded.lines, sent({"quit :flooding..."}));

  // After its own flood quit the client counts as offline at once, and it says so on the
  // tournament side, not in the lobby.
  const Output offline = alice.sendTournamentChat("17", "anyone?", 0);
  EXPECT_TRUE(offline.lines.empty());
  EXPECT_EQ(offline.effects, (std::vector<Effect>{TournamentChatLine{"17", ChatColour::Navy, "* not connected"}}));
}

}  // namespace
