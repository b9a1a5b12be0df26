// The lobby's main menu and toolbar, built with their captions and object
// names. The window connects the commands.
#pragma once

#include "text/ui/caption_binder.h"

class QAction;
class QMenuBar;
class QToolBar;
class QToolButton;

namespace qv::lobby {

// Plain pointers that own nothing, so the struct can be copied freely. They are null until
// buildLobbyMenus has filled them, and it sets every one.
struct LobbyMenus {
  QAction* connect = nullptr;
  QAction* quickConnect = nullptr;
  QAction* disconnect = nullptr;
  QAction* practicePool = nullptr;
  QAction* practiceSnooker = nullptr;
  QAction* practiceComputer = nullptr;
  QAction* watchGames = nullptr;
  QAction* exit = nullptr;
  QAction* participate = nullptr;
  QAction* vote = nullptr;
  QAction* organise = nullptr;
  QAction* settings = nullptr;
  QAction* personalInfo = nullptr;
  // This pair shares an exclusive group, as do the two languages below: tick the wanted one and
  // the other clears itself.
  QAction* openGl = nullptr;
  QAction* simpleDrawing = nullptr;
  QAction* english = nullptr;
  QAction* lithuanian = nullptr;
  QAction* rules = nullptr;
  QAction* tournamentHelp = nullptr;
  QAction* about = nullptr;
};
LobbyMenus buildLobbyMenus(QMenuBar* bar, ui::CaptionBinder& captions);

// Filled completely by buildLobbyToolbar and, like LobbyMenus, owning nothing. The two buttons are
// widgets; the three practice actions sit in the pop-up of the practice button.
struct LobbyToolbar {
  QAction* connect = nullptr;  // connect / disconnect
  QAction* reconnect = nullptr;
  QToolButton* practice = nullptr;
  QAction* practicePool = nullptr;
  QAction* practiceSnooker = nullptr;
  QAction* practiceComputer = nullptr;
  QAction* tournament = nullptr;
  QAction* watchGames = nullptr;
  QAction* settings = nullptr;
  QAction* rules = nullptr;
  QAction* exit = nullptr;
  QToolButton* logo = nullptr;
};
LobbyToolbar buildLobbyToolbar(QToolBar* bar, ui::CaptionBinder& captions);

}  // namespace qv::lobby
