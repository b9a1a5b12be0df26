/*
 * Paints the player and offer lists row by row and creates list widgets set up for that painting.
 * newPlayerList gives each list its own delegate, and the view then asks the delegate for row
 * heights and painting. The rating and the base name are taken from the item's display text alone,
 * so that text must keep its column layout.
 */
#include "lobby/ui/player_list_view.h"

#include <QFontMetrics>
#include <QListWidget>
#include <QPainter>

#include "lobby/player_list.h"
#include "lobby/ui/chat_panel.h"
#include "text/ui/qt_text.h"

namespace qv::lobby {

PlayerItemDelegate::PlayerItemDelegate(QObject* parent, int itemHeight, const std::string* ownBaseName)
    : QStyledItemDelegate(parent), itemHeight_(itemHeight), ownBaseName_(ownBaseName) {}

// Adds the 1 pixel inset that paint gives the text to the width of ItemNameWidth blanks, then
// steps 2 back. With blanks 7 pixels wide and 10 of them, that is 1 + 70 - 2 = 69. Blanks stand
// for letters only in a fixed-width font.
int PlayerItemDelegate::ratingColumnX(const QFont& font) {
  return 1 + QFontMetrics(font).horizontalAdvance(QString(static_cast<int>(ItemNameWidth), QLatin1Char(' '))) - 2;
}

void PlayerItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  painter->save();
  const QString textValue = index.data(Qt::DisplayRole).toString();
  const std::string item = ui::fromQString(textValue);
  const bool selected = option.state & QStyle::State_Selected;
  painter->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
  QFont font = option.font;
  // The name is read through the pointer at each paint, so the string must outlive the list.
  if (ownBaseName_ && !ownBaseName_->empty() && baseNameOfItem(item) == *ownBaseName_) font.setBold(true);
  painter->setFont(font);
  const Rgb c = ratingColour(ratingOfItem(item));
  painter->setPen(selected ? option.palette.highlightedText().color() : QColor(c.r, c.g, c.b));
  painter->drawText(option.rect.adjusted(1, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, textValue);
  // Measured with option.font, not the possibly bold font, so the line stays straight across rows.
  const int x = option.rect.left() + ratingColumnX(option.font);
  painter->setPen(Qt::black);
  painter->drawLine(x, option.rect.top(), x, option.rect.bottom());
  painter->restore();
}

QSize PlayerItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize s = QStyledItemDelegate::sizeHint(option, index);
  s.setHeight(itemHeight_);
  return s;
}

QListWidget* newPlayerList(QWidget* parent, const char* objectName, int itemHeight, const std::string* ownBaseName) {
  QFont font("Courier New");
  font.setStyleHint(QFont::Monospace);
  font.setPointSize(8);
  auto* list = new QListWidget(parent);
  list->setObjectName(QString::fromLatin1(objectName));
  list->setFont(font);
  list->setUniformItemSizes(true);
  // setItemDelegate takes no ownership; the list as parent deletes the delegate.
  list->setItemDelegate(new PlayerItemDelegate(list, itemHeight, ownBaseName));
  paintBase(list, QColor(232, 232, 255));
  return list;
}

}  // namespace qv::lobby
