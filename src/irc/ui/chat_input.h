// ChatInput: the one-line chat input of at most 200 characters with its own
// history on Up and Down. Enter hands the line out; clearing the input and
// moving the caret happen after the key event has finished.
#pragma once

#include <QLineEdit>
#include <QString>

#include "irc/chat_text.h"

namespace qv::irc::ui {

class ChatInput : public QLineEdit {
  Q_OBJECT
 public:
  static constexpr int MaxLength = 200;
  explicit ChatInput(QWidget* parent = nullptr);

  const InputHistory& history() const { return history_; }

 signals:
  // Enter with a non-empty line; the line is in the history already.
  void lineEntered(const QString& line);

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void clearAfterKey(const QString& entered);
  void caretToEndAfterKey();

  InputHistory history_;
};

}  // namespace qv::irc::ui
