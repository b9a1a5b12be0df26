// ChatView: a read-only chat text. Lines go in as plain text in their colour
// with the first web address blue and anchored; the pointer turns into a hand
// over an address and a press opens it, http and https only. Releasing the
// mouse copies the selection to the clipboard and lets go of it, so that the
// owner can put the focus back into its input.
#pragma once

#include <QColor>
#include <QString>
#include <QTextBrowser>
#include <QUrl>
#include <functional>
#include <optional>

#include "irc/lobby_effects.h"

namespace qv::irc::ui {

class ChatView : public QTextBrowser {
  Q_OBJECT
 public:
  explicit ChatView(QWidget* parent = nullptr);

  // Appends one line; text from the network is never read as markup.
  void appendChatLine(const QString& line, const QColor& colour);
  void scrollToEnd();

  // Who opens a pressed address; the desktop's browser unless set.
  using LinkOpener = std::function<void(const QUrl&)>;
  void setLinkOpener(LinkOpener opener);

  // The address that a press at `pos` (viewport coordinates) would open.
  std::optional<QUrl> linkAt(const QPoint& pos) const;

 signals:
  // The mouse was released over the chat: the owner refocuses its input.
  void released();

 protected:
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  LinkOpener opener_;
};

// Chat colours.
inline const QColor ChatBlack(0, 0, 0);
inline const QColor ChatNavy(0, 0, 128);
inline const QColor ChatMaroon(128, 0, 0);
inline const QColor ChatRed(255, 0, 0);
inline const QColor ChatTeal(0, 128, 128);
inline const QColor ChatGreen(0, 128, 0);
inline const QColor ChatSilver(192, 192, 192);
inline const QColor ChatLinkBlue(0, 0, 255);

// A colour the protocol core chose for a chat line.
inline QColor chatColour(ChatColour colour) {
  const std::uint32_t rgb = rgbOf(colour);
  return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

}  // namespace qv::irc::ui
