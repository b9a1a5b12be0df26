/*
 * Builds the lobby's menu bar and toolbar and returns structs of pointers to the commands, leaving
 * it to the caller to connect them. Captions and hints go through the shared CaptionBinder, so
 * that a later change of language can reach them; the few texts that read the same in both
 * languages are set directly. Captions are found by their Lithuanian text, and where the same text
 * stands in the table more than once, a number counting from 0 picks which one is meant.
 */
#include "lobby/ui/lobby_menus.h"

#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include "text/captions.h"
#include "text/ui/captioned.h"
#include "text/ui/qt_text.h"

namespace qv::lobby {
namespace {

// Menu items of which exactly one is ticked.
void tickOneOf(QObject* owner, std::initializer_list<QAction*> actions) {
  // A QActionGroup is exclusive by default, so ticking one item unticks the other. The owner
  // deletes the group. Nothing is ticked here; the window does that from its settings.
  auto* group = new QActionGroup(owner);
  for (QAction* a : actions) {
    a->setCheckable(true);
    group->addAction(a);
  }
}

// Goes past the binder, so the text stays as given in either language.
QAction* plainAction(QMenu* menu, const char* name, const QString& text) {
  QAction* a = menu->addAction(text);
  a->setObjectName(QString::fromLatin1(name));
  return a;
}

// The action has no text of its own, only an icon and a hint that the binder sets as its tool tip.
QAction* toolbarAction(QToolBar* bar, ui::CaptionBinder& captions, const char* name, QStyle::StandardPixmap icon,
                       std::string_view hint, int occurrence = 0) {
  QAction* a = bar->addAction(bar->style()->standardIcon(icon), QString());
  a->setObjectName(QString::fromLatin1(name));
  captions.toolTip(a, hint, occurrence);
  return a;
}

}  // namespace

LobbyMenus buildLobbyMenus(QMenuBar* bar, ui::CaptionBinder& captions) {
  LobbyMenus m;
  QMenu* game = ui::captionedMenu(bar, captions, "menuGame", "Žaidimas");
  m.connect = ui::captionedAction(game, captions, "menuConnect", "Jungtis/registruotis...");
  // Shortcuts are set on the menu commands only. The toolbar has its own actions for the same
  // work, and a key given to both would be ambiguous in Qt and trigger neither.
  m.connect->setShortcut(Qt::Key_F2);
  m.quickConnect = ui::captionedAction(game, captions, "menuQuickConnect", "Greitas jungimasis");
  m.disconnect = ui::captionedAction(game, captions, "menuDisconnect", "Atsijungti");
  game->addSeparator();
  // The toolbar's practice button uses the same text with 0, so this menu takes the entry with
  // number 1.
  QMenu* practice = ui::captionedMenu(game, captions, "menuPractice", "Treniruotė", 1);
  m.practicePool = ui::captionedAction(practice, captions, "menuPracticePool", "Pulas-8");
  m.practicePool->setShortcut(Qt::Key_F5);
  m.practiceSnooker = ui::captionedAction(practice, captions, "menuPracticeSnooker", "Snukeris");
  m.practiceSnooker->setShortcut(Qt::Key_F6);
  m.practiceComputer = ui::captionedAction(practice, captions, "menuPracticeComputer", "Prieš kompiuterį");
  m.watchGames = ui::captionedAction(game, captions, "menuWatchGames", "Peržiūrėti partijas...");
  m.watchGames->setShortcut(Qt::Key_F4);
  game->addSeparator();
  m.exit = ui::captionedAction(game, captions, "menuExit", "Išeiti", 1);

  QMenu* tournaments = ui::captionedMenu(bar, captions, "menuTournaments", "Turnyrai");
  m.participate = ui::captionedAction(tournaments, captions, "menuParticipate", "Dalyvauti/stebėti...");
  m.participate->setShortcut(Qt::Key_F8);
  m.vote = ui::captionedAction(tournaments, captions, "menuVote", "Pageidauti...");
  m.vote->setVisible(false);
  m.organise = ui::captionedAction(tournaments, captions, "menuOrganise", "Rengti...");
  m.organise->setShortcut(Qt::Key_F9);

  QMenu* settings = ui::captionedMenu(bar, captions, "menuSettingsGroup", "Nustatymai", 1);
  m.settings = ui::captionedAction(settings, captions, "menuSettings", "Nustatymai...");
  m.personalInfo = ui::captionedAction(settings, captions, "menuPersonalInfo", "Asmeninė informacija...");
  QMenu* drawing = ui::captionedMenu(settings, captions, "menuDrawing", "Vaizdavimas");
  m.openGl = plainAction(drawing, "menuOpenGl", "OpenGl");
  m.simpleDrawing = ui::captionedAction(drawing, captions, "menuSimpleDrawing", "paprastas");
  // Owned by the menu bar, like the language pair below, so both groups last as long as the menus.
  tickOneOf(bar, {m.openGl, m.simpleDrawing});
  // Written in both languages at once, so a user who can't read the current one still finds it.
  QMenu* language = settings->addMenu("Language/Kalba");
  language->setObjectName("menuLanguage");
  m.english = plainAction(language, "menuEnglish", "English");
  m.lithuanian = plainAction(language, "menuLithuanian", QString::fromUtf8("Lietuvių"));
  tickOneOf(bar, {m.english, m.lithuanian});

  QMenu* help = ui::captionedMenu(bar, captions, "menuHelp", "Pagalba");
  m.rules = ui::captionedAction(help, captions, "menuRules", "Trumpos taisyklės");
  m.tournamentHelp = ui::captionedAction(help, captions, "menuTournamentHelp", "Turnyrai", 1);
  m.about = ui::captionedAction(help, captions, "menuAbout", "Apie");
  return m;
}

LobbyToolbar buildLobbyToolbar(QToolBar* bar, ui::CaptionBinder& captions) {
  LobbyToolbar t;
  bar->setObjectName("lobbyToolbar");
  bar->setMovable(false);
  // With icons of 32 pixels this leaves 10 pixels of height for the button frames and margins.
  bar->setFixedHeight(42);
  bar->setIconSize(QSize(32, 32));
  bar->setToolButtonStyle(Qt::ToolButtonIconOnly);

  t.connect = toolbarAction(bar, captions, "toolbarConnect", QStyle::SP_DriveNetIcon, "Prisijungti/atsijungti");
  t.reconnect = toolbarAction(bar, captions, "toolbarConnectDialog", QStyle::SP_BrowserReload,
                              "Jungtis kitais parametrais/registruotis");
  // A button instead of a plain action, because it has to open a menu.
  t.practice = ui::hinted<QToolButton>(bar, captions, "toolbarPractice", "Treniruotė", 0);
  t.practice->setIcon(bar->style()->standardIcon(QStyle::SP_MediaPlay));
  // A press opens the menu at once; the button itself has no command to trigger.
  t.practice->setPopupMode(QToolButton::InstantPopup);
  // setMenu does not take ownership, so the button is made the parent and deletes the menu.
  auto* practiceMenu = new QMenu(t.practice);
  // The second pair of game names in the caption table belongs to this pop-up.
  t.practicePool = ui::captionedAction(practiceMenu, captions, "popupPracticePool", "Pulas-8", 1);
  t.practiceSnooker = ui::captionedAction(practiceMenu, captions, "popupPracticeSnooker", "Snukeris", 1);
  t.practiceComputer = ui::captionedAction(practiceMenu, captions, "popupPracticeComputer", "Prieš kompiuterį");
  t.practice->setMenu(practiceMenu);
  bar->addWidget(t.practice);
  t.tournament = toolbarAction(bar, captions, "toolbarTournament", QStyle::SP_FileDialogListView, "Dalyvauti turnyre");
  t.watchGames =
      toolbarAction(bar, captions, "toolbarWatchGames", QStyle::SP_DirOpenIcon, "Peržiūrėti žaistas partijas");
  t.settings = toolbarAction(bar, captions, "toolbarSettings", QStyle::SP_FileDialogDetailedView, "Nustatymai", 0);
  t.rules = toolbarAction(bar, captions, "toolbarRules", QStyle::SP_DialogHelpButton, "Žaidimo taisyklės");
  t.exit = toolbarAction(bar, captions, "toolbarExit", QStyle::SP_DialogCloseButton, "Išeiti", 0);

  auto* spacer = new QWidget(bar);
  // The empty widget takes all the spare width and so pushes the logo to the far end of the bar.
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  bar->addWidget(spacer);
  t.logo = ui::hinted<QToolButton>(bar, captions, "siteLogo", "Quorvanta puslapis internete");
  t.logo->setText(ui::captionText(text::MainWindowTitle));
  // Drawn flat until the mouse is over it.
  t.logo->setAutoRaise(true);
  bar->addWidget(t.logo);
  return t;
}

}  // namespace qv::lobby
