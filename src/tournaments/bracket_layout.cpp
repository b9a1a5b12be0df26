/*
 * Turns a tournament bracket into lists of boxes, texts and connecting lines with pixel positions,
 * and works out offsets for panning or centring an image. Columns run left to right, one per
 * round, and the last one shows the winner. Each column is first measured with the same text
 * functions that later fill it, then placed. The vertical start and gap carried from column to
 * column keep a box level with the middle of the two boxes that feed it.
 */
#include "tournaments/bracket_layout.h"

#include <algorithm>

namespace qv::trn {

namespace {

constexpr int LineGap = 2;       // s
constexpr int FirstBoxGap = 15;  // G of the first column
constexpr int IndividualExtra = 10;
constexpr int MinColumnWidth = 80;

// Slots are numbered from 1. A number outside the bracket gives a shared default slot, static so
// that the returned reference stays valid.
const Slot& slotOrUnknown(const Bracket& bracket, int k) {
  static const Slot unknown;
  if (k < 1 || static_cast<std::size_t>(k) > bracket.slots.size()) return unknown;
  return bracket.slots[static_cast<std::size_t>(k) - 1];
}

std::string resultsText(const PlayerEntry& player, int pairing) {
  const auto& results = player.results;
  if (results.empty()) return {};
  if (pairing == 2) {
    if (results.size() == 1) return results.front();
    std::string text;
    for (std::size_t i = 0; i < results.size(); ++i) {
      if (i > 0) text += ' ';
      text += std::to_string(i + 1) + ")" + results[i];
    }
    return text;
  }
  // Searches from the newest result back for one that is not 0-0: 5-3 followed by 0-0 gives 5-3.
  // If all are 0-0, the first is shown.
  for (auto r = results.rbegin(); r != results.rend(); ++r) {
    if (*r != "0-0") return *r;
  }
  return results.front();
}

}  // namespace

// In a team tournament, position 2 with mark $ and result 5-3 reads "2)+", the name, then ": 5-3".
std::string playerLineText(const PlayerEntry& player, int position, bool teamTournament, int pairing,
                           bool winnerColumn) {
  std::string text;
  if (teamTournament) text = std::to_string(position) + ")";
  // The service's marks read as "+" and "-"; the decider keeps its "@".
  if (player.mark == '$') text += '+';
  if (player.mark == '!') text += '-';
  if (player.mark == '@') text += '@';
  text += player.name();
  if (!winnerColumn) text += ": " + resultsText(player, pairing);
  return text;
}

std::string headerText(const Slot& slot, const BracketInput& input, bool winnerColumn) {
  if (winnerColumn) return slot.teamName;
  return slot.teamName + ": " + teamTally(slot, input.winsNeeded, input.pairing);
}

BracketLayout layoutBracket(const Bracket& bracket, const BracketInput& input, const TextWidth& width, int lineHeight) {
  BracketLayout layout;
  const int n = input.teams;
  const int rounds = roundCount(n);
  if (rounds == 0 || !width) return layout;

  int m = 0;  // players in the fullest slot of the first round
  for (int k = 1; k <= n; ++k) m = std::max(m, static_cast<int>(slotOrUnknown(bracket, k).players.size()));
  // At most one player per first-round slot means an individual tournament: boxes have no header
  // and a single, taller line.
  const bool individual = m <= 1;
  const int L = individual ? lineHeight + IndividualExtra : lineHeight;
  const int s = LineGap;
  const int textOffset = individual ? 5 : 0;
  // A team box holds a header and m player lines: with a line height of 16 and three players, 4 *
  // 16 + 3 * 2 = 70.
  const int h = individual ? L : (m + 1) * L + m * s;  // a box's height
  const int boxSpan = individual ? L + s : h;          // "c" of the bracket lines

  int x = BracketMargin;
  int y = BracketMargin;
  int gap = FirstBoxGap;
  int previousGap = 0;
  for (int round = 1; round <= rounds; ++round) {
    const SlotRange range = roundSlots(n, round);
    const bool winnerColumn = round == rounds;
    const bool current = round == input.round;
    const std::uint32_t fill = current ? CurrentBoxColour : BoxColour;
    const std::uint32_t headerFill = current ? CurrentHeaderColour : HeaderColour;

    int W = 0;
    for (int k = range.first; k <= range.last; ++k) {
      const Slot& slot = slotOrUnknown(bracket, k);
      // Unknown slots do not widen the column, though their empty boxes are still drawn below.
      if (!slot.known) continue;
      for (std::size_t p = 0; p < slot.players.size(); ++p) {
        W = std::max(
            W, width(playerLineText(slot.players[p], static_cast<int>(p) + 1, !individual, input.pairing, winnerColumn),
                     false));
      }
      if (!individual) W = std::max(W, width(headerText(slot, input, winnerColumn), true));
    }
    // Text starts at x + 2 and the box ends 20 before the next column, so adding 25 leaves 3
    // pixels after the widest text. Those 20 pixels hold the connecting lines.
    W = std::max(W + 25, MinColumnWidth);
    const int boxRight = x + W - 20;

    for (int k = range.first; k <= range.last; ++k) {
      const Slot& slot = slotOrUnknown(bracket, k);
      const int boxBottom = individual ? y + L + 1 : y + h + 1;
      layout.boxes.push_back({x - 1, y - 1, boxRight, boxBottom, fill, 2});
      if (!individual) {
        layout.boxes.push_back({x - 1, y - 1, x + W - 21, y + L + 1, headerFill, 1});
        if (slot.known)
          layout.texts.push_back({x + 2, y + textOffset, headerText(slot, input, winnerColumn), true, headerFill});
      }
      layout.right = std::max(layout.right, boxRight);
      layout.bottom = std::max(layout.bottom, boxBottom + 1);

      if (round > 1) {
        const int cy = y + boxSpan / 2;
        // Half the distance between the centres of the two feeding boxes. With a height of 70 and
        // a gap of 15 it is 42, and x - 20 is the right edge of those boxes.
        const int d = (previousGap + boxSpan) / 2;
        layout.lines.push_back({x - 1, cy, x - 11, cy, 1});
        layout.lines.push_back({x - 11, cy - d, x - 11, cy + d, 1});
        layout.lines.push_back({x - 20, cy - d, x - 11, cy - d, 1});
        layout.lines.push_back({x - 20, cy + d - 1, x - 11, cy + d - 1, 1});
      }

      // Every box of a column is as tall as the fullest team, so a team that
      // is short of players still leaves the next box in its place.
      int lineY = individual ? y - (L + s) : y;
      // The limit keeps lines inside a box sized for m players, and still allows one line when the
      // first round has no players.
      for (std::size_t p = 0; p < slot.players.size() && static_cast<int>(p) < std::max(m, 1); ++p) {
        lineY += L + s;
        layout.texts.push_back(
            {x + 2, lineY + textOffset,
             playerLineText(slot.players[p], static_cast<int>(p) + 1, !individual, input.pairing, winnerColumn), false,
             fill});
      }
      y += (individual ? 0 : m * (L + s)) + L + gap;
    }

    x += W;
    previousGap = gap;
    // Starts the next column half a step lower; 7 is half of FirstBoxGap, rounded down. For a
    // height of 70 the second column starts 43 below the margin, so its first box is centred at
    // 78, between feeding centres 35 and 120.
    y = BracketMargin + h / 2 + gap - 7;
    // Doubles the step from box to box: a height of 70 and gap of 15 step by 85, and the new gap
    // of 100 steps by 170.
    gap = h + 2 * gap;
  }
  return layout;
}

// An image that fits is not moved. Otherwise the offset is held between clientSize - imageSize and
// 0, so no empty strip shows: for 1000 in 600, moving -390 by -20 stops at -400 and returns true.
PanStep panAxis(int offset, int imageSize, int clientSize, int delta) {
  if (imageSize <= clientSize || delta == 0) return {offset, false};
  if (delta > 0) {
    if (offset + delta >= 0) return {0, true};
    return {offset + delta, false};
  }
  if (offset + imageSize + delta < clientSize) return {clientSize - imageSize, true};
  return {offset + delta, false};
}

// Larger images start at 0, the upper limit that panAxis keeps.
int centredOffset(int imageSize, int clientSize) { return imageSize < clientSize ? (clientSize - imageSize) / 2 : 0; }

}  // namespace qv::trn
