// The session fed scripted server lines, as ngircd sends them: what it writes
// back and which effects the shell gets, step by step.
#include "irc/session.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace qv::irc;
using namespace qv::irc::effect;

// Alice is this client in most of the scripts. Bob and BobPlaying differ only in the playing mark,
// yet they compare as different nicks.
const PlayerNick Alice{"alice", 1500, false};
const PlayerNick Bob{"bob-b", 1480, false};
const PlayerNick Carol{"carol", 1490, false};
const PlayerNick BobPlaying{"bob-b", 1480, true};

// The trailing space separates the prefix from the command, so a test only appends the rest of the
// line. Numerics are accepted from this prefix and ignored from a user's.
constexpr const char* Server = ":irc.quorvanta.local ";

std::string from(const PlayerNick& nick, const char* address = "127.0.0.3") {
  return ":" + nick.ircNick() + "!~pc@" + address + " ";
}

// The lines as written, each with its CR.
std::vector<std::string> sent(std::vector<std::string> lines) {
  for (std::string& line : lines) line += '\r';
  return lines;
}

// One server line with everything it may cause. Both lists are compared whole and in order, so an
// empty list asserts that nothing was sent or reported.
struct Step {
  std::string line;                 // from the server
  std::vector<std::string> lines;   // written back, without their CR
  std::vector<Effect> effects;
};

// The last value is how long the session waits for the welcome, in the same unit as the times
// given to connected() and tick(). "Desk-PC" is expected in lower case in the user line.
SessionSettings settingsFor(const PlayerNick& own) { return SessionSettings{own, "#qvrtpl", "Desk-PC", {}, 60'000}; }

// The session is taken by reference and keeps its state between steps and between calls, so each
// step depends on those before it. A mismatch does not stop the script; the message names the line
// that caused it.
void play(Session& session, const std::vector<Step>& script) {
  for (const Step& step : script) {
    const Output out = session.handleLine(step.line);
    EXPECT_EQ(out.lines, sent(step.lines)) << "after " << step.line;
    EXPECT_EQ(out.effects, step.effects) << "after " << step.line;
  }
}

// A 353 line carries part of the list and the 366 line closes it. The session reports players only
// at the 366, so a test that feeds names must also feed EndOfNames to see them.
std::string namesLineOf(const std::string& names) { return std::string(Server) + "353 alice^1500fdsa = #qvrtpl :" + names; }
const std::string EndOfNames = std::string(Server) + "366 alice^1500fdsa #qvrtpl :End of NAMES list";

// A session of Alice registered and in the channel with Bob and Carol.
Session inChannel() {
  // The steps follow the order of a real join: welcome, own JOIN, names, end of names. The echo of
  // the host question is left out on purpose of the script, so ownUserAndHost() is still empty in
  // the returned session. The member order Bob, Carol, Alice comes from the names line, and later
  // tests rely on it.
  Session session(settingsFor(Alice));
  session.connected(0);
  play(session, {
      {std::string(Server) + "001 alice^1500fdsa :Welcome", {"join #qvrtpl"}, {Registered{}}},
      {from(Alice, "127.0.0.2") + "JOIN :#qvrtpl", {}, {JoinedChannel{"#qvrtpl"}}},
      {namesLineOf("@bob-b^1480fdsa carol^1490fdsa alice^1500fdsa"), {"privmsg alice^1500fdsa :hostas?:1"}, {}},
      {EndOfNames, {}, {NamesComplete{{Bob, Carol, Alice}}}},
  });
  return session;
}

// Follows a whole login. The welcome triggers the join, the first names line triggers a private
// message to the own nick, and the echo of that message carries the prefix from which the own
// address is read. The mode line goes out only here because Alice is alone in the list; it makes
// the channel secret and gives up her operator status.
TEST(Session, RegistersJoinsAsksItsHostAndTakesTheChannelWhenAlone) {
  Session session(settingsFor(Alice));
  const Output hello = session.connected(1000);
  EXPECT_EQ(hello.lines, sent({"user desk-pc a2 a3 a4", "nick alice^1500fdsa"}));
  EXPECT_TRUE(hello.effects.empty());
  EXPECT_EQ(session.state(), Session::State::Registering);

  play(session, {
      // Notices before the welcome change nothing.
      {std::string(Server) + "NOTICE * :*** Looking up your hostname", {}, {}},
      {std::string(Server) + "001 alice^1500fdsa :Welcome to the Internet Relay Network", {"join #qvrtpl"}, {Registered{}}},
      // A second welcome neither registers nor joins again.
      {std::string(Server) + "001 alice^1500fdsa :Welcome", {}, {}},
      {std::string(Server) + "376 alice^1500fdsa :End of MOTD command", {}, {}},
      {from(Alice, "127.0.0.2") + "JOIN :#qvrtpl", {}, {JoinedChannel{"#qvrtpl"}}},
      {namesLineOf("@alice^1500fdsa"), {"privmsg alice^1500fdsa :hostas?:1"}, {}},
      {EndOfNames, {"mode #qvrtpl +s-o alice^1500fdsa"}, {NamesComplete{{Alice}}}},
      {from(Alice, "127.0.0.2") + "PRIVMSG alice^1500fdsa :hostas?:1", {}, {OwnHostLearned{"~pc@127.0.0.2"}}},
  });
  EXPECT_EQ(session.state(), Session::State::Registered);
  EXPECT_TRUE(session.inChannel());
  EXPECT_EQ(session.ownUserAndHost(), "~pc@127.0.0.2");
}

// A default PlayerNick has no name to register with, so connected() sends nothing and the state
// never reaches Registering.
TEST(Session, WithoutALoginNothingIsSent) {
  Session session(settingsFor(PlayerNick{}));
  const Output out = session.connected(0);
  EXPECT_TRUE(out.lines.empty());
  EXPECT_EQ(session.state(), Session::State::Disconnected);
}

// The name serves as the test's name suffix and also selects the extra setup step for "Banned".
struct RefusalCase {
  const char* name;
  std::string line;
  Effect effect;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class RegistrationRefused : public ::testing::TestWithParam<RefusalCase> {};

// After a refusal the session counts itself as disconnected before the socket has closed. It then
// ignores even a PING, and the later disconnected() call reports the end exactly once.
TEST_P(RegistrationRefused, ClosesTheConnectionAndReadsNothingMore) {
  Session session(settingsFor(Alice));
  session.connected(0);
  // The ban answers a join, and the join is sent only after the welcome. The two nick refusals
  // come earlier, while the session is still registering.
  if (std::string(GetParam().name) == "Banned") session.handleLine(std::string(Server) + "001 alice^1500fdsa :Welcome");
  const Output out = session.handleLine(GetParam().line);
  EXPECT_TRUE(out.lines.empty());
  // The reason comes before CloseConnection, so a shell that handles effects in order knows why
  // before it closes the socket.
  EXPECT_EQ(out.effects, (std::vector<Effect>{GetParam().effect, CloseConnection{}}));
  EXPECT_EQ(session.state(), Session::State::Disconnected);
  // What the server still sends before it closes is not acted on.
  EXPECT_TRUE(session.handleLine("PING :irc.quorvanta.local").lines.empty());
  // True marks an end that the session itself brought about; a connection that drops by itself
  // gives false.
  EXPECT_EQ(session.disconnected().effects, (std::vector<Effect>{Disconnected{true}}));
  EXPECT_TRUE(session.disconnected().effects.empty()) << "one socket closes once";
}

// The last argument builds the test names from the rows, so each name must be unique and contain
// only characters GoogleTest allows, without spaces or dashes.
INSTANTIATE_TEST_SUITE_P(
    Refusals, RegistrationRefused,
    ::testing::Values(
        // ngircd's wording differs from other servers': the numeric decides.
        RefusalCase{"NickInUse", std::string(Server) + "433 * alice^1500fdsa :Nickname already in use",
                    NickInUse{"alice^1500fdsa"}},
        RefusalCase{"NickRefused", std::string(Server) + "432 * alice^1500fdsa :Erroneous nickname",
                    NickRefused{"alice^1500fdsa"}},
        RefusalCase{"Banned", std::string(Server) + "474 alice^1500fdsa #qvrtpl :Cannot join channel (+b) -- Banned",
                    Banned{"#qvrtpl"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The wait is counted from the time given to connected(): 5'000 + 60'000 = 65'000. One unit
// earlier nothing happens, and at the limit itself the session gives up.
TEST(Session, GivesUpWhenTheWelcomeNeverComes) {
  Session session(settingsFor(Alice));
  session.connected(5'000);
  EXPECT_TRUE(session.tick(64'999).effects.empty());
  EXPECT_EQ(session.tick(65'000).effects,
            (std::vector<Effect>{ServerError{"no welcome from the server"}, CloseConnection{}}));
  // Once welcomed, the timer has nothing to do.
  Session welcomed(settingsFor(Alice));
  welcomed.connected(0);
  welcomed.handleLine(std::string(Server) + "001 alice^1500fdsa :Welcome");
  EXPECT_TRUE(welcomed.tick(1'000'000).effects.empty());
}

// Each PING is answered with its token after a colon, even when the server sent it without one. A
// join follows the PONG only when the session is welcomed but outside the channel, so a lost join
// or an own PART is made good at the next PING.
TEST(Session, PingIsAnsweredAndRejoinsOnlyFromOutsideTheChannel) {
  Session session(settingsFor(Alice));
  session.connected(0);
  play(session, {
      // Before the welcome there is no channel to join.
      {"PING :irc.quorvanta.local", {"PONG :irc.quorvanta.local"}, {Pinged{"irc.quorvanta.local"}}},
      {std::string(Server) + "001 alice^1500fdsa :Welcome", {"join #qvrtpl"}, {Registered{}}},
      // The join got no answer yet: the PING brings it again.
      {"PING :irc.quorvanta.local", {"PONG :irc.quorvanta.local", "join #qvrtpl"}, {Pinged{"irc.quorvanta.local"}}},
      {from(Alice) + "JOIN :#qvrtpl", {}, {JoinedChannel{"#qvrtpl"}}},
      {std::string(Server) + "PING :token 17", {"PONG :token 17"}, {Pinged{"token 17"}}},
      {"PING token-18", {"PONG :token-18"}, {Pinged{"token-18"}}},
      // Leaving the channel by its own part puts the client outside it.
      {from(Alice) + "PART #qvrtpl :bye", {}, {LeftChannel{"#qvrtpl"}}},
      {"PING :x", {"PONG :x", "join #qvrtpl"}, {Pinged{"x"}}},
  });
}

// Three lobby lines merge into one list in order of first appearance. Carol's second entry is
// dropped, "~" is accepted as a mark, and "x^1500fdsa" is left out because its name is too short.
// The tournament batch arrives in between and must not disturb the lobby's.
TEST(Session, NamesBatchesMergeMarksDuplicatesAndOrdinaryUsers) {
  Session session(settingsFor(Alice));
  session.connected(0);
  play(session, {
      {std::string(Server) + "001 alice^1500fdsa :Welcome", {"join #qvrtpl"}, {Registered{}}},
      // The first names line of the channel counts as being in it; the host
      // question goes out once.
      {namesLineOf("@carol^1490fdsa someone +bob-b^1480_fdsa someonefdsa"),
       {"privmsg alice^1500fdsa :hostas?:1"},
       {JoinedChannel{"#qvrtpl"}}},
      // A secret channel is marked "@"; some servers leave the mark out.
      {std::string(Server) + "353 alice^1500fdsa @ #qvrtpl : carol^1490fdsa  ~dave^2999fdsa x^1500fdsa ", {}, {}},
      {std::string(Server) + "353 alice^1500fdsa #qvrtpl :alice^1500fdsa", {}, {}},
      // A tournament channel's batch is not the lobby's: it goes to the tournament side.
      {std::string(Server) + "353 alice^1500fdsa = #qvrtpl-17 :erin^1700fdsa", {}, {}},
      {std::string(Server) + "366 alice^1500fdsa #qvrtpl-17 :End of NAMES list", {},
       {TournamentNames{"17", {PlayerNick{"erin", 1700, false}}}}},
      {EndOfNames,
       {},
       {NamesComplete{{Carol, BobPlaying, PlayerNick{"dave", 2999, false}, Alice}}}},
      // A later batch replaces the list, and adds the own nick when missing.
      {namesLineOf("@carol^1490fdsa"), {}, {}},
      {EndOfNames, {}, {NamesComplete{{Carol, Alice}}}},
  });
  EXPECT_EQ(session.members(), (std::vector<PlayerNick>{Carol, Alice}));
}

// Feeds 2000 players over many lines and expects one NamesComplete with all of them in order.
// Alice and a repeat of player0 come in the last line, so the list ends at 2001 members, not 2002.
TEST(Session, ALargeNamesBatchArrivesWhole) {
  Session session = inChannel();
  std::vector<PlayerNick> expected;
  std::string names;
  for (int i = 0; i < 2000; ++i) {
    PlayerNick player{"player" + std::to_string(i), 1001 + i % 1999, i % 3 == 0};
    // Sends the collected names before they grow past about 400 characters, which keeps the lines
    // near the length a server would send. The rest goes out after the loop.
    if (names.size() + player.ircNick().size() > 400) {
      ASSERT_TRUE(session.handleLine(namesLineOf(names)).effects.empty());
      names.clear();
    }
    names += (i % 7 == 0 ? "@" : "") + player.ircNick() + " ";
    expected.push_back(std::move(player));
  }
  session.handleLine(namesLineOf(names));
  names = "alice^1500fdsa player0^1001_fdsa";  // repeated within the batch
  session.handleLine(namesLineOf(names));
  expected.push_back(Alice);
  const Output out = session.handleLine(EndOfNames);
  ASSERT_EQ(out.effects.size(), 1u);
  EXPECT_EQ(std::get<NamesComplete>(out.effects[0]).players, expected);
  EXPECT_TRUE(out.lines.empty());
  EXPECT_EQ(session.members().size(), 2001u);
  // The lookup ignores case and gives a null pointer for an unknown nick, hence the ASSERT before
  // it is dereferenced. For i = 1999 the rating is 1001 + 1999 % 1999 = 1001, and 1999 % 3 is 1,
  // so the player is not marked as playing.
  ASSERT_NE(session.member("PLAYER1999^1001fdsa"), nullptr);
  EXPECT_EQ(*session.member("PLAYER1999^1001fdsa"), (PlayerNick{"player1999", 1001, false}));
}

// Only the name counts for a collision: "Alice^1620" clashes with "alice^1500" despite the
// different case and rating. It is detected at the end of the list, not at the names line, and the
// session then leaves by quitting instead of reporting NamesComplete.
TEST(Session, TheOwnNameTwiceInTheChannelQuits) {
  Session session(settingsFor(Alice));
  session.connected(0);
  play(session, {
      {std::string(Server) + "001 alice^1500fdsa :Welcome", {"join #qvrtpl"}, {Registered{}}},
      {from(Alice) + "JOIN :#qvrtpl", {}, {JoinedChannel{"#qvrtpl"}}},
      {namesLineOf("@Alice^1620fdsa alice^1500fdsa bob-b^1480fdsa"), {"privmsg alice^1500fdsa :hostas?:1"}, {}},
      {EndOfNames,
       {"quit :nickname collision"},
       {NickCollision{PlayerNick{"Alice", 1620, false}}, ServiceLogOff{"alice"}}},
  });
  EXPECT_FALSE(session.inChannel());
  EXPECT_EQ(session.disconnected().effects, (std::vector<Effect>{Disconnected{true}}));
}

// Runs dave through each way of joining and leaving. A member is found by the full current nick,
// so after Bob's change to the playing form a QUIT under his old nick has no effect. Changing to a
// nick that is not a player's, such as plain "dave", counts as leaving.
TEST(Session, OthersJoinLeaveAreKickedAndChangeNicks) {
  Session session = inChannel();
  const PlayerNick dave{"dave", 2100, false};
  const PlayerNick daveNew{"dave", 2112, false};
  play(session, {
      {from(dave) + "JOIN :#qvrtpl", {}, {PlayerJoined{dave}}},
      {from(dave) + "JOIN #qvrtpl", {}, {}},  // already listed
      // A tournament channel is not the lobby.
      {from(dave) + "JOIN :#qvrtpl-17", {}, {TournamentJoin{"17", dave, false}}},
      {":someone!~s@127.0.0.9 JOIN :#qvrtpl", {}, {Ignored{":someone!~s@127.0.0.9 JOIN :#qvrtpl", "not a player's nick"}}},
      {from(dave) + "NICK :dave^2112fdsa", {}, {NickChanged{dave, daveNew}}},
      {from(Bob) + "NICK :bob-b^1480_fdsa", {}, {NickChanged{Bob, BobPlaying}}},
      // Not a member under the old nick any more.
      {from(Bob) + "QUIT :gone", {}, {}},
      {from(BobPlaying) + "QUIT :\"gone home\"", {}, {PlayerLeft{BobPlaying, Leave::Quit, "\"gone home\"", ""}}},
      {from(Carol) + "KICK #qvrtpl dave^2112fdsa :behave", {}, {PlayerLeft{daveNew, Leave::Kick, "behave", "carol^1490fdsa"}}},
      {from(dave) + "JOIN :#qvrtpl", {}, {PlayerJoined{dave}}},
      {from(dave) + "PART #qvrtpl :later", {}, {PlayerLeft{dave, Leave::Part, "later", ""}}},
      {from(dave) + "JOIN :#qvrtpl", {}, {PlayerJoined{dave}}},
      {from(dave) + "NICK :dave", {}, {PlayerLeft{dave, Leave::NickChange, "", ""}}},
      {from(dave) + "QUIT :bye", {}, {}},
  });
  EXPECT_EQ(session.members(), (std::vector<PlayerNick>{Carol, Alice}));
}

// The three nicks contain one another, so a search for a substring would kick or rename the wrong
// client. Only the kick that names "abc^1500fdsa" exactly removes a member; a nick inside a quit
// reason or with one extra letter does not.
TEST(Session, NicksAreComparedWhole) {
  const PlayerNick own{"cabc", 1500, false};
  const PlayerNick abc{"abc", 1500, false};
  Session session(settingsFor(own));
  session.connected(0);
  play(session, {
      {std::string(Server) + "001 cabc^1500fdsa :Welcome", {"join #qvrtpl"}, {Registered{}}},
      {":cabc^1500fdsa!~pc@h JOIN :#qvrtpl", {}, {JoinedChannel{"#qvrtpl"}}},
      {std::string(Server) + "353 cabc^1500fdsa = #qvrtpl :abc^1500fdsa cabc^1500fdsa",
       {"privmsg cabc^1500fdsa :hostas?:1"}, {}},
      {std::string(Server) + "366 cabc^1500fdsa #qvrtpl :End", {}, {NamesComplete{{abc, own}}}},
      // "abc^1500fdsa" lies inside "cabc^1500fdsa" and "xcabc^1500fdsa": three clients.
      {":xcabc^1500fdsa!~x@h KICK #qvrtpl cabc^1500fdsaa :x", {}, {}},
      {":xcabc^1500fdsa!~x@h KICK #qvrtpl abc^1500fdsa :x", {}, {PlayerLeft{abc, Leave::Kick, "x", "xcabc^1500fdsa"}}},
      {":xcabc^1500fdsa!~x@h QUIT :cabc^1500fdsa", {}, {}},
      {":xcabc^1500fdsa!~x@h NICK :cabc^1500fdsa", {}, {}},
      {":irc.quorvanta.local KICK #qvrtpl xcabc^1500fdsa :no such member", {}, {}},
  });
  EXPECT_TRUE(session.inChannel());
  EXPECT_EQ(session.members(), (std::vector<PlayerNick>{own}));
  EXPECT_EQ(session.ownNick(), own);
}

// changeNick() only sends the request. The own nick and the list entry change when the server
// relays the NICK, because the server may still refuse it. The entry keeps its place in the list.
TEST(Session, OwnNickChangeIsTakenWhenTheServerConfirmsIt) {
  Session session = inChannel();
  const PlayerNick playing{"alice", 1500, true};
  const Output asked = session.changeNick(playing);
  EXPECT_EQ(asked.lines, sent({"nick alice^1500_fdsa"}));
  EXPECT_EQ(session.ownNick(), Alice) << "not before the server says so";
  play(session, {{from(Alice) + "NICK :alice^1500_fdsa", {}, {OwnNickChanged{Alice, playing}}}});
  EXPECT_EQ(session.ownNick(), playing);
  EXPECT_EQ(session.members(), (std::vector<PlayerNick>{Bob, Carol, playing}));
  // A JOIN under the new nick is this client's own.
  play(session, {{from(playing) + "JOIN :#qvrtpl", {}, {}}});
}

// A kick of the own nick ends the session without a quit line. The effects give the kicker and
// reason first, then the log-off, then the close, and the end counts as the session's own.
TEST(Session, KickedOutOfTheLobbyClosesTheConnection) {
  Session session = inChannel();
  play(session, {{from(Carol) + "KICK #qvrtpl alice^1500fdsa :spam",
                  {},
                  {Kicked{"carol^1490fdsa", "spam"}, ServiceLogOff{"alice"}, CloseConnection{}}}});
  EXPECT_FALSE(session.inChannel());
  EXPECT_TRUE(session.members().empty());
  EXPECT_EQ(session.disconnected().effects, (std::vector<Effect>{Disconnected{true}}));
}

// An ERROR line is only reported; it does not mark the end as the session's own. So disconnected()
// gives false here, and it also clears the channel and the members.
TEST(Session, ADroppedConnectionIsLostAndForgetsTheChannel) {
  Session session = inChannel();
  play(session, {{"ERROR :Closing connection: alice^1500fdsa[~pc@127.0.0.2] (Ping timeout)", {},
                  {ServerError{"Closing connection: alice^1500fdsa[~pc@127.0.0.2] (Ping timeout)"}}}});
  EXPECT_EQ(session.disconnected().effects, (std::vector<Effect>{Disconnected{false}}));
  EXPECT_FALSE(session.inChannel());
  EXPECT_TRUE(session.members().empty());
  EXPECT_TRUE(session.quit(QuitReason::Disconnect).lines.empty()) << "nothing is sent on a closed socket";
  // A new connection starts clean.
  EXPECT_EQ(session.connected(0).lines, sent({"user desk-pc a2 a3 a4", "nick alice^1500fdsa"}));
}

// The typed text is used for Close and Typed. Disconnect ignores it, as the first row shows, and
// the other reasons have texts of their own.
struct QuitCase {
  QuitReason reason;
  const char* typed;
  const char* line;
};

void PrintTo(const QuitCase& c, std::ostream* out) { *out << c.line; }

class Quitting : public ::testing::TestWithParam<QuitCase> {};

// The first quit() sends one line and one log-off. A second call sends nothing, and server lines
// that arrive before the socket closes have no effect.
TEST_P(Quitting, SendsTheReasonAndLogsOffOnce) {
  Session session = inChannel();
  // The texts are given in the order disconnect, flood, inactivity, nick collision, as the rows
  // below confirm. Without this call the session uses its default texts.
  session.setQuitTexts(QuitTexts{"atsijungiu", "per greit rašomos žinutės...", "neveiklumas", "du vienodi"});
  const Output out = session.quit(GetParam().reason, GetParam().typed);
  EXPECT_EQ(out.lines, sent({GetParam().line}));
  EXPECT_EQ(out.effects, (std::vector<Effect>{ServiceLogOff{"alice"}}));
  EXPECT_TRUE(session.quit(QuitReason::Close, "again").lines.empty());
  EXPECT_TRUE(session.handleLine(from(Bob) + "QUIT :x").effects.empty());
  EXPECT_EQ(session.disconnected().effects, (std::vector<Effect>{Disconnected{true}}));
}

// In the Typed row CR and LF each become a space, hence the two spaces before "privmsg". Left in
// place, they would end the quit line and send the rest as a command of its own.
INSTANTIATE_TEST_SUITE_P(
    Reasons, Quitting,
    ::testing::Values(QuitCase{QuitReason::Disconnect, "ignored", "quit :atsijungiu"},
                      QuitCase{QuitReason::Close, "ate", "quit :ate"},
                      QuitCase{QuitReason::Typed, "gone fishing\r\nprivmsg #qvrtpl :x", "quit :gone fishing  privmsg #qvrtpl :x"},
                      QuitCase{QuitReason::Flood, "", "quit :per greit rašomos žinutės..."},
                      QuitCase{QuitReason::Inactivity, "", "quit :neveiklumas"},
                      QuitCase{QuitReason::NickCollision, "", "quit :du vienodi"}));

// Lines any IRC user can make the server relay, and lines no server sends:
// none of them closes, kicks or renames anyone, and the list stays as it was
// (apart from the leaving user where the line is a real QUIT).
struct HostileCase {
  const char* name;
  std::string line;
  std::vector<Effect> effects;
  std::size_t members;  // after the line; Bob, Carol and Alice before it
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

class HostileLine : public ::testing::TestWithParam<HostileCase> {};

// The checks after the effects are the same for each row: still registered, still in the channel,
// same own nick. The own address must stay empty, since inChannel() never feeds the echo and a
// host question from Bob must not fill it in.
TEST_P(HostileLine, ChangesOnlyWhatItsCommandMeans) {
  Session session = inChannel();
  const Output out = session.handleLine(GetParam().line);
  EXPECT_TRUE(out.lines.empty());
  EXPECT_EQ(out.effects, GetParam().effects);
  EXPECT_EQ(session.members().size(), GetParam().members);
  EXPECT_TRUE(session.inChannel());
  EXPECT_EQ(session.state(), Session::State::Registered);
  EXPECT_EQ(session.ownNick(), Alice);
  EXPECT_EQ(session.ownUserAndHost(), "");
}

// Begins with a space so that, inside a reason or a message, it reads like the middle of a real
// server line. A parser that searched the text for commands would take it for a kick of Alice.
const std::string Kick = " KICK #qvrtpl alice^1500fdsa :Nickname is already in use";

// Chat text and events of other channels pass without an Ignored effect, while a line that is
// malformed or comes from the wrong sender is reported whole with its reason. Only the real QUIT
// lowers the count, from 3 to 2. The NUL row gives the length 9 explicitly, because a string built
// from the literal alone would stop at the NUL after 7 characters.
INSTANTIATE_TEST_SUITE_P(
    Lines, HostileLine,
    ::testing::Values(
        HostileCase{"QuitReasonWithKickAndNickInUse", from(Bob) + "QUIT :\"x" + Kick + "\"",
                    {PlayerLeft{Bob, Leave::Quit, "\"x" + Kick + "\"", ""}}, 2},
        HostileCase{"PartReasonWithKick", from(Bob) + "PART #qvrtpl-17 :" + Kick, {TournamentPart{"17", Bob, false}}, 3},
        HostileCase{"ChannelChatWithServerWords",
                    from(Bob) + "PRIVMSG #qvrtpl :kantekst:433 :Nickname is already in use Cannot join channel (+b)" + Kick,
                    {}, 3},
        HostileCase{"NoticeWithKick", from(Bob) + "NOTICE alice^1500fdsa :" + Kick, {}, 3},
        HostileCase{"NumericFromAUser", from(Bob) + "433 * alice^1500fdsa :Nickname already in use",
                    {Ignored{from(Bob) + "433 * alice^1500fdsa :Nickname already in use", "server reply from a user"}}, 3},
        HostileCase{"BanFromAUser", from(Bob) + "474 alice^1500fdsa #qvrtpl :Cannot join channel (+b)",
                    {Ignored{from(Bob) + "474 alice^1500fdsa #qvrtpl :Cannot join channel (+b)", "server reply from a user"}}, 3},
        HostileCase{"PingFromAUser", from(Bob) + "PING :x", {Ignored{from(Bob) + "PING :x", "server reply from a user"}}, 3},
        HostileCase{"BanOfAnotherChannel", std::string(Server) + "474 alice^1500fdsa #qvrtpl-17 :Cannot join channel (+b)", {}, 3},
        HostileCase{"KickInAnotherChannel", from(Carol) + "KICK #qvrtpl-17 alice^1500fdsa :x", {}, 3},
        HostileCase{"KickOfNoOne", from(Carol) + "KICK #qvrtpl", {Ignored{from(Carol) + "KICK #qvrtpl", "kick without a nick"}}, 3},
        HostileCase{"HostQuestionFromAnother", from(Bob) + "PRIVMSG alice^1500fdsa :hostas?:1",
                    {Ignored{from(Bob) + "PRIVMSG alice^1500fdsa :hostas?:1", "host question not from this client"}}, 3},
        HostileCase{"HostQuestionInText", from(Bob) + "PRIVMSG alice^1500fdsa :tekstas:hostas?:1", {}, 3},
        HostileCase{"JoinWithoutAUser", "JOIN :#qvrtpl",
                    {Ignored{"JOIN :#qvrtpl", "membership change without a user's prefix"}}, 3},
        HostileCase{"NickWithoutANewNick", from(Bob) + "NICK", {Ignored{from(Bob) + "NICK", "nick change without a new nick"}}, 3},
        HostileCase{"QuitOfAnIrcUser", ":someone!~s@h QUIT :alice^1500fdsa", {}, 3},
        HostileCase{"NoCommand", ":bob-b^1480fdsa!~pc@h", {Ignored{":bob-b^1480fdsa!~pc@h", "no command"}}, 3},
        HostileCase{"BadCommand", ":x!y@z K1CK #qvrtpl alice^1500fdsa", {Ignored{":x!y@z K1CK #qvrtpl alice^1500fdsa",
                                                                          "command is neither a word nor a three-digit numeric"}}, 3},
        HostileCase{"NulInside", std::string("PING :a\0b", 9), {Ignored{std::string("PING :a\0b", 9), "CR, LF or NUL inside the line"}}, 3}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
