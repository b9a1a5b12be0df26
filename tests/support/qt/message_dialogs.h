// Message boxes recorded instead of shown, for fixtures of window tests:
// between record and stop every box a window asks for is kept in requests_
// and answered with answer_.
#pragma once

#include <vector>

#include "text/ui/message_dialog.h"

namespace qv::test {

class RecordedMessageDialogs {
 protected:
  void recordMessageDialogs();
  // Puts back whatever answered the boxes before.
  void stopRecordingMessageDialogs();

  // The message numbers of the boxes shown, in order.
  std::vector<int> shownMessages() const;

  std::vector<ui::MessageDialogRequest> requests_;
  ui::DialogResult answer_ = ui::DialogResult::Ok;

 private:
  ui::MessageDialogHook previousHook_;
};

}  // namespace qv::test
