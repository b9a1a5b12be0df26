// Where the saved-games browser hands a record to be replayed. The lobby wires
// it to the game table window, so the browser needs nothing above its layer.
#pragma once

#include <string>

#include "files/game_record.h"

namespace qv::files {

class ReplayTarget {
 public:
  virtual ~ReplayTarget() = default;
  // While the user plays or observes a game no record may be opened.
  virtual bool busyWithGame() const = 0;
  // Shows the record (read in full mode) with the browser's info text.
  virtual void openReplay(RecordReadResult record, const std::string& infoText) = 0;
};

}  // namespace qv::files
