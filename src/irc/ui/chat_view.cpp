/*
 * Appends coloured lines to a text document and turns a press on a web address into an opened
 * page. appendChatLine only decides how an address looks. Hover and press both ask linkAt, which
 * finds the address again in the text of the block under the pointer, and urlToOpen has the last
 * word on what counts as openable.
 */
#include "irc/ui/chat_view.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocumentFragment>

#include "irc/chat_text.h"
#include "text/ui/qt_text.h"

namespace qv::irc::ui {
namespace {

// An address as the browser gets it; none unless it is http or https.
std::optional<QUrl> urlToOpen(const std::string& text) {
  const std::optional<std::string> address = openableUrl(text);
  if (!address) return std::nullopt;
  const QUrl url(qv::ui::toQString(*address), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  // The scheme was put in lower case first, so "HTTP" passes as well. An address without a host is
  // refused even when it parses.
  if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https")) return std::nullopt;
  return url;
}

}  // namespace

ChatView::ChatView(QWidget* parent) : QTextBrowser(parent) {
  setReadOnly(true);
  setOpenLinks(false);
  setOpenExternalLinks(false);
  // Addresses are handled here, by the rules of the chat, not by the browser.
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  viewport()->setMouseTracking(true);
}

void ChatView::appendChatLine(const QString& line, const QColor& colour) {
  const ChatLineRuns runs = splitChatLine(qv::ui::fromQString(line));
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  // An empty document already has one block, which takes the first line; a new block there would
  // leave a blank line on top.
  if (!document()->isEmpty()) cursor.insertBlock();
  QTextCharFormat plain;
  plain.setForeground(colour);
  // insertText takes its text literally: no markup is ever interpreted.
  cursor.insertText(qv::ui::toQString(runs.before), plain);
  if (!runs.link.empty()) {
    QTextCharFormat link;
    link.setForeground(ChatLinkBlue);
    link.setAnchor(true);
    // An address that urlToOpen refuses is still shown in blue, but gets no target.
    if (const std::optional<QUrl> url = urlToOpen(runs.link)) link.setAnchorHref(url->toString());
    cursor.insertText(qv::ui::toQString(runs.link), link);
    cursor.insertText(qv::ui::toQString(runs.after), plain);
  }
  scrollToEnd();
}

void ChatView::scrollToEnd() { verticalScrollBar()->setValue(verticalScrollBar()->maximum()); }

void ChatView::setLinkOpener(LinkOpener opener) { opener_ = std::move(opener); }

std::optional<QUrl> ChatView::linkAt(const QPoint& pos) const {
  // The hit test works in document coordinates, so the scroll offsets are added: y 10 with the bar
  // at 300 tests y 310.
  const QPointF at(pos.x() + horizontalScrollBar()->value(), pos.y() + verticalScrollBar()->value());
  // An exact hit gives -1 off the text, so the empty space beside a line does not count as its
  // address.
  const int position = document()->documentLayout()->hitTest(at, Qt::ExactHit);
  if (position < 0) return std::nullopt;
  const QTextBlock block = document()->findBlock(position);
  if (!block.isValid()) return std::nullopt;
  const std::string line = qv::ui::fromQString(block.text());
  const auto address = irc::linkAt(line, static_cast<std::size_t>(position - block.position()));
  if (!address) return std::nullopt;
  return urlToOpen(*address);
}

void ChatView::resizeEvent(QResizeEvent* e) {
  QTextBrowser::resizeEvent(e);
  // After the text is laid out anew the newest lines stay in view.
  scrollToEnd();
}

void ChatView::mouseMoveEvent(QMouseEvent* e) {
  QTextBrowser::mouseMoveEvent(e);
  viewport()->setCursor(linkAt(e->position().toPoint()) ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void ChatView::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    if (const std::optional<QUrl> url = linkAt(e->position().toPoint())) {
      if (opener_) opener_(*url);
      else QDesktopServices::openUrl(*url);
      e->accept();
      return;
    }
  }
  QTextBrowser::mousePressEvent(e);
}

void ChatView::mouseReleaseEvent(QMouseEvent* e) {
  QTextBrowser::mouseReleaseEvent(e);
  QTextCursor cursor = textCursor();
  if (cursor.hasSelection()) {
    QApplication::clipboard()->setText(QTextDocumentFragment(cursor).toPlainText());
    // The clipboard is filled first, since this drops the selection. textCursor() returned a copy,
    // so the view changes only once the cursor is set back.
    cursor.clearSelection();
    setTextCursor(cursor);
  }
  emit released();
}

}  // namespace qv::irc::ui
