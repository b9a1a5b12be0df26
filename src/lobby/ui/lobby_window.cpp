#include "lobby/ui/lobby_window.h"
#include "lobby/ui/web_session.h"
#include "web/ui/connect_dialog.h"
#include "web/ui/player_info_window.h"
#include "web/ui/profile_editor.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFocusEvent>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdlib>

#include "files/local_lists.h"
#include "text/ui/message_dialog.h"
#include "lobby/ui/player_list_view.h"
#include "text/ui/qt_text.h"
#include "lobby/ui/ignore_list_dialog.h"
#include "lobby/ui/settings_dialog.h"
#include "lobby/ui/about_box.h"
#include "render/ui/table_window.h"
#include "text/captions.h"

namespace qv::lobby {
namespace {

// Message numbers used by the lobby.
constexpr int MsgMyOffers = 150;
constexpr int MsgOffersToMe = 151;
constexpr int MsgPersonalInfoNeedsLogin = 161;
constexpr int MsgNotWhileTableOpen = 167;
constexpr int MsgAddedToIgnoreList = 269;
constexpr int MsgDeletedFromIgnoreList = 270;
constexpr int MsgIgnoringOn = 271;
constexpr int MsgIgnoringOff = 272;

const QColor ListBackground(232, 232, 255);
const QColor ChatRed(255, 0, 0);

constexpr int BlinkMyOffers = 499;
constexpr int BlinkOffersToMe = 498;
constexpr int BlinkBoth = 500;

// Swallows tool tips while "Rodyti paaiškinimus virš objektų" is off.
class HintFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::ToolTip; }
};

void paintBackground(QWidget* w, const QColor& colour) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::Base, colour);
  w->setPalette(pal);
}

QToolButton* actionButton(QWidget* parent, const QString& glyph) {
  auto* b = new QToolButton(parent);
  b->setText(glyph);
  b->setFixedSize(30, 30);
  b->setAutoRaise(true);
  return b;
}

}  // namespace

LobbyWindow::LobbyWindow(files::Settings settings, files::DeveloperFlags flags, QWidget* parent)
    : QMainWindow(parent), settings_(std::move(settings)), flags_(flags) {
  setObjectName("TForm3");
  setWindowTitle(ui::captionText(text::MainWindowTitle));
  setMinimumSize(500, 400);
  setAttribute(Qt::WA_QuitOnClose, true);

  web_ = std::make_unique<WebSession>(*this);
  buildMenus();
  buildToolbar();
  buildCentral();

  blinkTimer_ = new QTimer(this);
  blinkTimer_->setInterval(500);
  connect(blinkTimer_, &QTimer::timeout, this, &LobbyWindow::blinkTick);
  // Started with the table window; its duties (observers, flood credit,
  // inactivity, idle disconnect) all need a connection.
  secondTimer_ = new QTimer(this);
  secondTimer_->setInterval(1000);
  connect(secondTimer_, &QTimer::timeout, this, [this] {
    if (!connected_) return;
    rememberGeometry();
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
  web_.reset();
  table_.reset();
}

bool LobbyWindow::saveSettings() {
  // The settings dialog saves through here: a changed proxy applies at once.
  web_->applyProxySettings();
  return files::saveSettings(files::settingsPath(), settings_);
}

void LobbyWindow::buildMenus() {
  QMenuBar* bar = menuBar();
  QMenu* game = bar->addMenu(QString());
  captions_.title(game, "Žaidimas");
  connectAction_ = game->addAction(QString());
  captions_.text(connectAction_, "Jungtis/registruotis...");
  connectAction_->setShortcut(Qt::Key_F2);
  quickConnectAction_ = game->addAction(QString());
  captions_.text(quickConnectAction_, "Greitas jungimasis");
  disconnectAction_ = game->addAction(QString());
  captions_.text(disconnectAction_, "Atsijungti");
  // Connecting needs the connect dialog and the IRC layer, which come later.
  connectAction_->setObjectName("menuConnect");
  quickConnectAction_->setObjectName("menuQuickConnect");
  connect(connectAction_, &QAction::triggered, this, [this] { web_->connectDialog().openDialog(); });
  connect(quickConnectAction_, &QAction::triggered, this, [this] { web_->quickConnect(); });
  disconnectAction_->setEnabled(false);
  game->addSeparator();
  QMenu* practice = game->addMenu(QString());
  captions_.title(practice, "Treniruotė", 1);
  QAction* pool = practice->addAction(QString());
  pool->setObjectName("menuPracticePool");
  captions_.text(pool, "Pulas-8");
  pool->setShortcut(Qt::Key_F5);
  connect(pool, &QAction::triggered, this, [this] { startPracticeGame(sim::GameKind::EightBall); });
  QAction* snooker = practice->addAction(QString());
  snooker->setObjectName("menuPracticeSnooker");
  captions_.text(snooker, "Snukeris");
  snooker->setShortcut(Qt::Key_F6);
  connect(snooker, &QAction::triggered, this, [this] { startPracticeGame(sim::GameKind::Snooker); });
  QAction* watchGames = game->addAction(QString());
  captions_.text(watchGames, "Peržiūrėti partijas...");
  watchGames->setShortcut(Qt::Key_F4);
  connect(watchGames, &QAction::triggered, this, &LobbyWindow::openSavedGames);
  game->addSeparator();
  QAction* exitAction = game->addAction(QString());
  captions_.text(exitAction, "Išeiti", 1);
  connect(exitAction, &QAction::triggered, this, &QWidget::close);

  QMenu* tournaments = bar->addMenu(QString());
  captions_.title(tournaments, "Turnyrai");
  QAction* participate = tournaments->addAction(QString());
  captions_.text(participate, "Dalyvauti/stebėti...");
  participate->setShortcut(Qt::Key_F8);
  QAction* vote = tournaments->addAction(QString());
  captions_.text(vote, "Pageidauti...");
  vote->setVisible(false);
  QAction* organise = tournaments->addAction(QString());
  captions_.text(organise, "Rengti...");
  organise->setShortcut(Qt::Key_F9);
  // The tournament windows come later.
  participate->setEnabled(false);
  organise->setEnabled(false);

  QMenu* settingsMenu = bar->addMenu(QString());
  captions_.title(settingsMenu, "Nustatymai", 1);
  QAction* settingsAction = settingsMenu->addAction(QString());
  settingsAction->setObjectName("menuSettings");
  captions_.text(settingsAction, "Nustatymai...");
  connect(settingsAction, &QAction::triggered, this, [this] {
    if (settingsDialog_) settingsDialog_->openDialog();
  });
  QAction* personal = settingsMenu->addAction(QString());
  personal->setObjectName("menuPersonalInfo");
  captions_.text(personal, "Asmeninė informacija...");
  connect(personal, &QAction::triggered, this, [this] {
    // The personal information editor needs a login.
    if (!web_->loggedIn()) {
      ui::showMessage(MsgPersonalInfoNeedsLogin, ui::DialogIcon::Information);
      return;
    }
    web_->personalEditor().openEditor();
  });
  QMenu* drawing = settingsMenu->addMenu(QString());
  captions_.title(drawing, "Vaizdavimas");
  auto* drawingGroup = new QActionGroup(this);
  openGlAction_ = drawing->addAction("OpenGl");
  openGlAction_->setObjectName("menuOpenGl");
  simpleDrawAction_ = drawing->addAction(QString());
  simpleDrawAction_->setObjectName("menuSimpleDrawing");
  captions_.text(simpleDrawAction_, "paprastas");
  for (QAction* a : {openGlAction_, simpleDrawAction_}) {
    a->setCheckable(true);
    drawingGroup->addAction(a);
  }
  connect(openGlAction_, &QAction::triggered, this, [this] { chooseRenderer(true); });
  connect(simpleDrawAction_, &QAction::triggered, this, [this] { chooseRenderer(false); });
  QMenu* language = settingsMenu->addMenu("Language/Kalba");
  auto* languageGroup = new QActionGroup(this);
  englishAction_ = language->addAction("English");
  englishAction_->setObjectName("menuEnglish");
  lithuanianAction_ = language->addAction("Lietuvių");
  lithuanianAction_->setObjectName("menuLithuanian");
  for (QAction* a : {englishAction_, lithuanianAction_}) {
    a->setCheckable(true);
    languageGroup->addAction(a);
  }
  connect(englishAction_, &QAction::triggered, this, [this] { switchLanguage(text::Language::English); });
  connect(lithuanianAction_, &QAction::triggered, this,
          [this] { switchLanguage(text::Language::Lithuanian); });

  QMenu* help = bar->addMenu(QString());
  captions_.title(help, "Pagalba");
  QAction* rules = help->addAction(QString());
  captions_.text(rules, "Trumpos taisyklės");
  connect(rules, &QAction::triggered, this, [this] {
    openSitePage(settings_.gameChoice == 2 ? "html/pagalba.htm#snukeris" : "html/pagalba.htm#pulas");
  });
  QAction* tournamentHelp = help->addAction(QString());
  captions_.text(tournamentHelp, "Turnyrai", 1);
  connect(tournamentHelp, &QAction::triggered, this, [this] { openSitePage("html/trnhelp.htm"); });
  QAction* about = help->addAction(QString());
  about->setObjectName("menuAbout");
  captions_.text(about, "Apie");
  connect(about, &QAction::triggered, this, [this] {
    if (aboutBox_) aboutBox_->openDialog();
  });
}

void LobbyWindow::buildToolbar() {
  QToolBar* bar = addToolBar("toolbar");
  bar->setObjectName("lobbyToolbar");
  bar->setMovable(false);
  bar->setFixedHeight(42);
  bar->setIconSize(QSize(32, 32));
  bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  const QStyle* st = style();

  QAction* connectButton = bar->addAction(st->standardIcon(QStyle::SP_DriveNetIcon), QString());
  connectButton->setObjectName("toolbarConnect");
  captions_.toolTip(connectButton, "Prisijungti/atsijungti");
  connectButton->setEnabled(false);  // shows the disconnected picture until IRC exists
  QAction* reconnect = bar->addAction(st->standardIcon(QStyle::SP_BrowserReload), QString());
  captions_.toolTip(reconnect, "Jungtis kitais parametrais/registruotis");
  reconnect->setObjectName("toolbarConnectDialog");
  connect(reconnect, &QAction::triggered, this, [this] { web_->connectDialog().openDialog(); });

  auto* practiceButton = new QToolButton(bar);
  practiceButton->setObjectName("toolbarPractice");
  practiceButton->setIcon(st->standardIcon(QStyle::SP_MediaPlay));
  practiceButton->setPopupMode(QToolButton::InstantPopup);
  captions_.toolTip(practiceButton, "Treniruotė", 0);
  auto* practiceMenu = new QMenu(practiceButton);
  // The second pair of game names in the caption table belongs to this pop-up.
  QAction* pool = practiceMenu->addAction(QString());
  pool->setObjectName("popupPracticePool");
  captions_.text(pool, "Pulas-8", 1);
  connect(pool, &QAction::triggered, this, [this] { startPracticeGame(sim::GameKind::EightBall); });
  QAction* snooker = practiceMenu->addAction(QString());
  snooker->setObjectName("popupPracticeSnooker");
  captions_.text(snooker, "Snukeris", 1);
  connect(snooker, &QAction::triggered, this, [this] { startPracticeGame(sim::GameKind::Snooker); });
  practiceButton->setMenu(practiceMenu);
  bar->addWidget(practiceButton);

  QAction* tournament = bar->addAction(st->standardIcon(QStyle::SP_FileDialogListView), QString());
  captions_.toolTip(tournament, "Dalyvauti turnyre");
  tournament->setEnabled(false);
  QAction* watch = bar->addAction(st->standardIcon(QStyle::SP_DirOpenIcon), QString());
  captions_.toolTip(watch, "Peržiūrėti žaistas partijas");
  connect(watch, &QAction::triggered, this, &LobbyWindow::openSavedGames);
  QAction* settingsButton = bar->addAction(st->standardIcon(QStyle::SP_FileDialogDetailedView), QString());
  settingsButton->setObjectName("toolbarSettings");
  captions_.toolTip(settingsButton, "Nustatymai", 0);
  connect(settingsButton, &QAction::triggered, this, [this] {
    if (settingsDialog_) settingsDialog_->openDialog();
  });
  QAction* rules = bar->addAction(st->standardIcon(QStyle::SP_DialogHelpButton), QString());
  captions_.toolTip(rules, "Žaidimo taisyklės");
  connect(rules, &QAction::triggered, this, [this] {
    openSitePage(settings_.gameChoice == 2 ? "html/pagalba.htm#snukeris" : "html/pagalba.htm#pulas");
  });
  QAction* exitButton = bar->addAction(st->standardIcon(QStyle::SP_DialogCloseButton), QString());
  exitButton->setObjectName("toolbarExit");
  captions_.toolTip(exitButton, "Išeiti", 0);
  connect(exitButton, &QAction::triggered, this, &QWidget::close);

  auto* spacer = new QWidget(bar);
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  bar->addWidget(spacer);
  auto* logo = new QToolButton(bar);
  logo->setText(ui::captionText(text::MainWindowTitle));
  logo->setAutoRaise(true);
  captions_.toolTip(logo, "Quorvanta puslapis internete");
  connect(logo, &QToolButton::clicked, this, [this] { openSitePage(QString()); });
  bar->addWidget(logo);
}

void LobbyWindow::buildCentral() {
  auto* central = new QWidget(this);
  auto* columns = new QHBoxLayout(central);
  columns->setContentsMargins(2, 2, 2, 2);

  // Chat area: tabs, text, input.
  auto* chatColumn = new QVBoxLayout;
  auto* tabRow = new QHBoxLayout;
  chatTabs_ = new QTabBar(central);
  chatTabs_->setObjectName("chatTabs");
  chatTabs_->addTab("#quorv");
  closeTabButton_ = new QToolButton(central);
  closeTabButton_->setObjectName("closeChatTab");
  closeTabButton_->setText("x");
  closeTabButton_->setFixedSize(18, 18);
  closeTabButton_->setEnabled(false);
  connect(chatTabs_, &QTabBar::currentChanged, this,
          [this](int index) { closeTabButton_->setEnabled(index > 0); });
  connect(closeTabButton_, &QToolButton::clicked, this, [this] {
    const int index = chatTabs_->currentIndex();
    if (index > 0) chatTabs_->removeTab(index);
  });
  tabRow->addWidget(chatTabs_, 1);
  tabRow->addWidget(closeTabButton_);
  chatColumn->addLayout(tabRow);
  chat_ = new QTextBrowser(central);
  chat_->setObjectName("lobbyChat");
  chat_->setReadOnly(true);
  chat_->setOpenLinks(false);
  paintBackground(chat_, ListBackground);
  chatColumn->addWidget(chat_, 1);
  input_ = new QLineEdit(central);
  input_->setObjectName("lobbyInput");
  input_->setMaxLength(200);
  chatColumn->addWidget(input_);
  // Tab from the input lands here and completes a nick (see completeNick).
  tabNickButton_ = new QPushButton("tabnick", central);
  tabNickButton_->setFixedSize(0, 0);
  tabNickButton_->installEventFilter(this);
  chatColumn->addWidget(tabNickButton_);
  setTabOrder(input_, tabNickButton_);
  rawLog_ = new QPlainTextEdit(central);
  rawLog_->setObjectName("rawLog");
  rawLog_->setReadOnly(true);
  rawLog_->hide();
  rawCommand_ = new QLineEdit(central);
  rawCommand_->setObjectName("rawCommand");
  rawCommand_->hide();
  chatColumn->addWidget(rawLog_);
  chatColumn->addWidget(rawCommand_);
  auto* testAdd = new QPushButton("Add", central);
  auto* testDeleteAll = new QPushButton("delall", central);
  testAdd->hide();
  testDeleteAll->hide();
  columns->addLayout(chatColumn, 3);

  // Player list, action buttons, offer pages.
  auto* listColumn = new QVBoxLayout;
  auto* sortRow = new QHBoxLayout;
  sortRow->setSpacing(0);
  sortByNameButton_ = new QPushButton(central);
  sortByNameButton_->setObjectName("sortByName");
  captions_.toolTip(sortByNameButton_, "Rikiuoti žaidėjus pagal vardą");
  sortByRatingButton_ = new QPushButton(central);
  sortByRatingButton_->setObjectName("sortByRating");
  captions_.toolTip(sortByRatingButton_, "Rikiuoti žaidėjus pagal reitingą");
  sortByRatingButton_->setFixedWidth(48);
  connect(sortByNameButton_, &QPushButton::clicked, this, [this] { sortButtonClicked(true); });
  connect(sortByRatingButton_, &QPushButton::clicked, this, [this] { sortButtonClicked(false); });
  sortRow->addWidget(sortByNameButton_, 1);
  sortRow->addWidget(sortByRatingButton_);
  listColumn->addLayout(sortRow);

  QFont listFont("Courier New");
  listFont.setStyleHint(QFont::Monospace);
  listFont.setPointSize(8);
  auto makeList = [&](const char* name, int itemHeight, const std::string* ownBaseName) {
    auto* list = new QListWidget(central);
    list->setObjectName(name);
    list->setFont(listFont);
    list->setUniformItemSizes(true);
    list->setItemDelegate(new PlayerItemDelegate(list, itemHeight, ownBaseName));
    paintBackground(list, ListBackground);
    list->installEventFilter(this);
    connect(list, &QListWidget::itemSelectionChanged, this, [this, list] {
      if (!list->selectedItems().isEmpty()) {
        focusedList_ = list == players_ ? FocusedList::Players
                       : list == myOffers_ ? FocusedList::MyOffers
                                           : FocusedList::OffersToMe;
      }
      refreshLobbyButtons();
    });
    return list;
  };
  players_ = makeList("playerList", 16, &settings_.loginName);
  listColumn->addWidget(players_, 2);

  auto* buttonRow = new QHBoxLayout;
  buttonRow->setSpacing(1);
  offerButton_ = actionButton(central, QString::fromUtf8("\u2192"));
  captions_.toolTip(offerButton_, "Siūlyti žaisti");
  takeBackButton_ = actionButton(central, QString::fromUtf8("\u2190"));
  captions_.toolTip(takeBackButton_, "Atsiimti pasiūlymą");
  acceptButton_ = actionButton(central, QString::fromUtf8("\u2713"));
  captions_.toolTip(acceptButton_, "Priimti pasiūlymą");
  refuseButton_ = actionButton(central, QString::fromUtf8("\u2717"));
  captions_.toolTip(refuseButton_, "Atmesti pasiūlymą");
  privateChatButton_ = actionButton(central, QString::fromUtf8("\u2709"));
  captions_.toolTip(privateChatButton_, "Kalbėtis privačiai");
  playerInfoButton_ = actionButton(central, "i");
  playerInfoButton_->setObjectName("playerInfoButton");
  captions_.toolTip(playerInfoButton_, "Informacija apie žaidėją");
  connect(playerInfoButton_, &QToolButton::clicked, this, [this] {
    const std::string item = refreshLobbyButtons();
    if (!item.empty()) web_->playerInformation().showInformation(baseNameOfItem(item), this);
  });
  observeButton_ = actionButton(central, QString::fromUtf8("\u25C9"));
  captions_.toolTip(observeButton_, "Stebėti kaip žaidžia");
  ignoreButton_ = actionButton(central, QString::fromUtf8("\u2298"));
  ignoreButton_->setObjectName("ignoreButton");
  captions_.toolTip(ignoreButton_, "Ignoravimas");
  ignoreButton_->setPopupMode(QToolButton::InstantPopup);
  auto* ignoreMenu = new QMenu(ignoreButton_);
  ignorePlayerAction_ = ignoreMenu->addAction(QString());
  captions_.text(ignorePlayerAction_, "Ignoruoti žaidėją");
  connect(ignorePlayerAction_, &QAction::triggered, this, [this] { ignoreSelected(true); });
  unignorePlayerAction_ = ignoreMenu->addAction(QString());
  captions_.text(unignorePlayerAction_, "Ištrinti iš ignoruojamų sąrašo");
  connect(unignorePlayerAction_, &QAction::triggered, this, [this] { ignoreSelected(false); });
  ignoreListAction_ = ignoreMenu->addAction(QString());
  ignoreListAction_->setObjectName("menuIgnoreList");
  captions_.text(ignoreListAction_, "Ignoruojamų sąrašas");
  connect(ignoreListAction_, &QAction::triggered, this, [this] {
    if (ignoreListDialog_) ignoreListDialog_->openDialog();
  });
  ignoringOnAction_ = ignoreMenu->addAction(QString());
  ignoringOnAction_->setObjectName("menuIgnoringOn");
  captions_.text(ignoringOnAction_, "Ignoruoti žaidėjus sąraše");
  ignoringOnAction_->setCheckable(true);
  connect(ignoringOnAction_, &QAction::triggered, this, &LobbyWindow::toggleIgnoring);
  ignoreButton_->setMenu(ignoreMenu);
  // The buttons follow the selection rules of the player list.
  for (QToolButton* b : {offerButton_, takeBackButton_, acceptButton_, refuseButton_, privateChatButton_,
                         playerInfoButton_, observeButton_, ignoreButton_})
    buttonRow->addWidget(b);
  connect(privateChatButton_, &QToolButton::clicked, this, [this] {
    const std::string item = refreshLobbyButtons();
    if (!item.empty()) openPrivateChat(ui::toQString(baseNameOfItem(item)));
  });
  buttonRow->addStretch(1);
  listColumn->addLayout(buttonRow);

  offerPages_ = new QTabWidget(central);
  offerPages_->setObjectName("offerPages");
  offersToMe_ = makeList("offersToMe", 14, nullptr);
  myOffers_ = makeList("myOffers", 14, nullptr);
  offerPages_->addTab(offersToMe_, QString());
  offerPages_->addTab(myOffers_, QString());
  // The page captions carry a blank after the name; blinking moves it.
  captions_.bind(offerPages_, "Siūlo man", [this](const QString& s) { offerPages_->setTabText(0, s + " "); });
  captions_.bind(offerPages_, "Siūlau aš", [this](const QString& s) { offerPages_->setTabText(1, s + " "); });

  auto* other = new QWidget(offerPages_);
  auto* otherLayout = new QVBoxLayout(other);
  refuseAllBox_ = new QCheckBox(other);
  refuseAllBox_->setObjectName("refuseAllOffers");
  captions_.text(refuseAllBox_, "Nenoriu pasiūlymų");
  otherLayout->addWidget(refuseAllBox_);
  auto* reasonRow = new QHBoxLayout;
  auto* reasonLabel = new QLabel(other);
  captions_.text(reasonLabel, "Priežastis:");
  refuseReason_ = new QLineEdit(other);
  refuseReason_->setObjectName("refuseReason");
  refuseReason_->setMaxLength(30);
  // The default reason follows the language until the user types another.
  captions_.bind(refuseReason_, "šiaip", [this](const QString& s) {
    const QString now = refuseReason_->text();
    if (now.isEmpty() || now == ui::captionText("šiaip") ||
        now == ui::captionText(text::captionFor(text::Language::English, "TForm3", "šiaip")))
      refuseReason_->setText(s);
  });
  reasonRow->addWidget(reasonLabel);
  reasonRow->addWidget(refuseReason_, 1);
  otherLayout->addLayout(reasonRow);
  ratingFilterBox_ = new QCheckBox(other);
  ratingFilterBox_->setObjectName("ratingFilter");
  captions_.text(ratingFilterBox_, "Reitingų filtras:");
  otherLayout->addWidget(ratingFilterBox_);
  auto* boundsRow = new QHBoxLayout;
  auto* fromLabel = new QLabel(other);
  captions_.text(fromLabel, "Nuo:");
  auto* toLabel = new QLabel(other);
  captions_.text(toLabel, "Iki:");
  ratingFrom_ = new QSpinBox(other);
  ratingFrom_->setObjectName("ratingFrom");
  ratingTo_ = new QSpinBox(other);
  ratingTo_->setObjectName("ratingTo");
  for (QSpinBox* box : {ratingFrom_, ratingTo_}) {
    box->setRange(1000, 3000);
    box->setSingleStep(20);
  }
  boundsRow->addWidget(fromLabel);
  boundsRow->addWidget(ratingFrom_);
  boundsRow->addWidget(toLabel);
  boundsRow->addWidget(ratingTo_);
  otherLayout->addLayout(boundsRow);
  otherLayout->addStretch(1);
  offerPages_->addTab(other, QString());
  captions_.tab(offerPages_, 2, "Kita");
  connect(offerPages_, &QTabWidget::currentChanged, this, &LobbyWindow::offerPageChanged);
  listColumn->addWidget(offerPages_, 1);

  ratingFilterBox_->setChecked(settings_.ratingFilterOn != 0);
  ratingFrom_->setValue(settings_.ratingFilterFrom);
  ratingTo_->setValue(settings_.ratingFilterTo);

  columns->addLayout(listColumn, 2);
  setCentralWidget(central);
}

void LobbyWindow::placeFromSettings() {
  const files::WindowRect& r = settings_.lobbyRect;
  resize(std::max(r.width, minimumWidth()), std::max(r.height, minimumHeight()));
  QPoint at(r.left, r.top);
  // A position left over from a screen that is gone would hide the window.
  if (!QGuiApplication::screenAt(at + QPoint(20, 20))) at = QPoint(50, 100);
  move(at);
  if (settings_.lobbyMaximized) setWindowState(windowState() | Qt::WindowMaximized);
}

void LobbyWindow::rememberGeometry() {
  settings_.lobbyMaximized = isMaximized() ? 1 : 0;
  if (isMaximized() || isMinimized()) return;
  settings_.lobbyRect = {pos().x(), pos().y(), width(), height()};
}

void LobbyWindow::applyFlagsToMenus() {
  const bool english = settings_.language == static_cast<int>(text::Language::English);
  (english ? englishAction_ : lithuanianAction_)->setChecked(true);
  (settings_.useOpenGL && !flags_.forceSoftDraw ? openGlAction_ : simpleDrawAction_)->setChecked(true);
  ignoringOnAction_->setChecked(settings_.ignoreListOn != 0);
}

void LobbyWindow::setTableWindow(std::unique_ptr<render::TableWindow> window) {
  table_ = std::move(window);
  secondTimer_->start();
}

void LobbyWindow::setSettingsDialog(SettingsDialog* dialog) { settingsDialog_ = dialog; }

void LobbyWindow::setSavedGamesBrowser(files::SavedGamesBrowser* browser) {
  savedGames_ = browser;
  if (table_) connect(table_.get(), &render::TableWindow::openAnotherGameRequested, this, &LobbyWindow::openSavedGames);
}

void LobbyWindow::openSavedGames() {
  if (!savedGames_) return;
  savedGames_->setWindowModality(Qt::ApplicationModal);
  savedGames_->show();
  savedGames_->raise();
  savedGames_->activateWindow();
}
void LobbyWindow::setAboutBox(AboutBox* dialog) { aboutBox_ = dialog; }
void LobbyWindow::setIgnoreListDialog(IgnoreListDialog* dialog) { ignoreListDialog_ = dialog; }
SettingsDialog* LobbyWindow::settingsDialog() const { return settingsDialog_; }
AboutBox* LobbyWindow::aboutBox() const { return aboutBox_; }
IgnoreListDialog* LobbyWindow::ignoreListDialog() const { return ignoreListDialog_; }

void LobbyWindow::switchLanguage(text::Language lang) {
  settings_.language = static_cast<std::int32_t>(lang);
  (lang == text::Language::English ? englishAction_ : lithuanianAction_)->setChecked(true);
  text::setLanguage(lang);
  applyLanguageEverywhere();
  saveSettings();
}

void LobbyWindow::applyLanguageEverywhere() {
  const text::Language lang = text::language();
  captions_.apply(lang);
  setWindowTitle(ui::captionText(text::MainWindowTitle));
  if (table_) table_->applyLanguage();
  if (settingsDialog_) settingsDialog_->applyLanguage();
  if (savedGames_) savedGames_->applyLanguage();
  if (aboutBox_) aboutBox_->applyLanguage();
  if (ignoreListDialog_) ignoreListDialog_->applyLanguage();
  web_->applyLanguage();
}

void LobbyWindow::startPracticeGame(sim::GameKind kind) {
  if (!table_) return;
  if (table_->isVisible()) {
    table_->raise();
    table_->activateWindow();
    return;
  }
  table_->startPractice(kind);
}

void LobbyWindow::scrollChatToEnd() { chat_->moveCursor(QTextCursor::End); }

void LobbyWindow::appendChatLine(const QString& line, const QColor& colour) {
  chat_->append(QStringLiteral("<span style=\"color:%1\">%2</span>")
                    .arg(colour.name(), line.toHtmlEscaped()));
}

SortMode LobbyWindow::sortMode() const { return sortModeFromCode(settings_.lobbyListOrder); }

void LobbyWindow::showSortCaptions() {
  const SortButtonCaptions c = sortButtonCaptions(sortMode());
  sortByNameButton_->setText(ui::toQString(c.nameButton));
  sortByRatingButton_->setText(ui::toQString(c.ratingButton));
}

void LobbyWindow::sortButtonClicked(bool nameButton) {
  const SortMode mode = nameButton ? afterNameButton(sortMode()) : afterRatingButton(sortMode());
  settings_.lobbyListOrder = static_cast<std::int32_t>(mode);
  showSortCaptions();
  std::vector<std::string> items = playerItems();
  sortPlayerList(items, mode);
  rebuildPlayerList(items);
  saveSettings();
}

std::vector<std::string> LobbyWindow::playerItems() const {
  std::vector<std::string> items;
  for (int i = 0; i < players_->count(); ++i) items.push_back(ui::fromQString(players_->item(i)->text()));
  return items;
}

void LobbyWindow::rebuildPlayerList(const std::vector<std::string>& items) {
  const QString selected = players_->currentItem() ? players_->currentItem()->text() : QString();
  players_->setUpdatesEnabled(false);
  players_->clear();
  for (const std::string& item : items) {
    auto* row = new QListWidgetItem(ui::toQString(item));
    const Rgb c = ratingColour(ratingOfItem(item));
    row->setForeground(QColor(c.r, c.g, c.b));
    players_->addItem(row);
    if (row->text() == selected) players_->setCurrentItem(row);
  }
  players_->setUpdatesEnabled(true);
  refreshLobbyButtons();
}

void LobbyWindow::insertPlayer(std::string_view nickWithoutSuffix) {
  std::string item = itemForNick(nickWithoutSuffix);
  if (item.empty()) return;
  std::vector<std::string> items = playerItems();
  if (std::find(items.begin(), items.end(), item) != items.end()) return;
  insertPlayerItem(items, std::move(item), sortMode());
  rebuildPlayerList(items);
}

void LobbyWindow::removePlayer(std::string_view nickWithoutSuffix) {
  std::vector<std::string> items = playerItems();
  if (!removePlayerItem(items, nickWithoutSuffix)) return;
  const int scroll = players_->verticalScrollBar()->value();
  rebuildPlayerList(items);
  players_->verticalScrollBar()->setValue(scroll);
}

void LobbyWindow::clearPlayers() { rebuildPlayerList({}); }

void LobbyWindow::openPrivateChat(const QString& baseName) {
  for (int i = 1; i < chatTabs_->count(); ++i) {
    if (chatTabs_->tabText(i) == baseName) {
      chatTabs_->setCurrentIndex(i);
      input_->setFocus();
      return;
    }
  }
  chatTabs_->setCurrentIndex(chatTabs_->addTab(baseName));
  closeTabButton_->setEnabled(true);
  input_->setFocus();
}

std::string LobbyWindow::refreshLobbyButtons() {
  LobbySelection s;
  s.focus = focusedList_;
  QListWidget* focused = focusedList_ == FocusedList::Players    ? players_
                         : focusedList_ == FocusedList::MyOffers ? myOffers_
                         : focusedList_ == FocusedList::OffersToMe ? offersToMe_
                                                                   : nullptr;
  if (focused && focused->currentItem() && focused->currentItem()->isSelected())
    s.item = ui::fromQString(focused->currentItem()->text());
  auto contains = [](QListWidget* list, const std::string& item) {
    return !list->findItems(ui::toQString(item), Qt::MatchExactly).isEmpty();
  };
  s.inMyOffers = !s.item.empty() && contains(myOffers_, s.item);
  s.inOffersToMe = !s.item.empty() && contains(offersToMe_, s.item);
  s.myOffersEmpty = myOffers_->count() == 0;
  s.tableShown = table_ && table_->isVisible();
  s.snookerChosen = settings_.gameChoice == 2;
  s.ownBaseName = settings_.loginName;

  const LobbyButtons b = lobbyButtons(s);
  offerButton_->setEnabled(b.offer);
  takeBackButton_->setEnabled(b.takeBack);
  acceptButton_->setEnabled(b.accept);
  refuseButton_->setEnabled(b.refuse);
  privateChatButton_->setEnabled(b.privateChat);
  playerInfoButton_->setEnabled(b.playerInfo);
  observeButton_->setEnabled(b.observe);
  ignorePlayerAction_->setEnabled(b.ignoreItems);
  unignorePlayerAction_->setEnabled(b.ignoreItems);
  const QSignalBlocker blockPlayers(players_), blockMine(myOffers_), blockTheirs(offersToMe_);
  if (b.clearPlayers) players_->clearSelection();
  if (b.clearMyOffers) myOffers_->clearSelection();
  if (b.clearOffersToMe) offersToMe_->clearSelection();
  setWindowTitle(ui::toQString(lobbyCaption(connected_, settings_.loginName, static_cast<std::size_t>(players_->count()))));
  return s.item;
}

void LobbyWindow::offerPageChanged(int index) {
  blinkTimer_->stop();
  resetOfferPageCaptions();
  QListWidget* list = index == 0 ? offersToMe_ : index == 1 ? myOffers_ : nullptr;
  if (list && list->count() > 0 && list->selectedItems().isEmpty()) {
    list->setCurrentRow(0);
    list->setFocus();
  }
  refreshLobbyButtons();
}

void LobbyWindow::resetOfferPageCaptions() {
  offerPages_->setTabText(0, ui::messageText(MsgOffersToMe) + " ");
  offerPages_->setTabText(1, ui::messageText(MsgMyOffers) + " ");
}

void LobbyWindow::startBlink(int code) {
  blinkCode_ = code;
  blinkTimer_->start();
}

void LobbyWindow::blinkTick() {
  blinkPhase_ = !blinkPhase_;
  auto blink = [this](int tab, int messageIndex) {
    const QString name = ui::messageText(messageIndex);
    offerPages_->setTabText(tab, blinkPhase_ ? " " + name : name + " ");
  };
  if (blinkCode_ == BlinkMyOffers || blinkCode_ == BlinkBoth) blink(1, MsgMyOffers);
  if (blinkCode_ == BlinkOffersToMe || blinkCode_ == BlinkBoth) blink(0, MsgOffersToMe);
  if (!isActiveWindow()) QApplication::alert(this);
  const bool keepBlinking =
      offersToMe_->count() > 0 && (offerPages_->currentIndex() != 0 || !isActiveWindow());
  if (!keepBlinking) {
    blinkTimer_->stop();
    offerPages_->setTabText(0, ui::messageText(MsgOffersToMe) + " ");
  }
}

void LobbyWindow::deferInputAction(int code) {
  QTimer::singleShot(0, this, [this, code] {
    if (code == 8) input_->clear();
    if (code == 9) input_->end(false);
  });
}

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
}

void LobbyWindow::toggleIgnoring() {
  settings_.ignoreListOn = settings_.ignoreListOn ? 0 : 1;
  ignoringOnAction_->setChecked(settings_.ignoreListOn != 0);
  saveSettings();
  appendChatLine(ui::messageText(settings_.ignoreListOn ? MsgIgnoringOn : MsgIgnoringOff), ChatRed);
}

void LobbyWindow::chooseRenderer(bool openGl) {
  if (table_ && table_->isVisible()) {
    ui::showMessage(MsgNotWhileTableOpen, ui::DialogIcon::Warning);
    applyFlagsToMenus();  // put the tick back where it was
    return;
  }
  settings_.useOpenGL = openGl ? 1 : 0;
  applyFlagsToMenus();
  saveSettings();
}

QString LobbyWindow::siteBaseUrl() {
  QString base = qEnvironmentVariable("QUORVANTA_SERVICE_URL");
  if (base.isEmpty()) base = "http://127.0.0.1:8080/";
  if (!base.endsWith('/')) base += '/';
  return base;
}

void LobbyWindow::openSitePage(const QString& path) { QDesktopServices::openUrl(QUrl(siteBaseUrl() + path)); }

void LobbyWindow::completeNick() {
  const std::string completed = lobby::completeNick(ui::fromQString(input_->text()), playerItems());
  input_->setText(ui::toQString(completed));
  input_->end(false);
}

void LobbyWindow::applyHintSetting() {
  if (settings_.showHints) {
    delete hintFilter_;
    hintFilter_ = nullptr;
  } else if (!hintFilter_) {
    hintFilter_ = new HintFilter(this);
    qApp->installEventFilter(hintFilter_);
  }
}

bool LobbyWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    if (watched == tabNickButton_) {
      input_->setFocus();
      completeNick();
      return true;
    }
    if (watched == players_ || watched == myOffers_ || watched == offersToMe_) {
      focusedList_ = watched == players_ ? FocusedList::Players
                     : watched == myOffers_ ? FocusedList::MyOffers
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
  settings_.ratingFilterOn = ratingFilterBox_->isChecked() ? 1 : 0;
  settings_.ratingFilterFrom = ratingFrom_->value();
  settings_.ratingFilterTo = ratingTo_->value();
  rememberGeometry();
  saveSettings();
  if (table_) table_->close();
  event->accept();
  if (!closedOnce_) {
    closedOnce_ = true;
    emit closed();
  }
}

}  // namespace qv::lobby
