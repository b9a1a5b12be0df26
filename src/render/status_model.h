// What the game status panel shows, decided from the game state: texts,
// ball pictures, the hand and not-ready signs, the window caption and whether
// to notify the player of a turn. Pure: the window paints the items.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/table_state.h"

namespace qv::render {

// Windows colour values 0x00BBGGRR.
inline constexpr std::uint32_t Green = 0x008000, Red = 0x0000FF, Lime = 0x00FF00, Blue = 0xFF0000,
                               Grey = 0x808080, Black = 0x000000;

struct StatusItem {
  enum class Kind { Text, Ball, Hand, NotReady, SpinSelector };
  Kind kind = Kind::Text;
  int x = 0, y = 0;  // text and pictures: top-left; balls: centre
  std::string text;  // Windows-1257
  std::uint32_t colour = Black;
  int size = 10;
  bool bold = true;
  int ball = 0, frame = 0, group = 0;  // Ball
  bool operator==(const StatusItem&) const = default;
};

// Everything the panel reads beyond the table state.
struct StatusInputs {
  std::string replayName1, replayName2;
  int replayGroup = 0;
  int replayStatusCode = 0;
  std::string observedName1, observedName2;  // each with a trailing marker
  std::string currentCaption;
  bool windowActive = true;
};

struct StatusView {
  std::vector<StatusItem> items;
  std::string caption;  // Windows-1257
  bool notify = false;  // a turn not seen yet while the window is inactive
};

// A nick without its rating part: the six characters from "^" removed; a
// name that has no rating part stays as it is.
std::string nickBase(const std::string& nick);

// The practice line: message 94, the turn number and ")". The message runs
// straight into its bracket ("anywhere(turn: "); a space is put before it.
std::string practiceText(int shotCount);

StatusView statusView(const sim::TableState& s, const StatusInputs& in);

}  // namespace qv::render
