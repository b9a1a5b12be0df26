/*
 * Shows modal message boxes and reports which button ended them. Both public show functions fill a
 * request and pass it to one dispatcher, which gives it to the installed hook or, without one,
 * builds a real dialog in runBox. There the label and buttons are created and measured first,
 * because the layout function needs their sizes, and then placed before the dialog runs. The hook
 * lives in one slot shared by the whole program.
 */
#include "text/ui/message_dialog.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <utility>

#include "text/ui/qt_text.h"
#include "text/messages.h"

namespace qv::ui {
namespace {

// A function-local static is built on first use, so a hook can be installed even during the
// start-up of other static objects.
MessageDialogHook& hookSlot() {
  static MessageDialogHook hook;
  return hook;
}

QStyle::StandardPixmap iconPixmap(DialogIcon icon) {
  switch (icon) {
    case DialogIcon::Warning: return QStyle::SP_MessageBoxWarning;
    case DialogIcon::Error: return QStyle::SP_MessageBoxCritical;
    case DialogIcon::Information: return QStyle::SP_MessageBoxInformation;
    case DialogIcon::Confirmation: return QStyle::SP_MessageBoxQuestion;
  }
  return QStyle::SP_MessageBoxInformation;
}

DialogResult runBox(const MessageDialogRequest& request) {
  QDialog box;
  box.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                     Qt::WindowCloseButtonHint);
  box.setModal(true);
  box.setWindowTitle(request.caption.empty() ? messageText(captionMessageFor(request.icon))
                                             : toQString(request.caption));
  QPalette pal = box.palette();
  pal.setColor(QPalette::Window, QColor(192, 192, 192));  // silver
  box.setPalette(pal);
  box.setAutoFillBackground(true);

  constexpr int IconSize = 32;
  auto* icon = new QLabel(&box);
  icon->setPixmap(box.style()->standardIcon(iconPixmap(request.icon)).pixmap(IconSize, IconSize));
  icon->setGeometry(15, 12, IconSize, IconSize);

  auto* label = new QLabel(toQString(request.text), &box);
  // Plain text keeps characters such as < in a message from being read as rich text markup.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(false);
  label->adjustSize();
  // Very long lines are wrapped rather than making a box wider than the screen.
  if (label->width() > 600) {
    label->setWordWrap(true);
    // The width is fixed before the second adjustSize, so that the label's height grows to hold
    // the wrapped lines; the layout below relies on that height.
    label->setFixedWidth(600);
    label->adjustSize();
  }

  const std::vector<DialogResult> buttons = buttonsOf(request.buttons);
  std::vector<QPushButton*> pushButtons;
  // Closing the box runs no click handler, so this starting value is what the caller gets: No,
  // Cancel or a lone OK. buttonsOf must therefore not return an empty list.
  DialogResult result = buttons.back();
  // All buttons share one size, at least 75 x 25, enlarged to the largest size hint so that a long
  // translated caption fits.
  int buttonWidth = 75;
  int buttonHeight = 25;
  for (DialogResult b : buttons) {
    auto* button = new QPushButton(messageText(buttonMessageFor(b)), &box);
    buttonWidth = std::max(buttonWidth, button->sizeHint().width());
    buttonHeight = std::max(buttonHeight, button->sizeHint().height());
    // The button value b is captured by copy because it changes with each pass of the loop. The
    // references to box and result stay valid, since exec returns before these locals end.
    QObject::connect(button, &QPushButton::clicked, &box, [&box, &result, b] {
      result = b;
      box.accept();
    });
    pushButtons.push_back(button);
  }
  if (!pushButtons.empty()) {
    QPushButton* byDefault =
        request.buttons == DialogButtons::YesNoDefaultNo ? pushButtons.back() : pushButtons.front();
    byDefault->setDefault(true);
    byDefault->setFocus();
  }

  // Must follow both the label's final adjustSize and the button loop, whose results it takes.
  const MessageDialogLayout layout = layoutMessageDialog(label->width(), label->height(),
                                                         static_cast<int>(buttons.size()), buttonWidth,
                                                         buttonHeight);
  label->move(60, 15);
  for (std::size_t i = 0; i < pushButtons.size(); ++i)
    pushButtons[i]->setGeometry(layout.buttonLeft[i], layout.buttonTop, buttonWidth, buttonHeight);
  box.setFixedSize(layout.width, layout.height);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    box.move(area.center() - QPoint(layout.width / 2, layout.height / 2));
  }
  box.exec();
  return result;
}

DialogResult showMessageDialogRequest(const MessageDialogRequest& request) {
  if (const MessageDialogHook& hook = hookSlot()) return hook(request);
  return runBox(request);
}

}  // namespace

// Returns the hook that was installed before, so a caller can put it back when done.
MessageDialogHook setMessageDialogHook(MessageDialogHook hook) {
  return std::exchange(hookSlot(), std::move(hook));
}

// Relies on the enum values 0 to 3 matching consecutive messages: Warning gives 114, Confirmation
// 117.
int captionMessageFor(DialogIcon icon) { return 114 + static_cast<int>(icon); }

// The order matters to runBox: the last entry is the result of closing the box, and the first is
// the default button except for YesNoDefaultNo.
std::vector<DialogResult> buttonsOf(DialogButtons buttons) {
  switch (buttons) {
    case DialogButtons::YesNo:
    case DialogButtons::YesNoDefaultNo: return {DialogResult::Yes, DialogResult::No};
    case DialogButtons::OkCancel: return {DialogResult::Ok, DialogResult::Cancel};
    case DialogButtons::Ok: break;
  }
  return {DialogResult::Ok};
}

int buttonMessageFor(DialogResult button) {
  switch (button) {
    case DialogResult::Yes: return 118;
    case DialogResult::No: return 119;
    case DialogResult::Cancel: return 120;
    case DialogResult::Ok: return 121;
    case DialogResult::Abort: return 122;
  }
  return 121;
}

MessageDialogLayout layoutMessageDialog(int labelWidth, int labelHeight, int buttonCount, int buttonWidth,
                                        int buttonHeight) {
  MessageDialogLayout l;
  l.width = std::max(MessageDialogMinWidth, labelWidth + 80);
  l.height = std::max(MessageDialogMinHeight, labelHeight + 90);
  constexpr int Gap = 5;
  for (int i = 0; i < buttonCount; ++i)
    l.buttonLeft.push_back(Gap / 2 + (l.width - buttonCount * (buttonWidth + Gap)) / 2 + i * (buttonWidth + Gap));
  l.buttonTop = l.height - buttonHeight - 10;
  return l;
}


DialogResult showMessageDialog(std::string_view textValue, std::string_view caption, DialogIcon icon,
                               DialogButtons buttons) {
  MessageDialogRequest request;
  request.text = std::string(textValue);
  request.caption = std::string(caption);
  request.icon = icon;
  request.buttons = buttons;
  return showMessageDialogRequest(request);
}

DialogResult showMessage(int index, DialogIcon icon, DialogButtons buttons,
                         std::initializer_list<std::string_view> args) {
  MessageDialogRequest request;
  // The caption stays empty, so the box takes its title from the icon.
  request.text = text::message(index, args);
  request.icon = icon;
  request.buttons = buttons;
  request.messageIndex = index;
  return showMessageDialogRequest(request);
}

}  // namespace qv::ui
