/*
 * Maps a replay speed to loop pacing and walks a cursor over a record's snapshots. The label,
 * gauge, spin point and table contents are all derived on demand from position_ and the list, so
 * moving the cursor is the only state change.
 */
#include "files/replay.h"

#include <algorithm>

#include "sim/aiming.h"
#include "sim/fmath.h"

namespace qv::files {

ReplayPacing replayPacing(int speed, int dset, int pset) {
  switch (speed) {
    case 1: return {1, 1, 20};
    case 2: return {10, std::max(1, dset / 4), 4 * pset};
    case 4: return {30, 2 * dset, pset / 2};
    case 5: return {30, 20, 0};
    default: return {30, dset, pset};
  }
}

ReplayCursor::ReplayCursor(SnapshotList list) : list_(std::move(list)), position_(1) {}

// The inner max keeps the upper bound at 1 for an empty list; std::clamp requires low <= high.
void ReplayCursor::setPosition(int p) { position_ = std::clamp(p, 1, std::max(1, count())); }

const PositionSnapshot& ReplayCursor::current() const {
  static const PositionSnapshot blank{};
  // With 5 snapshots, position 1 asks for index 5 and position 5 for index 1.
  const PositionSnapshot* s = list_.find(count() - position_ + 1);
  return s ? *s : blank;
}

std::string ReplayCursor::label() const {
  return std::to_string(position_ - 1) + "/" + std::to_string(std::max(0, count() - 1));
}

int ReplayCursor::gauge() const {
  if (atEnd()) return 0;
  // A power of 16 gives 2401, whose root 49 shows as 29; powers from 200 up exceed the limit and
  // show 0.
  const long long v = static_cast<long long>(current().shot.power) * 150 + 1;
  if (v <= 0 || v >= 30000) return 0;
  return sim::fm::truncToInt(sim::fm::sqrt(static_cast<float>(v)) - 20.0f);
}

std::pair<int, int> ReplayCursor::spinPoint() const {
  const sim::ShotParams& p = current().shot;
  if (p.spinX == 0 && p.spinY == 0) return {sim::SpinCentreX, sim::SpinCentreY};
  return {p.spinX, p.spinY};
}

void ReplayCursor::applyTo(sim::TableState& s) const {
  const PositionSnapshot& snap = current();
  for (int i = 0; i < s.ballCount() && i < SnapshotBalls; ++i) {
    sim::Ball& b = s.balls[i];
    b.x = snap.positions[i].x;
    b.y = snap.positions[i].y;
    b.vx = b.vy = b.speed = b.spinX = b.spinY = 0.0f;
  }
  s.shotRunning = false;
}

}  // namespace qv::files
