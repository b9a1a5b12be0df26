// The scheme's layout: columns, boxes, colours, texts, the joining lines and
// the extent, with a fixed-width font; and the panning rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tournaments/bracket_layout.h"

namespace qv::trn {
namespace {

// 7 pixels a character, 8 in bold.
const TextWidth FixedWidth = [](std::string_view text, bool bold) {
  // Makes every width computable by hand: "p1: 0-0" has 7 characters, so it is 49 pixels wide, or
  // 56 in bold.
  return static_cast<int>(text.size()) * (bold ? 8 : 7);
};
constexpr int LineHeight = 16;

// Keeps the layout's own order, which tests that pick texts by index rely on.
std::vector<std::string> textsOf(const BracketLayout& layout) {
  std::vector<std::string> texts;
  for (const auto& t : layout.texts) texts.push_back(t.text);
  return texts;
}

// Boxes drawn with the thick outline: one per slot (header bars are thin).
std::vector<LayoutBox> slotBoxes(const BracketLayout& layout) {
  // The order is kept, so index i is slot i + 1: with 8 teams, 0 to 7 are the first column, 8 to
  // 11 the second, 12 and 13 the third and 14 the winner.
  std::vector<LayoutBox> boxes;
  for (const auto& b : layout.boxes)
    if (b.penWidth == 2) boxes.push_back(b);
  return boxes;
}

// Builds a bracket text in which only the first column is known. Player 1 has the nick p1^1101, of
// which the layout draws just the part before the caret.
std::string individualBracket(int players) {
  std::string text;
  for (int i = 1; i <= players; ++i) {
    const std::string nick = "p" + std::to_string(i) + "^1" + std::to_string(100 + i);
    text += ",kmd" + nick + "(" + std::to_string(i) + "):`" + nick + "(0);0-0";
  }
  // Fills up to 2 * players - 1 slots: 8 players are followed by 7 unknown ones.
  for (int i = players + 1; i < 2 * players; ++i) text += ",???";
  return text;
}

TEST(BracketLayout, IndividualEightPlayersDrawFourColumnsOneLineEach) {
  // The last of the four numbers is the current round; here it is 1, so the first column gets the
  // current colour.
  const BracketLayout layout = layoutBracket(parseBracket(individualBracket(8)), {8, 1, 1, 1}, FixedWidth, LineHeight);
  const auto boxes = slotBoxes(layout);
  ASSERT_EQ(boxes.size(), 15u);  // 8 + 4 + 2 + 1, no header bars
  EXPECT_EQ(layout.boxes.size(), 15u);
  std::vector<int> lefts;
  for (const auto& b : boxes)
    if (std::find(lefts.begin(), lefts.end(), b.left) == lefts.end()) lefts.push_back(b.left);
  // Boxes of one column share their left edge, so distinct left edges count the columns.
  EXPECT_EQ(lefts.size(), 4u);
  // One line per known box, 10 pixels taller than a team line, text 5 down.
  const int L = LineHeight + 10;
  EXPECT_EQ(boxes[0].top, 1);
  // With L = 26 the first box has its outline from 1 to 29 and the next one starts at 42: content
  // begins at y = 2, boxes are 15 apart and the outline lies outside the content.
  EXPECT_EQ(boxes[0].bottom, 2 + L + 1);
  EXPECT_EQ(boxes[1].top, 2 + L + 15 - 1);
  // Unknown slots get a box but no text, so there are 8 texts for 15 boxes.
  EXPECT_EQ(layout.texts.size(), 8u);
  EXPECT_EQ(layout.texts[0].text, "p1: 0-0");
  EXPECT_EQ(layout.texts[0].y, 2 + 5);
  EXPECT_EQ(layout.texts[0].x, 4);
  // Column 1 is the current round.
  EXPECT_EQ(boxes[0].fill, CurrentBoxColour);
  EXPECT_EQ(boxes[8].fill, BoxColour);
}

TEST(BracketLayout, SecondColumnSitsBetweenItsPairAndIsJoined) {
  const BracketLayout layout = layoutBracket(parseBracket(individualBracket(4)), {4, 1, 1, 0}, FixedWidth, LineHeight);
  const auto boxes = slotBoxes(layout);
  ASSERT_EQ(boxes.size(), 7u);
  const int L = LineHeight + 10;
  const int W1 = 80;  // "p1: 0-0" is 49 + 25 wide: the minimum applies
  const int x2 = 2 + W1;
  // Gives 2 + 13 + 15 - 7 = 23, which puts the box about midway between its two predecessors.
  const int y2 = 2 + L / 2 + 15 - 7;
  EXPECT_EQ(boxes[4].left, x2 - 1);
  EXPECT_EQ(boxes[4].top, y2 - 1);
  // Four line pieces for each of the three boxes that have predecessors.
  ASSERT_EQ(layout.lines.size(), 4u * 3);  // 2 + 1 boxes from the second column on
  // The numbers here are c = 28, cy = 37 and d = 21. A short stub leaves the box to the left at y
  // = 37, and the upright piece runs from 16 to 58, past the lower edge of the first box (29) and
  // the upper edge of the second (42).
  const int c = L + 2;
  const int cy = y2 + c / 2;
  const int d = (15 + c) / 2;
  EXPECT_EQ(layout.lines[0].x1, x2 - 1);
  EXPECT_EQ(layout.lines[0].y1, cy);
  EXPECT_EQ(layout.lines[0].x2, x2 - 11);
  EXPECT_EQ(layout.lines[1].y1, cy - d);
  EXPECT_EQ(layout.lines[1].y2, cy + d);
  EXPECT_EQ(layout.lines[3].x1, x2 - 20);
  EXPECT_EQ(layout.lines[3].y1, cy + d - 1);
  // The join reaches the two boxes it comes from.
  EXPECT_LE(cy - d, boxes[0].bottom);
  EXPECT_GE(cy + d, boxes[1].top);
  // No column is current before the start.
  for (const auto& b : boxes) EXPECT_EQ(b.fill, BoxColour);
}

// A team's header adds up its members' results: Alpha has one win (2-0) and one draw (1-1), which
// gives 1-0. Marks in front of a nick are drawn as @ for @, + for $ and - for !.
TEST(BracketLayout, TeamBoxesHeadersAndTheCurrentRound) {
  const Bracket bracket = parseBracket(
      ",Alpha(1):`@ann^1500(0);2-0;0-0`$bob^1400(0);1-1;0-0,Beta(2):`!cid^1600(0);0-2;0-0`dan^1300(-1000);1-2;0-0"
      ",Gamma(3):`eve^1700(0)`fay^1200(0),Delta(4):`gus^1100(0)`hal^1000(0)"
      ",???,???,???,???,Alpha(1):`ann^1500(0);0-0`bob^1400(0);0-0,???,???,???,???,???,???");
  const BracketLayout layout = layoutBracket(bracket, {8, 1, 2, 2}, FixedWidth, LineHeight);
  const std::vector<std::string> texts = textsOf(layout);
  // Compares whole texts, so an extra result or a missing trailing space fails.
  auto has = [&texts](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
  EXPECT_TRUE(has("Alpha: 1-0"));
  EXPECT_TRUE(has("Beta: 0-3"));
  EXPECT_TRUE(has("1)@ann: 2-0"));
  EXPECT_TRUE(has("2)+bob: 1-1"));
  EXPECT_TRUE(has("1)-cid: 0-2"));
  EXPECT_TRUE(has("2)dan: 1-2"));
  EXPECT_TRUE(has("1)eve: "));  // no results written yet
  // Round 2 (slots 9-12) is current: rose boxes with dark-red header bars.
  std::vector<LayoutBox> bars;
  for (const auto& b : layout.boxes)
    if (b.penWidth == 1) bars.push_back(b);
  const auto boxes = slotBoxes(layout);
  ASSERT_EQ(boxes.size(), 15u);
  // Unknown slots get a header bar too, so bars and boxes can be matched by index.
  ASSERT_EQ(bars.size(), 15u);
  for (int i = 0; i < 15; ++i) {
    const bool current = i >= 8 && i < 12;
    EXPECT_EQ(boxes[static_cast<std::size_t>(i)].fill, current ? CurrentBoxColour : BoxColour) << i;
    EXPECT_EQ(bars[static_cast<std::size_t>(i)].fill, current ? CurrentHeaderColour : HeaderColour) << i;
  }
  // Header texts are bold; a team box holds the header and two lines.
  EXPECT_TRUE(layout.texts[0].bold);
  // Three lines of 16 plus 4 and 2 make 54.
  EXPECT_EQ(boxes[0].bottom - boxes[0].top, 3 * LineHeight + 2 * 2 + 2);
}

// Team A lacks its second player in the other bracket. Only the tops are compared, since what
// matters is that no box moves up into the free line.
TEST(BracketLayout, AShortTeamKeepsTheNextBoxInPlace) {
  const BracketLayout full = layoutBracket(
      parseBracket(",A(1):`a^1001(0)`b^1001(0),B(2):`c^1001(0)`d^1001(0),???,???,???,???,???"), {4, 1, 1, 1},
      FixedWidth, LineHeight);
  const BracketLayout shortTeam = layoutBracket(
      parseBracket(",A(1):`a^1001(0),B(2):`c^1001(0)`d^1001(0),???,???,???,???,???"), {4, 1, 1, 1}, FixedWidth,
      LineHeight);
  const auto a = slotBoxes(full);
  const auto b = slotBoxes(shortTeam);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].top, b[i].top) << i;
}

TEST(BracketLayout, WinnerColumnShowsNamesWithoutResults) {
  const BracketLayout layout = layoutBracket(
      parseBracket(",T(1):`x^1001(0);2-0`y^1001(0);2-1,???,???,???,???,???,T(1):`x^1001(0);2-0`y^1001(0);2-1"),
      {4, 1, 2, 3}, FixedWidth, LineHeight);
  const std::vector<std::string> texts = textsOf(layout);
  // Three texts for the first slot and three for the winner's slot 7; the five unknown slots
  // between them add none. Both slots carry the same results, but the winner's are left out.
  ASSERT_EQ(texts.size(), 6u);
  EXPECT_EQ(texts[0], "T: 2-0");
  EXPECT_EQ((std::vector<std::string>(texts.begin() + 3, texts.end())), (std::vector<std::string>{"T", "1)x", "2)y"}));
}

// With one pairing, 0-0 entries are passed over in favour of a played result and shown only when
// there is nothing else. With two, each result gets its number, but a single one stays plain.
TEST(BracketLayout, ResultsTextByPairing) {
  PlayerEntry p;
  p.nick = "ann^1500";
  p.results = {"0-0", "2-1", "0-0"};
  EXPECT_EQ(playerLineText(p, 1, false, 1, false), "ann: 2-1");
  p.results = {"0-0", "0-0"};
  EXPECT_EQ(playerLineText(p, 1, false, 1, false), "ann: 0-0");
  p.results = {"2-0", "0-1"};
  EXPECT_EQ(playerLineText(p, 3, true, 2, false), "3)ann: 1)2-0 2)0-1");
  p.results = {"1-1"};
  EXPECT_EQ(playerLineText(p, 3, true, 2, false), "3)ann: 1-1");
}

// Powers of two are not enough: 1, 2 and 64 are refused as well, while 4, 8 and 32 are drawn by
// other tests here. The extent is then NothingDrawn.
TEST(BracketLayout, BadTeamCountsDrawNothing) {
  const Bracket bracket = parseBracket(individualBracket(4));
  for (int teams : {0, -4, 1, 2, 6, 12, 64, 1 << 30}) {
    const BracketLayout layout = layoutBracket(bracket, {teams, 1, 1, 1}, FixedWidth, LineHeight);
    EXPECT_TRUE(layout.boxes.empty()) << teams;
    EXPECT_EQ(layout.right, NothingDrawn) << teams;
    EXPECT_EQ(layout.bottom, NothingDrawn) << teams;
  }
  // A short bracket still draws every box, empty.
  const BracketLayout empty = layoutBracket(parseBracket(""), {4, 1, 1, 1}, FixedWidth, LineHeight);
  EXPECT_EQ(slotBoxes(empty).size(), 7u);
  EXPECT_TRUE(empty.texts.empty());
}

TEST(BracketLayout, ExtentIsWhatTheBracketNeeds) {
  // 32 teams of 9 players: far lower than 4000 pixels.
  std::string text;
  for (int t = 1; t <= 32; ++t) {
    text += ",Team number " + std::to_string(t) + "(" + std::to_string(t) + "):";
    for (int p = 1; p <= 9; ++p) text += "`a_rather_long_player_name_" + std::to_string(p) + "^1500(0);0-0";
  }
  const BracketLayout layout = layoutBracket(parseBracket(text), {32, 1, 1, 1}, FixedWidth, LineHeight);
  int right = 0;
  int bottom = 0;
  // The expected extent comes from the boxes themselves. Nine lines of 16 pixels in 32 boxes alone
  // need 4608, so a fixed limit of 4000 would cut the scheme off.
  for (const auto& b : layout.boxes) {
    right = std::max(right, b.right);
    bottom = std::max(bottom, b.bottom + 1);
  }
  EXPECT_EQ(layout.right, right);
  EXPECT_EQ(layout.bottom, bottom);
  EXPECT_GT(layout.bottom, 4000);
}

// The offset stays between client - image and 0, here -600 and 0. So -10 + 30 = 20 becomes 0 and
// -550 - 100 = -650 becomes -600. The press point is reset only when the step was cut short like
// this, not when the image fits and does not move at all.
TEST(Panning, MovesWithinTheEdgesOnly) {
  const struct {
    int offset, image, client, delta;
    int expected;
    bool reset;
  } cases[] = {
      {-100, 1000, 400, 30, -70, false},   // right, room left
      {-10, 1000, 400, 30, 0, true},       // right, clamped at 0
      {-100, 1000, 400, -50, -150, false}, // left, room right
      {-550, 1000, 400, -100, -600, true}, // left, would leave a gap
      {0, 300, 400, 50, 0, false},         // smaller than the client: no drag
      {0, 400, 400, -10, 0, false},
      {-100, 1000, 400, 0, -100, false},
  };
  for (const auto& c : cases) {
    const PanStep step = panAxis(c.offset, c.image, c.client, c.delta);
    EXPECT_EQ(step.offset, c.expected) << c.offset << " " << c.delta;
    EXPECT_EQ(step.resetPressPoint, c.reset) << c.offset << " " << c.delta;
  }
  // A smaller image is centred, (400 - 300) / 2 = 50; a larger one starts at 0.
  EXPECT_EQ(centredOffset(300, 400), 50);
  EXPECT_EQ(centredOffset(500, 400), 0);
}

}  // namespace
}  // namespace qv::trn
