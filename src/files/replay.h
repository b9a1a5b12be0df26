// The replay viewer's model: a record's snapshots and the position shown.
// Position p runs from 1 (the table before the first shot) to count (the
// final table); it shows snapshot index count - p + 1.
#pragma once

#include <string>
#include <utility>

#include "files/snapshot.h"
#include "sim/table_state.h"

namespace qv::files {

// Pacing of the shot loop for the replay speed 1 ... 5, from the settings'
// steps-per-frame (dset) and pause (pset).
struct ReplayPacing {
  int stepsPerPause = 30;
  int stepsPerFrame = 12;
  int pauseMs = 0;
  bool operator==(const ReplayPacing&) const = default;
};
ReplayPacing replayPacing(int speed, int dset, int pset);

class ReplayCursor {
 public:
  ReplayCursor() = default;
  explicit ReplayCursor(SnapshotList list);

  bool empty() const { return list_.empty(); }
  int count() const { return list_.count(); }
  int position() const { return position_; }
  // Clamped into 1 ... count.
  void setPosition(int p);

  // The snapshot shown at the current position (empty list: a blank one).
  const PositionSnapshot& current() const;
  bool atEnd() const { return position_ >= count(); }

  // "(p - 1)/(count - 1)": shots played so far out of all.
  std::string label() const;
  // The power gauge for the shot about to be played from here (0 at the end).
  int gauge() const;
  // The spin point to show; (0, 0) in a snapshot means the selector's centre.
  std::pair<int, int> spinPoint() const;

  // Puts every ball at the current snapshot's position, at rest.
  void applyTo(sim::TableState& s) const;

 private:
  SnapshotList list_;
  int position_ = 1;
};

}  // namespace qv::files
