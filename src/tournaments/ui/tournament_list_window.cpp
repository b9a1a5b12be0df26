/*
 * Shows the service's tournaments in a sortable list, with details, participants and bracket of
 * the selected one, and lets the player register, delete an own entry or open the tournament's
 * chat. refreshList() starts a background job through link_, and listArrived() parses and sorts
 * its reply into entries_, from which fillList() builds the rows. Row k of list_ stands for
 * entries_[k], while the selection is kept as an id in selectedId_, so it survives sorting and
 * refilling. showSelected() then updates the panels and buttons. Sort order, column widths and
 * geometry live in the host's settings, which closeEvent() saves.
 */
#include "tournaments/ui/tournament_list_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "files/settings.h"
#include "text/messages.h"
#include "text/ui/message_dialog.h"
#include "text/ui/qt_text.h"
#include "tournaments/bracket_text.h"
#include "tournaments/tournament_forms.h"
#include "tournaments/tournament_requests.h"
#include "tournaments/ui/bracket_view.h"
#include "tournaments/ui/registration_dialog.h"
#include "tournaments/ui/tournament_link.h"
#include "tournaments/ui/tournament_participation_window.h"
#include "web/reply_text.h"
#include "web/ui/service_link.h"
#include "web/ui/wait_box.h"

namespace qv::trn {

namespace {

constexpr int MsgReceiving = 221;
constexpr int MsgTournamentsCaption = 49;

// The list header texts, in column order (the caption table translates them).
constexpr std::string_view ColumnHeaders[ListColumnCount] = {"Id",
                                                             "Rengėjas",
                                                             "Pavadinimas",
                                                             "Komandų sk.",
                                                             "Žaid. sk. komandoj",
                                                             "Slaptažodis?",
                                                             "Pergalių sk. raunde",
                                                             "Raundo trukmė",
                                                             "Reitingų filtras",
                                                             "Starto laikas",
                                                             "Būsena",
                                                             "Sukūrimo laikas",
                                                             "Komentaras"};

// A numbered message, with the text that follows it when there is one.
void showRefusal(int message, const std::string& suffix) {
  if (suffix.empty()) {
    ui::showMessage(message, ui::DialogIcon::Warning);
    return;
  }
  ui::showMessageDialog(text::message(message) + suffix, {}, ui::DialogIcon::Warning, ui::DialogButtons::Ok);
}

// The colour holds red in its lowest byte, then green, then blue, the reverse of the usual RRGGBB.
// So 0x0000FF gives QColor(255, 0, 0), red, and 0xFF0000 gives blue.
QColor colourOf(std::uint32_t bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

}  // namespace

// Order matters here: build() must create the widgets before the stored sizes and the language can
// be applied to them. The link is held by reference and has to outlive the window.
TournamentListWindow::TournamentListWindow(TournamentLink& link, QWidget* parent)
    : QWidget(parent, Qt::Window), link_(link) {
  setObjectName(QStringLiteral("TForm11"));
  // Closing destroys the window, so a pointer kept elsewhere must be reset on destruction, and
  // whatever should outlast the window has to be in the settings by then.
  setAttribute(Qt::WA_DeleteOnClose);
  build();
  const files::Settings& s = link_.host().settings();
  const files::WindowRect& r = s.tournamentListRect;
  // The lower bounds keep a missing or tiny stored size usable: a stored 0 x 0 opens as 400 x 300.
  resize(std::max(r.width, 400), std::max(r.height, 300));
  QPoint at(r.left, r.top);
  // Tests a point 20 pixels inside the stored corner. If no screen contains it, for instance
  // because a monitor was unplugged, the window opens at (100, 50) instead of out of reach.
  if (!QGuiApplication::screenAt(at + QPoint(20, 20))) at = QPoint(100, 50);
  move(at);
  // Set after resize() and move(), so that the normal geometry is already in place for when the
  // user leaves the maximised state.
  if (s.tournamentListMaximized) setWindowState(windowState() | Qt::WindowMaximized);
  // Widths are held between 10 and 1000: a stored 3 becomes 10, a stored 5000 becomes 1000. The
  // sectionResized handler from build() runs here too and writes the clamped width back into the
  // settings.
  for (int c = 0; c < ListColumnCount; ++c)
    list_->header()->resizeSection(c, std::clamp(s.tournamentColumnWidths[static_cast<std::size_t>(c)], 10, 1000));
  applyLanguage(text::language());
  showSelected();
}

TournamentListWindow::~TournamentListWindow() = default;

// Creates the widgets and wires their signals; texts that depend on the language are registered
// with captions_, which applyLanguage() applies. Widgets get Qt parents or go into layouts, so Qt
// deletes them with the window.
void TournamentListWindow::build() {
  auto* layout = new QVBoxLayout(this);

  auto* search = new QHBoxLayout;
  auto* kindLabel = new QLabel(this);
  captions_.text(kindLabel, "Ieškoti pagal:");
  searchKind_ = new QComboBox(this);
  searchKind_->setObjectName(QStringLiteral("searchKind"));
  // The position of an item is the search kind: refreshList() passes currentIndex() to
  // searchRequest(). Reordering the items would change what is searched for. The three blanks are
  // filled through the bindings below, by the same fixed indexes.
  searchKind_->addItems({QString(), QStringLiteral("trn id"), QString(), QString()});
  captions_.bind(searchKind_, "rodyti viską", [this](const QString& t) { searchKind_->setItemText(0, t); });
  captions_.bind(searchKind_, "trn rengėją", [this](const QString& t) { searchKind_->setItemText(2, t); });
  captions_.bind(searchKind_, "trn dalyvį", [this](const QString& t) { searchKind_->setItemText(3, t); });
  auto* phraseLabel = new QLabel(this);
  captions_.text(phraseLabel, "Ieškoma frazė:");
  phrase_ = new QLineEdit(this);
  phrase_->setObjectName(QStringLiteral("searchPhrase"));
  phrase_->setMaxLength(MaxSearchPhrase);
  connect(phrase_, &QLineEdit::returnPressed, this, [this] { refreshList(); });
  auto* countLabel = new QLabel(this);
  captions_.text(countLabel, "Rodyti maks.");
  count_ = new QSpinBox(this);
  count_->setObjectName(QStringLiteral("searchCount"));
  count_->setRange(1, 100);
  count_->setValue(DefaultSearchCount);
  count_->installEventFilter(this);
  auto* countUnit = new QLabel(this);
  captions_.text(countUnit, "turnyrų");
  refresh_ = new QPushButton(this);
  refresh_->setObjectName(QStringLiteral("refreshList"));
  captions_.text(refresh_, "Atnaujinti sąrašą");
  connect(refresh_, &QPushButton::clicked, this, [this] { refreshList(); });
  for (QWidget* w : std::initializer_list<QWidget*>{kindLabel, searchKind_, phraseLabel, phrase_, countLabel, count_,
                                                    countUnit, refresh_})
    search->addWidget(w);
  layout->addLayout(search);

  auto* splitter = new QSplitter(Qt::Vertical, this);
  list_ = new QTreeWidget(splitter);
  list_->setObjectName(QStringLiteral("tournamentList"));
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setColumnCount(ListColumnCount);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->header()->setSectionsClickable(true);
  list_->header()->setSectionsMovable(false);
  list_->header()->setStretchLastSection(false);
  auto* headerItem = new QTreeWidgetItem;
  list_->setHeaderItem(headerItem);
  for (int c = 0; c < ListColumnCount; ++c) {
    headerItem->setText(c, ui::captionText(ColumnHeaders[c]));
    captions_.bind(list_, ColumnHeaders[c], [this, c](const QString& t) { list_->headerItem()->setText(c, t); });
  }
  connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int c) { headerClicked(c); });
  // Stores each new width in the settings in memory; it reaches the disk when closeEvent() saves
  // them. The range check protects the width array from a section number outside the known
  // columns.
  connect(list_->header(), &QHeaderView::sectionResized, this, [this](int c, int, int size) {
    if (c >= 0 && c < ListColumnCount)
      link_.host().settings().tournamentColumnWidths[static_cast<std::size_t>(c)] = size;
  });
  connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { selectionChanged(); });

  auto* lower = new QWidget(splitter);
  auto* lowerLayout = new QHBoxLayout(lower);
  lowerLayout->setContentsMargins(0, 0, 0, 0);

  auto* infoColumn = new QVBoxLayout;
  auto* infoLabel = new QLabel(lower);
  captions_.text(infoLabel, "Turnyro informacija");
  statusNote_ = new QLabel(lower);
  statusNote_->setObjectName(QStringLiteral("statusNote"));
  grid_ = new QTableWidget(InformationRows, 2, lower);
  grid_->setObjectName(QStringLiteral("informationGrid"));
  grid_->horizontalHeader()->hide();
  grid_->verticalHeader()->hide();
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->horizontalHeader()->setStretchLastSection(true);
  // Both cells of each row are created up front, because applyLanguage() and showSelected() call
  // setText() on grid_->item() without a null check.
  for (int r = 0; r < InformationRows; ++r) {
    grid_->setItem(r, 0, new QTableWidgetItem);
    grid_->setItem(r, 1, new QTableWidgetItem);
  }
  infoColumn->addWidget(infoLabel);
  infoColumn->addWidget(statusNote_);
  infoColumn->addWidget(grid_);
  auto* timeRow = new QHBoxLayout;
  auto* timeLabel = new QLabel(lower);
  captions_.text(timeLabel, "Serverio laikas:");
  serverTime_ = new QLabel(lower);
  serverTime_->setObjectName(QStringLiteral("serverTime"));
  timeRow->addWidget(timeLabel);
  timeRow->addWidget(serverTime_, 1);
  infoColumn->addLayout(timeRow);
  lowerLayout->addLayout(infoColumn, 3);

  auto* playersColumn = new QVBoxLayout;
  auto* playersLabel = new QLabel(lower);
  captions_.text(playersLabel, "Turnyro dalyviai:");
  participants_ = new QListWidget(lower);
  participants_->setObjectName(QStringLiteral("participants"));
  playersColumn->addWidget(playersLabel);
  playersColumn->addWidget(participants_);
  registerTeam_ = new QPushButton(lower);
  registerTeam_->setObjectName(QStringLiteral("registerTeam"));
  captions_.text(registerTeam_, "Registruoti kom.");
  joinTeam_ = new QPushButton(lower);
  joinTeam_->setObjectName(QStringLiteral("registerPlayer"));
  captions_.text(joinTeam_, "Registruoti žaid.");
  deleteTeam_ = new QPushButton(lower);
  deleteTeam_->setObjectName(QStringLiteral("deleteOwnTeam"));
  captions_.text(deleteTeam_, "Trinti mano kom.");
  deletePlayer_ = new QPushButton(lower);
  deletePlayer_->setObjectName(QStringLiteral("deleteOwnPlayer"));
  captions_.text(deletePlayer_, "Trinti mano žaid.");
  chat_ = new QPushButton(lower);
  chat_->setObjectName(QStringLiteral("tournamentChat"));
  captions_.text(chat_, "Trn pokalbiai");
  for (QPushButton* b : {registerTeam_, joinTeam_, deleteTeam_, deletePlayer_, chat_}) playersColumn->addWidget(b);
  connect(registerTeam_, &QPushButton::clicked, this, [this] { registerTeam(); });
  connect(joinTeam_, &QPushButton::clicked, this, [this] { joinTeam(); });
  connect(deleteTeam_, &QPushButton::clicked, this, [this] { deleteOwn(true); });
  connect(deletePlayer_, &QPushButton::clicked, this, [this] { deleteOwn(false); });
  connect(chat_, &QPushButton::clicked, this, [this] { openChat(); });
  lowerLayout->addLayout(playersColumn, 2);

  auto* schemeColumn = new QVBoxLayout;
  auto* schemeLabel = new QLabel(lower);
  captions_.text(schemeLabel, "Turnyro schema:");
  drawScheme_ = new QCheckBox(lower);
  drawScheme_->setObjectName(QStringLiteral("drawScheme"));
  drawScheme_->setChecked(true);
  captions_.text(drawScheme_, "Piešti turnyro schemą");
  scaled_ = new QCheckBox(lower);
  scaled_->setObjectName(QStringLiteral("drawScaled"));
  captions_.text(scaled_, "Piešti sumažintą");
  bracket_ = new BracketView(lower);
  // Connected after setChecked(true) and after bracket_ exists. Otherwise the initial check would
  // already run drawBracket(), which uses bracket_.
  connect(drawScheme_, &QCheckBox::toggled, this, [this] { drawBracket(); });
  connect(scaled_, &QCheckBox::toggled, this, [this](bool on) { bracket_->setScaled(on); });
  auto* schemeHeader = new QHBoxLayout;
  schemeHeader->addWidget(schemeLabel);
  schemeHeader->addWidget(drawScheme_);
  schemeHeader->addWidget(scaled_);
  schemeHeader->addStretch(1);
  schemeColumn->addLayout(schemeHeader);
  schemeColumn->addWidget(bracket_, 1);
  lowerLayout->addLayout(schemeColumn, 5);

  splitter->addWidget(list_);
  splitter->addWidget(lower);
  layout->addWidget(splitter, 1);
  captions_.windowTitle(this, "Turnyrai");
}

// Runs from the constructor and can be repeated for a new language. Besides the bound captions it
// renews what they don't cover: the information labels, the count in the title and the list rows.
void TournamentListWindow::applyLanguage(text::Language lang) {
  captions_.apply(lang);
  for (int r = 0; r < InformationRows; ++r) grid_->item(r, 0)->setText(ui::toQString(informationLabel(r)));
  // The plain caption gets its count back only if there are rows or entries. In a window that has
  // loaded nothing yet both numbers are 0, and the plain title stays.
  if (!receiving_ && list_->topLevelItemCount() + static_cast<int>(entries_.size()) > 0)
    setWindowTitle(ui::messageText(MsgTournamentsCaption) + QString::number(entries_.size()));
  fillList();
}

// Returns true only if a request was started; bad characters in the phrase or a request still
// under way give false. Both checks come before the list is cleared, so a refused call leaves the
// display as it was.
bool TournamentListWindow::refreshList() {
  const std::optional<SearchRequest> request =
      searchRequest({searchKind_->currentIndex(), ui::fromQString(phrase_->text()), count_->value()});
  if (!request) {
    ui::showMessage(MsgBadCharacters, ui::DialogIcon::Warning);
    return false;
  }
  // Two lists on their way could arrive in either order.
  if (listPending_) return false;
  // Stays set until listArrived() takes the reply, whether that is good or bad. It is separate
  // from receiving_, which tells what list_ currently displays.
  listPending_ = true;
  list_->clear();
  auto* line = new QTreeWidgetItem(list_);
  line->setText(0, ui::messageText(MsgReceiving));
  // Spanning works only once the item belongs to a tree, which passing list_ to its constructor
  // has done. Without it the message would be cut off at the width of the first column.
  line->setFirstColumnSpanned(true);
  // While this is set, list_ holds the placeholder line and its row numbers don't match entries_.
  // fillList(), headerClicked(), selectionChanged() and selectId() therefore do nothing. entries_
  // itself keeps the previous list until a valid reply replaces it.
  receiving_ = true;
  showSelected();
  link_.startJob(listQuery(request->count, request->phrase, request->kind), web::job::TournamentList);
  return true;
}

void TournamentListWindow::listArrived(const std::string& reply, bool failed) {
  // A failure or a refusal (an error page, "klaida:...") is no list: what
  // stands stays.
  listPending_ = false;
  if (failed || web::isRefusal(reply)) return;
  // Parsed into a local vector first, so entries_ is untouched if the text turns out to be no
  // list. A reply of just "\r\n" passes the check below and empties the list, while other text
  // without an entry is dropped.
  std::vector<ListEntry> entries = parseListReply(reply);
  // Text that holds no entry is no list either (an empty reply is one).
  if (entries.empty() && reply.find_first_not_of(" \r\n") != std::string::npos) return;
  entries_ = std::move(entries);
  // Sorting has to come before fillList(), which creates the rows in the order of entries_. The
  // service's own order is not kept.
  sortEntries(entries_, link_.host().settings().tournamentListSort);
  receiving_ = false;
  // The number is appended without a space, so any separator has to come from the message text
  // itself.
  setWindowTitle(ui::messageText(MsgTournamentsCaption) + QString::number(entries_.size()));
  fillList();
}

// Rebuilds the rows from entries_ and selects the tournament chosen before by its id, wherever it
// now stands. Callers change or sort entries_ first and then call this.
void TournamentListWindow::fillList() {
  if (receiving_) return;
  const std::string keep = selectedId_;
  // Clearing and reselecting would otherwise trigger selectionChanged() halfway through and could
  // overwrite selectedId_. As the signals are blocked until the function returns, showSelected()
  // is called directly at the end.
  const QSignalBlocker block(list_);
  list_->clear();
  const std::string own = link_.ownName();
  for (const ListEntry& entry : entries_) {
    auto* item = new QTreeWidgetItem(list_);
    const auto cells = listColumns(entry);
    const QColor colour = colourOf(statusColour(entry.record.status()));
    QFont font = list_->font();
    font.setBold(listRowBold(entry, own));
    for (int c = 0; c < ListColumnCount; ++c) {
      item->setText(c, ui::toQString(cells[static_cast<std::size_t>(c)]));
      item->setForeground(c, colour);
      item->setFont(c, font);
    }
    if (entry.id == keep) item->setSelected(true);
  }
  // The id is put back only if its row was found again. A tournament that is gone from the list
  // thus leaves nothing selected, and the panels are emptied.
  selectedId_.clear();
  if (QTreeWidgetItem* item = list_->selectedItems().value(0)) {
    selectedId_ = keep;
    list_->setCurrentItem(item);
  }
  showSelected();
}

void TournamentListWindow::headerClicked(int column) {
  if (receiving_ || column < 0 || column >= ListColumnCount) return;
  // A reference into the settings: the new sort code is stored by the assignment below, and
  // listArrived() sorts later lists by it as well.
  int& code = link_.host().settings().tournamentListSort;
  // Columns are counted from 1 in this call, so a click on the first header, column 0, passes 1.
  code = sortCodeAfterClick(code, column + 1);
  sortEntries(entries_, code);
  fillList();
}

// Returns a copy, not a reference into entries_. Callers may therefore hold it across dialogs and
// requests, during which a new list could replace entries_.
std::optional<ListEntry> TournamentListWindow::selected() const {
  for (const ListEntry& e : entries_)
    if (!selectedId_.empty() && e.id == selectedId_) return e;
  return std::nullopt;
}

// Returns false for an unknown id and also while the placeholder line is displayed. On success,
// setting the current item leads to selectionChanged(), which updates selectedId_ and the panels.
bool TournamentListWindow::selectId(const std::string& id) {
  for (std::size_t k = 0; k < entries_.size() && !receiving_; ++k) {
    if (entries_[k].id != id) continue;
    list_->setCurrentItem(list_->topLevelItem(static_cast<int>(k)));
    return true;
  }
  return false;
}

void TournamentListWindow::selectionChanged() {
  if (receiving_) return;
  const int row = list_->currentItem() ? list_->indexOfTopLevelItem(list_->currentItem()) : -1;
  // The row number is used directly as index into entries_, so both must be in the same order. No
  // current row, or a row beyond the entries, gives an empty id, meaning no selection.
  selectedId_ =
      row >= 0 && row < static_cast<int>(entries_.size()) ? entries_[static_cast<std::size_t>(row)].id : std::string();
  showSelected();
}

// Brings buttons, grid, status note, participants and bracket in line with selectedId_. Without a
// selection the texts and the bracket are cleared, so nothing of the previous tournament remains
// visible.
void TournamentListWindow::showSelected() {
  const std::optional<ListEntry> entry = selected();
  const ListButtons buttons = entry ? listButtons(*entry, link_.ownName()) : ListButtons{};
  registerTeam_->setEnabled(buttons.registerTeam);
  joinTeam_->setEnabled(buttons.joinTeam);
  deleteTeam_->setEnabled(buttons.deleteOwnTeam);
  deletePlayer_->setEnabled(buttons.deleteOwnPlayer);
  chat_->setEnabled(buttons.chat);
  participants_->clear();
  if (!entry) {
    for (int r = 0; r < InformationRows; ++r) grid_->item(r, 1)->setText(QString());
    statusNote_->clear();
    bracket_->clear();
    return;
  }
  const Bracket bracket = parseBracket(entry->bracket);
  const auto values = informationValues(entry->id, bracket, entry->record);
  for (int r = 0; r < InformationRows; ++r)
    grid_->item(r, 1)->setText(ui::toQString(values[static_cast<std::size_t>(r)]));
  if (const std::optional<StatusNote> note = statusNote(entry->record)) {
    statusNote_->setText(ui::toQString(note->text));
    statusNote_->setStyleSheet(QStringLiteral("color: %1").arg(colourOf(note->colour).name()));
  } else {
    statusNote_->clear();
  }
  for (const ParticipantLine& line : participantLines(bracket, entry->record)) {
    auto* item = new QListWidgetItem(ui::toQString(line.text), participants_);
    if (line.team) {
      QFont f = item->font();
      f.setBold(true);
      item->setFont(f);
    }
  }
  drawBracket();
}

// Looks up the selection itself, so that the checkbox can call it as well as showSelected(). The
// bracket is cleared when nothing is selected, drawing is switched off or the tournament's status
// is 1.
void TournamentListWindow::drawBracket() {
  const std::optional<ListEntry> entry = selected();
  if (!entry || !drawScheme_->isChecked() || entry->record.status() == 1) {
    bracket_->clear();
    return;
  }
  const TournamentRecord& r = entry->record;
  bracket_->showBracket(parseBracket(entry->bracket), {r.teams(), r.pairing(), r.winsNeeded(), r.round()});
}

// Overwrites the entry with the same id and redraws the list. It does not sort again, so the row
// keeps its place even if the sorted column changed; an id that is not listed is ignored.
void TournamentListWindow::replaceEntry(const ListEntry& entry) {
  for (ListEntry& e : entries_) {
    if (e.id != entry.id) continue;
    e = entry;
    fillList();
    return;
  }
}

void TournamentListWindow::showServerTime() {
  const std::optional<std::int64_t> now = link_.serverSeconds();
  serverTime_->setText(now ? serverTimeText(*now) : QString());
}

void TournamentListWindow::clearAll() {
  // Emptied before the widget: should clearing list_ report a selection change, selectionChanged()
  // finds no entry for the row and yields an empty id.
  entries_.clear();
  selectedId_.clear();
  receiving_ = false;
  list_->clear();
  showSelected();
}

// More than a query: if the participation window is visible, it is also switched to its chat page.
// A window that exists but is hidden counts as not shown.
bool TournamentListWindow::participationShown() {
  TournamentParticipationWindow* window = link_.participationWindow();
  if (!window || !window->isVisible()) return false;
  window->showChatPage();
  return true;
}

void TournamentListWindow::registerTeam() { registration(false); }
void TournamentListWindow::joinTeam() { registration(true); }

// One registration at a time: with the participation window open the user
// already takes part somewhere, and is sent there.
void TournamentListWindow::registration(bool joining) {
  const std::optional<ListEntry> entry = selected();
  if (!entry || participationShown()) return;
  const std::string ownNick = link_.ownNick();
  // The filter is checked before the dialog: nothing typed is lost to it.
  const RegistrationRequest filter = checkRegistration(entry->record, ownNick, {{}, "-", {}, joining});
  if (filter.message == MsgRatingFilter) {
    showRefusal(MsgRatingFilter, filter.messageSuffix);
    return;
  }
  RegistrationDialog dialog(*entry, joining, this);
  // A failed check shows its message and opens the same dialog object again. Once a request has
  // been sent, each path returns, so one call sends at most one registration; cancelling ends the
  // loop without sending.
  while (dialog.exec() == QDialog::Accepted) {
    const RegistrationInput input = dialog.input();
    const RegistrationRequest request = checkRegistration(entry->record, ownNick, input);
    if (request.message) {
      showRefusal(*request.message, request.messageSuffix);
      continue;
    }
    const ActingPlayer acting = link_.acting();
    const std::string nick = ownNick;
    const std::string query =
        joining ? joinTeamQuery(acting, entry->id, input.teamPassword, nick, request.teamName, input.tournamentPassword)
                : registerTeamQuery(acting, entry->id, input.teamPassword, nick, request.teamName,
                                    input.tournamentPassword);
    web::showWaitBoxMessage(24);
    const std::optional<std::string> reply = link_.get(query);
    // Closed before the reply is looked at, so that the early return can't leave the box standing
    // and no result message appears together with it. The same order holds in deleteOwn().
    web::closeWaitBox();
    // No message is needed here, because link_.get() has already reported the failure.
    if (!reply) return;
    const ReplyMeaning meaning = interpretReply(joining ? Operation::JoinTeam : Operation::RegisterTeam, *reply);
    if (meaning.kind == ReplyKind::Done) {
      refreshList();
      link_.participate(entry->id, entry->bracket, entry->record.text());
      if (meaning.message) ui::showMessage(*meaning.message, ui::DialogIcon::Information);
    } else if (meaning.message) {
      ui::showMessage(*meaning.message, ui::DialogIcon::Warning);
    }
    return;
  }
}

// Deletes the player's own team (true) or only the own place in a team (false). checkOwnDeletion()
// finds the team id in the bracket, and both queries need it; if it returns a message, nothing is
// sent.
void TournamentListWindow::deleteOwn(bool team) {
  const std::optional<ListEntry> entry = selected();
  if (!entry) return;
  const OwnDeletion check = checkOwnDeletion(parseBracket(entry->bracket), link_.ownName(), team);
  if (check.message) {
    ui::showMessage(*check.message, ui::DialogIcon::Warning);
    return;
  }
  const ActingPlayer acting = link_.acting();
  web::showWaitBoxMessage(24);
  const std::optional<std::string> reply = link_.get(team ? deleteTeamQuery(acting, entry->id, check.teamId)
                                                          : deletePlayerQuery(acting, entry->id, check.teamId));
  web::closeWaitBox();
  if (!reply) return;
  const ReplyMeaning meaning = interpretReply(team ? Operation::DeleteTeam : Operation::DeletePlayer, *reply);
  if (meaning.message)
    ui::showMessage(*meaning.message,
                    meaning.kind == ReplyKind::Done ? ui::DialogIcon::Information : ui::DialogIcon::Warning);
  // The list is fetched again only after a confirmed deletion; entries_ is not edited here, so the
  // rows come from the service's next reply.
  if (meaning.kind == ReplyKind::Done) refreshList();
}

void TournamentListWindow::openChat() {
  const std::optional<ListEntry> entry = selected();
  // Applies the same rule that enables the button in showSelected(), so a call made in another way
  // can't open the chat where the button would be disabled.
  if (!entry || !listButtons(*entry, link_.ownName()).chat) return;
  link_.participate(entry->id, entry->bracket, entry->record.text());
}

// Called on each move, resize and close; it changes the settings in memory only.
void TournamentListWindow::rememberGeometry() {
  files::Settings& s = link_.host().settings();
  s.tournamentListMaximized = isMaximized() ? 1 : 0;
  // The flag above is always updated, but the rectangle only in the normal visible state. A
  // maximised window thus keeps the size it will return to, and events before the first showing
  // don't overwrite the stored place.
  if (isMaximized() || isMinimized() || !isVisible()) return;
  // pos() and width()/height() are the counterparts of move() and resize() in the constructor.
  // Mixing in frameGeometry() sizes would make the window grow by its frame each time it is
  // reopened.
  s.tournamentListRect = {pos().x(), pos().y(), width(), height()};
}

void TournamentListWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  rememberGeometry();
}

void TournamentListWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  rememberGeometry();
}

void TournamentListWindow::closeEvent(QCloseEvent* event) {
  rememberGeometry();
  // The one place in this window where the settings are written out, which also covers column
  // widths and sort order changed since it was opened.
  link_.host().saveSettings();
  event->accept();
}

}  // namespace qv::trn
