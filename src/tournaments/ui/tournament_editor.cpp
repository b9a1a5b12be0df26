/*
 * Fills a form with tournament settings, reads them back as DialogValues and runs the requests
 * that store them. Creating takes three steps: ask for an id, create the tournament under it, then
 * write its record; if the last step fails, the new tournament is removed again. Editing reads the
 * stored record when the dialog opens and once more before saving, so that the changes are laid
 * over the current state. An empty editId_ means create mode, and values() and saveChanges()
 * depend on it, so one of the two open methods has to run before the buttons are used. The date
 * helpers work on plain calendar numbers without a time zone.
 */
#include "tournaments/ui/tournament_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "text/messages.h"
#include "text/ui/captioned.h"
#include "text/ui/message_dialog.h"
#include "text/ui/qt_text.h"
#include "tournaments/tournament_requests.h"
#include "tournaments/ui/organiser_host.h"
#include "web/player_info.h"
#include "web/ui/service_link.h"
#include "web/ui/wait_box.h"

namespace qv::trn {
namespace {

constexpr int MsgNoSuchTournament = 225;
constexpr int MsgCreateCaption = 232;
constexpr int MsgEditCaption = 233;
constexpr int MsgCreated = 235;
constexpr int MsgCreateRefused = 236;
constexpr int MsgEditNotSaved = 240;
// Each organiser who takes the id first costs one more attempt: enough for
// a crowd creating at the same moment, still bounded.
constexpr int MaxIdAttempts = 20;
constexpr std::string_view IdTaken = "PR2";
constexpr int TeamChoices[] = {4, 8, 16, 32};
// In these tables the position is the combo box index and the number is the code kept in
// DialogValues. The order must match the texts given to choiceBox() in the constructor: reordering
// one side alone would store another choice than the one shown.
constexpr int SeedingCodes[] = {1, 2, 3};
constexpr int PairingCodes[] = {1, 2};
constexpr int SelectionCodes[] = {1, 2};
// The codes need not be consecutive: the third entry of the box, index 2, stands for code 4.
constexpr int DeciderCodes[] = {1, 2, 4};

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
  // The year is counted from March, so the leap day falls at its end and January and February
  // belong to the year before. For 1970-01-01 that gives year 1969, era 4, year of era 369 and day
  // of year 306. The day of era is then 135080, and 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  // Division in C++ rounds towards zero, so a negative year is shifted by 399 first to get the era
  // below it; yoe then stays within 0 to 399.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

DateTime civilFromSeconds(long long s) {
  long long days = s / 86400;
  long long rest = s % 86400;
  // A moment before 1970 leaves a negative remainder, which is turned into a time of the previous
  // day: -1 becomes day -1 and second 86399, that is 1969-12-31 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // The reverse of daysFromCivil(), with the same shift to years that begin in March. Day 0
  // becomes 719468, which is era 4 and day of era 135080; from that come year of era 369, day of
  // year 306 and month position 10.
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  // Month positions run from 0 for March to 11 for February. Position 10 is January, and the year
  // then gets its 1 back: 369 + 1600 + 1 = 1970.
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  DateTime t;
  t.year = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (m <= 2));
  t.month = static_cast<int>(m);
  t.day = static_cast<int>(d);
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

// Makes a box whose entries follow the language. Each entry gets its own binding, and the lambda
// holds a copy of its index, so a later language change rewrites the text in place and leaves the
// selection alone.
QComboBox* choiceBox(QWidget* parent, qv::ui::CaptionBinder& captions, const char* name,
                     std::initializer_list<const char*> designed) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  int index = 0;
  for (const char* text : designed) {
    // The entry has to exist before its text is bound, because setItemText() does nothing for an
    // index the box does not have.
    box->addItem(QString());
    captions.bind(box, text, [box, index](const QString& shown) { box->setItemText(index, shown); });
    ++index;
  }
  return box;
}

// An unknown code selects the first entry instead of leaving the box empty: decider code 4 gives
// index 2, while code 3 gives 0. A stored team count of 12 would likewise be shown as 4.
template <std::size_t N>
int indexOfCode(const int (&codes)[N], int code) {
  for (std::size_t i = 0; i < N; ++i) {
    if (codes[i] == code) return static_cast<int>(i);
  }
  return 0;
}

// The way back from a box to its code. A box without a selection reports index -1, which yields
// the first code, so values() never reads outside the table.
template <std::size_t N>
int codeAt(const int (&codes)[N], int index) {
  return index >= 0 && static_cast<std::size_t>(index) < N ? codes[index] : codes[0];
}

QSpinBox* spin(QWidget* parent, const char* name, int low, int high, int value, int step = 1) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(QString::fromLatin1(name));
  // The range comes before the value because a new spin box runs from 0 to 99 and clamps. A value
  // of 3000 set first would become 99, and the range 1000 to 3000 would then lift it to 1000.
  s->setRange(low, high);
  s->setSingleStep(step);
  s->setValue(value);
  return s;
}

// A GET with the wait box up; nothing when it failed (message 48 was shown).
std::optional<std::string> get(web::ServiceLink& link, const std::string& url) {
  web::showWaitBoxMessage(web::MsgReceivingData);
  std::string reply = link.serviceGet(url);
  // Closed before the result is looked at, so the box goes away on failure as well as on success.
  web::closeWaitBox();
  if (link.serviceFailed()) return std::nullopt;
  return reply;
}

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

// Goes through seconds since 1970, so minutes, days, months and years carry over by themselves:
// 2024-12-31 23:55:00 plus 630 seconds is 2025-01-01 00:05:30. Negative amounts work too.
DateTime addSeconds(const DateTime& t, long long seconds) {
  const long long base = daysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) * 86400 +
                         t.hour * 3600LL + t.minute * 60LL + t.second;
  return civilFromSeconds(base + seconds);
}

// All the widgets for both modes are made once. The open methods then fill them and show either
// the create button or the change button and status group, so the dialog can be opened again in
// the other mode.
TournamentEditor::TournamentEditor(OrganiserHost& host, QWidget* parent) : QDialog(parent), host_(host) {
  setObjectName("TForm13");
  setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);

  titleEdit_ = new QLineEdit(this);
  titleEdit_->setObjectName("titleEdit");
  titleEdit_->setMaxLength(50);
  form->addRow(ui::captioned<QLabel>(this, captions_, nullptr, "Turnyro pavadinimas:"), titleEdit_);
  commentEdit_ = new QLineEdit(this);
  commentEdit_->setObjectName("commentEdit");
  commentEdit_->setMaxLength(100);
  form->addRow(ui::captioned<QLabel>(this, captions_, nullptr, "Komentaras:"), commentEdit_);

  teamsBox_ = new QComboBox(this);
  teamsBox_->setObjectName("teamsBox");
  // Filled from the table itself, so index and team count cannot drift apart.
  for (int n : TeamChoices) teamsBox_->addItem(QString::number(n));
  form->addRow(ui::captioned<QLabel>(this, captions_, nullptr, "Komandų skaičius turnyre:"), teamsBox_);

  passwordEdit_ = new QLineEdit(this);
  passwordEdit_->setObjectName("passwordEdit");
  passwordEdit_->setMaxLength(15);
  auto* passwordRow = new QHBoxLayout;
  passwordRow->addWidget(passwordEdit_);
  passwordRow->addWidget(ui::captioned<QLabel>(this, captions_, nullptr, "(palikti tuščią jei nėra)"));
  form->addRow(ui::captioned<QLabel>(this, captions_, nullptr, "Trn prisijungimo slaptažodis:"), passwordRow);

  playersSpin_ = spin(this, "playersSpin", 1, 9, 1);
  auto* playersRow = new QHBoxLayout;
  playersRow->addWidget(playersSpin_);
  playersRow->addWidget(ui::captioned<QLabel>(this, captions_, nullptr, "(1-jei nekomandinis turnyras)"));
  form->addRow(ui::captioned<QLabel>(this, captions_, nullptr, "Žaidėjų skaičius komandoj:"), playersRow);

  winsSpin_ = spin(this, "winsSpin", 1, 9, 1);
  form->addRow(ui::captioned<QLabel>(this, captions_, nullptr, "Iki kiek pergalių raundas:"), winsSpin_);

  seedingBox_ =
      choiceBox(this, captions_, "seedingBox", {"Pagal reitingą", "Atsitiktinis", "Pagal reg. eiliškumą"});
  form->addRow(ui::captioned<QLabel>(this, captions_, nullptr, "Komandų porų sudarymas 1-am raunde:"), seedingBox_);
  pairingBox_ =
      choiceBox(this, captions_, "pairingBox", {"Žaidžiama lygiagrečiai", "Kiekvienas žaidžia su kiekvienu"});
  form->addRow(ui::captioned<QLabel>(this, captions_, nullptr, "Priešininkų parinkimas tarp komandų:"), pairingBox_);

  ratingLowSpin_ = spin(this, "ratingLowSpin", 1000, 3000, 1000, 20);
  ratingHighSpin_ = spin(this, "ratingHighSpin", 1000, 3000, 3000, 20);
  auto* ratingRow = new QHBoxLayout;
  ratingRow->addWidget(ui::captioned<QLabel>(this, captions_, nullptr, "Nuo:"));
  ratingRow->addWidget(ratingLowSpin_);
  ratingRow->addWidget(ui::captioned<QLabel>(this, captions_, nullptr, "Iki:"));
  ratingRow->addWidget(ratingHighSpin_);
  form->addRow(ui::captioned<QLabel>(this, captions_, nullptr, "Reitingų filtras:"), ratingRow);

  selectionBox_ =
      choiceBox(this, captions_, "selectionBox", {"Tarp pirmų spėjusių užsireg.", "Tarp visų užsireg. komandų"});
  form->addRow(ui::captioned<QLabel>(this, captions_, nullptr, "Komandų atranka į turnyrą:"), selectionBox_);
  deciderBox_ = choiceBox(this, captions_, "deciderBox",
                             {"Komandos kapitonas(1-as žaidėjas)", "Atsitiktinis komandos žaidėjas",
                              "Geriausias raundo žaidėjas"});
  form->addRow(ui::captioned<QLabel>(this, captions_, nullptr, "Lygiųjų tarp komandų atveju, lemiamą žaidžia:"),
               deciderBox_);
  roundMinutesSpin_ = spin(this, "roundMinutesSpin", 3, 240, 12);
  form->addRow(ui::captioned<QLabel>(this, captions_, nullptr, "Laikas raundui(minutėm):"), roundMinutesSpin_);

  auto* conditions = ui::captioned<QGroupBox>(this, captions_, "conditionsGroup",
                                              "Turnyro starto sąlygos(bent viena būtina):");
  auto* conditionsLayout = new QHBoxLayout(conditions);
  startOnTeamsCheck_ =
      ui::captioned<QCheckBox>(conditions, captions_, "startOnTeamsCheck", "Susirinkus reikiamam komandų skaičiui");
  startOnTimeCheck_ =
      ui::captioned<QCheckBox>(conditions, captions_, "startOnTimeCheck", "Atėjus turnyro starto laikui");
  // Both boxes are ticked before their signals are connected, so the rule that keeps one start
  // condition does not run while the dialog is still being built.
  startOnTeamsCheck_->setChecked(true);
  startOnTimeCheck_->setChecked(true);
  conditionsLayout->addWidget(startOnTeamsCheck_);
  conditionsLayout->addWidget(ui::captioned<QLabel>(conditions, captions_, nullptr, "arba"));
  conditionsLayout->addWidget(startOnTimeCheck_);
  connect(startOnTeamsCheck_, &QCheckBox::toggled, this, [this] { startConditionToggled(true); });
  connect(startOnTimeCheck_, &QCheckBox::toggled, this, [this] { startConditionToggled(false); });
  layout->addWidget(conditions);

  auto* timeGroup = ui::captioned<QGroupBox>(this, captions_, "timeGroup", "Laikas");
  auto* timeLayout = new QHBoxLayout(timeGroup);
  timeLayout->addWidget(ui::captioned<QLabel>(timeGroup, captions_, nullptr, "Starto laikas:"));
  // The order year, month, day, hour, minute, second is shared by these three arrays, values() and
  // setValues(), and has to be changed in all of them together.
  const char* names[6] = {"startYear", "startMonth", "startDay", "startHour", "startMinute", "startSecond"};
  const int lows[6] = {2000, 1, 1, 0, 0, 0};
  const int highs[6] = {2100, 12, 31, 23, 59, 59};
  for (int i = 0; i < 6; ++i) {
    startSpins_[i] = spin(timeGroup, names[i], lows[i], highs[i], lows[i]);
    timeLayout->addWidget(startSpins_[i]);
  }
  layout->addWidget(timeGroup);

  statusGroup_ = ui::captioned<QGroupBox>(this, captions_, "statusGroup", "Turnyro būsena");
  auto* statusLayout = new QHBoxLayout(statusGroup_);
  statusLayout->addWidget(ui::captioned<QLabel>(statusGroup_, captions_, nullptr, "Turnyro Id:"));
  idLabel_ = new QLabel(statusGroup_);
  idLabel_->setObjectName("idLabel");
  statusLayout->addWidget(idLabel_);
  statusLabel_ = new QLabel(statusGroup_);
  statusLabel_->setObjectName("statusLabel");
  statusLayout->addWidget(statusLabel_, 1);
  layout->addWidget(statusGroup_);

  auto* buttons = new QHBoxLayout;
  createButton_ = ui::captioned<QPushButton>(this, captions_, "createButton", "Sukurti");
  changeButton_ = ui::captioned<QPushButton>(this, captions_, "changeButton", "Pakeisti");
  auto* cancelButton = ui::captioned<QPushButton>(this, captions_, "cancelButton", "Atšaukti");
  // In a QDialog push buttons are auto-default, and Enter in a text field would press one of them.
  // With this off, Enter while typing a title sends no request.
  for (QPushButton* b : {createButton_, changeButton_, cancelButton}) b->setAutoDefault(false);
  connect(createButton_, &QPushButton::clicked, this, [this] { createTournament(); });
  connect(changeButton_, &QPushButton::clicked, this, [this] { saveChanges(); });
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addStretch(1);
  buttons->addWidget(createButton_);
  buttons->addWidget(changeButton_);
  buttons->addWidget(cancelButton);
  layout->addLayout(buttons);
}

void TournamentEditor::applyLanguage() { captions_.apply(text::language()); }

// The flag tells the rule which box was touched, so that it can decide which one to tick again
// when both would be off. Just the two start conditions of v are filled in, the rest keeps its
// defaults.
void TournamentEditor::startConditionToggled(bool teamsChanged) {
  DialogValues v;
  v.startOnTeams = startOnTeamsCheck_->isChecked();
  v.startOnTime = startOnTimeCheck_->isChecked();
  keepOneStartCondition(v, teamsChanged);
  // Re-checking one box only sets it back; its own signal then finds both fine.
  if (v.startOnTeams != startOnTeamsCheck_->isChecked()) startOnTeamsCheck_->setChecked(v.startOnTeams);
  if (v.startOnTime != startOnTimeCheck_->isChecked()) startOnTimeCheck_->setChecked(v.startOnTime);
}

// Copies the widgets without checking them; createTournament() and saveChanges() do the checks on
// the result. Choices are translated from index to code on the way out.
DialogValues TournamentEditor::values() const {
  DialogValues v;
  v.title = ui::fromQString(titleEdit_->text());
  v.comment = ui::fromQString(commentEdit_->text());
  v.teams = codeAt(TeamChoices, teamsBox_->currentIndex());
  v.playersPerTeam = playersSpin_->value();
  const std::string password = ui::fromQString(passwordEdit_->text());
  // Editing shows a stored password as "#"; left so, the service keeps it.
  v.keepPassword = editing() && password == PasswordHidden;
  // The placeholder must not be stored as the password itself, so it is replaced by an empty text
  // and the flag carries the meaning. When creating, the flag stays false and a typed "#" is an
  // ordinary password.
  v.password = v.keepPassword ? std::string() : password;
  v.seeding = codeAt(SeedingCodes, seedingBox_->currentIndex());
  v.pairing = codeAt(PairingCodes, pairingBox_->currentIndex());
  v.start = {startSpins_[0]->value(), startSpins_[1]->value(), startSpins_[2]->value(),
             startSpins_[3]->value(), startSpins_[4]->value(), startSpins_[5]->value()};
  v.ratingLow = ratingLowSpin_->value();
  v.ratingHigh = ratingHighSpin_->value();
  v.winsNeeded = winsSpin_->value();
  v.selection = codeAt(SelectionCodes, selectionBox_->currentIndex());
  v.decider = codeAt(DeciderCodes, deciderBox_->currentIndex());
  v.roundMinutes = roundMinutesSpin_->value();
  v.startOnTeams = startOnTeamsCheck_->isChecked();
  v.startOnTime = startOnTimeCheck_->isChecked();
  return v;
}

// The widgets' own limits apply to what is set: a title is cut at 50 characters, and a stored
// round time of 300 minutes is shown as 240. Saving afterwards writes the values as shown.
void TournamentEditor::setValues(const DialogValues& v) {
  titleEdit_->setText(ui::toQString(v.title));
  commentEdit_->setText(ui::toQString(v.comment));
  teamsBox_->setCurrentIndex(indexOfCode(TeamChoices, v.teams));
  passwordEdit_->setText(v.keepPassword ? ui::toQString(PasswordHidden) : ui::toQString(v.password));
  playersSpin_->setValue(v.playersPerTeam);
  seedingBox_->setCurrentIndex(indexOfCode(SeedingCodes, v.seeding));
  pairingBox_->setCurrentIndex(indexOfCode(PairingCodes, v.pairing));
  const int parts[6] = {v.start.year, v.start.month, v.start.day, v.start.hour, v.start.minute, v.start.second};
  for (int i = 0; i < 6; ++i) startSpins_[i]->setValue(parts[i]);
  ratingLowSpin_->setValue(v.ratingLow);
  ratingHighSpin_->setValue(v.ratingHigh);
  winsSpin_->setValue(v.winsNeeded);
  selectionBox_->setCurrentIndex(indexOfCode(SelectionCodes, v.selection));
  deciderBox_->setCurrentIndex(indexOfCode(DeciderCodes, v.decider));
  roundMinutesSpin_->setValue(v.roundMinutes);
  // Both first, so that the rule never sees a half-set pair.
  QSignalBlocker teamsBlock(startOnTeamsCheck_), timeBlock(startOnTimeCheck_);
  // At least one start condition must hold. Values with neither tick both boxes here, because the
  // blocked signals keep startConditionToggled() from repairing the pair.
  const bool neither = !v.startOnTeams && !v.startOnTime;
  startOnTeamsCheck_->setChecked(v.startOnTeams || neither);
  startOnTimeCheck_->setChecked(v.startOnTime || neither);
}

// Resets what an earlier edit left behind. The id is cleared first, since values() treats a
// password differently while editing. open() returns at once, and the work goes on from the
// buttons.
void TournamentEditor::openForCreate() {
  editId_.clear();
  statusWhenOpened_ = 0;
  setWindowTitle(ui::messageText(MsgCreateCaption));
  DialogValues v;
  v.title = host_.loginName() + " trn";
  // Registration gets ten and a half minutes by default.
  const DateTime now = host_.serverTime().value_or(DateTime{2000, 1, 1, 0, 0, 0});
  v.start = addSeconds(now, 630);
  setValues(v);
  statusGroup_->hide();
  createButton_->show();
  changeButton_->hide();
  open();
}

// The dialog's state is touched only after the record has been read: on failure editId_, the
// fields and the mode remain as they were and nothing is opened.
bool TournamentEditor::openForEdit(const std::string& id) {
  web::ServiceLink& link = host_.serviceLink();
  const auto reply = get(link, link.urls().tournamentScript + readRecordQuery(id));
  if (!reply) return false;
  const ReplyMeaning meaning = interpretReply(Operation::ReadRecord, *reply);
  if (meaning.kind != ReplyKind::Data) {
    if (meaning.message) ui::showMessage(*meaning.message, ui::DialogIcon::Warning);
    return false;
  }
  const TournamentRecord record = TournamentRecord::parse(*reply);
  editId_ = id;
  // Kept for saveChanges(), which hands it to checkEdit() together with the record as it is by
  // then.
  statusWhenOpened_ = record.status();
  setWindowTitle(ui::messageText(MsgEditCaption));
  setValues(dialogValuesOf(record));
  idLabel_->setText(ui::toQString(id));
  statusLabel_->setText(ui::toQString(statusText(record)));
  statusGroup_->show();
  createButton_->hide();
  changeButton_->show();
  open();
  return true;
}

bool TournamentEditor::textsAcceptable(const DialogValues& v) const {
  if (const auto message = checkDialogTexts(v)) {
    ui::showMessage(*message, ui::DialogIcon::Warning);
    return false;
  }
  return true;
}

// Takes back the second step of createTournament() when the third has failed. It uses the same
// login as the creation.
void TournamentEditor::abandonCreated(const std::string& id) {
  web::ServiceLink& link = host_.serviceLink();
  const std::string name = host_.loginName(), password = host_.loginPassword();
  const auto reply = get(link, link.urls().tournamentScript + deleteTournamentQuery(actingPlayer(name, password), id));
  // A tournament without its record stays only when even its removal failed:
  // the user hears that the creation did not take.
  (void)reply;
}

// Returns true only when both the tournament and its record are stored. Up to the creation a false
// leaves the dialog open with the entries intact; after it, a failed record also undoes the
// tournament.
bool TournamentEditor::createTournament() {
  const DialogValues v = values();
  if (!textsAcceptable(v)) return false;
  // A short round time is advice and no error: the user sees the recommended minutes and can go on
  // with Yes.
  if (roundTimeTooShort(v)) {
    const std::string recommended = std::to_string(recommendedRoundMinutes(v.winsNeeded, v.playersPerTeam));
    if (ui::showMessage(MsgRoundTimeShort, ui::DialogIcon::Confirmation, ui::DialogButtons::YesNo, {recommended}) !=
        ui::DialogResult::Yes) {
      return false;
    }
  }
  web::ServiceLink& link = host_.serviceLink();
  const std::string name = host_.loginName(), password = host_.loginPassword();
  const ActingPlayer acting = actingPlayer(name, password);
  std::string id;
  // The new id is only the highest stored + 1, reserved by nobody: another
  // organiser may take it first ("PR2"), and then the next one is asked for.
  for (int attempt = 0; attempt < MaxIdAttempts && id.empty(); ++attempt) {
    const auto idReply = get(link, link.urls().serviceBase + std::string(NewIdScript));
    if (!idReply) return false;
    // Line ends around the number are dropped, so "17\r\n" becomes 17. Anything else than digits
    // is not an id and ends the loop, since asking again would not help; the refusal message
    // follows below it.
    const std::string candidate = trimmed(*idReply);
    if (candidate.empty() || candidate.find_first_not_of("0123456789") != std::string::npos) break;
    const auto created = get(link, link.urls().tournamentScript + createQuery(acting, candidate, v.password));
    if (!created) return false;
    const ReplyMeaning createMeaning = interpretReply(Operation::Create, *created);
    if (createMeaning.kind == ReplyKind::Done) {
      // A filled id ends the loop. With the reply for a taken id it stays empty, and the next
      // round fetches a new candidate; other refusals are reported at once.
      id = candidate;
    } else if (trimmed(*created) != IdTaken) {
      ui::showMessage(createMeaning.message.value_or(MsgCreateRefused), ui::DialogIcon::Warning);
      return false;
    }
  }
  // Reached when the service gave no usable number or when all 20 attempts met an id already
  // taken.
  if (id.empty()) {
    ui::showMessage(MsgCreateRefused, ui::DialogIcon::Warning);
    return false;
  }
  const DateTime now = host_.serverTime().value_or(v.start);
  const std::string record = buildRecord(v, host_.ownNick(), now).text();
  const auto written = get(link, link.urls().tournamentScript + writeRecordQuery(acting, id, record));
  // A failed request becomes a refusal without a message, because the user has already been told
  // about it. It takes the same path as a refused record, so the tournament is removed in both
  // cases.
  const ReplyMeaning writeMeaning =
      written ? interpretReply(Operation::CreateRecord, *written) : ReplyMeaning{ReplyKind::Refused, std::nullopt};
  if (writeMeaning.kind != ReplyKind::Done) {
    // A tournament without the dialog's record would run on defaults.
    abandonCreated(id);
    if (written) ui::showMessage(writeMeaning.message.value_or(MsgEditNotSaved), ui::DialogIcon::Warning);
    // Sent on this path too: the tournament existed for a moment, and may still exist if its
    // removal failed, so listeners have to load their lists again.
    emit tournamentSaved(QString::fromStdString(id));
    return false;
  }
  // Announced only now that the record is stored, so whoever reacts finds the tournament complete.
  // An empty title goes out as "-".
  host_.announceEvent(4, {name, std::to_string(v.teams), std::to_string(v.playersPerTeam),
                          v.title.empty() ? std::string("-") : v.title, id});
  ui::showMessage(MsgCreated, ui::DialogIcon::Information);
  // The dialog is closed before the signal, so slots that open windows or send requests of their
  // own do not run behind an application-modal dialog.
  accept();
  emit tournamentSaved(QString::fromStdString(id));
  return true;
}

// Reads the record again instead of using the one from opening, because the tournament may have
// moved on meanwhile. The new record is built from that current one plus the dialog's values.
bool TournamentEditor::saveChanges() {
  if (!editing()) return false;
  const DialogValues v = values();
  if (!textsAcceptable(v)) return false;
  web::ServiceLink& link = host_.serviceLink();
  const auto reply = get(link, link.urls().tournamentScript + readRecordQuery(editId_));
  if (!reply) return false;
  const ReplyMeaning readMeaning = interpretReply(Operation::ReadRecord, *reply);
  if (readMeaning.kind != ReplyKind::Data) {
    ui::showMessage(readMeaning.message.value_or(MsgNoSuchTournament), ui::DialogIcon::Warning);
    return false;
  }
  const TournamentRecord current = TournamentRecord::parse(*reply);
  // Compares the status at opening with the present record. A refusal leaves the dialog open and
  // writes nothing.
  if (const auto refusal = checkEdit(statusWhenOpened_, current)) {
    ui::showMessage(*refusal, ui::DialogIcon::Warning);
    return false;
  }
  const std::string record = rebuildForEdit(current, v).text();
  const std::string name = host_.loginName(), password = host_.loginPassword();
  const auto written =
      get(link, link.urls().tournamentScript + writeRecordQuery(actingPlayer(name, password), editId_, record));
  // With no reply the dialog stays open, so the user can try again without typing everything anew.
  if (!written) return false;
  const ReplyMeaning meaning = interpretReply(Operation::EditRecord, *written);
  // Any reply from here on closes the dialog, even a refusal; the icon and the return value tell
  // the two apart.
  ui::showMessage(meaning.message.value_or(MsgEditNotSaved),
                  meaning.kind == ReplyKind::Done ? ui::DialogIcon::Information : ui::DialogIcon::Warning);
  // Copied before accept(), whose signals run other code that could open the dialog for another
  // tournament and change editId_.
  const std::string id = editId_;
  accept();
  emit tournamentSaved(QString::fromStdString(id));
  return meaning.kind == ReplyKind::Done;
}

}  // namespace qv::trn
