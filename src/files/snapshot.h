// The positions of a game, one entry before every shot and one at the end,
// from which the game record is written and the replay is played.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/shot.h"
#include "sim/table_state.h"

namespace qv::files {

// Positions stored per entry; eight-ball uses the first 16.
inline constexpr int SnapshotBalls = 22;

// Ball count of a game kind, 0 for an unknown kind.
int ballsOfKind(int gameKind);

struct BallPosition {
  float x = 0.0f;
  float y = 0.0f;
  bool operator==(const BallPosition&) const = default;
};

struct PositionSnapshot {
  std::array<BallPosition, SnapshotBalls> positions{};
  std::int32_t index = 0;  // 1 for the first entry taken or read
  // The shot played from this position (in the last entry of a game: the
  // last shot again). Unread fields stay zero, not the spin centre.
  sim::ShotParams shot{0, 0, 0, 0, 0};
  std::int32_t statusCode = 0;
  bool operator==(const PositionSnapshot&) const = default;
};

// A newest-first chain with a running count: the count is the index given to
// the newest entry. Entries are kept in a vector in the order they were
// linked; the head (the newest link) is the last element.
class SnapshotList {
 public:
  // Links a copy of `s` at the head, numbered with the incremented count.
  PositionSnapshot& link(PositionSnapshot s);
  void clear();

  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }
  std::int32_t count() const { return count_; }
  // The newest link, or nullptr.
  const PositionSnapshot* head() const { return entries_.empty() ? nullptr : &entries_.back(); }
  // The entry with that index, or nullptr.
  const PositionSnapshot* find(std::int32_t index) const;

  // Entries from the head to the oldest link.
  struct HeadFirst {
    std::vector<PositionSnapshot>::const_reverse_iterator first, last;
    auto begin() const { return first; }
    auto end() const { return last; }
  };
  HeadFirst fromHead() const { return {entries_.rbegin(), entries_.rend()}; }
  // Entries in the order they were linked (oldest link first).
  const std::vector<PositionSnapshot>& inLinkOrder() const { return entries_; }

 private:
  std::vector<PositionSnapshot> entries_;
  std::int32_t count_ = 0;
};


// The status of the game at a snapshot, player 1 being the local player:
// base 1..4 the turn code, or 5 player 1 won, 6 player 2 won, 7 draw once the
// game has a result; snooker adds the scores and the ball on.
std::int32_t statusCode(const sim::TableState& s);

struct StatusFields {
  int score1 = 0;
  int score2 = 0;
  int ballOn = 0;
  int base = 0;
  bool operator==(const StatusFields&) const = default;
};
// Packs the fields of a snooker status code (eight-ball: the base alone).
std::int32_t packStatus(sim::GameKind kind, const StatusFields& f);
// Splits a status code by integer division as every reader does.
StatusFields unpackStatus(sim::GameKind kind, std::int32_t code);

// Copies the positions of the balls in play, the shot and the status into a
// new entry at the head of the list.
void takeSnapshot(SnapshotList& list, const sim::TableState& s, const sim::ShotParams& shot);
// The entry for a cue ball put down by hand: the positions from before the
// drag (the saved balls) and the placement as its shot (power 0, spin 0 0),
// so a replay moves the cue ball there.
void takePlacementSnapshot(SnapshotList& list, const sim::TableState& s, int x, int y);
// Releases every entry; head and count become zero.
void freeSnapshots(SnapshotList& list);
// Copies the entry with `index` into `out`; `out` is untouched when there is
// no such entry. True when found.
bool findSnapshot(const SnapshotList& list, std::int32_t index, PositionSnapshot& out);

// The record checksum over entries in the given order, `balls` positions each.
// Each position pair is added as sum = trunc(sum + x + y) computed in long
// double (the 80-bit extended type on x86-64, whose 64-bit mantissa holds the
// int32 sum and a float's bits exactly, so no rounding happens before the
// truncation); the six integers are then added. Integer additions wrap modulo
// 2^32, so hostile values cannot overflow.
std::int32_t checksumOf(const std::vector<const PositionSnapshot*>& entries, int balls);
// The checksum walking from the head: the order in which a record is written.
std::int32_t snapshotChecksum(const SnapshotList& list, int balls);

}  // namespace qv::files
