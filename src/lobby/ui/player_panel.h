// The lobby's player area: the two sort buttons, the player list, the action
// buttons under it and the ignore pop-up menu. The window wires them; which
// of them are enabled comes from lobbyButtons().
#pragma once

#include <QWidget>
#include <string>

#include "text/ui/caption_binder.h"

class QAction;
class QListWidget;
class QPushButton;
class QToolButton;

namespace qv::lobby {

class PlayerPanel : public QWidget {
  Q_OBJECT
 public:
  // `ownBaseName` (the login name) is drawn bold in the list.
  PlayerPanel(ui::CaptionBinder& captions, const std::string* ownBaseName, QWidget* parent);

  QPushButton* sortByNameButton = nullptr;
  QPushButton* sortByRatingButton = nullptr;
  QListWidget* playerList = nullptr;
  QToolButton* offerButton = nullptr;
  QToolButton* takeBackButton = nullptr;
  QToolButton* acceptButton = nullptr;
  QToolButton* refuseButton = nullptr;
  QToolButton* privateChatButton = nullptr;
  QToolButton* playerInfoButton = nullptr;
  QToolButton* observeButton = nullptr;
  QToolButton* ignoreButton = nullptr;
  QAction* ignorePlayerAction = nullptr;
  QAction* unignorePlayerAction = nullptr;
  QAction* ignoreListAction = nullptr;
  QAction* ignoringOnAction = nullptr;
};

}  // namespace qv::lobby
