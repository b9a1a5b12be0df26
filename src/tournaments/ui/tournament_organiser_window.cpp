/*
 * Lets an organiser run their own tournaments: list, details, participants, scheme and one chat
 * tab per tournament. The list is fetched by a job whose reply goes to ownListArrived;
 * selectTournament then copies one entry into id_, bracketText_ and record_, the shared state from
 * which rebuildViews derives what is shown. Operations go through get, which waits for the reply,
 * and most then call refreshDetails and rebuildViews, in that order, because the first changes the
 * state and the second draws it. Chat tabs mirror the host's tabs through syncChatTabs, with
 * tabIds_ holding their ids in tab order.
 */
#include "tournaments/ui/tournament_organiser_window.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "irc/lobby_client.h"
#include "irc/ui/chat_input.h"
#include "irc/ui/chat_view.h"
#include "text/messages.h"
#include "text/ui/captioned.h"
#include "text/ui/message_dialog.h"
#include "text/ui/qt_text.h"
#include "tournaments/ui/bracket_view.h"
#include "tournaments/ui/organiser_host.h"
#include "tournaments/ui/tournament_editor.h"
#include "tournaments/ui/tournament_score_dialog.h"
#include "web/player_info.h"
#include "web/ui/service_link.h"
#include "web/ui/wait_box.h"

namespace qv::trn {
namespace {

// Text put before the tournament id in the window title while a tournament is chosen.
constexpr int MsgCaption = 241;
constexpr int MsgConfirmDeleteParticipant = 242;
constexpr int MsgConfirmDeleteTournament = 245;
constexpr int MsgConfirmLead = 246;
constexpr int MsgNotInRound = 247;
constexpr int MsgConfirmFinishRound = 255;
constexpr int MsgRoundFinished = 256;
// Fallback text in finishRound for a parameter change that was not accepted and whose reply
// carries no message of its own.
constexpr int MsgChangesNotSaved = 240;
// Temporary round length that finishRound writes to the service before putting the former value
// back.
constexpr int RoundEndSeconds = 60;

// A white image crossed by two red lines: no scheme to show.
QPixmap crossed(QSize size) {
  // A pixmap without width or height is null and cannot be painted on, so the size is raised to
  // one pixel.
  if (size.width() < 1 || size.height() < 1) size = QSize(1, 1);
  QPixmap p(size);
  p.fill(Qt::white);
  QPainter painter(&p);
  painter.setPen(QPen(QColor(255, 0, 0), 5));
  // Pixel coordinates end one short of the size: a 100 by 50 image gets lines from (0,0) to
  // (99,49) and from (99,0) to (0,49).
  painter.drawLine(0, 0, size.width() - 1, size.height() - 1);
  painter.drawLine(size.width() - 1, 0, 0, size.height() - 1);
  return p;
}

// Clicking the thumbnail opens the scheme page.
class Thumbnail : public QLabel {
 public:
  using QLabel::QLabel;
  // A plain callback instead of a Qt signal, so the class needs no Q_OBJECT macro in this source
  // file.
  std::function<void()> clicked;

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    // An empty std::function throws when called, so a thumbnail without a callback just passes the
    // press on to QLabel.
    if (clicked) clicked();
    QLabel::mousePressEvent(e);
  }
};

// Creates a button whose caption is registered with the binder, so a later captions_.apply can
// translate it. The occurrence tells apart buttons that share the same designed text.
QPushButton* button(QWidget* parent, qv::ui::CaptionBinder& captions, const char* name, const char* designed,
                    int occurrence = 0) {
  auto* b = qv::ui::captioned<QPushButton>(parent, captions, name, designed, occurrence);
  // Enter pressed in another field must not trigger a button by way of Qt's auto-default
  // mechanism.
  b->setAutoDefault(false);
  return b;
}

// Cuts a details reply at its first bar into the bracket text and the record text. Later bars stay
// in the second part: "a|b|c" gives "a" and "b|c". Without a bar the whole reply is the bracket
// and the record is empty.
std::pair<std::string, std::string> splitDetails(const std::string& reply) {
  const auto bar = reply.find('|');
  if (bar == std::string::npos) return {reply, {}};
  return {reply.substr(0, bar), reply.substr(bar + 1)};
}

}  // namespace

// Builds the widgets page by page, then connects the buttons, and ends with updateButtons so that
// the window starts with the buttons that need a chosen tournament disabled. No request is sent
// here; openWindow does that.
TournamentOrganiserWindow::TournamentOrganiserWindow(OrganiserHost& host, QWidget* parent)
    : QWidget(parent, Qt::Window), host_(host) {
  setObjectName("TForm14");
  captions_.windowTitle(this, "Rengimas");
  auto* layout = new QVBoxLayout(this);
  pages_ = new QTabWidget(this);
  pages_->setObjectName("pages");
  layout->addWidget(pages_);

  // The first page: the own list, the chosen tournament and its operations.
  firstPage_ = new QWidget(pages_);
  auto* first = new QGridLayout(firstPage_);
  auto* ownColumn = new QVBoxLayout;
  ownColumn->addWidget(qv::ui::captioned<QLabel>(firstPage_, captions_, nullptr, "Mano rengiami turnyrai"));
  ownList_ = new QListWidget(firstPage_);
  ownList_->setObjectName("ownList");
  connect(ownList_, &QListWidget::currentRowChanged, this, [this](int row) {
    // The row is -1 when nothing is current, and own_ must have an entry for it, so both bounds
    // are checked before indexing. Rows of ownList_ and entries of own_ share the same order.
    if (row >= 0 && static_cast<std::size_t>(row) < own_.size()) selectTournament(own_[row].id);
  });
  ownColumn->addWidget(ownList_, 1);
  refreshListButton_ = button(firstPage_, captions_, "refreshListButton", "Atnaujinti sąraša");
  editButton_ = button(firstPage_, captions_, "editButton", "Redaguoti");
  startButton_ = button(firstPage_, captions_, "startButton", "Pradėti");
  deleteButton_ = button(firstPage_, captions_, "deleteButton", "Ištrinti");
  createButton_ = button(firstPage_, captions_, "createButton", "Sukurti naują");
  chatButton_ = button(firstPage_, captions_, "chatButton", "Trn pokalbiai");
  announceButton_ = button(firstPage_, captions_, "announceButton", "Skelbti viešai");
  for (QPushButton* b :
       {refreshListButton_, editButton_, startButton_, deleteButton_, createButton_, chatButton_, announceButton_}) {
    ownColumn->addWidget(b);
  }
  ownColumn->addWidget(qv::ui::captioned<QLabel>(firstPage_, captions_, nullptr, "Komentaras:"));
  announceEdit_ = new QLineEdit(firstPage_);
  announceEdit_->setObjectName("announceEdit");
  // Typed text is cut at 100 characters; announcePublicly sends it as the last value of the
  // announcement.
  announceEdit_->setMaxLength(100);
  ownColumn->addWidget(announceEdit_);
  auto* timeRow = new QHBoxLayout;
  timeRow->addWidget(qv::ui::captioned<QLabel>(firstPage_, captions_, nullptr, "Serverio laikas:"));
  serverTimeLabel_ = new QLabel(firstPage_);
  serverTimeLabel_->setObjectName("serverTimeLabel");
  timeRow->addWidget(serverTimeLabel_, 1);
  ownColumn->addLayout(timeRow);
  first->addLayout(ownColumn, 0, 0, 2, 1);

  auto* infoColumn = new QVBoxLayout;
  infoColumn->addWidget(qv::ui::captioned<QLabel>(firstPage_, captions_, nullptr, "Turnyro informacija"));
  infoGrid_ = new QTableWidget(InformationRows, 2, firstPage_);
  infoGrid_->setObjectName("infoGrid");
  infoGrid_->horizontalHeader()->hide();
  infoGrid_->verticalHeader()->hide();
  infoGrid_->horizontalHeader()->setStretchLastSection(true);
  infoGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Both cells of each row get an item here, because applyLanguage and rebuildViews call setText
  // on them without a null check. Column 0 holds the label, column 1 the value.
  for (int row = 0; row < InformationRows; ++row) {
    infoGrid_->setItem(row, 0, new QTableWidgetItem(ui::toQString(informationLabel(row))));
    infoGrid_->setItem(row, 1, new QTableWidgetItem);
  }
  infoColumn->addWidget(infoGrid_, 1);
  thumbnail_ = new Thumbnail(firstPage_);
  thumbnail_->setObjectName("thumbnail");
  // The fixed size is also the size that crossed and drawSchemes render to, so the picture fills
  // the label exactly.
  thumbnail_->setFixedSize(ThumbnailWidth, ThumbnailHeight);
  // schemePage_ is created further down. The lambda captures this and reads the member at the
  // click, by which time it is set.
  static_cast<Thumbnail*>(thumbnail_)->clicked = [this] { pages_->setCurrentWidget(schemePage_); };
  infoColumn->addWidget(thumbnail_);
  first->addLayout(infoColumn, 0, 1, 2, 1);

  auto* playersColumn = new QVBoxLayout;
  playersColumn->addWidget(qv::ui::captioned<QLabel>(firstPage_, captions_, nullptr, "Turnyro dalyviai"));
  participantsList_ = new QListWidget(firstPage_);
  participantsList_->setObjectName("participantsList");
  // Covers choices made by the user. Code that changes the row itself blocks this signal and calls
  // updateButtons on its own.
  connect(participantsList_, &QListWidget::currentRowChanged, this, [this](int row) { selectParticipant(row); });
  playersColumn->addWidget(participantsList_, 1);
  // Has the same designed text as deleteButton_, so it passes occurrence 1 where that one took the
  // default 0.
  deleteParticipantButton_ = button(firstPage_, captions_, "deleteParticipantButton", "Ištrinti", 1);
  leadButton_ = button(firstPage_, captions_, "leadButton", "Pravesti kom.");
  scoreButton_ = button(firstPage_, captions_, "scoreButton", "Rašyti rez.");
  finishRoundButton_ = button(firstPage_, captions_, "finishRoundButton", "Baigti raundą");
  reportButton_ = button(firstPage_, captions_, "reportButton", "Reportuoti laim.");
  refreshButton_ = button(firstPage_, captions_, "refreshButton", "Atnaujinti");
  for (QPushButton* b :
       {deleteParticipantButton_, leadButton_, scoreButton_, finishRoundButton_, reportButton_, refreshButton_}) {
    playersColumn->addWidget(b);
  }
  playersColumn->addWidget(qv::ui::captioned<QLabel>(firstPage_, captions_, nullptr, "Oponentai"));
  opponentsBox_ = new QPlainTextEdit(firstPage_);
  opponentsBox_->setObjectName("opponentsBox");
  opponentsBox_->setReadOnly(true);
  playersColumn->addWidget(opponentsBox_, 1);
  first->addLayout(playersColumn, 0, 2, 2, 1);
  pages_->addTab(firstPage_, QString());
  // The index must match the order of the addTab calls: the first page is 0 and the scheme page 1.
  // The chat page comes and goes, so syncChatTabs looks its index up instead.
  captions_.tab(pages_, 0, "Mano turnyrai");

  // The scheme page: the bracket at full size in a scroll box.
  schemePage_ = new QWidget(pages_);
  auto* schemeLayout = new QVBoxLayout(schemePage_);
  schemeView_ = new BracketView(schemePage_);
  schemeView_->setFont(QFont(QStringLiteral("Arial"), 12));
  schemeLayout->addWidget(schemeView_);
  pages_->addTab(schemePage_, QString());
  captions_.tab(pages_, 1, "Schema");

  // The chat page: one tab per tournament channel; hidden while none is open.
  chatPage_ = new QWidget(pages_);
  auto* chatLayout = new QVBoxLayout(chatPage_);
  chatTabs_ = new QTabWidget(chatPage_);
  chatTabs_->setObjectName("chatTabs");
  closeTabButton_ = new QToolButton(chatPage_);
  closeTabButton_->setObjectName("closeTabButton");
  closeTabButton_->setText(QStringLiteral("x"));
  chatTabs_->setCornerWidget(closeTabButton_);
  chatLayout->addWidget(chatTabs_, 1);
  chatInput_ = new irc::ui::ChatInput(chatPage_);
  chatInput_->setObjectName("chatInput");
  chatLayout->addWidget(chatInput_);
  // Not a page until a tab opens.
  chatPage_->hide();
  connect(closeTabButton_, &QToolButton::clicked, this, [this] { closeCurrentChatTab(); });
  connect(chatTabs_, &QTabWidget::currentChanged, this, [this](int index) {
    // Selecting a tab tells the host which one is current and takes away the red unread colour. An
    // index of -1, sent when the last tab goes, is ignored.
    if (index >= 0 && static_cast<std::size_t>(index) < tabIds_.size()) {
      host_.selectChatTab(tabIds_[index]);
      chatTabs_->tabBar()->setTabTextColor(index, palette().color(QPalette::WindowText));
    }
  });
  connect(chatInput_, &irc::ui::ChatInput::lineEntered, this, [this](const QString& line) { chatLineEntered(line); });

  connect(refreshListButton_, &QPushButton::clicked, this, [this] { requestOwnList(); });
  connect(editButton_, &QPushButton::clicked, this, [this] { editTournament(); });
  connect(startButton_, &QPushButton::clicked, this, [this] { startTournament(); });
  connect(deleteButton_, &QPushButton::clicked, this, [this] { deleteTournament(); });
  connect(createButton_, &QPushButton::clicked, this, [this] { createNew(); });
  connect(chatButton_, &QPushButton::clicked, this, [this] { openChatTab(); });
  connect(announceButton_, &QPushButton::clicked, this, [this] { announcePublicly(); });
  connect(deleteParticipantButton_, &QPushButton::clicked, this, [this] { deleteParticipant(); });
  connect(leadButton_, &QPushButton::clicked, this, [this] { leadTeam(); });
  connect(scoreButton_, &QPushButton::clicked, this, [this] { openScoreDialog(true); });
  connect(reportButton_, &QPushButton::clicked, this, [this] { openScoreDialog(false); });
  connect(finishRoundButton_, &QPushButton::clicked, this, [this] { finishRound(); });
  connect(refreshButton_, &QPushButton::clicked, this, [this] {
    // Passing true lets the host announce the refresh if it brought a change. When the request
    // fails, the views stay as they were.
    if (refreshDetails(true)) rebuildViews();
  });
  resize(1000, 640);
  updateButtons();
}

TournamentOrganiserWindow::~TournamentOrganiserWindow() = default;

// Translates captions and row labels in place. The editor and the score dialog are created on
// first use, so they are skipped while still null. Values and participant lines are not redone
// here; openWindow calls rebuildViews afterwards for that.
void TournamentOrganiserWindow::applyLanguage() {
  captions_.apply(text::language());
  if (editor_) editor_->applyLanguage();
  if (scoreDialog_) scoreDialog_->applyLanguage();
  for (int row = 0; row < InformationRows; ++row) {
    infoGrid_->item(row, 0)->setText(ui::toQString(informationLabel(row)));
  }
}

// Creates the editor on first use and keeps it for later openings, so its signals are connected
// once. The window is its Qt parent and destroys it.
TournamentEditor& TournamentOrganiserWindow::editor() {
  if (!editor_) {
    editor_ = new TournamentEditor(host_, this);
    editor_->setWindowFlag(Qt::Window);
    // While the dialog is up the organising window waits for it.
    connect(editor_, &QDialog::finished, this, [this] { setEnabled(true); });
    connect(editor_, &TournamentEditor::tournamentSaved, this, [this](const QString& id) {
      wantedId_ = id.toStdString();
      // Details are read again only if the editor changed an existing tournament and that one is
      // still chosen here. The list is requested in either case, since its lines may have changed.
      if (editor_->editing() && id_ == wantedId_ && refreshDetails(false)) rebuildViews();
      requestOwnList();
    });
  }
  return *editor_;
}

// Creates the score dialog on first use and keeps it, as editor() does. Both ways out show this
// window again; calling show on a visible window has no effect.
TournamentScoreDialog& TournamentOrganiserWindow::scoreDialog() {
  if (!scoreDialog_) {
    scoreDialog_ = new TournamentScoreDialog(host_, this);
    scoreDialog_->setWindowFlag(Qt::Window);
    // A reply may have changed the scheme, so the details are read again, with an announcement,
    // before the window is shown.
    connect(scoreDialog_, &TournamentScoreDialog::replied, this, [this] {
      if (refreshDetails(true)) rebuildViews();
      show();
    });
    connect(scoreDialog_, &QDialog::rejected, this, [this] { show(); });
  }
  return *scoreDialog_;
}

void TournamentOrganiserWindow::openWindow() {
  // The language may have changed since the window was last open.
  applyLanguage();
  show();
  raise();
  pages_->setCurrentWidget(firstPage_);
  // Without a known server time the label keeps its former text.
  if (const auto now = host_.serverTime()) serverTimeLabel_->setText(ui::toQString(displayDate(recordTimeText(*now))));
  // The old choice is dropped and the views emptied before the new list is requested, so stale
  // details are not on screen while the job runs.
  id_.clear();
  bracketText_.clear();
  record_ = TournamentRecord();
  rebuildViews();
  syncChatTabs();
  requestOwnList();
}

// Starts the list job and returns at once; the work goes on in ownListArrived. Nothing is selected
// or cleared here, so the current tournament stays usable meanwhile.
void TournamentOrganiserWindow::requestOwnList() {
  web::ServiceLink& link = host_.serviceLink();
  // Remembers the chosen tournament so that the reply can select it again. With nothing chosen, an
  // id already put in wantedId_, such as one just saved in the editor, stays in force.
  if (!id_.empty()) wantedId_ = id_;
  link.startJob(link.urls().tournamentScript + ownListQuery(host_.loginName()), web::job::OwnTournaments);
}

// Replaces the own list with the entries of the reply that belong to the login name, or as
// everyTournamentIsOwn decides, then tries to restore the selection: wantedId_ first, otherwise
// the id chosen now.
void TournamentOrganiserWindow::ownListArrived(const std::string& reply) {
  own_ = ownTournaments(parseListReply(reply), host_.loginName(), host_.everyTournamentIsOwn());
  const std::string keep = wantedId_.empty() ? id_ : wantedId_;
  wantedId_.clear();
  {
    // Row changes during the refill must not reach selectTournament; the selection is restored
    // below, once the list is complete.
    const QSignalBlocker block(ownList_);
    ownList_->clear();
    for (const ListEntry& entry : own_) ownList_->addItem(ui::toQString(ownListLine(entry)));
  }
  // Cleared before the lookup, so a tournament missing from the new list leaves empty views
  // instead of its old data.
  id_.clear();
  bracketText_.clear();
  record_ = TournamentRecord();
  // selectTournament rebuilds the views itself when it finds the id, hence the early return; the
  // call below serves the case with no selection.
  if (!keep.empty() && selectTournament(keep)) return;
  rebuildViews();
}

// Makes the entry with this id the current one by copying its bracket and record, then redraws. An
// unknown id returns false and leaves the state untouched. No request is sent: the data is what
// own_ holds.
bool TournamentOrganiserWindow::selectTournament(const std::string& id) {
  for (std::size_t i = 0; i < own_.size(); ++i) {
    if (own_[i].id != id) continue;
    {
      // Setting the row would otherwise emit currentRowChanged and enter this method a second
      // time.
      const QSignalBlocker block(ownList_);
      ownList_->setCurrentRow(static_cast<int>(i));
    }
    id_ = own_[i].id;
    bracketText_ = own_[i].bracket;
    record_ = own_[i].record;
    rebuildViews();
    return true;
  }
  return false;
}

// Redraws title, information, participants, opponents, schemes and buttons from id_, bracketText_
// and record_. It sends no request, so call it after any change to those three. An empty id_ gives
// blank values, an empty list and crossed schemes.
void TournamentOrganiserWindow::rebuildViews() {
  if (id_.empty()) {
    setWindowTitle(captions_.caption(text::language(), "Rengimas"));
  } else {
    setWindowTitle(ui::toQString(text::message(MsgCaption) + id_));
  }
  const Bracket bracket = parseBracket(bracketText_);
  const auto values = informationValues(id_, bracket, record_);
  for (int row = 0; row < InformationRows; ++row) {
    infoGrid_->item(row, 1)->setText(id_.empty() ? QString() : ui::toQString(values[row]));
  }
  // lines_ and the rows of participantsList_ are filled in the same order, which is what lets
  // chosenLine turn a row into a line.
  lines_ = id_.empty() ? std::vector<ParticipantLine>() : participantLines(bracket, record_);
  {
    // The chosen participant stays chosen while it is listed.
    const QListWidgetItem* chosen = participantsList_->currentItem();
    // The choice is kept by text, not by row, as rows may shift when someone joins or leaves. If
    // two lines read the same, the first one found is taken.
    const QString chosenText = chosen ? chosen->text() : QString();
    const QSignalBlocker block(participantsList_);
    participantsList_->clear();
    for (const ParticipantLine& line : lines_) participantsList_->addItem(ui::toQString(line.text));
    const auto found = participantsList_->findItems(chosenText, Qt::MatchExactly);
    if (!chosenText.isEmpty() && !found.isEmpty()) participantsList_->setCurrentItem(found.front());
  }
  opponentsBox_->clear();
  // Opponents are listed just while the tournament runs.
  if (!id_.empty() && record_.status() == static_cast<int>(Status::Started)) {
    opponentsBox_->setPlainText(ui::toQString(roundOpponentsText(bracket, record_, ": ", 2)));
  }
  // During registration, and with nothing chosen, a cross stands in for the scheme.
  if (!id_.empty() && record_.status() != static_cast<int>(Status::Registration)) {
    drawSchemes();
  } else {
    crossSchemes();
  }
  // Must come last: it reads the chosen line, which the refill above may have changed while
  // signals were blocked.
  updateButtons();
}

void TournamentOrganiserWindow::crossSchemes() {
  thumbnail_->setPixmap(crossed(thumbnail_->size()));
  schemeView_->clear();
}

// Draws the full scheme first, because the thumbnail is a scaled copy of its image. If the view
// ends up showing a cross, the thumbnail gets one as well.
void TournamentOrganiserWindow::drawSchemes() {
  BracketInput input;
  input.teams = record_.teams();
  input.pairing = record_.pairing();
  input.winsNeeded = record_.winsNeeded();
  input.round = record_.round();
  schemeView_->showBracket(parseBracket(bracketText_), input);
  if (schemeView_->showsCross()) {
    thumbnail_->setPixmap(crossed(thumbnail_->size()));
    return;
  }
  // The aspect ratio is given up so that the scheme fills the whole thumbnail.
  thumbnail_->setPixmap(QPixmap::fromImage(
      schemeView_->image().scaled(thumbnail_->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

// Returns the participant line of the current row, or null if there is none. The pointer leads
// into lines_, so it holds only until rebuildViews next replaces that vector.
const ParticipantLine* TournamentOrganiserWindow::chosenLine() const {
  const int row = participantsList_->currentRow();
  if (row < 0 || static_cast<std::size_t>(row) >= lines_.size()) return nullptr;
  return &lines_[static_cast<std::size_t>(row)];
}

// Serves both the list's own signal, where the row is already current, and a call with another
// row. In the second case the row is set with signals blocked, so the buttons are updated once.
void TournamentOrganiserWindow::selectParticipant(int row) {
  if (participantsList_->currentRow() != row) {
    const QSignalBlocker block(participantsList_);
    participantsList_->setCurrentRow(row);
  }
  updateButtons();
}

// Edit, delete, refresh and chat need a chosen tournament; start and announce need it to be in
// registration as well. Deleting a participant needs a chosen line during registration, while
// leading, scoring, reporting and finishing the round need a chosen line in a started tournament.
void TournamentOrganiserWindow::updateButtons() {
  const bool chosen = !id_.empty();
  const int status = chosen ? record_.status() : 0;
  editButton_->setEnabled(chosen);
  deleteButton_->setEnabled(chosen);
  refreshButton_->setEnabled(chosen);
  chatButton_->setEnabled(chosen);
  startButton_->setEnabled(chosen && status == static_cast<int>(Status::Registration));
  announceButton_->setEnabled(chosen && status == static_cast<int>(Status::Registration));
  const bool line = chosen && chosenLine() != nullptr;
  deleteParticipantButton_->setEnabled(line && status == static_cast<int>(Status::Registration));
  const bool running = line && status == static_cast<int>(Status::Started);
  for (QPushButton* b : {leadButton_, scoreButton_, reportButton_, finishRoundButton_}) b->setEnabled(running);
}

// Sends a query to the tournament script and waits for the answer under the wait box. Nullopt
// means that the request failed, which differs from an empty reply; callers stop there without a
// message of their own.
std::optional<std::string> TournamentOrganiserWindow::get(const std::string& query) {
  web::ServiceLink& link = host_.serviceLink();
  web::showWaitBoxMessage(web::MsgReceivingData);
  std::string reply = link.serviceGet(link.urls().tournamentScript + query);
  // Closed before the failure check, so the box goes away on both outcomes.
  web::closeWaitBox();
  if (link.serviceFailed()) return std::nullopt;
  return reply;
}

// Writes the current bracket and record back to the matching entry of own_ and its list line.
// Without it, choosing another tournament and coming back would show the data from before the
// refresh.
void TournamentOrganiserWindow::replaceOwnEntry() {
  for (std::size_t i = 0; i < own_.size(); ++i) {
    if (own_[i].id != id_) continue;
    own_[i].bracket = bracketText_;
    own_[i].record = record_;
    if (QListWidgetItem* item = ownList_->item(static_cast<int>(i))) item->setText(ui::toQString(ownListLine(own_[i])));
  }
}

// Reads the chosen tournament anew into bracketText_, record_ and its own_ entry. False means
// nothing was chosen or the request failed, with the state unchanged. True means the state was
// replaced, also when the tournament is gone, and the caller must run rebuildViews to show it.
bool TournamentOrganiserWindow::refreshDetails(bool announce) {
  if (id_.empty()) return false;
  const auto reply = get(detailsQuery(id_));
  if (!reply) return false;
  if (interpretReply(Operation::Details, *reply).kind != ReplyKind::Data) {
    // The tournament is gone: nothing is left to show of it.
    bracketText_.clear();
    record_ = TournamentRecord();
    replaceOwnEntry();
    return true;
  }
  const auto [bracket, recordText] = splitDetails(*reply);
  // Compared before the old texts are overwritten below. Bracketed parts are left out on both
  // sides, so a difference inside them alone does not count as a change.
  const bool changed = withoutBracketedParts(bracket) != withoutBracketedParts(bracketText_) ||
                       withoutBracketedParts(recordText) != withoutBracketedParts(record_.text());
  bracketText_ = bracket;
  record_ = TournamentRecord::parse(recordText);
  replaceOwnEntry();
  // An announcement needs the caller's consent, a real change and an IRC connection. The checksum
  // is taken from the texts just received.
  if (announce && changed && host_.ircConnected()) host_.announceChange(id_, changeChecksum(bracket, recordText));
  // Told after each successful read, changed or not, so that the host can bring its own copy up to
  // date.
  host_.tournamentRefreshed(id_, bracketText_, recordText);
  return true;
}

void TournamentOrganiserWindow::createNew() {
  // Disabling a Qt parent disables its children too, and the editor is a child of this window. It
  // is therefore enabled explicitly, after this call; the other order would leave it dead.
  setEnabled(false);
  editor().setEnabled(true);
  editor().openForCreate();
}

// Opens the editor for the chosen tournament and returns whether it opened. The window is locked
// meanwhile, as in createNew.
bool TournamentOrganiserWindow::editTournament() {
  if (id_.empty()) return false;
  setEnabled(false);
  editor().setEnabled(true);
  if (editor().openForEdit(id_)) return true;
  // An editor that did not open cannot be closed by the user, so the window is unlocked here and
  // not by the finished signal.
  setEnabled(true);
  return false;
}

// Checks the start conditions against freshly read data, not the possibly old list entry, and
// sends nothing if they refuse. After the request the details are read again, so the message
// appears over the new state.
void TournamentOrganiserWindow::startTournament() {
  if (id_.empty() || !refreshDetails(false)) return;
  if (const auto refusal = checkStart(parseBracket(bracketText_), record_)) {
    rebuildViews();
    ui::showMessage(*refusal, ui::DialogIcon::Warning);
    return;
  }
  const std::string name = host_.loginName(), password = host_.loginPassword();
  const auto reply = get(startQuery(actingPlayer(name, password), id_));
  if (!reply) return;
  const ReplyMeaning meaning = interpretReply(Operation::Start, *reply);
  refreshDetails(true);
  rebuildViews();
  if (meaning.message) {
    ui::showMessage(*meaning.message,
                    meaning.kind == ReplyKind::Done ? ui::DialogIcon::Information : ui::DialogIcon::Warning);
  }
  // Participation is refreshed only after the service confirmed the start.
  if (meaning.kind == ReplyKind::Done) host_.refreshParticipation(id_);
}

void TournamentOrganiserWindow::deleteTournament() {
  if (id_.empty()) return;
  if (ui::showMessage(MsgConfirmDeleteTournament, ui::DialogIcon::Confirmation, ui::DialogButtons::YesNoDefaultNo) !=
      ui::DialogResult::Yes) {
    return;
  }
  const std::string name = host_.loginName(), password = host_.loginPassword();
  const auto reply = get(deleteTournamentQuery(actingPlayer(name, password), id_));
  if (!reply) return;
  const ReplyMeaning meaning = interpretReply(Operation::DeleteTournament, *reply);
  if (meaning.message) ui::showMessage(*meaning.message, ui::DialogIcon::Information);
  // The list is requested whatever the service answered, so it shows whether the tournament still
  // exists.
  requestOwnList();
}

// Removes the chosen participant after a question. With one player per team the player is deleted
// by nick; otherwise the whole team is deleted by its id.
void TournamentOrganiserWindow::deleteParticipant() {
  const ParticipantLine* line = chosenLine();
  if (id_.empty() || !line) return;
  const Bracket bracket = parseBracket(bracketText_);
  // Slots are numbered from 1: slot 3 is read from index 2. A number outside the parsed bracket
  // ends the operation.
  if (line->slot < 1 || static_cast<std::size_t>(line->slot) > bracket.slots.size()) return;
  const Slot slot = bracket.slots[static_cast<std::size_t>(line->slot - 1)];
  const bool individual = record_.playersPerTeam() == 1;
  // An individual slot without a player has no nick to delete by.
  if (individual && slot.players.empty()) return;
  if (ui::showMessage(MsgConfirmDeleteParticipant, ui::DialogIcon::Confirmation, ui::DialogButtons::YesNoDefaultNo) !=
      ui::DialogResult::Yes) {
    return;
  }
  const std::string name = host_.loginName(), password = host_.loginPassword();
  const ActingPlayer acting = actingPlayer(name, password);
  const auto reply = individual ? get(deletePlayerByNickQuery(acting, id_, slot.players.front().nick))
                                : get(deleteTeamQuery(acting, id_, slot.teamId));
  if (!reply) return;
  const ReplyMeaning meaning =
      interpretReply(individual ? Operation::DeletePlayer : Operation::DeleteTeam, *reply);
  if (refreshDetails(true)) rebuildViews();
  if (meaning.message) ui::showMessage(*meaning.message, ui::DialogIcon::Information);
}

// Moves the chosen team on from the current round, after a question and a check that it still
// takes part in that round.
void TournamentOrganiserWindow::leadTeam() {
  const ParticipantLine* line = chosenLine();
  if (id_.empty() || !line) return;
  if (ui::showMessage(MsgConfirmLead, ui::DialogIcon::Confirmation, ui::DialogButtons::YesNoDefaultNo) !=
      ui::DialogResult::Yes) {
    return;
  }
  const Bracket bracket = parseBracket(bracketText_);
  if (line->slot < 1 || static_cast<std::size_t>(line->slot) > bracket.slots.size()) return;
  const std::string teamId = bracket.slots[static_cast<std::size_t>(line->slot - 1)].teamId;
  // The participants list shows the first round; the team must still play in the current one.
  const SlotRange range = roundSlots(record_.teams(), record_.round());
  bool inRound = false;
  // Slot numbers start at 1 and the range includes its last one, but the bracket may end earlier.
  // A range of 9 to 12 with 10 slots checks slots 9 and 10, at indexes 8 and 9.
  for (int k = range.first; k <= range.last && static_cast<std::size_t>(k) <= bracket.slots.size(); ++k) {
    const Slot& s = bracket.slots[static_cast<std::size_t>(k - 1)];
    // A slot not yet known does not count, whatever team id it holds.
    inRound = inRound || (s.known && s.teamId == teamId);
  }
  if (!inRound) {
    ui::showMessage(MsgNotInRound, ui::DialogIcon::Warning);
    return;
  }
  const std::string name = host_.loginName(), password = host_.loginPassword();
  const auto reply = get(leadTeamQuery(actingPlayer(name, password), id_, teamId, record_.round()));
  if (!reply) return;
  const ReplyMeaning meaning = interpretReply(Operation::LeadTeam, *reply);
  if (refreshDetails(true)) rebuildViews();
  if (meaning.message) ui::showMessage(*meaning.message, ui::DialogIcon::Information);
}

// Opens the score dialog for the chosen player line; team lines are refused. The flag is true from
// the score button and false from the report button. Returns whether the dialog opened.
bool TournamentOrganiserWindow::openScoreDialog(bool changing) {
  const ParticipantLine* line = chosenLine();
  if (id_.empty() || !line || line->team) return false;
  // Copied because the line belongs to lines_, which rebuildViews replaces.
  const std::string text = line->text;
  // The dialog must start from the current bracket, so a failed refresh prevents it from opening.
  if (!refreshDetails(false)) return false;
  const bool opened = scoreDialog().openFor(id_, bracketText_, record_, text, changing);
  rebuildViews();
  return opened;
}

// Ends the round by shortening its time, reading the tournament and restoring the time. With a
// round of 86400 seconds, the service is sent 60, is read once, and is then sent 86400 again.
void TournamentOrganiserWindow::finishRound() {
  if (id_.empty()) return;
  if (ui::showMessage(MsgConfirmFinishRound, ui::DialogIcon::Confirmation, ui::DialogButtons::YesNoDefaultNo) !=
      ui::DialogResult::Yes) {
    return;
  }
  // Must be saved before the refresh below, which overwrites record_ with the shortened time.
  const std::string roundSeconds = record_.field(field::RoundSeconds);
  const std::string name = host_.loginName(), password = host_.loginPassword();
  const ActingPlayer acting = actingPlayer(name, password);
  const auto shortened = get(setParameterQuery(acting, id_, field::RoundSeconds, std::to_string(RoundEndSeconds)));
  if (!shortened) return;
  const ReplyMeaning shortMeaning = interpretReply(Operation::SetParameter, *shortened);
  // If the shortening was refused there is nothing to restore, so the method can stop here.
  if (shortMeaning.kind != ReplyKind::Done) {
    ui::showMessage(shortMeaning.message.value_or(MsgChangesNotSaved), ui::DialogIcon::Warning);
    return;
  }
  ui::showMessage(MsgRoundFinished, ui::DialogIcon::Information);
  // The service ends the round when it reads the tournament past its shortened time.
  refreshDetails(false);
  // The round time must come back whatever happened above: the next rounds
  // would otherwise last a minute.
  const auto restored = get(setParameterQuery(acting, id_, field::RoundSeconds, roundSeconds));
  const ReplyMeaning restoreMeaning =
      restored ? interpretReply(Operation::SetParameter, *restored) : ReplyMeaning{ReplyKind::Refused, std::nullopt};
  if (restored && restoreMeaning.kind != ReplyKind::Done) {
    ui::showMessage(restoreMeaning.message.value_or(MsgChangesNotSaved), ui::DialogIcon::Warning);
  }
  // This refresh may announce the change, unlike the one above, which ran while the shortened time
  // was still set.
  refreshDetails(true);
  rebuildViews();
}

// Hands the host the team count, players per team, title, id, number of complete teams and the
// typed comment, in this order. The values come from the data held now; no refresh is made first.
void TournamentOrganiserWindow::announcePublicly() {
  if (id_.empty()) return;
  const std::string text = ui::fromQString(announceEdit_->text());
  const int registered = registeredCompleteTeams(parseBracket(bracketText_), record_);
  host_.announceEvent(5, {record_.field(field::Teams), record_.field(field::PlayersPerTeam),
                          record_.field(field::Title), id_, std::to_string(registered), text});
}

// ---- chat tabs ----

void TournamentOrganiserWindow::openChatTab() {
  if (id_.empty()) return;
  host_.openChatTab(id_);
  syncChatTabs();
  // The host decides whether a tab opens, so the id is looked up after the sync; if it is missing,
  // the current page stays.
  const auto it = std::find(tabIds_.begin(), tabIds_.end(), id_);
  if (it != tabIds_.end()) {
    chatTabs_->setCurrentIndex(static_cast<int>(it - tabIds_.begin()));
    pages_->setCurrentWidget(chatPage_);
  }
}

// Brings the tabs in line with the host's list: drops closed ones, adds new ones, then updates
// colours, player lists and the current tab, and finally shows or hides the chat page. Tabs that
// stay keep their widgets, and with them their chat text.
void TournamentOrganiserWindow::syncChatTabs() {
  const std::vector<OrganiserTab> tabs = host_.chatTabs();
  // Tabs that went away.
  for (std::size_t i = tabIds_.size(); i-- > 0;) {
    const bool kept = std::any_of(tabs.begin(), tabs.end(), [&](const OrganiserTab& t) { return t.id == tabIds_[i]; });
    if (kept) continue;
    QWidget* page = chatTabs_->widget(static_cast<int>(i));
    chatTabs_->removeTab(static_cast<int>(i));
    // QTabWidget's removeTab leaves the page widget alive, so it is deleted here.
    delete page;
    tabIds_.erase(tabIds_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // New tabs, each with its chat and player list side by side.
  for (const OrganiserTab& tab : tabs) {
    if (std::find(tabIds_.begin(), tabIds_.end(), tab.id) != tabIds_.end()) continue;
    auto* page = new QSplitter(chatTabs_);
    page->setObjectName(QString::fromStdString("tab" + tab.id));
    auto* view = new irc::ui::ChatView(page);
    view->setObjectName("tabChat");
    connect(view, &irc::ui::ChatView::released, this, [this] { chatInput_->setFocus(); });
    auto* players = new QListWidget(page);
    players->setObjectName("tabPlayers");
    page->addWidget(view);
    page->addWidget(players);
    page->setStretchFactor(0, 3);
    // The first tab added becomes current and would emit currentChanged; the block keeps that from
    // being reported to the host as a choice by the user.
    const QSignalBlocker block(chatTabs_);
    chatTabs_->addTab(page, QString::fromStdString("#" + tab.id));
    tabIds_.push_back(tab.id);
  }
  const std::string current = host_.currentChatTab();
  for (std::size_t i = 0; i < tabIds_.size(); ++i) {
    const auto it = std::find_if(tabs.begin(), tabs.end(), [&](const OrganiserTab& t) { return t.id == tabIds_[i]; });
    // The current tab is being read, so it is not marked even if the host calls it unread.
    const bool unread = it != tabs.end() && it->unread && tabIds_[i] != current;
    chatTabs_->tabBar()->setTabTextColor(static_cast<int>(i),
                                         unread ? QColor(255, 0, 0) : palette().color(QPalette::WindowText));
    // Found by the object name given when the page was built; renaming it there would make this
    // lookup return null.
    auto* players = chatTabs_->widget(static_cast<int>(i))->findChild<QListWidget*>("tabPlayers");
    QStringList items;
    for (const std::string& item : host_.chatTabItems(tabIds_[i])) items << ui::toQString(item);
    QStringList shown;
    for (int row = 0; row < players->count(); ++row) shown << players->item(row)->text();
    // Refilled only when it changed, so that a chosen player stays chosen.
    if (items != shown) {
      players->clear();
      players->addItems(items);
    }
    if (tabIds_[i] == current && chatTabs_->currentIndex() != static_cast<int>(i)) {
      // The host already has this tab as current, so the change must not be sent back to it.
      const QSignalBlocker block(chatTabs_);
      chatTabs_->setCurrentIndex(static_cast<int>(i));
    }
  }
  // The chat page is a tab just while tabIds_ has entries. Taking it out does not destroy it, so
  // the same page is added again later.
  const int chatIndex = pages_->indexOf(chatPage_);
  if (tabIds_.empty() && chatIndex >= 0) {
    pages_->removeTab(chatIndex);
    chatPage_->hide();
  } else if (!tabIds_.empty() && chatIndex < 0) {
    pages_->addTab(chatPage_, QString());
    captions_.tab(pages_, pages_->indexOf(chatPage_), "Pokalbiai");
  }
}

// Appends a line to the chat of the given tab; a line for an id without a tab is dropped. A tab
// that is not current turns red until it is selected.
void TournamentOrganiserWindow::showChatLine(const std::string& tabId, const QString& line, const QColor& colour) {
  const auto it = std::find(tabIds_.begin(), tabIds_.end(), tabId);
  if (it == tabIds_.end()) return;
  const int index = static_cast<int>(it - tabIds_.begin());
  if (auto* view = chatTabs_->widget(index)->findChild<irc::ui::ChatView*>("tabChat")) {
    view->appendChatLine(line, colour);
  }
  if (chatTabs_->currentIndex() != index) chatTabs_->tabBar()->setTabTextColor(index, QColor(255, 0, 0));
}

// The host closes the tab first; syncChatTabs then removes the page, as the id is compared with
// the host's list.
void TournamentOrganiserWindow::closeCurrentChatTab() {
  const int index = chatTabs_->currentIndex();
  if (index < 0 || static_cast<std::size_t>(index) >= tabIds_.size()) return;
  host_.closeChatTab(tabIds_[static_cast<std::size_t>(index)]);
  syncChatTabs();
}

void TournamentOrganiserWindow::chatLineEntered(const QString& line) {
  const int index = chatTabs_->currentIndex();
  // With no tab open the index is -1 and the line goes nowhere.
  if (index < 0 || static_cast<std::size_t>(index) >= tabIds_.size()) return;
  host_.sendChatTabLine(tabIds_[static_cast<std::size_t>(index)], ui::fromQString(line));
}

}  // namespace qv::trn
