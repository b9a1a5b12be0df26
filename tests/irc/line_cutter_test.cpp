/*
 * Tests how a byte stream that arrives in arbitrary pieces becomes IRC lines. Each test feeds
 * chunks to a LineCutter, which appends complete lines to a list and keeps the unfinished tail for
 * the next feed. CR, LF or both end a line, and the result must not depend on where the reads were
 * split. Lines over the length limit are dropped and counted.
 */
#include "irc/line_cutter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using qv::irc::LineCutter;
using Lines = std::vector<std::string>;

// Feeds `chunks` one after the other and collects every line handed out.
Lines cut(LineCutter& cutter, const std::vector<std::string>& chunks) {
  Lines lines;
  for (const std::string& chunk : chunks) cutter.feed(chunk, lines);
  return lines;
}

// Uses a new cutter, so an unfinished tail is gone after the call. Tests that look at pending() or
// feed in several steps pass their own cutter.
Lines cut(const std::vector<std::string>& chunks) {
  LineCutter cutter;
  return cut(cutter, chunks);
}

// pending is what must still be held after the last chunk; it is empty when the input ended with a
// line end.
struct CutCase {
  const char* what;
  std::vector<std::string> chunks;
  Lines lines;
  std::string pending;
};

void PrintTo(const CutCase& c, std::ostream* out) { *out << c.what; }

class LineCutterTable : public ::testing::TestWithParam<CutCase> {};

TEST_P(LineCutterTable, HandsOutCompleteLinesAtOnce) {
  const CutCase& c = GetParam();
  LineCutter cutter;
  EXPECT_EQ(cut(cutter, c.chunks), c.lines) << c.what;
  EXPECT_EQ(cutter.pending(), c.pending) << c.what;
}

// A CR ends its line at once, without waiting for a possible LF. When the LF comes with the next
// read, as in "PING :x\r" and "\nPING :y\r\n", it adds no empty line, because empty lines are not
// handed out.
INSTANTIATE_TEST_SUITE_P(
    Chunkings, LineCutterTable,
    ::testing::Values(
        CutCase{"CR LF", {"PING :irc.quorvanta.local\r\n"}, {"PING :irc.quorvanta.local"}, ""},
        CutCase{"LF alone", {"PING :a\nPING :b\n"}, {"PING :a", "PING :b"}, ""},
        CutCase{"CR alone", {"nick a\ruser b\r"}, {"nick a", "user b"}, ""},
        CutCase{"mixed ends", {"a\r\nb\nc\rd\r\n"}, {"a", "b", "c", "d"}, ""},
        CutCase{"PING split before its end", {"PING :irc.quor", "vanta.local\r\n"}, {"PING :irc.quorvanta.local"}, ""},
        CutCase{"CR LF split between reads", {"PING :x\r", "\nPING :y\r\n"}, {"PING :x", "PING :y"}, ""},
        CutCase{"CR at the end, next read starts a line", {"PING :x\r", "PING :y\r"}, {"PING :x", "PING :y"}, ""},
        // A read ending mid-line still hands out the complete line before it.
        CutCase{"complete line, then a partial one", {":a!b@c JOIN :#qvrtpl\r\n:d!e@f PRI"}, {":a!b@c JOIN :#qvrtpl"}, ":d!e@f PRI"},
        CutCase{"partial line completed later", {"a\r\nb", "c\r\n"}, {"a", "bc"}, ""},
        CutCase{"byte by byte", {"P", "I", "N", "G", " ", ":", "1", "\r", "\n"}, {"PING :1"}, ""},
        CutCase{"empty lines skipped", {"\r\n\r\n\n\ra\r\n\r\n"}, {"a"}, ""},
        CutCase{"empty reads change nothing", {"", "a", "", "\r", "", "\n", "b\n"}, {"a", "b"}, ""},
        CutCase{"no line end yet", {"PING :1"}, {}, "PING :1"}));

TEST(LineCutter, DropsAnOverlongTailAndResynchronisesAtTheNextLineEnd) {
  // With a limit of 16, the two pieces of 10 make 20 and the line is given up before its end is
  // known.
  LineCutter cutter(16);
  Lines lines = cut(cutter, {"ok\r\n", std::string(10, 'x'), std::string(10, 'x')});
  EXPECT_EQ(lines, Lines{"ok"});
  // The dropped line holds nothing while its rest streams in.
  EXPECT_EQ(cutter.pending(), "");
  // The rest of the dropped line is skipped up to its CR LF, and "next" is the first line handed
  // out again. The drop counts once, however many pieces the line came in.
  lines = cut(cutter, {std::string(5000, 'y'), "yyy\r\nnext\r\nand more\r\n"});
  EXPECT_EQ(lines, (Lines{"next", "and more"}));
  EXPECT_EQ(cutter.droppedLines(), 1u);
}

TEST(LineCutter, DropsAnOverlongLineWhateverTheChunking) {
  // 17 letters are one too many for the limit of 16, while the 16 letters of "w" are still a valid
  // line.
  const std::string stream = "a\r\n" + std::string(17, 'z') + "\r\nb\r\n" + std::string(16, 'w') + "\nc\n";
  const Lines expected{"a", "b", std::string(16, 'w'), "c"};
  LineCutter whole(16);
  EXPECT_EQ(cut(whole, {stream}), expected);
  EXPECT_EQ(whole.droppedLines(), 1u);
  // Goes through each chunk size below the whole stream, so the reads split the overlong line and
  // the CR LF pairs at many places.
  for (std::size_t size = 1; size < stream.size(); ++size) {
    LineCutter cutter(16);
    std::vector<std::string> chunks;
    for (std::size_t pos = 0; pos < stream.size(); pos += size) chunks.push_back(stream.substr(pos, size));
    EXPECT_EQ(cut(cutter, chunks), expected) << "chunks of " << size;
    EXPECT_EQ(cutter.droppedLines(), 1u) << "chunks of " << size;
  }
}

TEST(LineCutter, HandsOutAnyNumberOfLinesFromOneRead) {
  // Far more than 9,999 bytes in one read: every line arrives.
  std::string batch;
  // A line has 39 bytes besides its number, which makes 84,890 bytes for the whole batch.
  for (int i = 0; i < 2000; ++i) batch += ":p" + std::to_string(i) + "^1500fdsa!~pc@127.0.0.1 QUIT :\"bye\"\r\n";
  const Lines lines = cut({batch});
  ASSERT_EQ(lines.size(), 2000u);
  EXPECT_EQ(lines.back(), ":p1999^1500fdsa!~pc@127.0.0.1 QUIT :\"bye\"");
}

TEST(LineCutter, ResetForgetsTheTail) {
  // The default limit applies here. If reset kept the tail, the next line would come out as "half
  // a linewhole".
  LineCutter cutter;
  cut(cutter, {"half a line"});
  cutter.reset();
  EXPECT_EQ(cut(cutter, {"whole\r\n"}), Lines{"whole"});
}

}  // namespace
