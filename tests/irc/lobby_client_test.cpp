// The lobby client fed scripted lines as ngircd relays them: what it writes
// back and which effects the shell gets. Alice is the client under test; Bob
// and Carol are players in the channel, on other computers.
#include "irc/lobby_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "irc/commands.h"

namespace {

using namespace qv::irc;
using namespace qv::irc::effect;
using qv::text::Language;

// The last field says whether the player is in a game, and it shows in the IRC nick: Bob writes as
// "bob-b^1480fdsa" and BobPlaying as "bob-b^1480_fdsa". Both stand for one player, so the tests
// must pick the form that fits the moment.
const PlayerNick Alice{"alice", 1500, false};
const PlayerNick Bob{"bob-b", 1480, false};
const PlayerNick Carol{"carol", 1490, false};
const PlayerNick BobPlaying{"bob-b", 1480, true};

// The blank at the end lets a command follow directly. A prefix without "!" and user@host is how
// lines from the server itself look here.
const std::string Server = ":irc.quorvanta.local ";

std::string from(const PlayerNick& nick, const std::string& address = "127.0.0.3") {
  return ":" + nick.ircNick() + "!~pc@" + address + " ";
}
// The target stays "alice^1500fdsa" in tests where a game has started as well: the scripts do not
// feed the server's confirmation of her new nick.
std::string toAlice(const PlayerNick& sender, const std::string& text) {
  return from(sender) + "PRIVMSG alice^1500fdsa :" + text;
}
std::string toChannel(const PlayerNick& sender, const std::string& text) {
  return from(sender) + "PRIVMSG #qvrtpl :" + text;
}

// Adds the CR that each written line ends with, so that the scripts can leave it out.
std::vector<std::string> sent(std::vector<std::string> lines) {
  for (std::string& line : lines) line += '\r';
  return lines;
}

ChatLine lobby(ChatColour colour, std::string text) { return ChatLine{ChatTarget::Lobby, "", colour, std::move(text)}; }

// An ignored line is reported whole, together with the reason. This is why many tests keep the
// line in a variable before they play it.
Ignored ignored(const std::string& line, const std::string& why) { return Ignored{line, why}; }

// One received line and the full reaction to it. Lines and effects left empty mean that nothing
// may happen, not that it is left unchecked. The time matters just for the limits that run on a
// clock.
struct Step {
  std::string line;
  std::vector<std::string> lines;  // written back, without their CR
  std::vector<Effect> effects;
  std::int64_t nowMs = 0;
};

// The client keeps its state from step to step, so the order of a script is part of the test.
// Effects are compared in order too.
void play(LobbyClient& client, const std::vector<Step>& script) {
  for (const Step& step : script) {
    const Output out = client.handleLine(step.line, step.nowMs);
    EXPECT_EQ(out.lines, sent(step.lines)) << "after " << step.line;
    EXPECT_EQ(out.effects, step.effects) << "after " << step.line;
  }
}

// Does the same comparison for the client's own calls, such as challenge or accept, where no
// received line can name the failure.
void expectOutput(const Output& out, const std::vector<std::string>& lines, const std::vector<Effect>& effects,
                  const char* what) {
  EXPECT_EQ(out.lines, sent(lines)) << what;
  EXPECT_EQ(out.effects, effects) << what;
}

LobbyOptions english() {
  LobbyOptions options;
  options.language = Language::English;
  return options;
}

// Alice registered, in the channel with Bob and Carol, her own user@host known.
LobbyClient inLobby(LobbyOptions options = english()) {
  LobbyClient client(SessionSettings{Alice, "#qvrtpl", "Desk-PC", {}, 60'000}, std::move(options));
  // The connection has to be opened before the lines of the server make sense. Then 001 registers
  // Alice, her own JOIN puts her into the channel, 353 and 366 fill the player list, and her own
  // "hostas?:1" coming back shows her the user@host that others see.
  client.connected(0);
  for (const std::string& line :
       {Server + "001 alice^1500fdsa :Welcome", from(Alice, "127.0.0.2") + "JOIN :#qvrtpl",
        Server + "353 alice^1500fdsa = #qvrtpl :@bob-b^1480fdsa carol^1490fdsa alice^1500fdsa",
        Server + "366 alice^1500fdsa #qvrtpl :End of NAMES list",
        from(Alice, "127.0.0.2") + "PRIVMSG alice^1500fdsa :hostas?:1"})
    client.handleLine(line, 0);
  // A broken setup is reported here, before the calling test fails for reasons that are harder to
  // read.
  EXPECT_TRUE(client.session().inChannel());
  EXPECT_EQ(client.session().ownUserAndHost(), "~pc@127.0.0.2");
  return client;
}

TEST(LobbyClient, ConnectingShowsTheNoticeAndRegisters) {
  LobbyClient client(SessionSettings{Alice, "#qvrtpl", "Desk-PC", {}, 60'000}, english());
  // The computer name "Desk-PC" goes into the user line in lower case. Chat may start at once,
  // since the flood credit is full from the beginning.
  expectOutput(client.connected(0), {"user desk-pc a2 a3 a4", "nick alice^1500fdsa"},
               {lobby(ChatColour::Red, "*** connected ***")}, "connected");
  EXPECT_EQ(client.floodCredit(), LobbyClient::MaxFloodCredit);
}

TEST(LobbyClient, ChallengerStartsTheGameOnAValidAcceptance) {
  LobbyClient alice = inLobby();
  // A challenge is written to Bob's nick without the playing mark and remembered in myOffers. This
  // entry is what makes his later acceptance valid.
  expectOutput(alice.challenge(Bob), {"privmsg bob-b^1480fdsa :pasiulymas:1"},
               {lobby(ChatColour::Green, "* offering bob-b^1480 to play"), ChallengeSent{Bob}, OffersChanged{}},
               "challenge");
  EXPECT_EQ(alice.myOffers(), std::vector<PlayerNick>{Bob});
  // Offering twice, or to a player not in the lobby, sends nothing.
  EXPECT_TRUE(alice.challenge(Bob).lines.empty());
  EXPECT_TRUE(alice.challenge(PlayerNick{"zed-z", 1500, false}).lines.empty());

  // The acceptance carries the seed 417. Alice takes her playing nick, tells the channel about the
  // game and drops the offer. The last value of GameStarted is true for the challenger and false
  // for the one who accepted. The opponent is kept as BobPlaying, because his side changes its
  // nick too.
  play(alice, {{toAlice(Bob, "sutikimas:417"),
                {"nick alice^1500_fdsa", "privmsg #qvrtpl :ivykis:1|alice^1500|bob-b^1480|"},
                {OffersChanged{}, GameStarted{417, BobPlaying, true}}}});
  EXPECT_TRUE(alice.myOffers().empty());
  EXPECT_EQ(alice.opponent(), BobPlaying);
  EXPECT_TRUE(alice.gameRunning());

  // Another acceptance now is answered as a busy player is, and starts nothing.
  const std::string late = toAlice(Carol, "sutikimas:5");
  // The busy answer goes to Carol's playing nick: a client that accepts changes its nick right
  // after the acceptance, so the old nick would no longer reach her.
  play(alice, {{late, {"privmsg carol^1490_fdsa :asjauzaidziu:1"},
                {ignored(late, "acceptance while already in a game")}}});
  EXPECT_EQ(alice.opponent(), BobPlaying);
  // No new challenge while playing.
  EXPECT_TRUE(alice.challenge(Carol).lines.empty());
}

TEST(LobbyClient, AcceptorStartsTheGameAndLearnsWhenTheChallengerIsBusy) {
  LobbyClient alice = inLobby();
  play(alice, {
      {toAlice(Bob, "pasiulymas:1"), {},
       {lobby(ChatColour::Green, "* bob-b^1480 offers to play"), ChallengeReceived{Bob}, Blink{498}, OffersChanged{}}},
      // Asked again: still one item, nothing shown.
      {toAlice(Bob, "pasiulymas:1"), {}, {}},
  });
  EXPECT_EQ(alice.offersToMe(), std::vector<PlayerNick>{Bob});

  // Seeds run from 1 to 1000. A bad one must leave the offer in place, since the same offer is
  // accepted further down with the highest valid seed.
  for (const int bad : {0, 1001, -5}) EXPECT_TRUE(alice.accept(Bob, bad).lines.empty()) << bad;
  EXPECT_TRUE(alice.accept(Carol, 5).lines.empty()) << "Carol offered nothing";

  // The acceptance leaves before the nick change, so it still comes from the nick that Bob
  // challenged. In the other order his client would see it from a different nick.
  expectOutput(alice.accept(Bob, 1000), {"privmsg bob-b^1480fdsa :sutikimas:1000", "nick alice^1500_fdsa"},
               {OffersChanged{}, GameStarted{1000, BobPlaying, false}}, "accept");
  EXPECT_TRUE(alice.offersToMe().empty());

  const std::string fromCarol = toAlice(Carol, "asjauzaidziu:1");
  // Starting a game by accepting is provisional as long as the challenger may answer that it is
  // busy. Such an answer counts from the opponent alone: Carol's is ignored, and Bob's clears the
  // opponent and ends the game.
  play(alice, {
      {fromCarol, {}, {ignored(fromCarol, "busy answer not from the opponent")}},
      // The busy challenger writes from its playing nick.
      {from(BobPlaying) + "PRIVMSG alice^1500fdsa :asjauzaidziu:1", {}, {OpponentBusy{}}},
  });
  EXPECT_FALSE(alice.opponent());
  EXPECT_FALSE(alice.gameRunning());
}

TEST(LobbyClient, AcceptanceCountsOnlyFromAnOfferedPlayerWithASeedInRange) {
  struct Case {
    const char* what;
    std::string line;
    std::vector<std::string> lines;
    std::string why;
  };
  // Private acceptances that cannot start a game are answered as busy, so that the other side,
  // which has already switched to its game, can leave it again. Acceptances by a wrong route, such
  // as the channel, a NOTICE or a sender who is no player, get no answer. The seed must be a whole
  // number: "5x" is refused, not read as 5.
  const std::vector<Case> cases = {
      {"unsolicited", toAlice(Carol, "sutikimas:5"), {"privmsg carol^1490_fdsa :asjauzaidziu:1"},
       "acceptance of no challenge"},
      {"seed 0", toAlice(Bob, "sutikimas:0"), {"privmsg bob-b^1480_fdsa :asjauzaidziu:1"},
       "acceptance with a seed outside 1 ... 1000"},
      {"seed 1001", toAlice(Bob, "sutikimas:1001"), {"privmsg bob-b^1480_fdsa :asjauzaidziu:1"},
       "acceptance with a seed outside 1 ... 1000"},
      {"seed not a number", toAlice(Bob, "sutikimas:5x"), {"privmsg bob-b^1480_fdsa :asjauzaidziu:1"},
       "acceptance with a seed outside 1 ... 1000"},
      {"to the channel", toChannel(Bob, "sutikimas:5"), {}, "private keyword sent to the channel"},
      {"keyword inside the channel text", toChannel(Carol, "kantekst:sutikimas:5"), {}, ""},
      {"not a player", ":mallory!~m@10.0.0.9 PRIVMSG alice^1500fdsa :sutikimas:5", {}, "sender is not a player"},
      {"NOTICE", from(Bob) + "NOTICE alice^1500fdsa :sutikimas:5", {}, "notice from a user"},
      {"keyword not at the start", toAlice(Bob, "hi sutikimas:5"), {}, "no keyword at the start of the text"},
  };
  for (const Case& c : cases) {
    // Each case gets a new client with an open challenge to Bob. For the lines from Bob this means
    // that the offer exists and the refusal must come from something else.
    LobbyClient alice = inLobby();
    alice.challenge(Bob);
    const Output out = alice.handleLine(c.line, 0);
    EXPECT_EQ(out.lines, sent(c.lines)) << c.what;
    EXPECT_FALSE(alice.gameRunning()) << c.what;
    EXPECT_FALSE(alice.opponent()) << c.what;
    // An empty reason means that no Ignored effect is asked for. Otherwise one with exactly this
    // reason must be among the effects.
    bool found = c.why.empty();
    for (const Effect& e : out.effects) {
      EXPECT_FALSE(std::holds_alternative<GameStarted>(e)) << c.what;
      if (const auto* i = std::get_if<Ignored>(&e)) found = found || i->why == c.why;
    }
    EXPECT_TRUE(found) << c.what << ": " << (out.effects.empty() ? "no effect" : describe(out.effects.back()));
  }
}

TEST(LobbyClient, RatingFilterAndRefusalsAnswerTheChallenger) {
  struct Case {
    int rating;
    bool refuseAll, filter, ignoring;
    Language language;
    std::vector<std::string> lines;  // the answer; none when listed
  };
  const std::string ls = "\xF0iaip";
  // Both ends of the rating window belong to it: 1500 and 1700 are listed, 1499 and 1701 are
  // refused. The filter text follows the language, while the general reason is the same in both.
  // Refusing everybody ends the check at once, so 1400 gets one answer. An ignored player outside
  // the window gets two, in the order of the table.
  const std::vector<Case> cases = {
      {1499, false, true, false, Language::English, {"nenoriuissukiu:Rating filter: from 1500 to 1700"}},
      {1500, false, true, false, Language::English, {}},
      {1700, false, true, false, Language::English, {}},
      {1701, false, true, false, Language::English, {"nenoriuissukiu:Rating filter: from 1500 to 1700"}},
      {1701, false, true, false, Language::Lithuanian, {"nenoriuissukiu:reiting\xF8 filtras nuo 1500 iki 1700"}},
      // Not accepting at all: the reason, and the filter is not looked at.
      {1400, true, true, false, Language::Lithuanian, {"nenoriuissukiu:" + ls}},
      // Ignored and outside the window: both refusals.
      {1800, false, true, true, Language::English,
       {"nenoriuissukiu:" + ls, "nenoriuissukiu:Rating filter: from 1500 to 1700"}},
      {1600, false, false, true, Language::English, {"nenoriuissukiu:" + ls}},
  };
  for (const Case& c : cases) {
    LobbyOptions options;
    options.language = c.language;
    options.refuseAll = c.refuseAll;
    options.ratingFilter = c.filter;
    options.ratingFrom = 1500;
    options.ratingTo = 1700;
    options.ignoring = c.ignoring;
    // The list is set in each case but has effect just where ignoring is on. The capitals show
    // that names are compared without regard to case.
    options.ignored = {"DAVE-D"};
    LobbyClient alice = inLobby(options);
    const PlayerNick dave{"dave-d", c.rating, false};
    // Dave has to join first, because inLobby puts no one but Alice, Bob and Carol into the
    // channel.
    alice.handleLine(from(dave) + "JOIN :#qvrtpl", 0);
    const Output out = alice.handleLine(toAlice(dave, "pasiulymas:1"), 0);
    std::vector<std::string> expected;
    for (const std::string& text : c.lines) expected.push_back("privmsg " + dave.ircNick() + " :" + text);
    EXPECT_EQ(out.lines, sent(expected)) << c.rating;
    EXPECT_EQ(alice.offersToMe().size(), c.lines.empty() ? 1u : 0u) << c.rating;
  }
}

TEST(LobbyClient, RefusalsTakeBacksAndTheirNotices) {
  LobbyClient alice = inLobby();
  alice.challenge(Bob);
  alice.challenge(Carol);
  // A refusal with a reason is shown with its text, and ChallengeRefused has true as its last
  // value. The plain "atmesti" has no text and false, but makes the window blink. Both take the
  // offer off the list, so Carol's second refusal finds none and is ignored.
  play(alice, {
      {toAlice(Bob, "nenoriuissukiu:\xF0iaip"), {},
       {lobby(ChatColour::Red, "* bob-b^1480 is ignoring offers(\xF0iaip)"), ChallengeRefused{Bob, "\xF0iaip", true},
        OffersChanged{}}},
      {toAlice(Carol, "atmesti:1"), {},
       {lobby(ChatColour::Red, "* carol^1490 refuses offer"), Blink{499}, ChallengeRefused{Carol, "", false},
        OffersChanged{}}},
  });
  const std::string again = toAlice(Carol, "atmesti:1");
  play(alice, {{again, {}, {ignored(again, "refusal of no challenge")}}});
  EXPECT_TRUE(alice.myOffers().empty());

  // Taking back own offers, and the challenger taking back its own.
  alice.challenge(Bob);
  // Taking an offer back works once. The second call finds no offer and writes nothing, so Bob is
  // not told twice.
  expectOutput(alice.takeBack(Bob), {"privmsg bob-b^1480fdsa :atsiimti:1"},
               {lobby(ChatColour::Green, "* taking back offer from  bob-b^1480"), OffersChanged{}}, "take back");
  EXPECT_TRUE(alice.takeBack(Bob).lines.empty());
  play(alice, {
      {toAlice(Carol, "pasiulymas:1"), {},
       {lobby(ChatColour::Green, "* carol^1490 offers to play"), ChallengeReceived{Carol}, Blink{498},
        OffersChanged{}}},
      {toAlice(Carol, "atsiimti:1"), {},
       {lobby(ChatColour::Green, "* carol^1490 takes back offer"), ChallengeWithdrawn{Carol}, OffersChanged{}}},
      {toAlice(Bob, "pasiulymas:1"), {},
       {lobby(ChatColour::Green, "* bob-b^1480 offers to play"), ChallengeReceived{Bob}, Blink{498},
        OffersChanged{}}},
  });
  // Refusing is the answer to an offer from the other side, so it empties offersToMe, whereas
  // takeBack works on myOffers.
  expectOutput(alice.refuse(Bob), {"privmsg bob-b^1480fdsa :atmesti:1"},
               {lobby(ChatColour::Green, "* refusing bob-b^1480 offer"), OffersChanged{}}, "refuse");
  EXPECT_TRUE(alice.offersToMe().empty());

  // With the offer notices off only the refusal with a reason is shown.
  LobbyOptions quiet = english();
  // This option removes the chat line alone. Blink, ChallengeRefused and OffersChanged still
  // arrive, so the offers and their display stay in step.
  quiet.offerNotices = false;
  alice.setOptions(quiet);
  alice.challenge(Bob);
  play(alice, {{toAlice(Bob, "atmesti:1"), {}, {Blink{499}, ChallengeRefused{Bob, "", false}, OffersChanged{}}}});
}

TEST(LobbyClient, ChallengeFromTheSameComputerIsNotListed) {
  LobbyClient alice = inLobby();
  play(alice, {{from(Carol, "127.0.0.2") + "PRIVMSG alice^1500fdsa :pasiulymas:1", {}, {SameComputerChallenge{Carol}}},
               // The same player from elsewhere is listed.
               {from(Carol, "127.0.0.4") + "PRIVMSG alice^1500fdsa :pasiulymas:1", {},
                {lobby(ChatColour::Green, "* carol^1490 offers to play"), ChallengeReceived{Carol}, Blink{498},
                 OffersChanged{}}}});
}

TEST(LobbyClient, PlayersWhoLeaveLeaveTheOffers) {
  LobbyClient alice = inLobby();
  alice.handleLine(toAlice(Bob, "pasiulymas:1"), 0);
  alice.challenge(Carol);
  const PlayerNick carolNew{"carol", 1510, false};
  // Offers in both directions hang on the nick. Bob's goes when he quits, and Carol's goes when
  // her rating changes, since "carol^1510" is a new nick: the offer is not carried over.
  play(alice, {
      {from(Bob) + "QUIT :Quit: bye", {},
       {PlayerLeft{Bob, Leave::Quit, "Quit: bye", ""}, OffersChanged{},
        lobby(ChatColour::Teal, "* bob-b^1480 has left (Quit: bye)")}},
      {from(Carol) + "NICK :carol^1510fdsa", {}, {NickChanged{Carol, carolNew}, OffersChanged{}}},
  });
  EXPECT_TRUE(alice.offersToMe().empty());
  EXPECT_TRUE(alice.myOffers().empty());

  // That this challenge goes through shows that the player list followed the nick change. The kick
  // then removes the offer in the same way as a quit.
  alice.challenge(carolNew);
  play(alice, {{":op^2000fdsa!~o@127.0.0.9 KICK #qvrtpl carol^1510fdsa :spam", {},
                {PlayerLeft{carolNew, Leave::Kick, "spam", "op^2000fdsa"}, OffersChanged{},
                 lobby(ChatColour::Red, "* carol^1510 was kicked (spam)")}}});
  EXPECT_TRUE(alice.myOffers().empty());
}

TEST(LobbyClient, HostileLinesChangeNothing) {
  struct Case {
    const char* what;
    std::string line;
    std::vector<std::string> lines = {};  // written back
  };
  // Most of these lines carry text that looks like a command or keyword in a place where it must
  // not count: in a quit reason, inside channel chat, behind a longer nick or after an embedded CR
  // or NUL. The rest use a keyword that the sender has no right to. One line is answered, an
  // acceptance without a challenge, which gets the usual busy reply.
  const std::vector<Case> cases = {
      {"keyword in a QUIT reason", from(Carol) + "QUIT : KICK #qvrtpl alice^1500fdsa :bye"},
      {"nick in use in a QUIT reason", from(Carol) + "QUIT :Nickname is already in use"},
      {"ban text in chat", toChannel(Carol, "kantekst::Cannot join channel (+b)")},
      {"acceptance in channel chat", toChannel(Carol, "kantekst:sutikimas:5")},
      {"numeric from a user", from(Carol) + "433 alice^1500fdsa alice^1500fdsa :Nickname is already in use"},
      {"kick of a longer nick", ":op^2000fdsa!~o@127.0.0.9 KICK #qvrtpl xalice^1500fdsa :bye"},
      {"kick in another channel", ":op^2000fdsa!~o@127.0.0.9 KICK #other alice^1500fdsa :bye"},
      {"acceptance to a longer nick", from(Bob) + "PRIVMSG xalice^1500fdsa :sutikimas:5"},
      // Unsolicited: answered as busy, nothing more.
      {"acceptance from a longer nick", ":xbob-b^1480fdsa!~pc@127.0.0.3 PRIVMSG alice^1500fdsa :sutikimas:5",
       {"privmsg xbob-b^1480_fdsa :asjauzaidziu:1"}},
      {"admin text from a player", toAlice(Carol, "admintekst:you are banned")},
      {"version check from a player", toAlice(Carol, "versija?:")},
      {"settings reload from a player", toAlice(Carol, "nustatymai?:")},
      {"host question from another", toAlice(Carol, "hostas?:1")},
      {"NUL inside", std::string(toAlice(Bob, "sutikimas:5")) + std::string(1, '\0') + "x"},
      {"CR inside", toAlice(Bob, "sutikimas:5\rquit")},
  };
  for (const Case& c : cases) {
    LobbyOptions options = english();
    // Notices that are off by default are switched on, so that more of what the client makes of a
    // line becomes visible as effects.
    options.eventNotices = true;
    LobbyClient alice = inLobby(options);
    // With this offer open, an acceptance from Bob would start a game at once. The cases with a
    // longer target nick and with an embedded NUL or CR therefore test something real.
    alice.challenge(Bob);
    const Output out = alice.handleLine(c.line, 0);
    EXPECT_EQ(out.lines, sent(c.lines)) << c.what;
    for (const Effect& e : out.effects) {
      // Being ignored, shown as chat or counted as a leaving player is acceptable. Anything else
      // would mean that the text was taken for a command.
      const bool harmless = std::holds_alternative<Ignored>(e) || std::holds_alternative<ChatLine>(e) ||
                            std::holds_alternative<PlayerLeft>(e);
      EXPECT_TRUE(harmless) << c.what << ": " << describe(e);
    }
    // State that must survive each line: registration, channel, the offer to Bob and the known
    // user@host. The last could be changed by a "hostas?" line from someone else if the sender
    // were not checked.
    EXPECT_EQ(alice.session().state(), Session::State::Registered) << c.what;
    EXPECT_TRUE(alice.session().inChannel()) << c.what;
    EXPECT_EQ(alice.myOffers(), std::vector<PlayerNick>{Bob}) << c.what;
    EXPECT_FALSE(alice.gameRunning()) << c.what;
    EXPECT_EQ(alice.session().ownUserAndHost(), "~pc@127.0.0.2") << c.what;
  }
}

// The three-letter names stand for "ab" and "cab", too short to be players.
TEST(LobbyClient, NicksAreComparedWhole) {
  const PlayerNick abc{"abc", 1500, false};
  const PlayerNick cabc{"cabc", 1500, false};
  // Built by hand, because inLobby is fixed to Alice. The steps are the same up to the end of the
  // names list.
  LobbyClient client(SessionSettings{abc, "#qvrtpl", "pc", {}, 60'000}, english());
  client.connected(0);
  for (const std::string& line : {Server + "001 abc^1500fdsa :Welcome", from(abc) + "JOIN :#qvrtpl",
                                  Server + "353 abc^1500fdsa = #qvrtpl :cabc^1500fdsa bob-b^1480fdsa abc^1500fdsa",
                                  Server + "366 abc^1500fdsa #qvrtpl :End"})
    client.handleLine(line, 0);
  // "cabc^1500fdsa" ends with this client's whole nick, so a search for the nick inside the line
  // would take the message, and the kick below, as its own.
  const std::string toCabc = from(Bob) + "PRIVMSG cabc^1500fdsa :pasiulymas:1";
  play(client, {
      {toCabc, {}, {ignored(toCabc, "sent neither to this client nor to the lobby channel")}},
      {":op^2000fdsa!~o@127.0.0.9 KICK #qvrtpl cabc^1500fdsa :x", {},
       {PlayerLeft{cabc, Leave::Kick, "x", "op^2000fdsa"}, lobby(ChatColour::Red, "* cabc^1500 was kicked (x)")}},
  });
  EXPECT_EQ(client.session().state(), Session::State::Registered);
  EXPECT_TRUE(client.session().inChannel());
}

TEST(LobbyClient, OperatorKindsComeFromTheServerOrConfiguredOperators) {
  LobbyOptions options = english();
  // Senders are matched without regard to case: "Boss" in the options covers "boss" on the wire.
  // Lines of the server need no entry.
  options.operators = {"Boss"};
  LobbyClient alice = inLobby(options);
  play(alice, {
      {Server + "PRIVMSG alice^1500fdsa :versija?:", {}, {VersionCheckRequested{}}},
      {":boss!~b@10.0.0.1 PRIVMSG alice^1500fdsa :nustatymai?:", {}, {SettingsReloadRequested{}}},
      {":boss!~b@10.0.0.1 PRIVMSG alice^1500fdsa :admintekst:restart at noon", {},
       {lobby(ChatColour::Red, "<boss> restart at noon")}},
  });
  // To the whole channel at once.
  play(alice, {{Server + "PRIVMSG #qvrtpl :versija?:", {}, {VersionCheckRequested{}}}});
  const std::string bob = toAlice(Bob, "versija?:");
  const std::string bobToAll = toChannel(Bob, "nustatymai?:");
  // The same keywords from an ordinary player are ignored, both privately and through the channel.
  play(alice, {{bob, {}, {ignored(bob, "operator keyword from a non-operator")}},
               {bobToAll, {}, {ignored(bobToAll, "operator keyword from a non-operator")}}});
}

TEST(LobbyClient, OperatorChecksDuringAGameWaitForItsResult) {
  LobbyClient alice = inLobby();
  alice.handleLine(toAlice(Bob, "pasiulymas:1"), 0);
  alice.accept(Bob, 7);
  // Requests that arrive during the game are remembered and produce no effect yet. Text from an
  // operator is not held back, and it is shown in the lobby and at the table, so that the player
  // sees it in either place.
  play(alice, {
      {Server + "PRIVMSG alice^1500fdsa :versija?:", {}, {}},
      {Server + "PRIVMSG alice^1500fdsa :nustatymai?:", {}, {}},
      {Server + "PRIVMSG alice^1500fdsa :versija?:", {}, {}},
      {Server + "PRIVMSG alice^1500fdsa :admintekst:hello", {},
       {lobby(ChatColour::Red, "<irc.quorvanta.local> hello"),
        ChatLine{ChatTarget::Game, "", ChatColour::Red, "<irc.quorvanta.local> hello"}}},
  });
  // Each kind of request is delivered once, although the version check was asked for twice. The
  // call also clears them, as the empty second result shows, and later requests take effect at
  // once again.
  expectOutput(alice.gameEnded(), {}, {VersionCheckRequested{}, SettingsReloadRequested{}}, "game ended");
  expectOutput(alice.gameEnded(), {}, {}, "once only");
  play(alice, {{Server + "PRIVMSG alice^1500fdsa :versija?:", {}, {VersionCheckRequested{}}}});
}

TEST(LobbyClient, AutomaticRepliesGoOutOncePerSenderPerMinute) {
  LobbyOptions options = english();
  // These values reappear in the report: 151 as #V, true as Ogl:1, 4 as Pz, 12 as Ks, the text as
  // Ver, 1 as SysK:1, false as G:0 and 4321 as B. K:1 is no part of them; it stays the same with
  // other facts.
  options.diagnostics = DiagnosticFacts{151, true, 4, 12, "6.1,7601", 1, false, 4321};
  LobbyClient alice = inLobby(options);
  const std::string report =
      "privmsg bob-b^1480fdsa :kantekst:#V:151 Ogl:1 Pz:4 Ks:12 B:4321 Ver:6.1,7601 K:1 SysK:1 G:0";
  const std::string ask = toChannel(Bob, "komanda:/versija");
  const std::string why = "automatic reply already sent to this sender this minute";
  // The minute runs from the reply that was sent, at 1000. At 60,999 it is one millisecond short
  // and the question is ignored; at 61,000 the next reply goes out. Ignored questions do not
  // extend the wait. Carol at 3000 is not held up by Bob's reply.
  play(alice, {
      {ask, {report}, {}, 1000},
      {ask, {}, {ignored(ask, why)}, 2000},
      {ask, {}, {ignored(ask, why)}, 60'999},
      // Another sender has its own minute.
      {toChannel(Carol, "komanda:/versija"),
       {"privmsg carol^1490fdsa :kantekst:#V:151 Ogl:1 Pz:4 Ks:12 B:4321 Ver:6.1,7601 K:1 SysK:1 G:0"}, {}, 3000},
      {ask, {report}, {}, 61'000},
  });
  // The limit covers refusals too: a flood of challenges gets one answer.
  LobbyOptions refusing = english();
  // The options change while the client keeps its times. Carol got a report at 3000, so her
  // challenge at 4000 goes unanswered even though it is another kind of reply; at 64,000 more than
  // a minute has passed.
  refusing.refuseAll = true;
  alice.setOptions(refusing);
  const std::string challenge = toAlice(Carol, "pasiulymas:1");
  play(alice, {{challenge, {}, {ignored(challenge, why)}, 4000},
               {challenge, {"privmsg carol^1490fdsa :nenoriuissukiu:\xF0iaip"}, {}, 64'000}});
}

TEST(LobbyClient, GameEventsAreShownFromTheirOwnSenders) {
  // shown and why both empty means that the event is dropped without a trace, as happens with
  // events that name this client itself.
  struct Case {
    const char* what;
    PlayerNick sender;
    std::string payload;
    Language language;
    std::string shown;  // empty: not shown
    std::string why;    // the refusal, when refused
  };
  const PlayerNick carolPlaying{"carol", 1490, true};
  // The payload is a kind digit and fields, each closed by "|". In "5|8|2|Cup|5|3|hurry|" the 2
  // selects the wording for teams, and fields that are missing, as in "5|8|", come out empty.
  // Field text is inserted as it stands, so "%s" stays "%s". In kinds 1 and 2 the first nick has
  // to be the sender, whether or not the sender carries the playing mark; in kind 3 that field is
  // a team name.
  const std::vector<Case> cases = {
      {"kind 1", Carol, "1|carol^1490|bob-b^1480|", Language::English, "* carol^1490 plays with bob-b^1480", ""},
      {"kind 1 in Lithuanian", Carol, "1|carol^1490|bob-b^1480|", Language::Lithuanian,
       "* carol^1490 \xFE" "aid\xFE" "ia su bob-b^1480", ""},
      {"sender playing", carolPlaying, "1|carol^1490|bob-b^1480|", Language::English,
       "* carol^1490 plays with bob-b^1480", ""},
      {"kind 2", Carol, "2|carol^1490|dave^1300|", Language::English, "* carol^1490 wins dave^1300", ""},
      {"kind 3", Carol, "3|Team A|Spring Cup|17|", Language::English, "* Team A wins tournament Spring Cup (id 17)",
       ""},
      {"kind 4", Carol, "4|carol^1490|8|1|Cup|5|", Language::English,
       "* carol^1490 creates 8 persons individual tournament Cup (id 5)", ""},
      {"kind 5", Carol, "5|8|2|Cup|5|3|hurry|", Language::English,
       "* Registration to 8 teams team tournament Cup (id 5) is open. Registered till now: 3 teams. hurry", ""},
      {"short kind 5", Carol, "5|8|", Language::English,
       "* Registration to 8 persons individual tournament  (id ) is open. Registered till now:  persons. ", ""},
      {"placeholders in a field", Carol, "1|carol^1490|%s%s%n%d|", Language::English,
       "* carol^1490 plays with %s%s%n%d", ""},
      {"names this client", Carol, "1|carol^1490|alice^1500|", Language::English, "", ""},
      {"names this client with another rating", Carol, "2|carol^1490|ALICE^1520|", Language::English, "", ""},
      {"first nick not the sender", Carol, "1|bob-b^1480|dave^1300|", Language::English, "",
       "game event not about its sender"},
      {"first nick a longer one", Carol, "1|xcarol^1490|dave^1300|", Language::English, "",
       "game event not about its sender"},
      {"kind 6", Carol, "6|carol^1490|", Language::English, "", "not a game event"},
      {"no kind", Carol, "x|carol^1490|", Language::English, "", "not a game event"},
      {"two digits", Carol, "12|carol^1490|", Language::English, "", "not a game event"},
  };
  for (const Case& c : cases) {
    LobbyOptions options;
    options.language = c.language;
    options.eventNotices = true;
    LobbyClient alice = inLobby(options);
    const std::string line = toChannel(c.sender, "ivykis:" + c.payload);
    // Builds the expected effects from the two texts. The line for the screen is in teal; a
    // refusal is reported with the complete line.
    std::vector<Effect> expected;
    if (!c.shown.empty()) expected.push_back(lobby(ChatColour::Teal, c.shown));
    if (!c.why.empty()) expected.push_back(ignored(line, c.why));
    play(alice, {{line, {}, expected}});
    (void)c.what;
  }
  // Off by default; and an event is for the channel only.
  LobbyClient quiet = inLobby();
  play(quiet, {{toChannel(Carol, "ivykis:1|carol^1490|bob-b^1480|"), {}, {}}});
  const std::string privately = toAlice(Carol, "ivykis:1|carol^1490|bob-b^1480|");
  play(quiet, {{privately, {}, {ignored(privately, "game event not sent to the lobby channel")}}});
}

TEST(LobbyClient, ReceivedChatOfEveryKind) {
  LobbyOptions options = english();
  LobbyClient alice = inLobby(options);
  const std::string fromCarol = toAlice(Carol, "tekstas:hi");
  // The keyword decides where a text goes: "kantekst" to the lobby, "kantekstpriv" to the sender's
  // private tab with a PrivateMessage before it. "tekstas" is for the table and needs a game with
  // its sender. "smugis" is handed on as a PeerLine with its argument unread. The tournament event
  // is shown although eventNotices was not switched on.
  play(alice, {
      {toChannel(Bob, "kantekst:hello all"), {}, {lobby(ChatColour::Black, "<bob-b> hello all")}},
      {toAlice(Bob, "kantekstpriv:psst"), {},
       {PrivateMessage{Bob}, ChatLine{ChatTarget::Private, "bob-b^1480", ChatColour::Black, "<bob-b> psst"}}},
      {fromCarol, {}, {ignored(fromCarol, "game chat not from the opponent")}},
      {Server + "401 alice^1500fdsa gone^1500fdsa :No such nick or channel name", {},
       {NoSuchPlayer{"gone^1500fdsa", "* no such player..."}}},
      {toAlice(Bob, "smugis:120.300.50.0.0."), {}, {PeerLine{Bob, "smugis:", "120.300.50.0.0.", false}}},
      {toChannel(Bob, "trnivyk:1|bob-b^1480|x|"), {}, {lobby(ChatColour::Blue, "* bob-b^1480 plays with x")}},
  });

  // The same "tekstas" is accepted once a game has started, provided it comes from the opponent's
  // playing nick.
  alice.handleLine(toAlice(Bob, "pasiulymas:1"), 0);
  alice.accept(Bob, 3);
  play(alice, {
      {toAlice(BobPlaying, "tekstas:good luck"), {},
       {ChatLine{ChatTarget::Game, "", ChatColour::Black, "<bob-b> good luck"}}},
      {toAlice(BobPlaying, "tekstas:teis. kodas: Teis. kodas: 4321.00 ( 1.2.3.4.5. )"), {},
       {ChatLine{ChatTarget::Game, "", ChatColour::Black, "<bob-b> teis. kodas: Teis. kodas: 4321.00 ( 1.2.3.4.5. )"},
        CodeAnswered{}}},
  });
  // After the table closed the opponent's chat goes to the lobby.
  alice.setTableShown(false);
  play(alice, {{toAlice(BobPlaying, "tekstas:bye"), {}, {lobby(ChatColour::Maroon, "* from game: <bob-b> bye")}}});
}

TEST(LobbyClient, IgnoredPlayersAreNotShown) {
  LobbyOptions options = english();
  options.ignoring = true;
  options.ignored = {"Bob-B"};
  LobbyClient alice = inLobby(options);
  const std::string chat = toChannel(Bob, "kantekst:spam");
  const std::string priv = toAlice(Bob, "kantekstpriv:spam");
  // Chat from an ignored player disappears without an answer, but a challenge is still refused, so
  // the challenger is not left waiting. The entry "Bob-B" covers "bob-b".
  play(alice, {
      {chat, {}, {ignored(chat, "sender is on the ignore list")}},
      {priv, {}, {ignored(priv, "sender is on the ignore list")}},
      {toAlice(Bob, "pasiulymas:1"), {"privmsg bob-b^1480fdsa :nenoriuissukiu:\xF0iaip"}, {}},
  });
  // Switching the option off is enough; the name may stay on the list.
  options.ignoring = false;
  alice.setOptions(options);
  play(alice, {{chat, {}, {lobby(ChatColour::Black, "<bob-b> spam")}}});
}

TEST(LobbyClient, FloodCreditWarnsThenQuits) {
  LobbyClient alice = inLobby();
  alice.tick(10'000);
  // A line costs 3 credits, and the full credit is 10: after three lines within a second it stands
  // at 7, 4 and 1. The third leaves 3 or less, so the warning appears, but the line is still sent.
  expectOutput(alice.sendLobbyChat("one", 10'000), {"privmsg #qvrtpl :kantekst:one"},
               {lobby(ChatColour::Navy, "<alice> one")}, "first");
  expectOutput(alice.sendLobbyChat("two", 10'200), {"privmsg #qvrtpl :kantekst:two"},
               {lobby(ChatColour::Navy, "<alice> two")}, "second");
  expectOutput(alice.sendLobbyChat("three", 10'400), {"privmsg #qvrtpl :kantekst:three"},
               {lobby(ChatColour::Red, "* stop flooding chat!"), lobby(ChatColour::Navy, "<alice> three")}, "third");
  EXPECT_EQ(alice.floodCredit(), 1);
  // One credit does not cover a fourth line. Its text is neither sent nor shown; the client quits,
  // logs off from the service and counts as disconnected.
  expectOutput(alice.sendLobbyChat("four", 10'600), {"quit :flooding..."}, {ServiceLogOff{"alice"}}, "fourth");
  EXPECT_EQ(alice.session().state(), Session::State::Disconnected);
}

TEST(LobbyClient, FloodCreditComesBackOnePerSecond) {
  LobbyClient alice = inLobby();
  alice.tick(0);
  // Three lines at time 100 bring the credit from 10 down to 1.
  for (const char* line : {"a", "b", "c"}) alice.sendLobbyChat(line, 100);
  EXPECT_EQ(alice.floodCredit(), 1);
  // Whole seconds since the credit was last full.
  alice.tick(2'099);
  EXPECT_EQ(alice.floodCredit(), 2);
  alice.tick(2'100);
  EXPECT_EQ(alice.floodCredit(), 3);
  alice.tick(60'000);
  EXPECT_EQ(alice.floodCredit(), LobbyClient::MaxFloodCredit);
  // Commands cost nothing; "/versija" asks the channel.
  expectOutput(alice.sendLobbyChat("/versija", 60'000), {"privmsg #qvrtpl :komanda:/versija"}, {}, "/versija");
  expectOutput(alice.sendLobbyChat("/other", 60'000), {}, {}, "/other");
  EXPECT_EQ(alice.floodCredit(), LobbyClient::MaxFloodCredit);
  // The warning starts at a credit of 3, not above.
  alice.sendLobbyChat("a", 60'000);
  expectOutput(alice.sendLobbyChat("b", 60'000), {"privmsg #qvrtpl :kantekst:b"},
               {lobby(ChatColour::Navy, "<alice> b")}, "credit 4");
  // Two lines left 10 - 6 = 4, and two seconds bring it to 6. The next line takes it to exactly 3,
  // the highest value that gives a warning.
  alice.tick(62'000);
  EXPECT_EQ(alice.floodCredit(), 6);
  expectOutput(alice.sendLobbyChat("c", 62'000), {"privmsg #qvrtpl :kantekst:c"},
               {lobby(ChatColour::Red, "* stop flooding chat!"), lobby(ChatColour::Navy, "<alice> c")}, "credit 3");
}

TEST(LobbyClient, OwnChatLinesNeverCarryALineEnd) {
  LobbyClient alice = inLobby();
  // CR, LF and NUL each turn into one blank, so the text after them stays part of the same chat
  // line instead of becoming a command of its own.
  const Output out = alice.sendLobbyChat(std::string("hi\r\nquit :x") + std::string(1, '\0'), 0);
  EXPECT_EQ(out.lines, sent({"privmsg #qvrtpl :kantekst:hi  quit :x "}));
  const Output priv = alice.sendPrivateChat(Bob, std::string(600, 'w'));
  // Long text is cut and not spread over several lines. The limit leaves the CR out, hence the +
  // 1.
  ASSERT_EQ(priv.lines.size(), 1u);
  EXPECT_EQ(priv.lines[0].size(), MaxLineBytes + 1);
  EXPECT_EQ(priv.lines[0].rfind("privmsg bob-b^1480fdsa :kantekstpriv:ww", 0), 0u);

  // This client was never connected. The lobby answers with a note in place of the text, and the
  // game chat with its own note, since there is no opponent.
  LobbyClient offline(SessionSettings{Alice, "#qvrtpl", "pc", {}, 60'000}, english());
  expectOutput(offline.sendLobbyChat("hello", 0), {}, {lobby(ChatColour::Navy, "* not connected")}, "offline");
  expectOutput(offline.sendGameChat("hello"), {},
               {ChatLine{ChatTarget::Game, "", ChatColour::Navy, "* practicing..."}}, "no opponent");
}

TEST(LobbyClient, ChecksumQuestionAndAnswer) {
  LobbyOptions options = english();
  // These facts differ from those in the test of the automatic replies, and so do the values in
  // the text. The 999 does not appear below, as the answer to an opponent leaves out the B entry.
  options.diagnostics = DiagnosticFacts{151, false, 5, 10, "10.0,19045", 0, true, 999};
  LobbyClient alice = inLobby(options);
  const std::string early = toAlice(Bob, "komanda:/kodas");
  play(alice, {{early, {}, {ignored(early, "checksum question not from the opponent")}}});
  // The question counts from the opponent alone, so a game has to be started first: Alice
  // challenges and Bob accepts. The same words from Bob were ignored just before.
  alice.challenge(Bob);
  alice.handleLine(toAlice(Bob, "sutikimas:12"), 0);
  expectOutput(alice.requestCode(), {"privmsg bob-b^1480_fdsa :komanda:/kodas"}, {}, "ask");
  play(alice, {{toAlice(BobPlaying, "komanda:/kodas"), {}, {CodeRequested{}}}});
  // The two arguments are placed into one "tekstas" line, the second in brackets, and the
  // diagnostic facts follow. It goes to the nick with the playing mark, as the opponent is in a
  // game now.
  expectOutput(alice.answerCodeRequest("Teis. kodas: 4321.00", "120.300.50.0.0."),
               {"privmsg bob-b^1480_fdsa :tekstas:teis. kodas: Teis. kodas: 4321.00 ( 120.300.50.0.0. )  #V:151 Ogl:0 "
                "Pz:5 Ks:10 Ver:10.0,19045 K:1 SysK:0 G:1"},
               {}, "answer");
  expectOutput(alice.sendGameChat("nice"), {"privmsg bob-b^1480_fdsa :tekstas:nice"},
               {ChatLine{ChatTarget::Game, "", ChatColour::Navy, "<alice> nice"}}, "game chat");
}

// Whoever got the channel's operator status can kick; the effects say
// whether the kick came from the server or a configured operator, which is
// what lets it decide a game.
TEST(LobbyClient, KicksSayWhetherAnOperatorMadeThem) {
  struct Case {
    const char* what;
    std::string kicker;  // the KICK line's prefix
    std::string by;
    bool byOperator;
  };
  // An entry has to match the whole nick, suffix included and case aside. "Boss^2000fdsa"
  // therefore counts as the operator, while "xboss^2000fdsa" and "boss^2000" do not. The server
  // counts without an entry.
  const std::vector<Case> cases = {
      {"a configured operator", ":Boss^2000fdsa!~b@10.0.0.1 ", "Boss^2000fdsa", true},
      {"the server", Server, "irc.quorvanta.local", true},
      {"a player", from(Carol), "carol^1490fdsa", false},
      {"a longer nick", ":xboss^2000fdsa!~b@10.0.0.1 ", "xboss^2000fdsa", false},
      {"the operator's nick text without the suffix", ":boss^2000!~b@10.0.0.1 ", "boss^2000", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LobbyOptions options = english();
    options.operators = {"boss^2000fdsa"};
    LobbyClient alice = inLobby(options);
    // A kick of another player is just reported and the client stays in the lobby, so the second
    // script can go on with it.
    play(alice, {{c.kicker + "KICK #qvrtpl bob-b^1480fdsa :out", {},
                  {PlayerLeft{Bob, Leave::Kick, "out", c.by, c.byOperator},
                   lobby(ChatColour::Red, "* bob-b^1480 was kicked (out)")}}});
    // When Alice herself is kicked the client also logs off from the service and asks for the
    // connection to be closed.
    play(alice, {{c.kicker + "KICK #qvrtpl alice^1500fdsa :out", {},
                  {Kicked{c.by, "out", c.byOperator}, lobby(ChatColour::Red, "* alice^1500 was kicked (out)"),
                   ServiceLogOff{"alice"}, CloseConnection{}}}});
  }
}

TEST(LobbyClient, ConnectionNoticesAndTheEndOfTheConnection) {
  LobbyClient alice = inLobby();
  alice.handleLine(toAlice(Bob, "pasiulymas:1"), 0);
  // A JOIN of a player who is already listed gives no effect, so the list gets no duplicates and
  // no false notice is shown.
  play(alice, {{from(Carol) + "JOIN :#qvrtpl", {}, {}},  // already listed
               {from(PlayerNick{"dave-d", 1300, false}) + "JOIN :#qvrtpl", {},
                {PlayerJoined{PlayerNick{"dave-d", 1300, false}},
                 lobby(ChatColour::Teal, "* dave-d^1300 has joined")}}});
  // A lost connection takes the offers with it. OffersChanged is part of the result because Bob's
  // offer was still open.
  expectOutput(alice.disconnected(), {},
               {Disconnected{false}, lobby(ChatColour::Red, "*** connection was lost ***"), OffersChanged{}},
               "dropped");
  EXPECT_TRUE(alice.offersToMe().empty());

  LobbyClient kicked = inLobby();
  play(kicked, {{":op^2000fdsa!~o@127.0.0.9 KICK #qvrtpl alice^1500fdsa :behave", {},
                 {Kicked{"op^2000fdsa", "behave"}, lobby(ChatColour::Red, "* alice^1500 was kicked (behave)"),
                  ServiceLogOff{"alice"}, CloseConnection{}}}});
}

TEST(LobbyClient, BenchmarkCountsRoundsUntilTheClockRunsOut) {
  std::int64_t now = 0;
  // Every reading advances the clock by 1 ms: one reading per 10 rounds.
  EXPECT_EQ(benchmarkRounds([&] { return now++; }, 250), 2500);
  // A clock that stands still cannot hang it.
  EXPECT_EQ(benchmarkRounds([] { return std::int64_t{5}; }, 250, 1000), 1000);
}

TEST(LobbyClient, FormatEventRefusesWhatIsNoEvent) {
  // A payload must begin with a single digit from 1 to 5 that is followed by "|" or by nothing, so
  // "11|" and "a1|" give an empty result.
  for (const char* payload : {"", "|", "0|a|b|", "7|a|", "a1|", "11|a|b|"})
    EXPECT_EQ(formatEvent(payload, Language::English), "") << payload;
  // A bare "1" is a valid kind with both names empty. The "* " of the lobby line is missing
  // because the client adds it, not formatEvent.
  EXPECT_EQ(formatEvent("1", Language::English), " plays with ");
}

}  // namespace
