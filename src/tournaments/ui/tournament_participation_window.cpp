/*
 * Builds the participation window's pages once and then refills them from the participation held
 * by the link. Clicks and typed lines go out through the link, or through its host for player
 * information and observing; the handlers for them change no list here. Full refills go through
 * rebuild, which calls the narrower refreshes: refreshLists for players and offers,
 * rebuildOpponents for the opponents text and tick for what depends on the clock. Closing the
 * window, with or without the question, ends by telling the link.
 */
#include "tournaments/ui/tournament_participation_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "irc/net/lobby_connection.h"
#include "irc/ui/chat_input.h"
#include "irc/ui/chat_view.h"
#include "text/messages.h"
#include "text/ui/message_dialog.h"
#include "text/ui/qt_text.h"
#include "tournaments/bracket_text.h"
#include "tournaments/tournament_forms.h"
#include "tournaments/ui/bracket_view.h"
#include "tournaments/ui/tournament_link.h"

namespace qv::trn {

namespace {
constexpr int MsgCloseChat = 231;
constexpr int MsgOpponentsOf = 145;
// Also the number of entries rebuild reads from informationValues, which must supply at least this
// many. Rows 4 and 9 are rewritten by tick.
constexpr int GridRows = 20;  // rows 0-19 of the information grid
// These follow the order of the addTab calls in build; the parameters page comes third and is
// given as a plain 2 there.
constexpr int SchemePage = 0, ChatPage = 1;
}  // namespace

// The widgets must exist before rebuild writes into them, so build runs first. The link has to be
// able to answer participation() and nowMs() already at this point.
TournamentParticipationWindow::TournamentParticipationWindow(TournamentLink& link, QWidget* parent)
    : QWidget(parent, Qt::Window), link_(link) {
  setObjectName(QStringLiteral("TForm12"));
  build();
  resize(760, 540);
  rebuild();
}

// The widgets belong to their Qt parents, which delete them, so nothing has to be freed here.
TournamentParticipationWindow::~TournamentParticipationWindow() = default;

// Creates every widget once, page by page. Tabs are added with empty titles and the caption binder
// is then given their index, so moving an addTab call means changing the index too.
void TournamentParticipationWindow::build() {
  captions_.windowTitle(this, "Dalyvavimas");
  auto* layout = new QVBoxLayout(this);
  pages_ = new QTabWidget(this);
  pages_->setObjectName(QStringLiteral("pages"));
  layout->addWidget(pages_);

  // Schema
  bracket_ = new BracketView;
  pages_->addTab(bracket_, QString());
  captions_.tab(pages_, SchemePage, "Schema");

  // Pokalbiai
  auto* chatPage = new QWidget;
  auto* chatLayout = new QHBoxLayout(chatPage);
  auto* talk = new QVBoxLayout;
  chat_ = new irc::ui::ChatView(chatPage);
  chat_->setObjectName(QStringLiteral("tournamentChatView"));
  input_ = new irc::ui::ChatInput(chatPage);
  input_->setObjectName(QStringLiteral("tournamentChatInput"));
  talk->addWidget(chat_, 1);
  talk->addWidget(input_);
  chatLayout->addLayout(talk, 3);
  // The typed line is only handed to the link; it is not added to the chat view here, so it shows
  // up when appendChat is called.
  connect(input_, &irc::ui::ChatInput::lineEntered, this,
          [this](const QString& line) { link_.chatInput(ui::fromQString(line)); });
  connect(chat_, &irc::ui::ChatView::released, this, [this] { input_->setFocus(); });

  auto* side = new QVBoxLayout;
  players_ = new QListWidget(chatPage);
  players_->setObjectName(QStringLiteral("tournamentPlayers"));
  side->addWidget(players_, 2);
  auto* sortRow = new QHBoxLayout;
  auto* byName = new QPushButton(chatPage);
  byName->setObjectName(QStringLiteral("sortByName"));
  captions_.toolTip(byName, "Rikiuoti žaidėjus pagal vardą");
  byName->setText(QStringLiteral("A-Z"));
  auto* byRating = new QPushButton(chatPage);
  byRating->setObjectName(QStringLiteral("sortByRating"));
  captions_.toolTip(byRating, "Rikiuoti žaidėjus pagal reitingą");
  byRating->setText(QStringLiteral("1-9"));
  sortRow->addWidget(byName);
  sortRow->addWidget(byRating);
  side->addLayout(sortRow);
  // The flag picks the order: false for the name, true for the rating. The rows stay as they are
  // until the player list is filled again.
  connect(byName, &QPushButton::clicked, this, [this] { link_.setPlayerOrder(false); });
  connect(byRating, &QPushButton::clicked, this, [this] { link_.setPlayerOrder(true); });

  auto* offerTabs = new QTabWidget(chatPage);
  offersToMe_ = new QListWidget;
  offersToMe_->setObjectName(QStringLiteral("offersToMe"));
  myOffers_ = new QListWidget;
  myOffers_->setObjectName(QStringLiteral("myOffers"));
  offerTabs->addTab(offersToMe_, QString());
  offerTabs->addTab(myOffers_, QString());
  captions_.tab(offerTabs, 0, "Siūlo man");
  captions_.tab(offerTabs, 1, "Siūlau aš");
  side->addWidget(offerTabs, 1);
  // A double click does the same as the accept button, for the current row of the offers made to
  // this player.
  connect(offersToMe_, &QListWidget::itemDoubleClicked, this, [this] {
    if (const auto p = chosenPlayer(offersToMe_)) link_.acceptOffer(*p);
  });

  // Puts each button into the side column as it is called, so the order of the calls below is the
  // order on screen. It captures locals by reference and must not be kept beyond build.
  auto button = [&](const char* name, std::string_view caption) {
    auto* b = new QPushButton(chatPage);
    b->setObjectName(QString::fromLatin1(name));
    captions_.text(b, caption);
    side->addWidget(b);
    return b;
  };
  connect(button("offer", "Siūlyti žaisti"), &QPushButton::clicked, this, [this] {
    if (const auto p = chosenPlayer(players_)) link_.offer(*p);
  });
  // Each button reads the list its action concerns: offering, information and observing use the
  // players, taking back uses the own offers, accepting and refusing use the offers received. With
  // no current row the click does nothing.
  connect(button("takeBack", "Atsiimti pasiūlymą"), &QPushButton::clicked, this, [this] {
    if (const auto p = chosenPlayer(myOffers_)) link_.takeBack(*p);
  });
  connect(button("accept", "Priimti pasiūlymą"), &QPushButton::clicked, this, [this] {
    if (const auto p = chosenPlayer(offersToMe_)) link_.acceptOffer(*p);
  });
  connect(button("refuse", "Atmesti pasiūlymą"), &QPushButton::clicked, this, [this] {
    if (const auto p = chosenPlayer(offersToMe_)) link_.refuse(*p);
  });
  connect(button("playerInfo", "Informacija apie žaidėją"), &QPushButton::clicked, this, [this] {
    if (const auto p = chosenPlayer(players_)) link_.host().showPlayerInformation(p->name);
  });
  connect(button("observe", "Stebėti kaip žaidžia"), &QPushButton::clicked, this, [this] {
    // Observing needs more than a choice: the player read from the row must also be marked as
    // playing.
    if (const auto p = chosenPlayer(players_); p && p->playing) link_.host().observe(*p);
  });
  chatLayout->addLayout(side, 1);
  pages_->addTab(chatPage, QString());
  captions_.tab(pages_, ChatPage, "Pokalbiai");

  // Parametrai
  auto* params = new QWidget;
  auto* paramsLayout = new QGridLayout(params);
  auto* infoLabel = new QLabel(params);
  captions_.text(infoLabel, "Turnyro informacija");
  grid_ = new QTableWidget(GridRows, 2, params);
  grid_->setObjectName(QStringLiteral("participationGrid"));
  grid_->horizontalHeader()->hide();
  grid_->verticalHeader()->hide();
  grid_->horizontalHeader()->setStretchLastSection(true);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // A new table has no items, and item() would return null for its cells. Filling both columns
  // here lets rebuild, tick and applyLanguage call setText on them without a check.
  for (int r = 0; r < GridRows; ++r) {
    grid_->setItem(r, 0, new QTableWidgetItem(ui::toQString(informationLabel(r))));
    grid_->setItem(r, 1, new QTableWidgetItem);
  }
  auto* timeRow = new QHBoxLayout;
  auto* timeLabel = new QLabel(params);
  captions_.text(timeLabel, "Serverio laikas:");
  serverTime_ = new QLabel(params);
  serverTime_->setObjectName(QStringLiteral("serverTime"));
  timeRow->addWidget(timeLabel);
  timeRow->addWidget(serverTime_, 1);
  auto* playersLabel = new QLabel(params);
  captions_.text(playersLabel, "Turnyro dalyviai");
  participants_ = new QListWidget(params);
  participants_->setObjectName(QStringLiteral("participants"));
  auto* refresh = new QPushButton(params);
  refresh->setObjectName(QStringLiteral("refresh"));
  captions_.text(refresh, "Atnaujinti");
  connect(refresh, &QPushButton::clicked, this, [this] { link_.refreshParticipation(); });
  auto* opponentsLabel = new QLabel(params);
  captions_.text(opponentsLabel, "Oponentai:");
  onlyMine_ = new QCheckBox(params);
  onlyMine_->setObjectName(QStringLiteral("onlyMine"));
  // Ticked before the toggled signal is connected; otherwise the change would run rebuildOpponents
  // while opponents_ is still null.
  onlyMine_->setChecked(true);
  captions_.text(onlyMine_, "Rodyti tik mano");
  connect(onlyMine_, &QCheckBox::toggled, this, [this] { rebuildOpponents(); });
  opponents_ = new QPlainTextEdit(params);
  opponents_->setObjectName(QStringLiteral("opponents"));
  opponents_->setReadOnly(true);
  paramsLayout->addWidget(infoLabel, 0, 0);
  paramsLayout->addWidget(grid_, 1, 0, 3, 1);
  paramsLayout->addLayout(timeRow, 4, 0);
  paramsLayout->addWidget(playersLabel, 0, 1);
  paramsLayout->addWidget(participants_, 1, 1);
  paramsLayout->addWidget(refresh, 2, 1);
  auto* opponentsHeader = new QHBoxLayout;
  opponentsHeader->addWidget(opponentsLabel);
  opponentsHeader->addWidget(onlyMine_);
  paramsLayout->addLayout(opponentsHeader, 0, 2);
  paramsLayout->addWidget(opponents_, 1, 2, 3, 1);
  pages_->addTab(params, QString());
  captions_.tab(pages_, 2, "Parametrai");
}

// The binder renews the captions bound to it, but the grid's row labels are plain items and are
// set again by hand. The rebuild then renews texts composed from messages, such as the heading of
// the opponents box.
void TournamentParticipationWindow::applyLanguage(text::Language lang) {
  captions_.apply(lang);
  for (int r = 0; r < GridRows; ++r) grid_->item(r, 0)->setText(ui::toQString(informationLabel(r)));
  rebuild();
}

// The player is recovered by parsing the row's text, so the lists passed in must hold text in the
// form that parseListItem reads. Returns nullopt when no row is current.
std::optional<irc::PlayerNick> TournamentParticipationWindow::chosenPlayer(QListWidget* list) const {
  const QListWidgetItem* item = list->currentItem();
  if (!item) return std::nullopt;
  return irc::parseListItem(ui::fromQString(item->text()));
}

void TournamentParticipationWindow::refreshLists() {
  const Participation& p = link_.participation();
  // Refills a list and keeps the choice by text, not by row number. The text is copied first
  // because clear() deletes the items. A player whose row text has changed loses the choice; if
  // two rows have the same text, the later one becomes current.
  auto fill = [](QListWidget* list, const std::vector<std::string>& items) {
    const QString keep = list->currentItem() ? list->currentItem()->text() : QString();
    list->clear();
    for (const std::string& item : items) {
      auto* row = new QListWidgetItem(ui::toQString(item), list);
      if (row->text() == keep) list->setCurrentItem(row);
    }
  };
  fill(players_, p.playerItems());
  // Without a lobby connection both vectors stay empty, and filling from them clears the offer
  // lists.
  std::vector<std::string> toMe, mine;
  if (irc::LobbyConnection* connection = link_.host().connection()) {
    for (const irc::PlayerNick& n : p.tournamentOnly(connection->client().offersToMe())) toMe.push_back(n.listItem());
    for (const irc::PlayerNick& n : p.tournamentOnly(connection->client().myOffers())) mine.push_back(n.listItem());
  }
  fill(offersToMe_, toMe);
  fill(myOffers_, mine);
}

void TournamentParticipationWindow::rebuild() {
  const Participation& p = link_.participation();
  refreshLists();
  participants_->clear();
  // Both conditions are needed: an active participation may not have its data yet. Until then the
  // value column is blanked and the participants and the scheme stay empty.
  const bool known = p.active() && p.hasData();
  const TournamentRecord& r = p.record();
  const Bracket bracket = parseBracket(p.bracketText());
  if (known) {
    const auto values = informationValues(p.id(), bracket, r);
    for (int row = 0; row < GridRows; ++row)
      grid_->item(row, 1)->setText(ui::toQString(values[static_cast<std::size_t>(row)]));
    for (const ParticipantLine& line : participantLines(bracket, r))
      new QListWidgetItem(ui::toQString(line.text), participants_);
  } else {
    for (int row = 0; row < GridRows; ++row) grid_->item(row, 1)->setText(QString());
  }
  // Known data alone does not draw the scheme: with status 1 it is cleared, while the grid and the
  // participants are still filled.
  if (known && r.status() != 1)
    bracket_->showBracket(bracket, {r.teams(), r.pairing(), r.winsNeeded(), r.round()});
  else
    bracket_->clear();
  rebuildOpponents();
  // Runs after the grid is filled, so that the countdown texts replace the values just written to
  // rows 4 and 9.
  tick();
}

// The box is emptied before the checks, so every early return leaves it blank. Only a
// participation with data and status 2 gets any text.
void TournamentParticipationWindow::rebuildOpponents() {
  const Participation& p = link_.participation();
  opponents_->clear();
  if (!p.active() || !p.hasData() || p.record().status() != 2) return;
  const std::string suffix = text::message(MsgOpponentsOf);
  QString text;
  // The own view is a heading of the nick plus the message suffix, then one line per opponent: two
  // opponents give three lines. The other view takes its whole text from roundOpponentsText.
  if (onlyMine_->isChecked()) {
    text += ui::toQString(link_.ownNick() + suffix) + QLatin1Char('\n');
    for (const std::string& o : p.ownOpponents()) text += ui::toQString(o) + QLatin1Char('\n');
  } else {
    text = ui::toQString(roundOpponentsText(parseBracket(p.bracketText()), p.record(), suffix, 1));
  }
  opponents_->setPlainText(text);
}

// One reading of the clock serves the server time and both countdowns, so they agree with each
// other. The time label is blank while the server time is unknown; the countdown cells are left
// alone without active data.
void TournamentParticipationWindow::tick() {
  const Participation& p = link_.participation();
  const std::int64_t now = link_.nowMs();
  const std::optional<std::int64_t> seconds = p.serverSeconds(now);
  serverTime_->setText(seconds ? serverTimeText(*seconds) : QString());
  if (p.active() && p.hasData()) {
    grid_->item(4, 1)->setText(ui::toQString(p.roundCountdownText(now)));
    grid_->item(9, 1)->setText(ui::toQString(p.startCountdownText(now)));
  }
}

void TournamentParticipationWindow::appendChat(const QString& line, const QColor& colour) {
  chat_->appendChatLine(line, colour);
}

void TournamentParticipationWindow::clearChat() { chat_->clear(); }

// Works from any state of the window: a hidden one is shown, and one behind others is brought
// forward and activated.
void TournamentParticipationWindow::showChatPage() {
  pages_->setCurrentIndex(ChatPage);
  show();
  raise();
  activateWindow();
}

// The flag has to be set before close(), which delivers the close event during the call. It stays
// set for the rest of this window's life.
void TournamentParticipationWindow::closeQuietly() {
  quiet_ = true;
  close();
}

// Any answer but Yes ignores the event, which keeps the window open and the link uninformed. The
// link is told last, once the event is accepted, and nothing here touches the window after that
// call.
void TournamentParticipationWindow::closeEvent(QCloseEvent* event) {
  if (!quiet_ &&
      ui::showMessage(MsgCloseChat, ui::DialogIcon::Confirmation, ui::DialogButtons::YesNo) != ui::DialogResult::Yes) {
    event->ignore();
    return;
  }
  event->accept();
  // The link leaves the channel and forgets the window.
  link_.participationClosed();
}

}  // namespace qv::trn
