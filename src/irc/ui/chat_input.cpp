/*
 * Return stores a non-empty line in the history, queues the clearing and then emits the line,
 * while Up and Down put a history entry in place of the text.
 */
#include "irc/ui/chat_input.h"

#include <QKeyEvent>
#include <QTimer>

#include "text/ui/qt_text.h"

namespace qv::irc::ui {

ChatInput::ChatInput(QWidget* parent) : QLineEdit(parent) { setMaxLength(MaxLength); }

void ChatInput::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      const QString line = text();
      e->accept();
      if (line.isEmpty()) return;
      history_.add(qv::ui::fromQString(line));
      clearAfterKey(line);
      emit lineEntered(line);
      return;
    }
    case Qt::Key_Up:
    case Qt::Key_Down: {
      const auto entry = e->key() == Qt::Key_Up ? history_.up() : history_.down();
      e->accept();
      if (entry) setText(qv::ui::toQString(*entry));
      caretToEndAfterKey();
      return;
    }
    default:
      QLineEdit::keyPressEvent(e);
  }
}

void ChatInput::clearAfterKey(const QString& entered) {
  QTimer::singleShot(0, this, [this, entered] {
    // Keys typed since Enter stay: only the entered line goes.
    const QString now = text();
    // With "abc" entered and "d" typed before the timer fires, the text is "abcd" and mid(3) keeps
    // "d". Text that no longer starts with the entered line is left alone.
    if (now == entered) clear();
    else if (now.startsWith(entered)) setText(now.mid(entered.size()));
  });
}

void ChatInput::caretToEndAfterKey() {
  QTimer::singleShot(0, this, [this] { end(false); });
}

}  // namespace qv::irc::ui
