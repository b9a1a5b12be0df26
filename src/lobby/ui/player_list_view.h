// Drawing of the lobby's three lists (players, offers to me, my offers):
// the item text in its rating colour on the list background, the own item in
// bold, and a one-pixel black line marking the rating column.
#pragma once

#include <QStyledItemDelegate>
#include <string>

class QListWidget;

namespace qv::lobby {

class PlayerItemDelegate : public QStyledItemDelegate {
 public:
  // The item whose base name equals *ownBaseName (Windows-1257; the login
  // name, which changes at login) is drawn bold; null for the offer lists.
  PlayerItemDelegate(QObject* parent, int itemHeight, const std::string* ownBaseName);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The x of the rating-column line for a list font: just before the rating
  // of a free player's item.
  static int ratingColumnX(const QFont& font);

 private:
  int itemHeight_;
  const std::string* ownBaseName_;
};

// One of the three lists: Courier New 8, the list background, this delegate.
QListWidget* newPlayerList(QWidget* parent, const char* objectName, int itemHeight, const std::string* ownBaseName);

}  // namespace qv::lobby
