// quorvanta-bot's command line and the escaping of its JSON log.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "bot_options.h"
#include "json_log.h"

namespace {

using namespace qv::bot;

// The three required options and nothing more; leaving any one out is refused in the cases further
// down. Several of those cases lean on these values: a second "--name" counts as a repeat, and
// challenging "ALICE" or watching "Alice" counts as playing or watching oneself.
const std::vector<std::string> Base = {"--game", "pool", "--name", "alice", "--password", "pw"};

// The extra arguments go after the required ones, in a copy, so no test changes what the next one
// starts from.
std::vector<std::string> with(std::vector<std::string> extra) {
  std::vector<std::string> args = Base;
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// Options that shut each other out cannot share one command line. The first therefore goes with
// --accept, and --challenge, --observe and the tournament options are read from lines of their
// own.
TEST(BotCommandLine, ReadsEveryOption) {
  const ParsedCommandLine parsed = parseBotCommandLine(
      {"--game", "snooker", "--name", "bob-b", "--password", "secret", "--register", "--service",
       "http://127.0.0.1:8123/", "--irc", "127.0.0.1:6690", "--home", "/tmp/h", "--accept", "--games", "3",
       "--seed", "77", "--bind=127.0.0.2", "--log", "b.log", "--timeout", "12.5", "--pause", "0", "--strength", "2",
       "--observer-kick", "5"});
  // Stops here if the line was refused, since std::get on the wrong alternative would throw
  // instead of giving a readable failure.
  ASSERT_TRUE(std::holds_alternative<BotOptions>(parsed));
  // Starts from the defaults and sets only what the command line names. The comparison at the end
  // covers the whole struct, so an option that also disturbed another compared field would fail
  // it.
  BotOptions expected;
  expected.game = BotGame::Snooker;
  expected.name = "bob-b";
  expected.password = "secret";
  expected.registerFirst = true;
  expected.service = "http://127.0.0.1:8123/";
  expected.ircHost = "127.0.0.1";
  expected.ircPort = 6690;
  expected.home = "/tmp/h";
  expected.accept = true;
  expected.games = 3;
  expected.seed = 77;
  expected.bind = "127.0.0.2";
  expected.logFile = "b.log";
  expected.timeoutSeconds = 12.5;
  // Zero is a valid pause, the lower end of the range; -1 and 10001 are refused below.
  expected.pauseMs = 0;
  expected.strength = 2;
  expected.observerKickSeconds = 5;
  EXPECT_EQ(std::get<BotOptions>(parsed), expected);

  const auto minimal = std::get<BotOptions>(parseBotCommandLine(with({"--challenge", "carol", "--irc", "irc.local"})));
  EXPECT_EQ(minimal.game, BotGame::Pool);
  EXPECT_EQ(minimal.challenge, "carol");
  EXPECT_EQ(minimal.ircHost, "irc.local");
  EXPECT_EQ(minimal.ircPort, 6667) << "the default port";
  EXPECT_EQ(minimal.games, 1);
  EXPECT_FALSE(minimal.accept);
  // Seed and timeout read as false when not given. The parser refuses 0 for both, so no accepted
  // value can be mistaken for a missing one.
  EXPECT_FALSE(minimal.seed);
  EXPECT_FALSE(minimal.timeoutSeconds);
  EXPECT_EQ(minimal.pauseMs, 300);
  EXPECT_EQ(minimal.strength, 1) << "a club player unless asked otherwise";
  EXPECT_EQ(minimal.observerKickSeconds, 30) << "the desktop's default";
  // An explicit 0 must survive as 0 and not fall back to the default strength of 1.
  EXPECT_EQ(std::get<BotOptions>(parseBotCommandLine(with({"--strength=0"}))).strength, 0);
  EXPECT_EQ(std::get<BotOptions>(parseBotCommandLine(with({"--observe", "carol"}))).observe, "carol");

  const auto tournament = std::get<BotOptions>(parseBotCommandLine(
      with({"--tournament", "17", "--team", "Vilkai", "--join", "--team-password", "tp1",
            "--tournament-password=t2"})));
  EXPECT_EQ(tournament.tournament, "17");
  EXPECT_EQ(tournament.team, "Vilkai");
  EXPECT_TRUE(tournament.joinTeam);
  EXPECT_EQ(tournament.teamPassword, "tp1");
  EXPECT_EQ(tournament.tournamentPassword, "t2");
  // A tournament without a team is a valid entry, while --join without --team is refused.
  const auto individual = std::get<BotOptions>(parseBotCommandLine(with({"--tournament", "3"})));
  EXPECT_FALSE(individual.team);
  EXPECT_FALSE(individual.joinTeam);

  // An IPv6 address has colons of its own, so --irc needs brackets to tell where the port begins:
  // "[::1]:7000" gives host "::1" and port 7000. The brackets are not kept. --bind takes no port,
  // so its address stands bare.
  const auto v6 = std::get<BotOptions>(parseBotCommandLine(with({"--irc", "[::1]:7000", "--bind", "::1"})));
  EXPECT_EQ(v6.ircHost, "::1");
  EXPECT_EQ(v6.ircPort, 7000);
}

// Both lines lack required options and would otherwise be refused, so help has to be recognised
// before the check for missing ones.
TEST(BotCommandLine, HelpWinsOverEverythingElse) {
  EXPECT_TRUE(std::holds_alternative<HelpRequested>(parseBotCommandLine({"--help"})));
  EXPECT_TRUE(std::holds_alternative<HelpRequested>(parseBotCommandLine({"--game", "pool", "-h"})));
  EXPECT_NE(botUsage().find("--challenge NAME | --accept"), std::string::npos);
}

TEST(BotCommandLine, RefusesABadCommandLineSayingWhy) {
  // The second member is a fragment the message must contain, not the whole message. Rewording is
  // free as long as the fragment stays.
  struct Case {
    std::vector<std::string> args;
    std::string mentions;
  };
  // The order of checks shows in some cases: an empty line reports the missing game before the
  // name and password, and --games beside --tournament reports the exclusion. Numeric ranges are
  // tried just outside their ends, such as 0 and 1001 for the seed or 0 and 61 for the observer
  // kick.
  const std::vector<Case> cases = {
      {{}, "--game is required"},
      {{"--name", "alice", "--password", "pw"}, "--game is required"},
      {{"--game", "pool", "--password", "pw"}, "--name is required"},
      {{"--game", "pool", "--name", "alice"}, "--password is required"},
      {with({"--frobnicate"}), "unknown option --frobnicate"},
      {with({"stray"}), "unexpected argument stray"},
      {with({"--log"}), "--log needs a value"},
      {with({"--name", "bob"}), "--name given twice"},
      {with({"--accept=yes"}), "--accept takes no value"},
      {{"--game", "billiards", "--name", "alice", "--password", "pw"}, "pool or snooker"},
      {{"--game", "pool", "--name", "9lives", "--password", "pw"}, "not a valid player name"},
      {{"--game", "pool", "--name", "ab", "--password", "pw"}, "not a valid player name"},
      {{"--game", "pool", "--name", "alice_", "--password", "pw"}, "not a valid player name"},
      {{"--game", "pool", "--name", "alice", "--password", "a+b"}, "--password"},
      {{"--game", "pool", "--name", "alice", "--password", ""}, "--password"},
      {with({"--service", "ftp://x/"}), "--service"},
      {with({"--irc", "host:0"}), "port must be a number from 1 to 65535"},
      {with({"--irc", "host:70000"}), "port must be"},
      {with({"--irc", "host:66x"}), "port must be"},
      {with({"--irc", ":6667"}), "HOST[:PORT]"},
      {with({"--irc", "::1:6667"}), "brackets"},
      {with({"--challenge", "bob", "--accept"}), "exclude each other"},
      {with({"--challenge", "ALICE"}), "cannot challenge itself"},
      {with({"--challenge", "x"}), "not a valid player name"},
      {with({"--observe", "bob", "--accept"}), "excludes --challenge"},
      {with({"--observe", "bob", "--challenge", "carol"}), "excludes --challenge"},
      {with({"--observe", "Alice"}), "cannot watch itself"},
      {with({"--observe", "b,c"}), "not a valid player name"},
      {with({"--accept", "--seed", "0"}), "--seed must be a number from 1 to 1000"},
      {with({"--accept", "--seed", "1001"}), "--seed must be"},
      {with({"--accept", "--seed", "7.5"}), "--seed must be"},
      {with({"--seed", "7"}), "needs --accept"},
      {with({"--accept", "--games", "0"}), "--games must be"},
      {with({"--games", "2"}), "--games needs --accept or --challenge"},
      {with({"--bind", "localhost"}), "--bind must be an IP address"},
      {with({"--bind", "127.0.0.256"}), "--bind must be an IP address"},
      {with({"--timeout", "0"}), "--timeout must be a positive number"},
      {with({"--timeout", "-3"}), "--timeout must be"},
      {with({"--timeout", "nan"}), "--timeout must be"},
      {with({"--timeout", "10s"}), "--timeout must be"},
      {with({"--home", ""}), "--home needs a folder"},
      {with({"--pause", "-1"}), "--pause must be"},
      {with({"--pause", "10001"}), "--pause must be"},
      {with({"--pause", "fast"}), "--pause must be"},
      {with({"--observer-kick", "0"}), "--observer-kick must be a number of seconds from 1 to 60"},
      {with({"--observer-kick", "61"}), "--observer-kick must be"},
      {with({"--strength", "3"}), "--strength must be 0, 1 or 2"},
      {with({"--strength", "-1"}), "--strength must be"},
      {with({"--strength", "01"}), "--strength must be"},
      {with({"--strength", ""}), "--strength must be"},
      {with({"--tournament", "x1"}), "not a tournament id"},
      {with({"--tournament", ""}), "not a tournament id"},
      {with({"--tournament", "4", "--accept"}), "excludes --challenge"},
      {with({"--tournament", "4", "--challenge", "bob"}), "excludes --challenge"},
      {with({"--tournament", "4", "--games", "2"}), "excludes --challenge"},
      {with({"--team", "Vilkai"}), "need --tournament"},
      {with({"--tournament-password", "p"}), "need --tournament"},
      {with({"--tournament", "4", "--join"}), "--join needs --team"},
      {with({"--tournament", "4", "--team", "a,b"}), "--team: empty, too long"},
      {with({"--tournament", "4", "--team", "v#"}), "--team: empty, too long"},
      {with({"--tournament", "4", "--team-password", "a;b"}), "--team-password"},
      {with({"--tournament", "4", "--team", "Vilkai(2)"}), "--team: empty, too long"},
      {with({"--tournament", "4", "--team", "abcdefghijklmnopqrstu"}), "too long"},
  };
  for (const Case& c : cases) {
    // The arguments joined into one text, so that a failure shows which case it came from.
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    const ParsedCommandLine parsed = parseBotCommandLine(c.args);
    const auto* error = std::get_if<UsageError>(&parsed);
    // A bad line that is accepted ends the whole test, because the pointer is used next. A wrong
    // message only fails its own case and the loop goes on.
    ASSERT_NE(error, nullptr) << joined;
    EXPECT_NE(error->message.find(c.mentions), std::string::npos) << joined << "-> " << error->message;
  }
}

TEST(BotLog, StringsAreEscapedAndPlainAscii) {
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"plain text", "\"plain text\""},
      {"say \"hi\" \\o/", R"("say \"hi\" \\o/")"},
      {"a\r\nb\tc", R"("a\r\nb\tc")"},
      {std::string("nul\0bell\x07 del\x7F", 14), R"("nul\u0000bell\u0007 del\u007F")"},
      {"\xF0iaip", R"("\u0161iaip")"},          // š in Windows-1257
      {"\xE0\xC7\xFF", R"("\u0105\u0112\u02D9")"},  // ą Ē ˙
      {"\x80\x81", R"("\u20AC\u0081")"},         // € and an unassigned byte
  };
  for (const Case& c : cases) EXPECT_EQ(jsonString(c.in), c.out) << c.in;
}

TEST(BotLog, EventLinesCarryEventTimeAndFieldsInOrder) {
  EXPECT_EQ(isoTimeUtc(0), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(isoTimeUtc(1'797'338'096'789), "2026-12-15T12:34:56.789Z");
  // A leap day in a century year, which exists because 2000 is divisible by 400; the single
  // millisecond is padded to three digits.
  EXPECT_EQ(isoTimeUtc(951'782'400'001), "2000-02-29T00:00:00.001Z");
  // Event and time come first, then the fields in the order given. Numbers and booleans are
  // written bare and only text is quoted.
  EXPECT_EQ(jsonEventLine("game-start", 0, {{"seed", 77LL}, {"opponent", std::string("bob^1500_")}, {"breaks", true}}),
            R"({"event":"game-start","time":"1970-01-01T00:00:00.000Z","seed":77,"opponent":"bob^1500_","breaks":true})");
  // Without fields the object closes right after the time, with no comma left over.
  EXPECT_EQ(jsonEventLine("joined", 0), R"({"event":"joined","time":"1970-01-01T00:00:00.000Z"})");
}

}  // namespace
