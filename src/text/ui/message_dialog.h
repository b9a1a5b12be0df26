// The shared modal message box: numbered texts reach the user through it.
//
// Tests (and anything that must not block) replace the box with a hook that
// receives the request instead; the hook's answer is returned as the pressed
// button.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::ui {

enum class DialogIcon : int { Warning = 0, Error = 1, Information = 2, Confirmation = 3 };
// YesNoDefaultNo: Yes and No with No as the default button, for questions
// whose Yes destroys something (Enter must not confirm it).
enum class DialogButtons : int { Ok = 1, YesNo = 2, OkCancel = 3, YesNoDefaultNo = 4 };
enum class DialogResult : int { Ok, Cancel, Yes, No, Abort };

struct MessageDialogRequest {
  std::string text;     // Windows-1257
  std::string caption;  // Windows-1257; empty = the icon's own caption
  DialogIcon icon = DialogIcon::Information;
  DialogButtons buttons = DialogButtons::Ok;
  int messageIndex = -1;  // the message number when shown by number
};

using MessageDialogHook = std::function<DialogResult(const MessageDialogRequest&)>;

// Installs `hook` (an empty one restores the real box); returns the previous.
MessageDialogHook setMessageDialogHook(MessageDialogHook hook);

// Shows `text` modally and returns the pressed button. Closing the box
// without a button counts as its last button (No or Cancel) or OK.
DialogResult showMessageDialog(std::string_view text, std::string_view caption, DialogIcon icon,
                               DialogButtons buttons);
// Message `index` of the active language, optionally with arguments.
DialogResult showMessage(int index, DialogIcon icon, DialogButtons buttons = DialogButtons::Ok,
                         std::initializer_list<std::string_view> args = {});

// Message numbers of the box's captions and button texts.
int captionMessageFor(DialogIcon icon);
std::vector<DialogResult> buttonsOf(DialogButtons buttons);
int buttonMessageFor(DialogResult button);

// Geometry of the box, in pixels of its client area.
struct MessageDialogLayout {
  int width = 0;
  int height = 0;
  std::vector<int> buttonLeft;  // one per button
  int buttonTop = 0;
};
inline constexpr int MessageDialogMinWidth = 150;
inline constexpr int MessageDialogMinHeight = 110;
// At least 150 x 110, widened to the label's width + 80 and heightened to its
// height + 90; buttons centred in a row 5 pixels apart, 10 above the bottom.
MessageDialogLayout layoutMessageDialog(int labelWidth, int labelHeight, int buttonCount, int buttonWidth,
                                        int buttonHeight);

}  // namespace qv::ui
