// The computer player's choice of a shot: candidate strokes are tried on a
// copy of the table with the real simulation and rules, and the best one by
// a simple evaluation is played.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "sim/aiming.h"
#include "sim/shot.h"
#include "sim/table_state.h"

namespace qv::bot {

// 0: the first sensible shot; 1: a club player's search; 2: the widest
// search within about a second per shot.
struct SearchOptions {
  int strength = 1;
  std::uint32_t seed = 1;  // same seed, same table: same choice
  // A millisecond clock. With it the search keeps to its time per shot
  // (strength 1 about a third of a second, 2 about a second); without it
  // only the number of candidates bounds the search, so the choice depends
  // on nothing but the table and the seed.
  std::function<std::int64_t()> nowMs;
};

struct BotShot {
  // With the cue ball in hand: where to put it first (a legal spot).
  std::optional<sim::IntPoint> placement;
  sim::ShotParams shot;   // power 1 ... 95
  int evaluated = 0;      // candidate strokes simulated
};

// The shot for the player to move in `s` (the local player's view: myTurn,
// foulFlag, myGroup, objectiveGroup are read as the bot's own).
BotShot chooseShot(const sim::TableState& s, const SearchOptions& options);

// The shots of a game, by either player, since anything was last potted (an
// object ball left the table or a score went up). Two bots that only look
// for the first sensible stroke can trade the same soft safety for ever: the
// cue ball frozen on a cushion, the table back where it was after each pair
// of shots. A drought makes the bot look harder.
class PotDrought {
 public:
  void start(const sim::TableState& s);
  void shotPlayed(const sim::TableState& after);
  int shots() const { return shots_; }

 private:
  int progress_ = 0;
  int shots_ = 0;
};

constexpr int WiderSearchAfter = 20;   // shots without a pot: strength 1 at least
constexpr int WidestSearchAfter = 40;  // strength 2
int strengthInDrought(int strength, int shotsWithoutPot);

}  // namespace qv::bot
