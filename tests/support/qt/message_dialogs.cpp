/*
 * Swaps in a dialog hook that stores each request and returns a preset answer.
 */
#include "support/qt/message_dialogs.h"

namespace qv::test {

void RecordedMessageDialogs::recordMessageDialogs() {
  // The hook captures this, so recording must be stopped before the object goes.
  previousHook_ = ui::setMessageDialogHook([this](const ui::MessageDialogRequest& r) {
    requests_.push_back(r);
    return answer_;
  });
}

void RecordedMessageDialogs::stopRecordingMessageDialogs() { ui::setMessageDialogHook(previousHook_); }

std::vector<int> RecordedMessageDialogs::shownMessages() const {
  std::vector<int> out;
  for (const ui::MessageDialogRequest& r : requests_) out.push_back(r.messageIndex);
  return out;
}

}  // namespace qv::test
