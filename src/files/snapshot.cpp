/*
 * Builds, numbers and looks up the entries that record a game's ball positions, and computes the
 * checksum over them. Both snapshot functions go through linkPositions, which fills one entry from
 * the table state, packs its status and links it at the head. The checksum walks the same list
 * newest first, and both its truncation and its order affect the result.
 */
#include "snapshot.h"

#include <algorithm>
#include <cmath>

namespace qv::files {

int ballsOfKind(int gameKind) {
  switch (gameKind) {
    case static_cast<int>(sim::GameKind::EightBall): return 16;
    case static_cast<int>(sim::GameKind::Snooker): return 22;
    default: return 0;
  }
}

// Numbering starts at 1 because the count is incremented before use. The returned reference, like
// pointers from head() and find(), is good only until the next link() or clear(), since the vector
// may move its entries.
PositionSnapshot& SnapshotList::link(PositionSnapshot s) {
  s.index = ++count_;
  entries_.push_back(s);
  return entries_.back();
}

void SnapshotList::clear() {
  entries_.clear();
  entries_.shrink_to_fit();
  // Restarting the count together with the entries keeps indexes unique within the list.
  count_ = 0;
}

const PositionSnapshot* SnapshotList::find(std::int32_t index) const {
  for (const PositionSnapshot& e : fromHead())
    if (e.index == index) return &e;
  return nullptr;
}

std::int32_t statusCode(const sim::TableState& s) {
  StatusFields f;
  switch (s.endResult) {
    case 1: f.base = 5; break;
    case 2: f.base = 6; break;
    case 3: f.base = 7; break;
    default: f.base = sim::turnCode(s); break;
  }
  f.score1 = s.myScore;
  f.score2 = s.opponentScore;
  f.ballOn = s.objectiveGroup;
  return packStatus(s.kind(), f);
}

// The decimal layout is score1, three digits of score2, one of ballOn, one of base: 34, 7, 2 and 1
// give 3400000 + 700 + 20 + 1 = 3400721. unpackStatus restores the fields only if none is
// negative, score2 stays below 1000 and ballOn and base below 10; a larger value spills into its
// neighbour.
std::int32_t packStatus(sim::GameKind kind, const StatusFields& f) {
  if (kind != sim::GameKind::Snooker) return f.base;
  // Unsigned arithmetic: absurd scores wrap instead of overflowing.
  const std::uint32_t code = static_cast<std::uint32_t>(f.score1) * 100000u +
                             static_cast<std::uint32_t>(f.score2) * 100u +
                             static_cast<std::uint32_t>(f.ballOn) * 10u +
                             static_cast<std::uint32_t>(f.base);
  return static_cast<std::int32_t>(code);
}

StatusFields unpackStatus(sim::GameKind kind, std::int32_t code) {
  StatusFields f;
  if (kind != sim::GameKind::Snooker) {
    f.base = code;
    return f;
  }
  f.score1 = code / 100000;
  f.score2 = (code / 100) % 1000;
  f.ballOn = (code / 10) % 10;
  f.base = code % 10;
  return f;
}

namespace {

void linkPositions(SnapshotList& list, const sim::TableState& s, const sim::BallArray& balls,
                   const sim::ShotParams& shot) {
  PositionSnapshot e;
  // Slots from n upward keep their zero positions, so entries with fewer balls still compare equal
  // by value.
  const int n = std::clamp(s.ballCount(), 0, SnapshotBalls);
  for (int i = 0; i < n; ++i) {
    const sim::Ball& b = balls[static_cast<std::size_t>(i)];
    e.positions[static_cast<std::size_t>(i)] = {b.x, b.y};
  }
  e.shot = shot;
  e.statusCode = statusCode(s);
  list.link(e);
}

}  // namespace

void takeSnapshot(SnapshotList& list, const sim::TableState& s, const sim::ShotParams& shot) {
  linkPositions(list, s, s.balls, shot);
}

void takePlacementSnapshot(SnapshotList& list, const sim::TableState& s, int x, int y) {
  // Only the positions come from the saved balls; the status code still describes the current
  // state.
  linkPositions(list, s, s.savedBalls, sim::ShotParams{x, y, 0, 0, 0});
}

void freeSnapshots(SnapshotList& list) { list.clear(); }

bool findSnapshot(const SnapshotList& list, std::int32_t index, PositionSnapshot& out) {
  const PositionSnapshot* e = list.find(index);
  if (!e) return false;
  out = *e;
  return true;
}

namespace {

std::uint32_t wrap(std::int64_t v) { return static_cast<std::uint32_t>(v); }

// trunc(sum + x + y) in extended precision, reduced modulo 2^32. Values a
// record can hold are far inside the clamp; the clamp and the NaN rule only
// keep hostile input from reaching an undefined conversion.
std::uint32_t addPair(std::uint32_t sum, float x, float y) {
  // The running sum is read as signed, so truncation goes towards zero on either side: 10 + 1.5 +
  // 2.25 gives 13, and -1 + 0.5 gives 0.
  long double t = static_cast<long double>(static_cast<std::int32_t>(sum));
  t = t + static_cast<long double>(x);
  t = t + static_cast<long double>(y);
  // Tested after both additions, because opposite infinities also add up to NaN.
  if (std::isnan(t)) t = 0.0L;
  constexpr long double Limit = 4611686018427387904.0L;  // 2^62
  t = std::clamp(t, -Limit, Limit);
  return wrap(static_cast<std::int64_t>(std::trunc(t)));
}

}  // namespace

std::int32_t checksumOf(const std::vector<const PositionSnapshot*>& entries, int balls) {
  const int n = std::clamp(balls, 0, SnapshotBalls);
  std::uint32_t sum = 0;
  // Fractions are dropped after each pair, so reordering entries or balls can change the sum.
  for (const PositionSnapshot* e : entries) {
    for (int i = 0; i < n; ++i) {
      const BallPosition& p = e->positions[static_cast<std::size_t>(i)];
      sum = addPair(sum, p.x, p.y);
    }
    for (int v : {e->shot.aimX, e->shot.aimY, e->shot.power, e->shot.spinX, e->shot.spinY, e->statusCode})
      sum += static_cast<std::uint32_t>(v);
  }
  return static_cast<std::int32_t>(sum);
}

std::int32_t snapshotChecksum(const SnapshotList& list, int balls) {
  std::vector<const PositionSnapshot*> order;
  order.reserve(list.size());
  for (const PositionSnapshot& e : list.fromHead()) order.push_back(&e);
  return checksumOf(order, balls);
}

}  // namespace qv::files
