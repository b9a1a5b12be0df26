/*
 * Runs the lobby's main window: it builds the menus, chat and lists, passes what the user does to
 * the web session, the lobby link or the table window, and shows what comes back. Most changes of
 * selection, offers, table or connection end in refreshLobbyButtons, which sets the buttons and
 * the title and returns the item they act on. Choices live in settings_, and saveSettings both
 * writes them and passes them on. The table and the dialogs are handed in after construction, with
 * the table before the saved-games browser, whose setter connects to it.
 */
#include "lobby/ui/lobby_window.h"
#include "lobby/ui/web_session.h"
#include "web/ui/connect_dialog.h"
#include "web/ui/player_info_window.h"
#include "web/ui/profile_editor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QSpinBox>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <utility>

#include "files/home.h"
#include "irc/chat_text.h"
#include "files/local_lists.h"
#include "files/ui/replay_target.h"
#include "lobby/connection_rules.h"
#include "lobby/lobby_rules.h"
#include "lobby/ui/about_box.h"
#include "lobby/ui/chat_panel.h"
#include "lobby/ui/computer_opponent.h"
#include "lobby/ui/ignore_list_dialog.h"
#include "lobby/ui/lobby_link.h"
#include "lobby/ui/offer_panel.h"
#include "lobby/ui/player_panel.h"
#include "lobby/ui/settings_dialog.h"
#include "render/ui/table_window.h"
#include "text/captions.h"
#include "text/ui/message_dialog.h"
#include "text/ui/qt_text.h"

namespace qv::lobby {
namespace {

// Message numbers used by the lobby.
constexpr int MsgSameComputer = 18;
constexpr int MsgPersonalInfoNeedsLogin = 161;
constexpr int MsgNotWhileTableOpen = 167;
constexpr int MsgAddedToIgnoreList = 269;
constexpr int MsgDeletedFromIgnoreList = 270;
constexpr int MsgIgnoringOn = 271;
constexpr int MsgIgnoringOff = 272;

const QColor ChatRed(255, 0, 0);

// The program's style with the hint delay of the settings.
class HintDelayStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  // applyHintSetting overwrites this on the live style; the next tool tip asks for it again, so no
  // new style is needed.
  int delayMs = HintDelayMs;
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == QStyle::SH_ToolTip_WakeUpDelay) return delayMs;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

// Records a table window needs to show, from the saved-games browser.
class TableReplayTarget : public files::ReplayTarget {
 public:
  // Keeps the lobby and not the table, and asks for the table on each call. Without a table it
  // reports not busy and opens nothing.
  explicit TableReplayTarget(LobbyWindow& lobby) : lobby_(lobby) {}
  bool busyWithGame() const override {
    const render::TableWindow* table = lobby_.tableWindow();
    return table && table->busyWithGame();
  }
  void openReplay(files::RecordReadResult record, const std::string& infoText) override {
    if (render::TableWindow* table = lobby_.tableWindow()) table->openReplay(std::move(record), infoText);
  }

 private:
  LobbyWindow& lobby_;
};

// One hook for the whole program, created on first use. While it is empty, pages open in the
// system's browser.
LobbyWindow::WebPageHook& webPageHook() {
  static LobbyWindow::WebPageHook hook;
  return hook;
}

// Cuts the nick at the first '^': "jonas^1200" gives "jonas". Without a '^', find returns npos and
// the whole nick is kept.
std::string baseNameOfNick(const std::string& nick) { return nick.substr(0, nick.find('^')); }

}  // namespace

LobbyWindow::LobbyWindow(files::Settings settings, files::DeveloperFlags flags, QWidget* parent)
    : QMainWindow(parent), settings_(std::move(settings)), flags_(flags) {
  // The order below matters: the build calls create the menus and panels that the closing calls,
  // from placeFromSettings to refreshLobbyButtons, read and change.
  setObjectName("TForm3");
  setWindowTitle(ui::captionText(text::MainWindowTitle));
  setMinimumSize(500, 400);
  setAttribute(Qt::WA_QuitOnClose, true);

  web_ = std::make_unique<WebSession>(*this);
  // A raw pointer, deleted by hand in the destructor so that it goes at a chosen moment.
  link_ = new LobbyLink(*this);
  replayTarget_ = std::make_unique<TableReplayTarget>(*this);
  buildMenus();
  buildToolbar();
  buildCentral();

  blinkTimer_ = new QTimer(this);
  // The captions change twice a second, so a full on and off takes one second.
  blinkTimer_->setInterval(500);
  connect(blinkTimer_, &QTimer::timeout, this, &LobbyWindow::blinkTick);
  // Started with the table window; its duties (observers, flood credit,
  // inactivity, idle disconnect) all need a connection.
  secondTimer_ = new QTimer(this);
  secondTimer_->setInterval(1000);
  connect(secondTimer_, &QTimer::timeout, this, [this] {
    // The timer keeps running without a connection; its ticks then do nothing. While connected,
    // the geometry is noted each second, in memory only, until the next save.
    if (!connected_) return;
    rememberGeometry();
    link_->secondTick();
  });

  placeFromSettings();
  applyFlagsToMenus();
  showSortCaptions();
  applyHintSetting();
  refreshLobbyButtons();
}

LobbyWindow::~LobbyWindow() {
  // Children are deleted after this body; their last signals must not reach
  // a lobby that is half gone.
  for (QObject* c : findChildren<QObject*>()) QObject::disconnect(c, nullptr, this, nullptr);
  // The connection goes first: it still talks to the windows below.
  if (table_) table_->removeEventFilter(this);
  delete link_;
  // saveSettings, applyLanguageEverywhere and eventFilter test link_, so a call that still arrives
  // during the rest of the teardown leaves the deleted object alone.
  link_ = nullptr;
  web_.reset();
  table_.reset();
}

// Returns whether the file was written. The proxy and the connection's options are updated even if
// writing fails, so the change still holds for this run.
bool LobbyWindow::saveSettings() {
  // The settings dialog saves through here: a changed proxy applies at once.
  web_->applyProxySettings();
  const bool saved = files::saveSettings(files::settingsPath(), settings_);
  // Notices, ignoring and the language of the connection's texts follow.
  if (link_) link_->refreshOptions();
  return saved;
}

// The handlers look up web_, link_ and the dialogs when a command is chosen, not now. That is why
// the dialogs may be set later, and why a command whose dialog has not been set does nothing.
void LobbyWindow::buildMenus() {
  menus_ = buildLobbyMenus(menuBar(), captions_);
  connect(menus_.connect, &QAction::triggered, this, [this] { web_->connectDialog().openDialog(); });
  connect(menus_.quickConnect, &QAction::triggered, this, [this] { web_->quickConnect(); });
  connect(menus_.disconnect, &QAction::triggered, this, &LobbyWindow::disconnectFromLobby);
  // setConnectedState enables it when a connection stands, and disables the two connect commands
  // in turn.
  menus_.disconnect->setEnabled(false);
  connect(menus_.practicePool, &QAction::triggered, this, [this] { startPracticeGame(sim::GameKind::EightBall); });
  connect(menus_.practiceSnooker, &QAction::triggered, this, [this] { startPracticeGame(sim::GameKind::Snooker); });
  connect(menus_.practiceComputer, &QAction::triggered, this, &LobbyWindow::playComputer);
  connect(menus_.watchGames, &QAction::triggered, this, &LobbyWindow::openSavedGames);
  connect(menus_.exit, &QAction::triggered, this, &QWidget::close);
  connect(menus_.participate, &QAction::triggered, this, [this] { link_->tournaments().openList(); });
  connect(menus_.organise, &QAction::triggered, this, [this] { link_->tournaments().openOrganising(); });
  connect(menus_.settings, &QAction::triggered, this, [this] {
    if (settingsDialog_) settingsDialog_->openDialog();
  });
  connect(menus_.personalInfo, &QAction::triggered, this, [this] {
    // The personal information editor needs a login.
    if (!web_->loggedIn()) {
      ui::showMessage(MsgPersonalInfoNeedsLogin, ui::DialogIcon::Information);
      return;
    }
    web_->personalEditor().openEditor();
  });
  // Connected to triggered, which only a user's choice fires. The setChecked calls in
  // applyFlagsToMenus and switchLanguage do not fire it, so moving a tick from code can't start
  // the command again.
  connect(menus_.openGl, &QAction::triggered, this, [this] { chooseRenderer(true); });
  connect(menus_.simpleDrawing, &QAction::triggered, this, [this] { chooseRenderer(false); });
  connect(menus_.english, &QAction::triggered, this, [this] { switchLanguage(text::Language::English); });
  connect(menus_.lithuanian, &QAction::triggered, this, [this] { switchLanguage(text::Language::Lithuanian); });
  connect(menus_.rules, &QAction::triggered, this, [this] { openSitePage(SitePage::Rules); });
  connect(menus_.tournamentHelp, &QAction::triggered, this, [this] { openSitePage(SitePage::TournamentHelp); });
  connect(menus_.about, &QAction::triggered, this, [this] {
    if (aboutBox_) aboutBox_->openDialog();
  });
}

void LobbyWindow::buildToolbar() {
  toolbar_ = buildLobbyToolbar(addToolBar(QString()), captions_);
  connect(toolbar_.connect, &QAction::triggered, this, &LobbyWindow::connectButtonTriggered);
  connect(toolbar_.reconnect, &QAction::triggered, this, [this] {
    // The dialog is for connecting with other parameters, so the present connection is ended
    // first.
    if (connected_) disconnectFromLobby();
    web_->connectDialog().openDialog();
  });
  connect(toolbar_.practicePool, &QAction::triggered, this, [this] { startPracticeGame(sim::GameKind::EightBall); });
  connect(toolbar_.practiceComputer, &QAction::triggered, this, &LobbyWindow::playComputer);
  connect(toolbar_.practiceSnooker, &QAction::triggered, this,
          [this] { startPracticeGame(sim::GameKind::Snooker); });
  connect(toolbar_.tournament, &QAction::triggered, this, [this] { link_->tournaments().openList(); });
  connect(toolbar_.watchGames, &QAction::triggered, this, &LobbyWindow::openSavedGames);
  connect(toolbar_.settings, &QAction::triggered, this, [this] {
    if (settingsDialog_) settingsDialog_->openDialog();
  });
  connect(toolbar_.rules, &QAction::triggered, this, [this] { openSitePage(SitePage::Rules); });
  connect(toolbar_.exit, &QAction::triggered, this, &QWidget::close);
  connect(toolbar_.logo, &QToolButton::clicked, this, [this] { openSitePage(SitePage::Home); });
}

void LobbyWindow::connectButtonTriggered() {
  // The same as the menu's quick connect and disconnect.
  if (connectButtonAction(connected_) == ConnectButtonAction::Connect) web_->quickConnect();
  else disconnectFromLobby();
}

void LobbyWindow::disconnectFromLobby() {
  if (!connected_) return;
  // Leaving a running game counts as leaving it: its table goes first.
  if (table_ && table_->isVisible() && tableBusy()) table_->close();
  // Comes after the table's close, whose Hide event has by now run through eventFilter: the game
  // is cleared and tableClosed has been called while the connection was still there.
  link_->quit(irc::QuitReason::Disconnect);
}

// The chat and the lists share the width 3 to 2, and the players and the offers share the height
// of their column 2 to 1. With 500 pixels of width that is about 300 for the chat and 200 for the
// lists.
void LobbyWindow::buildCentral() {
  auto* central = new QWidget(this);
  auto* columns = new QHBoxLayout(central);
  columns->setContentsMargins(2, 2, 2, 2);

  // Takes the address of ownBaseName_ and not its text, because setOwnBaseName can change the name
  // at any later time.
  chatPanel_ = new ChatPanel(&ownBaseName_, central);
  chatPanel_->setLinkOpener(&LobbyWindow::openWebPage);
  connect(chatPanel_, &ChatPanel::nickCompletionRequested, this, &LobbyWindow::completeNick);
  // Typed lines go out through the lobby connection.
  connect(chatPanel_, &ChatPanel::userTyped, this, [this] { link_->lobbyTyped(); });
  connect(chatPanel_, &ChatPanel::lobbyChatEntered, this, [this](const std::string& text) { link_->sayInLobby(text); });
  connect(chatPanel_, &ChatPanel::privateChatEntered, this,
          [this](const QString& nick, const std::string& text) { link_->sayPrivately(ui::fromQString(nick), text); });
  connect(chatPanel_, &ChatPanel::versionQueryEntered, this, [this] { link_->queryVersions(); });
  connect(chatPanel_, &ChatPanel::quitEntered, this, [this](const std::string& reason) {
    // Without a reason of its own the quit text of the settings goes.
    if (!reason.empty()) link_->quit(irc::QuitReason::Typed, reason);
    // close() leads to closeEvent, which saves the settings and, if connected_ is still set, quits
    // with the reason from the settings. An empty typed reason relies on that path.
    close();
  });
  connect(chatPanel_, &ChatPanel::saveLogRequested, this, &LobbyWindow::saveRawLog);
  // Beyond this limit Qt drops the oldest lines, so the log can't grow without end and saveRawLog
  // writes only what is left.
  chatPanel_->rawLog()->setMaximumBlockCount(RawLogMaxLines);
  // The hidden raw command line writes its text as an IRC line.
  connect(chatPanel_->rawCommand(), &QLineEdit::returnPressed, this, [this] {
    QLineEdit* raw = chatPanel_->rawCommand();
    link_->sendRawLine(ui::fromQString(raw->text()));
    raw->clear();
  });
  columns->addWidget(chatPanel_, 3);

  auto* listColumn = new QVBoxLayout;
  playerPanel_ = new PlayerPanel(captions_, &ownBaseName_, central);
  listColumn->addWidget(playerPanel_, 2);
  offerPanel_ = new OfferPanel(captions_, central);
  connect(offerPanel_, &QTabWidget::currentChanged, this, &LobbyWindow::offerPageChanged);
  listColumn->addWidget(offerPanel_, 1);
  columns->addLayout(listColumn, 2);
  // Needs both panels, since it also connects the two offer lists.
  connectPlayerPanel();

  // The stored values go in before the signals are connected. The other way round, loading them
  // would call challengeSettingsChanged and save a half-loaded filter.
  offerPanel_->ratingFilterBox->setChecked(settings_.ratingFilterOn != 0);
  offerPanel_->ratingFrom->setValue(settings_.ratingFilterFrom);
  offerPanel_->ratingTo->setValue(settings_.ratingFilterTo);
  // The challenge settings reach the connection as they change.
  connect(offerPanel_->refuseAllBox, &QCheckBox::toggled, this, &LobbyWindow::challengeSettingsChanged);
  connect(offerPanel_->refuseReason, &QLineEdit::textChanged, this, &LobbyWindow::challengeSettingsChanged);
  connect(offerPanel_->ratingFilterBox, &QCheckBox::toggled, this, &LobbyWindow::challengeSettingsChanged);
  connect(offerPanel_->ratingFrom, &QSpinBox::valueChanged, this, &LobbyWindow::challengeSettingsChanged);
  connect(offerPanel_->ratingTo, &QSpinBox::valueChanged, this, &LobbyWindow::challengeSettingsChanged);
  setCentralWidget(central);
}

// Reads the controls themselves, so it gives the present state even before a change has been
// saved. It can be called only after buildCentral.
LobbyWindow::ChallengeSettings LobbyWindow::challengeSettings() const {
  ChallengeSettings c;
  c.refuseAll = offerPanel_->refuseAllBox->isChecked();
  c.reason = ui::fromQString(offerPanel_->refuseReason->text());
  c.ratingFilter = offerPanel_->ratingFilterBox->isChecked();
  c.ratingFrom = offerPanel_->ratingFrom->value();
  c.ratingTo = offerPanel_->ratingTo->value();
  return c;
}

void LobbyWindow::challengeSettingsChanged() {
  // The rating filter is part of the settings record; "Nenoriu pasiūlymų"
  // and its reason live for the run.
  const ChallengeSettings c = challengeSettings();
  // Compared before the three assignments below, which would make both sides equal. Typing in the
  // refuse reason comes through here for each letter; the filter is then unchanged and no file is
  // written.
  const bool filterChanged = settings_.ratingFilterOn != (c.ratingFilter ? 1 : 0) ||
                             settings_.ratingFilterFrom != c.ratingFrom || settings_.ratingFilterTo != c.ratingTo;
  settings_.ratingFilterOn = c.ratingFilter ? 1 : 0;
  settings_.ratingFilterFrom = c.ratingFrom;
  settings_.ratingFilterTo = c.ratingTo;
  if (filterChanged) saveSettings();
  // saveSettings has already done this when the filter changed. For the refuse box and its reason
  // this is the only call that tells the connection.
  link_->refreshOptions();
}

void LobbyWindow::connectPlayerPanel() {
  PlayerPanel& p = *playerPanel_;
  connect(p.sortByNameButton, &QPushButton::clicked, this, [this] { sortButtonClicked(true); });
  connect(p.sortByRatingButton, &QPushButton::clicked, this, [this] { sortButtonClicked(false); });
  // Focus and selection in the three lists decide the action buttons.
  for (QListWidget* list : {p.playerList, offerPanel_->offersToMe, offerPanel_->myOffers}) {
    // The lists' FocusIn events reach eventFilter, which sets focusedList_. A click can also
    // change the selection without a change of focus, hence the signal below as well.
    list->installEventFilter(this);
    connect(list, &QListWidget::itemSelectionChanged, this, [this, list] {
      // Only a list that has gained a selection becomes the focused one. A list whose selection
      // was cleared leaves focusedList_ as it was.
      if (!list->selectedItems().isEmpty()) {
        focusedList_ = list == playerPanel_->playerList     ? FocusedList::Players
                       : list == offerPanel_->myOffers ? FocusedList::MyOffers
                                                       : FocusedList::OffersToMe;
      }
      refreshLobbyButtons();
    });
  }
  // The challenge buttons act on the selected item of the focused list.
  const auto actOnSelection = [this](QToolButton* button, void (LobbyLink::*action)(std::string_view)) {
    connect(button, &QToolButton::clicked, this, [this, button, action] {
      // Refreshing first checks the buttons against the present lists and table, so a click on a
      // button that no longer applies does nothing. The item is a copy and stays valid if the
      // action changes the lists.
      const std::string item = refreshLobbyButtons();
      if (!item.empty() && button->isEnabled()) (link_->*action)(item);
    });
  };
  // Each button gets the LobbyLink method that it calls with the item's text.
  actOnSelection(p.offerButton, &LobbyLink::challenge);
  actOnSelection(p.takeBackButton, &LobbyLink::takeBack);
  actOnSelection(p.acceptButton, &LobbyLink::accept);
  actOnSelection(p.refuseButton, &LobbyLink::refuse);
  connect(p.observeButton, &QToolButton::clicked, this, [this] {
    const std::string item = refreshLobbyButtons();
    if (item.empty() || !playerPanel_->observeButton->isEnabled()) return;
    link_->observe(item);
    // With the selection gone, the refresh below finds no item and sets the buttons for that.
    playerPanel_->playerList->clearSelection();
    refreshLobbyButtons();
  });
  // Goes through the button and not straight to the link: click() on a disabled button does
  // nothing, so a double click obeys the same rules as the button.
  connect(p.playerList, &QListWidget::itemDoubleClicked, this, [this] {
    focusedList_ = FocusedList::Players;
    playerPanel_->offerButton->click();
  });
  connect(offerPanel_->offersToMe, &QListWidget::itemDoubleClicked, this, [this] {
    focusedList_ = FocusedList::OffersToMe;
    playerPanel_->acceptButton->click();
  });
  connect(p.playerInfoButton, &QToolButton::clicked, this, [this] {
    const std::string item = refreshLobbyButtons();
    // The information is asked for by base name, while a private chat below needs the nick that
    // nickForItem makes from the item.
    if (!item.empty()) web_->playerInformation().showInformation(baseNameOfItem(item), this);
  });
  connect(p.privateChatButton, &QToolButton::clicked, this, [this] {
    const std::string item = refreshLobbyButtons();
    if (!item.empty()) openPrivateChat(ui::toQString(nickForItem(item)));
  });
  connect(p.ignorePlayerAction, &QAction::triggered, this, [this] { ignoreSelected(true); });
  connect(p.unignorePlayerAction, &QAction::triggered, this, [this] { ignoreSelected(false); });
  connect(p.ignoreListAction, &QAction::triggered, this, [this] {
    if (ignoreListDialog_) ignoreListDialog_->openDialog();
  });
  connect(p.ignoringOnAction, &QAction::triggered, this, &LobbyWindow::toggleIgnoring);
}

void LobbyWindow::placeFromSettings() {
  const files::WindowRect& r = settings_.lobbyRect;
  // A stored size below the minimum is raised in each direction by itself: 300 by 900 opens as 500
  // by 900.
  resize(std::max(r.width, minimumWidth()), std::max(r.height, minimumHeight()));
  // The test point lies 20 pixels inside the corner. A stored corner of (-1900, 0) is tested at
  // (-1880, 20); if no screen holds that point, the window opens at (50, 100).
  QPoint at(r.left, r.top);
  // A position left over from a screen that is gone would hide the window.
  if (!QGuiApplication::screenAt(at + QPoint(20, 20))) at = QPoint(50, 100);
  move(at);
  // Added after the size and position are set, so leaving the maximised state returns to that
  // rectangle.
  if (settings_.lobbyMaximized) setWindowState(windowState() | Qt::WindowMaximized);
}

void LobbyWindow::rememberGeometry() {
  settings_.lobbyMaximized = isMaximized() ? 1 : 0;
  // The maximised flag is stored first, but the rectangle keeps its last normal value; otherwise
  // restoring the window would give it the size of the full screen.
  if (isMaximized() || isMinimized()) return;
  // pos() counts the window frame and width() and height() do not, which matches the move() and
  // resize() in placeFromSettings. Mixing in geometry() would shift the window a little at each
  // start.
  settings_.lobbyRect = {pos().x(), pos().y(), width(), height()};
}

// Ticks one item of each pair, and its group unticks the other. forceSoftDraw changes only the
// tick here: with useOpenGL at 1 and the flag set, the simple drawing is ticked and the setting
// stays 1.
void LobbyWindow::applyFlagsToMenus() {
  const bool english = settings_.language == static_cast<int>(text::Language::English);
  (english ? menus_.english : menus_.lithuanian)->setChecked(true);
  (settings_.useOpenGL && !flags_.forceSoftDraw ? menus_.openGl : menus_.simpleDrawing)->setChecked(true);
  playerPanel_->ignoringOnAction->setChecked(settings_.ignoreListOn != 0);
}

// Takes ownership, and a table set earlier is destroyed by the assignment. It is to be called
// before setSavedGamesBrowser, which connects to the table only if there is one.
void LobbyWindow::setTableWindow(std::unique_ptr<render::TableWindow> window) {
  table_ = std::move(window);
  // A won game's record goes to the archive through the logged-in account.
  if (table_) {
    table_->setRecordUploader(&web_->account());
    table_->setLinkOpener(&LobbyWindow::openWebPage);
    connect(table_.get(), &render::TableWindow::gameChatEntered, this,
            [this](const std::string& text) { link_->sayInGame(text); });
    // Its closing ends a game on this side.
    table_->installEventFilter(this);
    link_->attachTable(*table_);
  }
  // Started with or without a table; the handler waits for a connection.
  secondTimer_->start();
}

void LobbyWindow::setSettingsDialog(SettingsDialog* dialog) { settingsDialog_ = dialog; }

// Keeps the pointer without owning it.
void LobbyWindow::setSavedGamesBrowser(files::SavedGamesBrowser* browser) {
  savedGames_ = browser;
  // The replay's "open game" asks the lobby for the browser.
  if (table_) connect(table_.get(), &render::TableWindow::openAnotherGameRequested, this, &LobbyWindow::openSavedGames);
}

void LobbyWindow::openSavedGames() {
  if (savedGames_) savedGames_->openBrowser();
}
void LobbyWindow::setAboutBox(AboutBox* dialog) { aboutBox_ = dialog; }
void LobbyWindow::setIgnoreListDialog(IgnoreListDialog* dialog) {
  ignoreListDialog_ = dialog;
  // Only an accepted dialog passes the list on; a cancelled one changes nothing for the
  // connection.
  if (dialog) connect(dialog, &QDialog::accepted, this, [this] { link_->refreshOptions(); });
}
SettingsDialog* LobbyWindow::settingsDialog() const { return settingsDialog_; }
AboutBox* LobbyWindow::aboutBox() const { return aboutBox_; }
IgnoreListDialog* LobbyWindow::ignoreListDialog() const { return ignoreListDialog_; }

// The language is set before applyLanguageEverywhere, which reads it back through
// text::language(). The save comes last and also tells the connection, through refreshOptions.
void LobbyWindow::switchLanguage(text::Language lang) {
  settings_.language = static_cast<std::int32_t>(lang);
  (lang == text::Language::English ? menus_.english : menus_.lithuanian)->setChecked(true);
  text::setLanguage(lang);
  applyLanguageEverywhere();
  saveSettings();
}

void LobbyWindow::applyLanguageEverywhere() {
  const text::Language lang = text::language();
  // Renews the captions and hints that were registered with the binder. Texts made elsewhere need
  // the calls below; the window title, for one, is composed in refreshLobbyButtons.
  captions_.apply(lang);
  refreshLobbyButtons();  // the caption
  if (table_) table_->applyLanguage();
  if (settingsDialog_) settingsDialog_->applyLanguage();
  if (savedGames_) savedGames_->applyLanguage();
  if (aboutBox_) aboutBox_->applyLanguage();
  if (ignoreListDialog_) ignoreListDialog_->applyLanguage();
  web_->applyLanguage();
  if (link_) link_->tournaments().settingsChanged();
}

// There is one table window. If it is already showing, whatever it is used for, it is only brought
// to the front and no new game starts over it.
void LobbyWindow::startPracticeGame(sim::GameKind kind) {
  if (!table_) return;
  if (table_->isVisible()) {
    table_->raise();
    table_->activateWindow();
    return;
  }
  table_->startPractice(kind);
}

// Needs a connection, a login and a free table, tested in that order. Success here means only that
// the computer player was started; its offer comes later, through the lobby.
void LobbyWindow::playComputer() {
  const bool english = text::language() == text::Language::English;
  if (!link_->isConnected() || !web_->loggedIn()) {
    appendChatLine(ui::messageText(irc::MsgNotConnected), ChatRed);
    return;
  }
  if (tableBusy()) {
    if (table_) table_->raise();
    return;
  }
  if (!computer_) {
    // Made on first use and then kept, so the finished signal is connected once. Connecting it on
    // each call would print the message several times.
    computer_ = new ComputerOpponent(this);
    connect(computer_, &ComputerOpponent::finished, this, [this](int status) {
      if (status == 0) return;
      // Asked again here, because the signal comes long after the call and the language may have
      // changed since.
      const bool en = text::language() == text::Language::English;
      appendChatLine(en ? QStringLiteral("* the computer player could not play (status %1)").arg(status)
                        : QStringLiteral("* kompiuteris negalėjo žaisti (būsena %1)").arg(status),
                     ChatRed);
    });
  }
  QString why;
  const web::IrcServer& irc = link_->server();
  // Host and port joined by a colon: host "h" and port 6667 give "h:6667".
  const QString ircServer = QString::fromStdString(irc.host) + QStringLiteral(":") + QString::number(irc.port);
  // On failure start() leaves the reason in why, which goes to the chat. The comparison with 2
  // passes on whether snooker is the chosen game.
  if (!computer_->start(ownBaseName_, web_->link().serviceRoot(), ircServer, settings_.gameChoice == 2, why)) {
    appendChatLine(QStringLiteral("* ") + why, ChatRed);
    return;
  }
  appendChatLine(english ? QStringLiteral("* the computer player is joining the lobby and will offer you a game")
                         : QStringLiteral("* kompiuteris jungiasi prie pokalbių ir pasiūlys tau žaisti"),
                 QColor(0, 128, 128));
}

// Empty until playComputer has made the helper; after that the helper decides.
std::optional<std::string> LobbyWindow::computerPlayerName() const {
  return computer_ ? computer_->name() : std::nullopt;
}

void LobbyWindow::scrollChatToEnd() { chatPanel_->lobbyChat()->scrollToEnd(); }

void LobbyWindow::appendChatLine(const QString& line, const QColor& colour) {
  chatPanel_->lobbyChat()->appendChatLine(line, colour);
}

SortMode LobbyWindow::sortMode() const { return sortModeFromCode(settings_.lobbyListOrder); }

void LobbyWindow::showSortCaptions() {
  const SortButtonCaptions c = sortButtonCaptions(sortMode());
  playerPanel_->sortByNameButton->setText(ui::toQString(c.nameButton));
  playerPanel_->sortByRatingButton->setText(ui::toQString(c.ratingButton));
}

// The new mode follows from the present one, so it is worked out before the setting changes. The
// setting must then change before showSortCaptions, which reads it through sortMode().
void LobbyWindow::sortButtonClicked(bool nameButton) {
  const SortMode mode = nameButton ? afterNameButton(sortMode()) : afterRatingButton(sortMode());
  settings_.lobbyListOrder = static_cast<std::int32_t>(mode);
  showSortCaptions();
  std::vector<std::string> items = playerItems();
  sortPlayerList(items, mode);
  rebuildPlayerList(items);
  saveSettings();
}

// The list widget itself is the store of the players; there is no second copy to keep in step. The
// methods that change the list read the rows from here, change the vector and hand it to
// rebuildPlayerList.
std::vector<std::string> LobbyWindow::playerItems() const {
  std::vector<std::string> items;
  const QListWidget* list = playerPanel_->playerList;
  for (int i = 0; i < list->count(); ++i) items.push_back(ui::fromQString(list->item(i)->text()));
  return items;
}

namespace {

// A row of the three lists, in its rating colour.
QListWidgetItem* listRow(const std::string& item) {
  // Made without a parent: the caller has to add the row to a list, which then owns it.
  auto* row = new QListWidgetItem(ui::toQString(item));
  const Rgb c = ratingColour(ratingOfItem(item));
  row->setForeground(QColor(c.r, c.g, c.b));
  return row;
}

}  // namespace

void LobbyWindow::rebuildPlayerList(const std::vector<std::string>& items) {
  QListWidget* list = playerPanel_->playerList;
  // Taken as text before clear(), which deletes the items. The row is found again by its full
  // text, so a row whose text has changed does not get its selection back.
  const QString selected = list->currentItem() ? list->currentItem()->text() : QString();
  // Painting is held back until all rows are in, so the list does not flicker.
  list->setUpdatesEnabled(false);
  list->clear();
  for (const std::string& item : items) {
    QListWidgetItem* row = listRow(item);
    list->addItem(row);
    if (row->text() == selected) list->setCurrentItem(row);
  }
  list->setUpdatesEnabled(true);
  // The title shows the number of players, so it is renewed here with the buttons.
  refreshLobbyButtons();
}

void LobbyWindow::insertPlayer(std::string_view nickWithoutSuffix) {
  // A nick for which no item can be made gives an empty string and is left out. An item that is
  // already listed is not added twice.
  std::string item = itemForNick(nickWithoutSuffix);
  if (item.empty()) return;
  std::vector<std::string> items = playerItems();
  if (std::find(items.begin(), items.end(), item) != items.end()) return;
  insertPlayerItem(items, std::move(item), sortMode());
  rebuildPlayerList(items);
}

void LobbyWindow::removePlayer(std::string_view nickWithoutSuffix) {
  std::vector<std::string> items = playerItems();
  // A nick that is not in the list ends here, without a rebuild.
  if (!removePlayerItem(items, nickWithoutSuffix)) return;
  QScrollBar* scroll = playerPanel_->playerList->verticalScrollBar();
  // The rebuild empties the list and would lose the place. After a removal near the end the old
  // value may be too large; the scroll bar then limits it to its range.
  const int at = scroll->value();
  rebuildPlayerList(items);
  scroll->setValue(at);
}

void LobbyWindow::clearPlayers() { rebuildPlayerList({}); }

// Does removal and insertion with one rebuild. If the old nick is not listed, the new one is not
// added either. If the new nick gives no item or is listed already, only the removal remains.
void LobbyWindow::replacePlayer(std::string_view from, std::string_view to) {
  std::vector<std::string> items = playerItems();
  if (!removePlayerItem(items, from)) return;
  std::string item = itemForNick(to);
  if (!item.empty() && std::find(items.begin(), items.end(), item) == items.end())
    insertPlayerItem(items, std::move(item), sortMode());
  rebuildPlayerList(items);
}

void LobbyWindow::setPlayers(std::vector<std::string> items) {
  // The own item stays listed from the login on, whatever the batch holds.
  std::vector<std::string> own;
  // Taken from the list as it stands, before the batch replaces it.
  for (const std::string& item : playerItems())
    if (baseNameOfItem(item) == ownBaseName_) own.push_back(item);
  // The old own item is added only if the batch has none, so a newer one in the batch wins. With
  // "ann" as the own name and a batch of one item for "bob" and one empty string, the list ends
  // with the items of ann and bob.
  for (std::string& item : own)
    if (std::none_of(items.begin(), items.end(),
                     [&](const std::string& i) { return baseNameOfItem(i) == ownBaseName_; }))
      items.push_back(std::move(item));
  items.erase(std::remove_if(items.begin(), items.end(), [](const std::string& i) { return i.empty(); }), items.end());
  sortPlayerList(items, sortMode());
  rebuildPlayerList(items);
}

std::vector<std::string> LobbyWindow::itemsOf(const QListWidget* list) const {
  std::vector<std::string> items;
  for (int i = 0; i < list->count(); ++i) items.push_back(ui::fromQString(list->item(i)->text()));
  return items;
}

void LobbyWindow::fillOfferList(QListWidget* list, const std::vector<std::string>& items) {
  // An unchanged list is left alone, which keeps its selection and scroll position.
  if (itemsOf(list) == items) return;
  // In Qt a row can be current without being selected, so both are tested; otherwise the rebuild
  // could select a row the user had not chosen.
  const QString selected = list->currentItem() && list->currentItem()->isSelected() ? list->currentItem()->text()
                                                                                     : QString();
  // Without the block, restoring the selection would fire itemSelectionChanged and make this list
  // the focused one while the user is working in another. showOffers refreshes the buttons once
  // both lists are filled.
  const QSignalBlocker block(list);
  list->clear();
  for (const std::string& item : items) {
    QListWidgetItem* row = listRow(item);
    list->addItem(row);
    if (!selected.isEmpty() && row->text() == selected) list->setCurrentItem(row);
  }
}

void LobbyWindow::showOffers(const std::vector<std::string>& offersToMe, const std::vector<std::string>& myOffers) {
  fillOfferList(offerPanel_->offersToMe, offersToMe);
  fillOfferList(offerPanel_->myOffers, myOffers);
  refreshLobbyButtons();
}

void LobbyWindow::selectFirstOfferToMe() {
  QListWidget* list = offerPanel_->offersToMe;
  // Keeps a selection the user has made. If there is none, setCurrentRow selects the first row,
  // and the selection signal makes this list the focused one, so the buttons act on the offer.
  if (list->count() > 0 && list->selectedItems().isEmpty()) list->setCurrentRow(0);
  refreshLobbyButtons();
}

void LobbyWindow::blinkForOffers(int code) {
  // Seen at once: the page of the news is showing in the active lobby.
  const int page = code == BlinkMyOffers ? MyOffersPage : OffersToMePage;
  // News for both pages always blinks, since only one page can be showing.
  if (code != BlinkBoth && offerPanel_->currentIndex() == page && isActiveWindow()) {
    offerPanel_->resetPageCaptions();
    return;
  }
  startBlink(code);
}

void LobbyWindow::sameComputerChallenge() { ui::showMessage(MsgSameComputer, ui::DialogIcon::Error); }

void LobbyWindow::setOwnBaseName(const std::string& name) {
  ownBaseName_ = name;
  // The rows themselves do not change with the name, so the list has to be told to paint again.
  playerPanel_->playerList->viewport()->update();
  refreshLobbyButtons();
}

// Changes connected_ together with everything that shows it: menu commands, chat, toolbar picture
// and title. It does not empty the player list; clearPlayers does.
void LobbyWindow::setConnectedState(bool connected) {
  connected_ = connected;
  menus_.connect->setEnabled(!connected);
  menus_.quickConnect->setEnabled(!connected);
  menus_.disconnect->setEnabled(connected);
  chatPanel_->setConnected(connected);
  // The connect button's picture says which way it works.
  toolbar_.connect->setIcon(style()->standardIcon(connected ? QStyle::SP_DialogYesButton : QStyle::SP_DriveNetIcon));
  // A picture can't be read back as a state, but this property can.
  toolbar_.connect->setProperty("connectedPicture", connected);
  if (!connected) {
    blinkTimer_->stop();
    offerPanel_->resetPageCaptions();
  }
  refreshLobbyButtons();
}

// Sends a line to the view for its target. A game line goes to the lobby chat if no table is
// showing, so it is not lost.
void LobbyWindow::showChatLine(irc::ChatTarget target, const QString& peer, const QString& line, const QColor& colour) {
  switch (target) {
    case irc::ChatTarget::Lobby:
      appendChatLine(line, colour);
      return;
    case irc::ChatTarget::Private:
      appendPrivateChatLine(peer, line, colour);
      return;
    case irc::ChatTarget::Game:
      appendGameChatLine(line, colour);
      return;
  }
}

void LobbyWindow::showPrivateTab(const QString& peerNick) {
  // Leaves a tab that is already open as it is.
  if (!chatPanel_->privateChat(peerNick)) chatPanel_->openPrivateChat(peerNick);
}

void LobbyWindow::renamePrivateTab(const QString& oldNick, const QString& newNick) {
  chatPanel_->renamePrivateTab(oldNick, newNick);
}

void LobbyWindow::noSuchPlayer(const QString& ircNick, const QString& notice) {
  // Needs a name of its own: withoutSuffix returns a view into this string, which must live until
  // the view is last used.
  const std::string nick = ui::fromQString(ircNick);
  const std::optional<std::string_view> text = irc::withoutSuffix(nick);
  if (!text) return;
  // The notice appears only in an open private tab; without one it is dropped, and no tab is
  // opened for it.
  if (ChatView* chat = chatPanel_->privateChat(ui::toQString(std::string(*text))))
    chat->appendChatLine(notice, QColor(192, 192, 192));
}

void LobbyWindow::appendPrivateChatLine(const QString& peerNick, const QString& line, const QColor& colour) {
  chatPanel_->appendPrivateLine(peerNick, line, colour);
}

void LobbyWindow::appendGameChatLine(const QString& line, const QColor& colour) {
  if (table_ && table_->isVisible()) table_->appendGameChatLine(line, colour);
  else appendChatLine(line, colour);
}

bool LobbyWindow::tableBusy() const { return table_ && table_->busyWithGame(); }

// The blinking calls attention to offers, which is no longer needed once a game has begun.
void LobbyWindow::onlineGameStarted() {
  blinkTimer_->stop();
  offerPanel_->resetPageCaptions();
  refreshLobbyButtons();
}

void LobbyWindow::connectionLost() {
  // The lobby chat has it from the connection; a shown game window too.
  if (table_ && table_->isVisible()) table_->appendGameChatLine(ui::messageText(41), ChatRed);
}

void LobbyWindow::saveRawLog() {
  QFile file(QString::fromStdString((files::homeDir() / "Memo1.txt").string()));
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    const QByteArray bytes = QByteArray::fromStdString(ui::fromQString(chatPanel_->rawLog()->toPlainText()));
    // The write is buffered, so a full disk may show only at the flush. Both must succeed before
    // "Saved." appears; a failed open, write or flush ends in the message below with the file's
    // own error text.
    if (file.write(bytes) == bytes.size() && file.flush()) {
      appendChatLine(QStringLiteral("Saved."), ChatRed);
      return;
    }
  }
  appendChatLine(QStringLiteral("Not saved: ") + file.errorString(), ChatRed);
}

void LobbyWindow::openPrivateChat(const QString& nick) { chatPanel_->openPrivateChat(nick); }

// Collects the state of the lists, table and settings in a LobbySelection, lets lobbyButtons
// decide and applies the answer. Returns the selected item of the focused list, or an empty
// string. It leaves the rows alone and can be called after any change; click handlers call it
// first to get a fresh item and fresh button states.
std::string LobbyWindow::refreshLobbyButtons() {
  QListWidget* players = playerPanel_->playerList;
  QListWidget* myOffers = offerPanel_->myOffers;
  QListWidget* offersToMe = offerPanel_->offersToMe;
  LobbySelection s;
  s.focus = focusedList_;
  QListWidget* focused = focusedList_ == FocusedList::Players      ? players
                         : focusedList_ == FocusedList::MyOffers   ? myOffers
                         : focusedList_ == FocusedList::OffersToMe ? offersToMe
                                                                   : nullptr;
  // The current row counts only while it is also selected, because clearSelection leaves the
  // current row in place.
  if (focused && focused->currentItem() && focused->currentItem()->isSelected())
    s.item = ui::fromQString(focused->currentItem()->text());
  auto contains = [](QListWidget* list, const std::string& item) {
    // Compares the whole text of the rows, not only the name.
    return !list->findItems(ui::toQString(item), Qt::MatchExactly).isEmpty();
  };
  s.inMyOffers = !s.item.empty() && contains(myOffers, s.item);
  s.inOffersToMe = !s.item.empty() && contains(offersToMe, s.item);
  s.myOffersEmpty = myOffers->count() == 0;
  s.snookerChosen = settings_.gameChoice == 2;
  s.ownBaseName = ownBaseName_;
  // Without a table the fields keep their initial values.
  if (table_) {
    const sim::TableState& state = table_->tableState();
    s.tableShown = table_->isVisible();
    s.gameRunning = state.onlineGame;
    s.observing = state.observing;
    s.hasOpponent = !state.opponentNick.empty();
    // The opponent is stored by nick and compared by base name, so the part from '^' on is cut
    // off.
    s.opponentBaseName = baseNameOfNick(state.opponentNick);
  }

  const LobbyButtons b = lobbyButtons(s);
  PlayerPanel& p = *playerPanel_;
  p.offerButton->setEnabled(b.offer);
  p.takeBackButton->setEnabled(b.takeBack);
  p.acceptButton->setEnabled(b.accept);
  p.refuseButton->setEnabled(b.refuse);
  p.privateChatButton->setEnabled(b.privateChat);
  p.playerInfoButton->setEnabled(b.playerInfo);
  p.observeButton->setEnabled(b.observe);
  p.ignorePlayerAction->setEnabled(b.ignoreItems);
  p.unignorePlayerAction->setEnabled(b.ignoreItems);
  // Clearing a selection would fire itemSelectionChanged and call this method again from within
  // itself. The blockers end with the method.
  const QSignalBlocker blockPlayers(players), blockMine(myOffers), blockTheirs(offersToMe);
  if (b.clearPlayers) players->clearSelection();
  if (b.clearMyOffers) myOffers->clearSelection();
  if (b.clearOffersToMe) offersToMe->clearSelection();
  // The title depends on the connection, the own name and the number of players, so a change of
  // any of them has to end in this method.
  setWindowTitle(ui::toQString(lobbyCaption(connected_, ownBaseName_, static_cast<std::size_t>(players->count()))));
  // Read before the selections were cleared, so the caller gets the item even if its list has just
  // lost the selection.
  return s.item;
}

void LobbyWindow::offerPageChanged(int index) {
  // Turning to a page counts as having seen the news, so the blinking stops and the captions
  // return to normal.
  blinkTimer_->stop();
  offerPanel_->resetPageCaptions();
  QListWidget* list = index == OffersToMePage ? offerPanel_->offersToMe
                      : index == MyOffersPage ? offerPanel_->myOffers
                                              : nullptr;
  if (list && selectFirstOnPageSwitch(list->count(), !list->selectedItems().isEmpty())) {
    list->setCurrentRow(0);
    // Taking the focus sends FocusIn through eventFilter, which makes this list the focused one.
    list->setFocus();
  }
  refreshLobbyButtons();
}

// A new code replaces the old one, and start() on a running timer begins its interval afresh.
void LobbyWindow::startBlink(int code) {
  blinkCode_ = code;
  blinkTimer_->start();
}

void LobbyWindow::blinkTick() {
  blinkPhase_ = !blinkPhase_;
  // The code says which pages take part, so one timer serves news for one page or for both.
  for (int page : {OffersToMePage, MyOffersPage})
    if (blinksPage(blinkCode_, page)) offerPanel_->showBlinkPhase(page, blinkPhase_);
  // Also asks for attention outside the window, on the taskbar or its like, while the user is in
  // another window.
  if (!isActiveWindow()) QApplication::alert(this);
  if (!keepBlinking(offerPanel_->offersToMe->count(), offerPanel_->currentIndex(), isActiveWindow())) {
    blinkTimer_->stop();
    offerPanel_->showBlinkPhase(OffersToMePage, false);
  }
}

void LobbyWindow::deferInputAction(int code) {
  // A delay of 0 runs the action once the present event has been handled, so the input field's own
  // handling can't undo it. Code 8 clears the field, 9 moves the cursor to the end, and other
  // codes do nothing. With this as context, the call is dropped if the window is gone by then.
  QTimer::singleShot(0, this, [this, code] {
    QLineEdit* input = chatPanel_->input();
    if (code == 8) input->clear();
    if (code == 9) input->end(false);
  });
}

// Adds or removes the selected player by base name. A chat line appears only if the list call
// returns true; the connection is told in either case.
void LobbyWindow::ignoreSelected(bool add) {
  const std::string item = refreshLobbyButtons();
  if (item.empty()) return;
  const std::string name = baseNameOfItem(item);
  const std::filesystem::path path = files::ignoreListPath();
  if (add) {
    if (files::addToIgnoreList(path, name))
      appendChatLine(ui::toQString("* " + name + text::message(MsgAddedToIgnoreList)), ChatRed);
  } else if (files::removeFromIgnoreList(path, name)) {
    appendChatLine(ui::toQString("* " + name + text::message(MsgDeletedFromIgnoreList)), ChatRed);
  }
  link_->refreshOptions();
}

void LobbyWindow::toggleIgnoring() {
  settings_.ignoreListOn = settings_.ignoreListOn ? 0 : 1;
  // The click has already moved the tick; this ties it to the setting. setChecked does not fire
  // triggered, so the method is not called again.
  playerPanel_->ignoringOnAction->setChecked(settings_.ignoreListOn != 0);
  saveSettings();
  appendChatLine(ui::messageText(settings_.ignoreListOn ? MsgIgnoringOn : MsgIgnoringOff), ChatRed);
}

void LobbyWindow::chooseRenderer(bool openGl) {
  if (table_ && table_->isVisible()) {
    ui::showMessage(MsgNotWhileTableOpen, ui::DialogIcon::Warning);
    applyFlagsToMenus();  // put the tick back where it was
    return;
  }
  // Stores the user's choice as it is. The flag is applied only at the table: a choice of OpenGL
  // with forceSoftDraw set saves 1 and still calls setOpenGlDrawing(false).
  settings_.useOpenGL = openGl ? 1 : 0;
  applyFlagsToMenus();
  saveSettings();
  if (table_) table_->setOpenGlDrawing(openGl && !flags_.forceSoftDraw);
}

QString LobbyWindow::siteBaseUrl() { return QString::fromStdString(web::configuredServiceRoot()); }

// The page depends on the language and on whether snooker is the chosen game, so the address is
// made at each call.
QUrl LobbyWindow::siteUrl(SitePage page) const {
  const bool english = text::language() == text::Language::English;
  return QUrl(siteBaseUrl() + QString::fromStdString(web::sitePagePath(page, english, settings_.gameChoice == 2)));
}

void LobbyWindow::openSitePage(SitePage page) { openWebPage(siteUrl(page)); }

void LobbyWindow::openWebPage(const QUrl& url) {
  if (webPageHook()) webPageHook()(url);
  else QDesktopServices::openUrl(url);
}

LobbyWindow::WebPageHook LobbyWindow::setWebPageHook(WebPageHook hook) {
  // Returns the hook that was set before, so a caller can put it back afterwards. An empty hook
  // brings back the system's browser.
  return std::exchange(webPageHook(), std::move(hook));
}

void LobbyWindow::completeNick() {
  QLineEdit* input = chatPanel_->input();
  // The namespace is needed: inside the class the plain name finds this method and hides the free
  // function.
  const std::string completed = lobby::completeNick(ui::fromQString(input->text()), playerItems());
  input->setText(ui::toQString(completed));
  input->end(false);
}

void LobbyWindow::applyHintSetting() {
  // One style for the whole program; made once, its delay follows the setting.
  auto* style = dynamic_cast<HintDelayStyle*>(QApplication::style());
  if (!style) {
    // Wraps the style in use by its name, so the look stays the same. The name is read before
    // setStyle, which takes ownership of the new style and deletes the old one.
    style = new HintDelayStyle(QApplication::style()->name());
    QApplication::setStyle(style);
  }
  style->delayMs = hintDelayMs(settings_.showHints != 0);
}

// Watches the table window for Hide and the three lists for FocusIn. It only takes note of these
// events and passes them on to the base class, so the widgets still get them.
bool LobbyWindow::eventFilter(QObject* watched, QEvent* event) {
  if (link_ && table_ && watched == table_.get() && event->type() == QEvent::Hide) {
    sim::TableState& state = table_->tableState();
    if (state.onlineGame || !state.opponentNick.empty()) {
      // There is no match flow to end the game yet: closing its table does.
      state.onlineGame = false;
      state.opponentNick.clear();
      // Called after the state is cleared, so whatever asks the table now finds no game. A second
      // Hide finds neither game nor opponent and does not report the end again.
      link_->tableClosed();
    }
    refreshLobbyButtons();
  }
  if (event->type() == QEvent::FocusIn) {
    QListWidget* players = playerPanel_->playerList;
    QListWidget* myOffers = offerPanel_->myOffers;
    QListWidget* offersToMe = offerPanel_->offersToMe;
    if (watched == players || watched == myOffers || watched == offersToMe) {
      // Moves the target of the action buttons to the list that got the focus, even if nothing in
      // it is selected yet.
      focusedList_ = watched == players    ? FocusedList::Players
                     : watched == myOffers ? FocusedList::MyOffers
                                           : FocusedList::OffersToMe;
      refreshLobbyButtons();
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void LobbyWindow::closeEvent(QCloseEvent* event) {
  // Disabled while a game result is being reported: that must finish first.
  if (!isEnabled()) {
    event->ignore();
    return;
  }
  settings_.ratingFilterOn = offerPanel_->ratingFilterBox->isChecked() ? 1 : 0;
  settings_.ratingFilterFrom = offerPanel_->ratingFrom->value();
  settings_.ratingFilterTo = offerPanel_->ratingTo->value();
  // Before the save, so the last position and size get into the file.
  rememberGeometry();
  saveSettings();
  // Before the quit: hiding the table ends a running game through eventFilter, which needs the
  // connection to report it.
  if (table_) table_->close();
  if (connected_) link_->quit(irc::QuitReason::Close, settings_.quitReason);
  event->accept();
  // A window can be closed more than once, and the signal must go out only for the first time.
  if (!closedOnce_) {
    closedOnce_ = true;
    emit closed();
  }
}

}  // namespace qv::lobby
