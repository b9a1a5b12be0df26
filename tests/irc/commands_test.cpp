/*
 * Checks the functions that build outgoing IRC lines. Each row of the main table calls a builder
 * and gives the exact line, ending in a single CR, or nullptr where the builder must refuse.
 * Single words such as nicks and channels are refused when they would break the line, whereas free
 * text is cleaned and cut to the limit. A last test reads a built line back with parseLine to show
 * that both sides agree.
 */
#include "irc/commands.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "irc/message.h"

namespace {

using namespace qv::irc;

// Builders that return a plain string and those that return an optional both convert to the field
// line. The call text is needed for refused rows, which have no line to show in a failure message.
struct BuildCase {
  std::optional<std::string> line;
  const char* expected;  // nullptr: refused
  const char* call = "";
};

void PrintTo(const BuildCase& c, std::ostream* out) { *out << (c.expected ? ::testing::PrintToString(c.expected) : std::string("refused ") + c.call); }

class BuilderTable : public ::testing::TestWithParam<BuildCase> {};

TEST_P(BuilderTable, WritesTheLineWithOneCr) {
  const BuildCase& c = GetParam();
  if (c.expected == nullptr) {
    // Printing *c.line is fine here because the message is evaluated just when the check fails,
    // which means that a line exists.
    EXPECT_FALSE(c.line) << *c.line;
  } else {
    ASSERT_TRUE(c.line) << c.expected;
    EXPECT_EQ(*c.line, c.expected);
  }
}

// The user name is put in lower case and loses what does not belong in it: "my pc:\r\n" becomes
// "mypc", and an empty name is replaced by "quorvanta". An overlong word is refused rather than
// cut, since a cut nick would be another nick: "nick " and 506 letters make 511 bytes before the
// CR.
INSTANTIATE_TEST_SUITE_P(
    Lines, BuilderTable,
    ::testing::Values(
        BuildCase{userLine("DESKTOP-Kamp1"), "user desktop-kamp1 a2 a3 a4\r"},
        BuildCase{userLine("my pc:\r\n"), "user mypc a2 a3 a4\r"},
        BuildCase{userLine("\xde" "aidimas"), "user aidimas a2 a3 a4\r"},
        BuildCase{userLine(""), "user quorvanta a2 a3 a4\r"},
        BuildCase{nickLine("player^1500fdsa"), "nick player^1500fdsa\r"},
        BuildCase{joinLine("#qvrtpl"), "join #qvrtpl\r"},
        BuildCase{partLine("#qvrtpl-17"), "part #qvrtpl-17\r"},
        BuildCase{partLine("#qvrtpl-17", "bye"), "part #qvrtpl-17 :bye\r"},
        BuildCase{namesLine("#qvrtsn"), "names #qvrtsn\r"},
        BuildCase{modeLine("#qvrtpl", "+s-o", "player^1500fdsa"), "mode #qvrtpl +s-o player^1500fdsa\r"},
        BuildCase{modeLine("#qvrtpl", "+s"), "mode #qvrtpl +s\r"},
        BuildCase{privmsgLine("rival^1480fdsa", "pasiulymas:1"), "privmsg rival^1480fdsa :pasiulymas:1\r"},
        BuildCase{privmsgLine("#qvrtpl", ":kantekst: a"), "privmsg #qvrtpl ::kantekst: a\r"},
        BuildCase{noticeLine("rival^1480fdsa", "x"), "notice rival^1480fdsa :x\r"},
        BuildCase{quitLine("ate"), "quit :ate\r"},
        BuildCase{quitLine(""), "quit :\r"},
        BuildCase{pongLine("irc.quorvanta.local"), "PONG :irc.quorvanta.local\r"},
        // A text never ends the line early.
        BuildCase{privmsgLine("#qvrtpl", "kantekst:hi\r\nquit :x"), "privmsg #qvrtpl :kantekst:hi  quit :x\r"},
        BuildCase{quitLine(std::string("a\0b\nc", 5)), "quit :a b c\r"},
        // Words that would break the line or shift its parameters.
        BuildCase{nickLine(""), nullptr, "nickLine(\"\")"},
        BuildCase{nickLine("a b"), nullptr, "nickLine(\"a b\")"},
        BuildCase{nickLine(":ab"), nullptr, "nickLine(\":ab\")"},
        BuildCase{nickLine("ab\r"), nullptr, "nickLine(\"ab\\r\")"},
        BuildCase{joinLine("#a\njoin #b"), nullptr, "joinLine(\"#a\\njoin #b\")"},
        BuildCase{privmsgLine("", "x"), nullptr, "privmsgLine(\"\", \"x\")"},
        BuildCase{privmsgLine("a b", "x"), nullptr, "privmsgLine(\"a b\", \"x\")"},
        BuildCase{privmsgLine("rival^1480fdsa", ""), nullptr, "privmsgLine(\"rival^1480fdsa\", \"\")"},
        BuildCase{modeLine("#qvrtpl", ""), nullptr, "modeLine(\"#qvrtpl\", \"\")"},
        BuildCase{modeLine("#qvrtpl", "+o", "a b"), nullptr, "modeLine(\"#qvrtpl\", \"+o\", \"a b\")"},
        BuildCase{nickLine(std::string(506, 'n')), nullptr, "nickLine(std::string(506, 'n'))"},
        BuildCase{privmsgLine(std::string(500, 't'), "x"), nullptr, "privmsgLine(std::string(500, 't'), \"x\")"}));

TEST(Builders, CutLongTextsToTheServersLimit) {
  // Windows-1257 letters are single bytes: the cut keeps whole characters.
  const std::string text(600, '\xe0');
  // The limit does not include the CR, hence the + 1. The cut takes bytes from the end of the
  // text, so command, target and keyword stay whole.
  const std::optional<std::string> line = privmsgLine("rival^1480fdsa", "kantekstpriv:" + text);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->size(), MaxLineBytes + 1);
  EXPECT_TRUE(line->starts_with("privmsg rival^1480fdsa :kantekstpriv:\xe0\xe0"));
  EXPECT_TRUE(line->ends_with("\xe0\r"));
  EXPECT_EQ(quitLine(text).size(), MaxLineBytes + 1);
  EXPECT_EQ(pongLine(text).size(), MaxLineBytes + 1);
  EXPECT_EQ(partLine("#qvrtpl-17", text)->size(), MaxLineBytes + 1);
  EXPECT_LE(userLine(text + "abc" + std::string(600, 'a')).size(), MaxLineBytes + 1);
  // Exactly at the limit nothing is cut.
  const std::string head = "privmsg #qvrtpl :";
  // Fills the line up to the limit exactly, so an off-by-one in the cut would lose the last "x".
  const std::string fits(MaxLineBytes - head.size(), 'x');
  EXPECT_EQ(*privmsgLine("#qvrtpl", fits), head + fits + "\r");
}

TEST(Builders, EveryLineReadsBackAsTheMessageItSends) {
  const std::string line = *privmsgLine("rival^1480fdsa", "sutikimas:17");
  // The CR is taken off first, because parseLine works on a line without its end, as the line
  // cutter hands it out.
  const auto message = parseLine(std::string_view(line).substr(0, line.size() - 1));
  ASSERT_TRUE(message);
  EXPECT_TRUE(isPrivmsgTo(*message, "rival^1480fdsa"));
  EXPECT_TRUE(hasKeyword(*message, "sutikimas:"));
  EXPECT_EQ(keywordArgument(*message), "17");
}

}  // namespace
