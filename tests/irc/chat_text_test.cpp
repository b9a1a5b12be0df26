/*
 * Tests the pure text functions behind the chat windows. Typed lines are classified into an action
 * and its text, earlier input is walked with InputHistory, and shown lines are split around an
 * address that can then be found by column and checked before opening. Apart from the history,
 * whose position moves with each call, the functions get their whole input as arguments, so their
 * tests are tables of input and expected result. SCOPED_TRACE names the failing row.
 */
#include "irc/chat_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace qv::irc {
// The printers stand in qv::irc because the test framework finds them through the namespace of
// their argument type. The brackets make blanks at the edges of a run visible.
void PrintTo(const ChatLineRuns& r, std::ostream* out) {
  *out << '[' << r.before << "][" << r.link << "][" << r.after << ']';
}
// The kind is printed as its number, so a failure has to be read against the order of the
// enumeration.
void PrintTo(const LobbyInput& i, std::ostream* out) { *out << static_cast<int>(i.kind) << " '" << i.text << "'"; }
void PrintTo(const GameInput& i, std::ostream* out) { *out << static_cast<int>(i.kind) << " '" << i.text << "'"; }
}  // namespace qv::irc

namespace {

using namespace qv::irc;

TEST(ChatTextTest, LobbyInputFollowsConnectionAndTab) {
  using K = LobbyInputKind;
  // The connection matters for chat, "/quit" and "/versija", while "/clear", "/save" and the help
  // words work offline as well. An unknown command gives Nothing instead of being sent as chat,
  // but a blank before the slash makes it ordinary text. CR and LF each become one blank, so
  // "a\r\nQUIT :x" is sent with two blanks between "a" and "QUIT".
  const struct {
    const char* line;
    bool connected;
    bool privateTab;
    LobbyInput expected;
  } cases[] = {
      {"labas", true, false, {K::Send, "labas"}},
      {"labas", true, true, {K::Send, "labas"}},
      {"labas", false, false, {K::NotConnected, ""}},
      {"labas", false, true, {K::NotConnected, ""}},
      // "/quit" only as a command at the start of the line.
      {"/quit", true, false, {K::Quit, ""}},
      {"/quit ", true, false, {K::Quit, ""}},
      {"/quit iki", true, true, {K::Quit, "iki"}},
      {"/quit   ", true, false, {K::Quit, ""}},
      {"sakyk /quit dabar", true, false, {K::Send, "sakyk /quit dabar"}},
      {"/quitter", true, false, {K::Nothing, ""}},
      {"/quit iki", false, false, {K::NotConnected, ""}},
      {"/clear", true, false, {K::Clear, ""}},
      {"/clear", false, true, {K::Clear, ""}},
      {"/save", false, false, {K::SaveLog, ""}},
      // Help works offline too, and only as the whole line.
      {"/pagalba", false, false, {K::Help, ""}},
      {"/help", true, true, {K::Help, ""}},
      {"/?", true, false, {K::Help, ""}},
      {"/help me", true, false, {K::Nothing, ""}},
      {"/versija", true, false, {K::VersionQuery, ""}},
      {"/versija", true, true, {K::Nothing, ""}},
      {"/versija x", true, false, {K::Nothing, ""}},
      {"/versija", false, false, {K::NotConnected, ""}},
      {"/kodas", true, false, {K::Nothing, ""}},
      {" /x", true, false, {K::Send, " /x"}},
      // A pasted line break never starts a second IRC line.
      {"a\r\nQUIT :x", true, false, {K::Send, "a  QUIT :x"}},
      {"/quit a\nb", true, false, {K::Quit, "a b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line) + (c.connected ? " connected" : " offline") + (c.privateTab ? " private" : " lobby"));
    EXPECT_EQ(classifyLobbyInput(c.line, c.connected, c.privateTab), c.expected);
  }
}

TEST(ChatTextTest, GameInputNeedsAnOpponent) {
  using K = GameInputKind;
  using M = GameChatMode;
  // Help is answered in each mode. Without an opponent the note comes before the commands:
  // "/clear" while practising gives the note, unlike the lobby, where it works offline. "/quit" is
  // no command here and does nothing.
  const struct {
    const char* line;
    GameChatMode mode;
    GameInput expected;
  } cases[] = {
      {"gerai", M::Opponent, {K::Send, "gerai"}},
      {"gerai", M::Practising, {K::PractisingNote, ""}},
      {"gerai", M::Observing, {K::ObservingNote, ""}},
      {"/clear", M::Opponent, {K::Clear, ""}},
      {"/clear", M::Practising, {K::PractisingNote, ""}},
      {"/kodas", M::Opponent, {K::CodeRequest, ""}},
      {"/kodas", M::Observing, {K::ObservingNote, ""}},
      {"/help", M::Opponent, {K::Help, ""}},
      {"/pagalba", M::Practising, {K::Help, ""}},
      {"/?", M::Observing, {K::Help, ""}},
      {"/quit", M::Opponent, {K::Nothing, ""}},
      {"/a", M::Opponent, {K::Nothing, ""}},
      {"x\ry", M::Opponent, {K::Send, "x y"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " mode " + std::to_string(static_cast<int>(c.mode)));
    EXPECT_EQ(classifyGameInput(c.line, c.mode), c.expected);
  }
}

TEST(ChatTextTest, HistoryWalksUpAndDown) {
  // An empty history answers std::nullopt in both directions. That differs from the empty string,
  // which means the walk has gone past the newest line and the input field is to be blank.
  InputHistory h;
  EXPECT_EQ(h.up(), std::nullopt);
  EXPECT_EQ(h.down(), std::nullopt);
  for (const char* line : {"one", "two", "three"}) h.add(line);
  EXPECT_EQ(h.up(), "three");
  EXPECT_EQ(h.up(), "two");
  EXPECT_EQ(h.up(), "one");
  EXPECT_EQ(h.up(), "one");  // not before the first
  // The walk stands on "one" after the repeated up, so the surplus step was not counted: a single
  // down reaches "two".
  EXPECT_EQ(h.down(), "two");
  EXPECT_EQ(h.down(), "three");
  EXPECT_EQ(h.down(), "");  // past the newest: empty
  EXPECT_EQ(h.down(), "");
  EXPECT_EQ(h.up(), "three");
  // A new line starts again after the newest.
  h.add("four");
  EXPECT_EQ(h.up(), "four");
}

TEST(ChatTextTest, HistoryKeepsFiftyLinesDistinctFromTheNewest) {
  InputHistory h;
  h.add("a");
  h.add("a");
  h.add("b");
  h.add("a");
  ASSERT_EQ(h.size(), 3u);  // only a repeat of the newest is dropped
  for (int i = 0; i < 60; ++i) h.add("line " + std::to_string(i));
  ASSERT_EQ(h.size(), InputHistory::Capacity);
  EXPECT_EQ(h.at(0), "line 10");
  EXPECT_EQ(h.at(49), "line 59");
  std::optional<std::string> last;
  // More steps up than there are lines, so the walk must stop at the oldest one and keep returning
  // it.
  for (int i = 0; i < 70; ++i) last = h.up();
  EXPECT_EQ(last, "line 10");
}

TEST(ChatTextTest, ChatLineCutsOutTheFirstAddress) {
  const std::string longText(140, 'x');
  const struct {
    std::string line;
    ChatLineRuns runs;
  } cases[] = {
      {"no address here", {"no address here", "", ""}},
      {"see http://a.lt/x now", {"see ", "http://a.lt/x", " now "}},
      {"see https://a.lt now", {"see ", "https://a.lt", " now "}},
      {"go www.a.lt", {"go ", "www.a.lt", " "}},
      // A line that is one address gets a blank in front and is all link.
      {"http://a.lt/p?q=1", {" ", "http://a.lt/p?q=1", " "}},
      {"www.a.lt", {" ", "www.a.lt", " "}},
      // http before www, the first address only.
      {"www.b.lt and http://a.lt http://c.lt", {" www.b.lt and ", "http://a.lt", " http://c.lt "}},
      // Only an address after a blank counts.
      {"xhttp://a.lt", {"xhttp://a.lt", "", ""}},
      {"ftp://a.lt file:///etc", {"ftp://a.lt file:///etc", "", ""}},
      // Over 150 characters: one colour, the blank still added.
      {longText + " http://a.lt", {longText + " http://a.lt ", "", ""}},
      {std::string(137, 'y') + " http://a.lt", {std::string(137, 'y') + " ", "http://a.lt", " "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(splitChatLine(c.line), c.runs);
  }
}

TEST(ChatTextTest, OnlyWebAddressesAreOpened) {
  const struct {
    const char* text;
    std::optional<std::string> url;
  } cases[] = {
      {"http://a.lt/x", "http://a.lt/x"},
      {"https://a.lt", "https://a.lt"},
      {"HTTPS://a.lt", "HTTPS://a.lt"},
      {"www.a.lt/p", "http://www.a.lt/p"},
      {"javascript:alert(1)", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"data:text/html,x", std::nullopt},
      {"ftp://a.lt", std::nullopt},
      {"http://", std::nullopt},
      {"http:///etc", std::nullopt},
      {"www.", std::nullopt},
      {"http://a.lt/\x01x", std::nullopt},
      {"http://a b", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(openableUrl(c.text), c.url);
  }
}

TEST(ChatTextTest, LinkAtTakesTheWordAtThePoint) {
  // The address starts at column 12 and fills 12 to 24, two blanks follow at 25 and 26, and "www"
  // starts at 27. Column 25 still belongs to the first address, column 26 to the second. The line
  // has 36 characters, so the last two rows point behind its end.
  const std::string line = "<jonas> see http://a.lt/x  www.b.lt ";
  const std::size_t link = line.find("http");
  const std::size_t www = line.find("www");
  const struct {
    std::size_t column;
    std::optional<std::string> address;
  } cases[] = {
      {link, "http://a.lt/x"},
      {link + 8, "http://a.lt/x"},
      {link + 12, "http://a.lt/x"},
      {link + 13, "http://a.lt/x"},  // the blank right after it still touches it
      {link + 14, "www.b.lt"},       // between two blanks: the next word
      {www + 3, "www.b.lt"},
      {0, std::nullopt},
      {link - 2, std::nullopt},  // inside "see"
      {line.size(), std::nullopt},
      {line.size() + 5, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column);
    EXPECT_EQ(linkAt(line, c.column), c.address);
  }
}

// Rating and playing mark both stand behind the caret and go together. Without a caret the whole
// text is the name.
TEST(ChatTextTest, BaseNameIsTheTextBeforeTheCaret) {
  EXPECT_EQ(chatBaseName("rival^1500_"), "rival");
  EXPECT_EQ(chatBaseName("rival"), "rival");
  EXPECT_EQ(chatBaseName(""), "");
}

}  // namespace
