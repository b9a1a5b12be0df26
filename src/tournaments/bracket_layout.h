// The tournament scheme as a pure layout: one column per round, one box per
// slot with the team and its players, the current round highlighted, and the
// lines joining each pair of boxes to the box of the next round. A window
// draws the primitives on a white canvas as large as the reported extent.
// Pure: no Qt, no I/O; text widths come from the caller's font.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tournaments/bracket_text.h"

namespace qv::trn {

// Colours 0x00BBGGRR (the rose and dark red once carried a palette flag in the
// high byte; only the colour matters).
inline constexpr std::uint32_t BoxColour = 0xFFCC99;
inline constexpr std::uint32_t CurrentBoxColour = 0x8979D9;
inline constexpr std::uint32_t HeaderColour = 0xCF8147;
inline constexpr std::uint32_t CurrentHeaderColour = 0x1C2587;
inline constexpr int NothingDrawn = -1000;
inline constexpr int BracketMargin = 2;

// A rectangle filled with `fill` and outlined in black with `penWidth`
// (right and bottom are the outline's far edge).
struct LayoutBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  std::uint32_t fill = 0;
  int penWidth = 2;
};
struct LayoutLine {  // black
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int penWidth = 1;
};
struct LayoutText {  // black on `background`, top-left at (x, y)
  int x = 0, y = 0;
  std::string text;
  bool bold = false;
  std::uint32_t background = 0;
};

struct BracketLayout {
  // Drawn in this order: boxes (a header bar follows its box), lines, texts.
  std::vector<LayoutBox> boxes;
  std::vector<LayoutLine> lines;
  std::vector<LayoutText> texts;
  int right = NothingDrawn;   // the rightmost pixel drawn
  int bottom = NothingDrawn;  // the lowest
};

struct BracketInput {
  int teams = 0;       // record field 3
  int pairing = 1;     // field 7
  int winsNeeded = 1;  // field 12
  int round = 0;       // field 15: its column is highlighted
};

// Width in pixels of a text in the scheme's font (bold for team headers).
using TextWidth = std::function<int(std::string_view text, bool bold)>;

// `lineHeight` is the font's text height + 1; an individual tournament adds
// 10 by itself. Nothing is laid out for a team count that is not 4, 8, 16 or
// 32. The extent is whatever the bracket needs (no fixed canvas cuts it).
BracketLayout layoutBracket(const Bracket& bracket, const BracketInput& input, const TextWidth& width, int lineHeight);

// The texts of a box: a player's line and a team's header.
std::string playerLineText(const PlayerEntry& player, int position, bool teamTournament, int pairing,
                           bool winnerColumn);
std::string headerText(const Slot& slot, const BracketInput& input, bool winnerColumn);

// Dragging an image larger than its scroll box, along one axis: the image's
// new offset (left or top) after the mouse moved by `delta` from the press
// point, and whether the press point must be reset to the mouse (the image
// hit an edge). An image no larger than the client area does not move.
struct PanStep {
  int offset = 0;
  bool resetPressPoint = false;
};
PanStep panAxis(int offset, int imageSize, int clientSize, int delta);
// The offset that centres an image smaller than the client area (0 otherwise).
int centredOffset(int imageSize, int clientSize);

}  // namespace qv::trn
