/*
 * Checks how one IRC line is split into source, command and parameters, and then what the lobby
 * reads out of the result: numerics, server or user source, whole nicks, and a keyword with its
 * argument. Most checks are tables run through one parameterised test body, so a new line shape
 * needs only a new row. Parsing comes first everywhere: a line that is refused gives no message to
 * ask, only a fault. The tests share no state and can run in any order.
 */
#include "irc/message.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using qv::irc::LineFault;
using qv::irc::Message;
using qv::irc::parseLine;

struct ParseCase {
  const char* line;
  const char* nick;
  const char* user;
  const char* host;
  const char* command;
  // Holds the trailing text as its last element, without the colon that introduced it.
  std::vector<std::string> params;
  // Tells apart lines with equal parameters: JOIN :#qvrtpl has a trailing text, while PART
  // #qvrtpl-17 has a plain last parameter, and both give just one channel name.
  bool hasTrailing;
};

// GoogleTest finds this by argument type when it names a row or reports a failure; otherwise it
// would dump the raw bytes of the struct. The string copy makes it print the escaped text without
// the pointer's address.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << ::testing::PrintToString(std::string(c.line)); }

class ParseTable : public ::testing::TestWithParam<ParseCase> {};

// The ASSERT must come before the field checks, since a refused line leaves nothing to
// dereference. The line is repeated in each message to show which row failed.
TEST_P(ParseTable, SplitsPrefixCommandAndParameters) {
  const ParseCase& c = GetParam();
  const auto message = parseLine(c.line);
  ASSERT_TRUE(message) << c.line;
  EXPECT_EQ(message->nick, c.nick) << c.line;
  EXPECT_EQ(message->user, c.user) << c.line;
  EXPECT_EQ(message->host, c.host) << c.line;
  EXPECT_EQ(message->command, c.command) << c.line;
  // Copied into a vector of strings so that the comparison does not depend on the container or
  // string type the parser uses.
  EXPECT_EQ(std::vector<std::string>(message->params.begin(), message->params.end()), c.params) << c.line;
  EXPECT_EQ(message->hasTrailing, c.hasTrailing) << c.line;
}

// Lines as ngircd sends them to a lobby client.
INSTANTIATE_TEST_SUITE_P(
    ServerShapes, ParseTable,
    ::testing::Values(
        ParseCase{":irc.quorvanta.local 001 abc^1500fdsa :Welcome to the Internet Relay Network abc^1500fdsa!~x@127.0.0.1",
                  "", "", "", "001",
                  {"abc^1500fdsa", "Welcome to the Internet Relay Network abc^1500fdsa!~x@127.0.0.1"}, true},
        ParseCase{":irc.quorvanta.local 353 abc^1500fdsa = #qvrtpl :@abc^1500fdsa rival^1480_fdsa someone",
                  "", "", "", "353", {"abc^1500fdsa", "=", "#qvrtpl", "@abc^1500fdsa rival^1480_fdsa someone"}, true},
        ParseCase{":irc.quorvanta.local 366 abc^1500fdsa #qvrtpl :End of NAMES list",
                  "", "", "", "366", {"abc^1500fdsa", "#qvrtpl", "End of NAMES list"}, true},
        ParseCase{":irc.quorvanta.local 433 * abc^1500fdsa :Nickname already in use",
                  "", "", "", "433", {"*", "abc^1500fdsa", "Nickname already in use"}, true},
        ParseCase{"PING :irc.quorvanta.local", "", "", "", "PING", {"irc.quorvanta.local"}, true},
        ParseCase{"ERROR :Closing connection", "", "", "", "ERROR", {"Closing connection"}, true},
        ParseCase{":abc^1500fdsa!~x@127.0.0.1 JOIN :#qvrtpl", "abc^1500fdsa", "~x", "127.0.0.1", "JOIN", {"#qvrtpl"}, true},
        ParseCase{":abc^1500fdsa!~x@127.0.0.1 PART #qvrtpl-17 :bye", "abc^1500fdsa", "~x", "127.0.0.1", "PART",
                  {"#qvrtpl-17", "bye"}, true},
        ParseCase{":abc^1500fdsa!~x@127.0.0.1 PART #qvrtpl-17", "abc^1500fdsa", "~x", "127.0.0.1", "PART", {"#qvrtpl-17"}, false},
        // ngircd relays a quit reason verbatim, wrapped in double quotes.
        ParseCase{":evil^1500fdsa!~e@127.0.0.3 QUIT :\"x KICK #qvrtpl abc^1500fdsa :Nickname is already in use\"",
                  "evil^1500fdsa", "~e", "127.0.0.3", "QUIT",
                  {"\"x KICK #qvrtpl abc^1500fdsa :Nickname is already in use\""}, true},
        ParseCase{":op^2000fdsa!~o@127.0.0.2 KICK #qvrtpl abc^1500fdsa :flooding", "op^2000fdsa", "~o", "127.0.0.2", "KICK",
                  {"#qvrtpl", "abc^1500fdsa", "flooding"}, true},
        ParseCase{":abc^1500fdsa!~x@127.0.0.1 NICK :abc^1500_fdsa", "abc^1500fdsa", "~x", "127.0.0.1", "NICK",
                  {"abc^1500_fdsa"}, true},
        ParseCase{":rival^1480fdsa!~r@127.0.0.2 PRIVMSG #qvrtpl :kantekst:labas: visi", "rival^1480fdsa", "~r", "127.0.0.2",
                  "PRIVMSG", {"#qvrtpl", "kantekst:labas: visi"}, true},
        ParseCase{":rival^1480fdsa!~r@127.0.0.2 PRIVMSG abc^1500fdsa :pasiulymas:1", "rival^1480fdsa", "~r", "127.0.0.2",
                  "PRIVMSG", {"abc^1500fdsa", "pasiulymas:1"}, true},
        ParseCase{":rival^1480fdsa!~r@127.0.0.2 PRIVMSG abc^1500fdsa :\x01VERSION\x01", "rival^1480fdsa", "~r", "127.0.0.2",
                  "PRIVMSG", {"abc^1500fdsa", "\x01VERSION\x01"}, true},
        ParseCase{":irc.quorvanta.local NOTICE abc^1500fdsa :Connection statistics: client 0.6 kb",
                  "", "", "", "NOTICE", {"abc^1500fdsa", "Connection statistics: client 0.6 kb"}, true},
        ParseCase{":irc.quorvanta.local MODE #qvrtpl +s-o abc^1500fdsa", "", "", "", "MODE",
                  {"#qvrtpl", "+s-o", "abc^1500fdsa"}, false},
        // Empty trailing text, a trailing text that is only colons, a blank
        // before the trailing colon kept in the text.
        ParseCase{":a^1500fdsa!u@h PRIVMSG #qvrtpl :", "a^1500fdsa", "u", "h", "PRIVMSG", {"#qvrtpl", ""}, true},
        ParseCase{":a^1500fdsa!u@h PRIVMSG #qvrtpl :::", "a^1500fdsa", "u", "h", "PRIVMSG", {"#qvrtpl", "::"}, true},
        ParseCase{":a^1500fdsa!u@h PRIVMSG #qvrtpl : lead", "a^1500fdsa", "u", "h", "PRIVMSG", {"#qvrtpl", " lead"}, true},
        // A source with only a nick, and one with a nick and a host.
        ParseCase{":nick PRIVMSG x :y", "nick", "", "", "PRIVMSG", {"x", "y"}, true},
        ParseCase{":nick@host PRIVMSG x :y", "nick", "", "host", "PRIVMSG", {"x", "y"}, true},
        // Repeated blanks between parameters; lower-case command.
        ParseCase{"privmsg   x    y", "", "", "", "privmsg", {"x", "y"}, false},
        ParseCase{"CMD 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 :17 and more", "", "", "", "CMD",
                  {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16", "17 and more"},
                  true}));

struct FaultCase {
  // A std::string and not a char pointer, because one row holds a NUL in the middle.
  std::string line;
  LineFault fault;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << ::testing::PrintToString(c.line); }

class NotALine : public ::testing::TestWithParam<FaultCase> {};

// The fault starts as None, which no row expects, so a refusal that forgets to set its reason
// fails here. Each reason must also have a text to show.
TEST_P(NotALine, IsRefusedWithItsReason) {
  LineFault fault = LineFault::None;
  EXPECT_FALSE(parseLine(GetParam().line, &fault));
  EXPECT_EQ(fault, GetParam().fault) << GetParam().line;
  EXPECT_FALSE(qv::irc::describe(fault).empty());
}

// A command is either letters alone or exactly three digits: 12, 1234 and 12a are refused, as are
// a dash and a byte outside ASCII. A source needs a nick before its ! and a command after it. CR,
// LF and NUL are refused anywhere in the text. The explicit length 14 keeps the b after the NUL,
// where a plain literal would end at the a.
INSTANTIATE_TEST_SUITE_P(
    Hostile, NotALine,
    ::testing::Values(FaultCase{"", LineFault::Empty}, FaultCase{"   ", LineFault::Empty},
                      FaultCase{":", LineFault::BadPrefix}, FaultCase{": PRIVMSG x :y", LineFault::BadPrefix},
                      FaultCase{":!u@h PRIVMSG x :y", LineFault::BadPrefix},
                      FaultCase{":a!u@h", LineFault::NoCommand}, FaultCase{":a!u@h   ", LineFault::NoCommand},
                      FaultCase{":a!u@h :PRIVMSG", LineFault::BadCommand}, FaultCase{"12 x", LineFault::BadCommand},
                      FaultCase{"1234 x", LineFault::BadCommand}, FaultCase{"12a x", LineFault::BadCommand},
                      FaultCase{"PRIV-MSG x", LineFault::BadCommand}, FaultCase{"P\xc4NG x", LineFault::BadCommand},
                      FaultCase{"PING :a\rPONG :b", LineFault::ControlCharacter},
                      FaultCase{"PING :a\nb", LineFault::ControlCharacter},
                      FaultCase{std::string("PRIVMSG x :a\0b", 14), LineFault::ControlCharacter}));

// Leading zeros are dropped, so the welcome 001 is compared as 1. A command in letters gives -1,
// which can never equal a three-digit reply.
TEST(Message, Numerics) {
  EXPECT_EQ(parseLine(":s.x 433 * n :Nickname already in use")->numeric(), 433);
  EXPECT_EQ(parseLine(":s.x 001 n :hi")->numeric(), 1);
  EXPECT_EQ(parseLine("PING :x")->numeric(), -1);
}

// The whole command has to match: PRIVMS is only the beginning of PRIVMSG and must not count.
TEST(Message, CommandsCompareWithoutCase) {
  const auto message = parseLine(":a!u@h privmsg #qvrtpl :x");
  EXPECT_TRUE(message->is("PRIVMSG"));
  EXPECT_FALSE(message->is("PRIVMS"));
}

// A server source has no user and host, and its name is kept in source while nick stays empty. A
// line without any source, such as PING, is not counted as coming from a server, so code that
// needs one has to test for it.
TEST(Message, ServerAndUserSources) {
  const auto server = parseLine(":irc.quorvanta.local 366 n #qvrtpl :End of NAMES list");
  EXPECT_TRUE(server->fromServer());
  EXPECT_EQ(server->source, "irc.quorvanta.local");
  EXPECT_EQ(server->userAndHost(), "");
  const auto user = parseLine(":abc^1500fdsa!~x@127.0.0.1 PRIVMSG abc^1500fdsa :hostas?:1");
  EXPECT_FALSE(user->fromServer());
  EXPECT_EQ(user->userAndHost(), "~x@127.0.0.1");
  EXPECT_FALSE(parseLine("PING :x")->fromServer());
}

// Parameters count from 0, so +s is number 1 here. Callers may ask past the end, or for a trailing
// text that was not sent, and get an empty text.
TEST(Message, ParamAndTrailingOutOfRangeAreEmpty) {
  const auto message = parseLine("MODE #qvrtpl +s");
  EXPECT_EQ(message->param(1), "+s");
  EXPECT_EQ(message->param(7), "");
  EXPECT_EQ(message->trailing(), "");
}

// Letter case is ignored but length is not. The longer nick is tried on both sides, because a
// containment test would fail in one order only. Two empty nicks are not the same, so a missing
// sender never matches a missing name.
TEST(Nicks, AreComparedWhole) {
  EXPECT_TRUE(qv::irc::sameNick("ab^1500fdsa", "ab^1500fdsa"));
  EXPECT_TRUE(qv::irc::sameNick("AB^1500FDSA", "ab^1500fdsa"));
  EXPECT_FALSE(qv::irc::sameNick("ab^1500fdsa", "cab^1500fdsa"));
  EXPECT_FALSE(qv::irc::sameNick("cab^1500fdsa", "ab^1500fdsa"));
  EXPECT_FALSE(qv::irc::sameNick("ab^1500fdsa", "ab^1500fdsax"));
  EXPECT_FALSE(qv::irc::sameNick("", ""));
}

// Who may say what: a keyword counts only at the start of a PRIVMSG text,
// to the exact target, from the exact sender.
struct KeywordCase {
  const char* line;
  const char* target;  // the own nick or the channel
  const char* sender;
  // Covers target and sender together; a keyword can still be read from a line where this is
  // false.
  bool addressed;      // a PRIVMSG to the target from the sender
  const char* keyword;
  const char* argument;
};

void PrintTo(const KeywordCase& c, std::ostream* out) { *out << ::testing::PrintToString(std::string(c.line)); }

class KeywordTable : public ::testing::TestWithParam<KeywordCase> {};

// Addressing and keyword are checked separately because the functions do not consult each other:
// sutikimas:5 said to the channel still yields its keyword, and the caller has to ask about target
// and sender.
TEST_P(KeywordTable, CountsOnlyAtTheStartOfTheText) {
  const KeywordCase& c = GetParam();
  const auto message = parseLine(c.line);
  ASSERT_TRUE(message) << c.line;
  EXPECT_EQ(qv::irc::isPrivmsgTo(*message, c.target) && qv::irc::isFrom(*message, c.sender), c.addressed) << c.line;
  EXPECT_EQ(qv::irc::keywordOf(*message), c.keyword) << c.line;
  EXPECT_EQ(qv::irc::keywordArgument(*message), c.argument) << c.line;
}

// The keyword ends at the first colon, so kantekst:sutikimas:5 has the argument sutikimas:5. A
// digit may end a keyword, as in siuskkoordinates1:, but 1500:5 and a text starting with a colon
// have none. An extra parameter before the text leaves the line addressed but takes its keyword
// away, and a NOTICE is neither addressed nor read for one.
INSTANTIATE_TEST_SUITE_P(
    Senders, KeywordTable,
    ::testing::Values(
        KeywordCase{":rival^1480fdsa!~r@h PRIVMSG abc^1500fdsa :sutikimas:5", "abc^1500fdsa", "rival^1480fdsa", true,
                    "sutikimas:", "5"},
        // The acceptance said to the channel is not said to me.
        KeywordCase{":rival^1480fdsa!~r@h PRIVMSG #qvrtpl :sutikimas:5", "abc^1500fdsa", "rival^1480fdsa", false,
                    "sutikimas:", "5"},
        // A keyword inside a chat text is no keyword.
        KeywordCase{":rival^1480fdsa!~r@h PRIVMSG #qvrtpl :kantekst:sutikimas:5", "#qvrtpl", "rival^1480fdsa", true,
                    "kantekst:", "sutikimas:5"},
        KeywordCase{":rival^1480fdsa!~r@h PRIVMSG #qvrtpl :hi sutikimas:5", "#qvrtpl", "rival^1480fdsa", true, "", ""},
        KeywordCase{":rival^1480fdsa!~r@h PRIVMSG abc^1500fdsa :siuskkoordinates1:c^1500fdsa", "abc^1500fdsa",
                    "rival^1480fdsa", true, "siuskkoordinates1:", "c^1500fdsa"},
        KeywordCase{":rival^1480fdsa!~r@h PRIVMSG abc^1500fdsa :1500:5", "abc^1500fdsa", "rival^1480fdsa", true, "", ""},
        // A nick that holds the expected one is another player.
        KeywordCase{":crival^1480fdsa!~r@h PRIVMSG abc^1500fdsa :sutikimas:5", "abc^1500fdsa", "rival^1480fdsa", false,
                    "sutikimas:", "5"},
        KeywordCase{":rival^1480fdsa!~r@h PRIVMSG xabc^1500fdsa :sutikimas:5", "abc^1500fdsa", "rival^1480fdsa", false,
                    "sutikimas:", "5"},
        KeywordCase{":rival^1480fdsa!~r@h NOTICE abc^1500fdsa :versija?:1", "abc^1500fdsa", "rival^1480fdsa", false,
                    "", ""},
        KeywordCase{":rival^1480fdsa!~r@h PRIVMSG abc^1500fdsa extra :pasiulymas:1", "abc^1500fdsa", "rival^1480fdsa",
                    true, "", ""},
        KeywordCase{":abc^1500fdsa!~x@h PRIVMSG abc^1500fdsa :hostas?:1", "abc^1500fdsa", "abc^1500fdsa", true,
                    "hostas?:", "1"},
        KeywordCase{":r^1480fdsa!~r@h PRIVMSG abc^1500fdsa :komanda:/versija", "abc^1500fdsa", "r^1480fdsa", true,
                    "komanda:", "/versija"},
        KeywordCase{":r^1480fdsa!~r@h PRIVMSG abc^1500fdsa :Sutinkulygiosiom:1", "abc^1500fdsa", "r^1480fdsa", true,
                    "Sutinkulygiosiom:", "1"},
        KeywordCase{":r^1480fdsa!~r@h PRIVMSG abc^1500fdsa :\x01PING 1\x01", "abc^1500fdsa", "r^1480fdsa", true, "", ""},
        KeywordCase{":r^1480fdsa!~r@h PRIVMSG abc^1500fdsa ::x", "abc^1500fdsa", "r^1480fdsa", true, "", ""},
        KeywordCase{":r^1480fdsa!~r@h PRIVMSG abc^1500fdsa :", "abc^1500fdsa", "r^1480fdsa", true, "", ""},
        // A server line never carries a keyword, whatever its text.
        KeywordCase{":irc.quorvanta.local 401 abc^1500fdsa x :sutikimas:5", "abc^1500fdsa", "", false, "", ""},
        KeywordCase{":r^1480fdsa!~r@h QUIT :sutikimas:5", "abc^1500fdsa", "r^1480fdsa", false, "", ""}));

// Unlike commands and nicks, keywords match by exact letters. The empty keyword matches nothing,
// though every text begins with it.
TEST(Keywords, AreCaseSensitive) {
  const auto message = parseLine(":r^1480fdsa!~r@h PRIVMSG abc^1500fdsa :Pasiulymas:1");
  EXPECT_TRUE(qv::irc::hasKeyword(*message, "Pasiulymas:"));
  EXPECT_FALSE(qv::irc::hasKeyword(*message, "pasiulymas:"));
  EXPECT_FALSE(qv::irc::hasKeyword(*message, ""));
}

}  // namespace
