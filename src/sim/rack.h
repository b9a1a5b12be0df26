// Setting up a new game: per-game state reset, rack, jitter, pockets and jaws.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "table_state.h"

namespace qv::sim {

// Returns a uniformly distributed integer in [0, n). Used only for appearance
// and for drawing practice seeds; the positions never depend on it.
using RandomInt = std::function<int(int n)>;

// Resets the per-game TableState, builds the table for `kind` and places the
// balls of the rack for `seed` (1 ... 1000). Positions depend only on kind and
// seed. `random` (optional) draws the appearance state.
void newRack(TableState& s, GameKind kind, int seed, const RandomInt& random = {});

// The jitter value u(k) of the rack for a seed, in [0, 1).
float rackJitter(int seed, int k);

}  // namespace qv::sim

namespace qv::sim {

// Puts the balls at given positions (ball 0 first), at rest. Object balls
// given off the table (x <= 15) count as potted, in index order.
void placeBalls(TableState& s, const Point* positions, int count);

// Reads a positions text: one line "x y" per ball, "." or "," as decimal
// separator, blank lines and lines starting with '#' ignored. Exactly
// `ballCount` lines are required. Returns an empty string on success, else a
// message naming the offending line.
std::string parsePositions(std::string_view text, int ballCount, Point* out);

}  // namespace qv::sim
