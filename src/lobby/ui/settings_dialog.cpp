/*
 * Shows the lobby's settings in four tab pages and writes them back when the user confirms. The
 * constructor builds the controls once; each openDialog refills them from lobby_.settings(), so
 * edits cancelled earlier do not reappear. Controls and settings stay apart until accept, which
 * stores the controls, passes the pacing to an existing table window, applies the hint setting,
 * saves and closes. The speed calibration is the one step that touches the settings before that,
 * and it puts the old values back. A new setting needs a control in a page builder and a line in
 * both loadControls and storeControls.
 */
#include "lobby/ui/settings_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "text/ui/captioned.h"
#include "text/ui/message_dialog.h"
#include "text/ui/qt_text.h"
#include "lobby/ui/lobby_window.h"
#include "render/ui/table_window.h"

namespace qv::lobby {
namespace {

constexpr int MsgNoTestWhileTableOpen = 184;

// The range also clamps setValue. A stored pause of 50 would appear as 30 in a 0..30 box, and
// confirming the dialog would then store 30.
QSpinBox* spinBox(QWidget* parent, const char* name, int low, int high) {
  auto* box = new QSpinBox(parent);
  box->setObjectName(name);
  box->setRange(low, high);
  return box;
}

// The limit counts characters, and it cuts text set by the program as well as typed text.
QLineEdit* lineEdit(QWidget* parent, const char* name, int maxLength) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMaxLength(maxLength);
  return edit;
}

// A port typed as anything but a number counts as 0.
int portFromText(const QString& s) {
  // Blanks around the number are dropped, so " 8080 " gives 8080. An empty field, "80a", "-1" and
  // "70000" all give 0: the first two fail in toInt, the others fall outside 0..65535.
  bool ok = false;
  const int port = s.trimmed().toInt(&ok);
  return ok && port >= 0 && port <= 65535 ? port : 0;
}

}  // namespace

// Packs the two boxes into one stored number: 0 neither, 1 both, 2 beep only, 3 flash only.
// turnNotifyBeeps and turnNotifyFlashes are the inverse, so the three must change together.
int turnNotifyFromBoxes(bool beep, bool flash) {
  if (beep && flash) return 1;
  if (beep) return 2;
  if (flash) return 3;
  return 0;
}
// A stored number outside 0..3 reads as neither here and in turnNotifyFlashes, and is written back
// as 0 on the next store.
bool turnNotifyBeeps(int turnNotify) { return turnNotify == 1 || turnNotify == 2; }
bool turnNotifyFlashes(int turnNotify) { return turnNotify == 1 || turnNotify == 3; }

// Creates the controls without values; they are meaningful only after loadControls, which
// openDialog runs. The lobby window is both the Qt parent, which deletes the dialog, and the
// source of the settings, held by reference.
SettingsDialog::SettingsDialog(LobbyWindow& lobby) : QDialog(&lobby), lobby_(lobby) {
  setObjectName("TForm6");
  setWindowModality(Qt::ApplicationModal);
  captions_.windowTitle(this, "Nustatymai");
  auto* outer = new QVBoxLayout(this);
  pages_ = new QTabWidget(this);
  pages_->setObjectName("settingsPages");
  outer->addWidget(pages_);
  addPage(buildDrawingPage(), "Piešimas");
  addPage(buildConnectionPage(), "Ryšys");
  addPage(buildNoticesPage(), "Pranešimai");
  addPage(buildTournamentPage(), "Turnyrai");
  outer->addLayout(buildButtonRow());
}

// Binds the caption to the index addTab returned, so pages can be reordered in the constructor
// without touching the captions.
void SettingsDialog::addPage(QWidget* page, std::string_view designed) {
  const int index = pages_->addTab(page, QString());
  captions_.tab(pages_, index, designed);
}

// Ties a new control to this dialog's own captions_, so that applyLanguage reaches it. The name
// may be null, as it is for the plain labels.
template <class W>
W* SettingsDialog::make(QWidget* parent, const char* name, std::string_view designed) {
  return ui::captioned<W>(parent, captions_, name, designed);
}

// Holds the pacing of shots, what is kept of played games, the notice of one's own turn, and the
// observers. Controls are made with their group box as parent where they belong to one, which
// matters for the radio buttons.
QWidget* SettingsDialog::buildDrawingPage() {
  auto* page = new QWidget(pages_);
  page->setObjectName("drawingPage");
  auto* column = new QVBoxLayout(page);
  auto* pacing = new QGridLayout;
  pauseMs_ = spinBox(page, "pauseMs", 0, 30);
  pacing->addWidget(make<QLabel>(page, nullptr, "Smūgio trukmė(pauzė tarp kadrų):"), 0, 0);
  pacing->addWidget(pauseMs_, 0, 1);
  stepsPerFrame_ = spinBox(page, "stepsPerFrame", 1, 500);
  pacing->addWidget(make<QLabel>(page, nullptr, "Piešti vaizdą kas "), 1, 0);
  pacing->addWidget(stepsPerFrame_, 1, 1);
  pacing->addWidget(make<QLabel>(page, nullptr, "kadrus"), 1, 2);
  calibrateButton_ = make<QPushButton>(page, "calibrateButton", "Nustatyti automatiškai");
  connect(calibrateButton_, &QPushButton::clicked, this, &SettingsDialog::calibrate);
  pacing->addWidget(calibrateButton_, 2, 0);
  column->addLayout(pacing);
  fastDrawing_ = make<QCheckBox>(page, "fastDrawing", "Greitas piešimas(lėtiems komp.)");
  // The box is hidden but still loaded and stored, so a saved value survives the dialog unless
  // calibrate unticks it.
  fastDrawing_->hide();
  column->addWidget(fastDrawing_);
  glReflections_ = make<QCheckBox>(page, "glReflections", "OpenGL atspindžiai");
  column->addWidget(glReflections_);

  auto* keep = make<QGroupBox>(page, "keepGroup", "Išsaugoti");
  auto* keepColumn = new QVBoxLayout(keep);
  // The three radio buttons exclude one another because they share the parent `keep`; no button
  // group is needed.
  keepNothing_ = make<QRadioButton>(keep, "keepNothing", "Nieko");
  keepGames_ = make<QRadioButton>(keep, "keepGames", "Žaistas partijas");
  keepGamesAndChat_ = make<QRadioButton>(keep, "keepGamesAndChat", "Partijas ir pokalbius");
  for (QWidget* w : {keepNothing_, keepGames_, keepGamesAndChat_}) keepColumn->addWidget(w);
  column->addWidget(keep);

  auto* turn = make<QGroupBox>(page, "turnGroup", "Kai mano ėjimas ir langas neaktyvus");
  auto* turnColumn = new QVBoxLayout(turn);
  beep_ = make<QCheckBox>(turn, "beep", "Pyptelėti");
  flash_ = make<QCheckBox>(turn, "flash", "Mirgtelėti žaidimo langą");
  activate_ = make<QCheckBox>(turn, "activateOnTurn", "Aktyvuoti žaidimo langą");
  for (QWidget* w : {beep_, flash_, activate_}) turnColumn->addWidget(w);
  column->addWidget(turn);

  auto* observers = make<QGroupBox>(page, "observersGroup", "Mano žaidimo stebėtojai");
  auto* observerGrid = new QGridLayout(observers);
  observerKickSeconds_ = spinBox(observers, "observerKickSeconds", 1, 60);
  noObservers_ = make<QCheckBox>(observers, "noObservers", "Neleidžiu stebėtojams stebėti");
  connect(noObservers_, &QCheckBox::toggled, this, &SettingsDialog::enableDependentControls);
  observerGrid->addWidget(make<QLabel>(observers, nullptr, "Išspirti stebėtojus jei neaktyvūs"), 0, 0);
  observerGrid->addWidget(observerKickSeconds_, 0, 1);
  observerGrid->addWidget(make<QLabel>(observers, nullptr, "sekundžių"), 0, 2);
  observerGrid->addWidget(noObservers_, 1, 0, 1, 3);
  column->addWidget(observers);
  showStatistics_ = make<QCheckBox>(page, "showStatistics", "Po žaidimo parodyti statistiką");
  column->addWidget(showStatistics_);
  column->addStretch(1);
  return page;
}

// Holds the quit reason, connecting at start and the HTTP proxy. The address and port fields can
// be edited only while the proxy box is ticked.
QWidget* SettingsDialog::buildConnectionPage() {
  auto* page = new QWidget(pages_);
  page->setObjectName("connectionPage");
  auto* column = new QVBoxLayout(page);
  auto* quitRow = new QHBoxLayout;
  quitReason_ = lineEdit(page, "quitReason", 99);  // the settings area holds 99 bytes and a NUL
  quitRow->addWidget(make<QLabel>(page, nullptr, "Išėjimo priežastis:"));
  quitRow->addWidget(quitReason_, 1);
  column->addLayout(quitRow);
  connectAtStart_ = make<QCheckBox>(page, "connectAtStart", "Prisijungti paleidus programą");
  column->addWidget(connectAtStart_);
  auto* proxy = make<QGroupBox>(page, "proxyGroup", "HTTP proxy serveris");
  auto* proxyGrid = new QGridLayout(proxy);
  useProxy_ = make<QCheckBox>(proxy, "useProxy", "Naudoti HTTP proxy serverį");
  // Connected before proxyHost_ and proxyPort_ exist, which the slot uses. This works because
  // nothing toggles the box while the page is being built.
  connect(useProxy_, &QCheckBox::toggled, this, &SettingsDialog::enableDependentControls);
  proxyHost_ = lineEdit(proxy, "proxyHost", 99);
  // Five characters are enough for the highest port, 65535; the content is checked only in
  // portFromText.
  proxyPort_ = lineEdit(proxy, "proxyPort", 5);
  proxyGrid->addWidget(useProxy_, 0, 0, 1, 2);
  proxyGrid->addWidget(make<QLabel>(proxy, nullptr, "Adresas:"), 1, 0);
  proxyGrid->addWidget(proxyHost_, 1, 1);
  proxyGrid->addWidget(make<QLabel>(proxy, nullptr, "Portas:"), 2, 0);
  proxyGrid->addWidget(proxyPort_, 2, 1);
  column->addWidget(proxy);
  column->addStretch(1);
  return page;
}

// These boxes do not depend on one another. The hint box is the one whose change accept applies
// explicitly, through applyHintSetting.
QWidget* SettingsDialog::buildNoticesPage() {
  auto* page = new QWidget(pages_);
  page->setObjectName("noticesPage");
  auto* column = new QVBoxLayout(page);
  notifyJoins_ = make<QCheckBox>(page, "notifyJoins", "Įeina, išeina");
  notifyGames_ = make<QCheckBox>(page, "notifyGames", "Pradeda žaisti, baigia žaisti");
  notifyOffers_ = make<QCheckBox>(page, "notifyOffers", "Siūlo, nesutinka, siūlau, nesutinku");
  versionDialog_ = make<QCheckBox>(page, "versionDialog", "Įspėti apie naują versiją dialogu");
  showHints_ = make<QCheckBox>(page, "showHints", "Rodyti paaiškinimus virš objektų");
  sound_ = make<QCheckBox>(page, "soundOn", "Žaidimo garsai");
  for (QCheckBox* b : {notifyJoins_, notifyGames_, notifyOffers_, versionDialog_, showHints_, sound_})
    column->addWidget(b);
  column->addStretch(1);
  return page;
}

QWidget* SettingsDialog::buildTournamentPage() {
  auto* page = new QWidget(pages_);
  page->setObjectName("tournamentPage");
  auto* grid = new QGridLayout(page);
  // 0 is a valid choice and means no refresh, as the label tells the user, so the lower bound must
  // stay 0.
  tournamentRefresh_ = spinBox(page, "tournamentRefresh", 0, 3600);
  tournamentNotices_ = make<QCheckBox>(page, "tournamentNotices", "Rodyti informacinius pranešimus");
  grid->addWidget(make<QLabel>(page, nullptr, "Automatiškai atnaujinti turnyrą,"), 0, 0, 1, 3);
  grid->addWidget(make<QLabel>(page, nullptr, "kuriame aš dalyvauju, kas"), 1, 0);
  grid->addWidget(tournamentRefresh_, 1, 1);
  grid->addWidget(make<QLabel>(page, nullptr, "sek. (0 - neatnaujinti)"), 1, 2);
  grid->addWidget(tournamentNotices_, 2, 0, 1, 3);
  grid->setRowStretch(3, 1);
  return page;
}

QLayout* SettingsDialog::buildButtonRow() {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  okButton_ = make<QPushButton>(this, "okButton", "Gerai");
  // As the default button it is pressed by Enter; Escape goes to reject through QDialog.
  okButton_->setDefault(true);
  cancelButton_ = make<QPushButton>(this, "cancelButton", "Atšaukti");
  connect(okButton_, &QPushButton::clicked, this, &SettingsDialog::accept);
  connect(cancelButton_, &QPushButton::clicked, this, &SettingsDialog::reject);
  row->addWidget(okButton_);
  row->addWidget(cancelButton_);
  return row;
}

// Rewrites the texts bound to captions_ in the current language, so it has to be called after the
// language was switched.
void SettingsDialog::applyLanguage() { captions_.apply(text::language()); }

// Loads before showing, so old values are never seen. show() returns at once, unlike exec(): the
// caller goes on while the dialog is open, and the result arrives through accept or reject.
// Raising and activating bring a dialog that is already open to the front, but its unsaved edits
// are reloaded too.
void SettingsDialog::openDialog() {
  loadControls();
  show();
  raise();
  activateWindow();
  okButton_->setFocus();
}

// The counterpart of storeControls. Flags count as set for any value but 0, and numbers outside a
// spin box's range are clamped by the box.
void SettingsDialog::loadControls() {
  const files::Settings& s = lobby_.settings();
  pauseMs_->setValue(s.pauseMsSetting);
  stepsPerFrame_->setValue(s.stepsPerFrameSetting);
  fastDrawing_->setChecked(s.fastDrawing != 0);
  glReflections_->setChecked(s.glReflections != 0);
  keepNothing_->setChecked(s.recordKeeping == 0);
  keepGames_->setChecked(s.recordKeeping == 2);
  // Takes any value but 0 and 2, so that one radio button is always chosen. A stored 5 shows as
  // this choice and is stored back as 1.
  keepGamesAndChat_->setChecked(s.recordKeeping != 0 && s.recordKeeping != 2);
  beep_->setChecked(turnNotifyBeeps(s.turnNotify));
  flash_->setChecked(turnNotifyFlashes(s.turnNotify));
  activate_->setChecked(s.activateOnTurn != 0);
  observerKickSeconds_->setValue(s.observerKickSeconds);
  noObservers_->setChecked(s.noObservers != 0);
  showStatistics_->setChecked(s.showStatistics != 0);
  quitReason_->setText(ui::toQString(s.quitReason));
  connectAtStart_->setChecked(s.connectAtStart != 0);
  useProxy_->setChecked(s.useProxy != 0);
  proxyHost_->setText(ui::toQString(s.proxyHost));
  proxyPort_->setText(QString::number(s.proxyPort));
  notifyJoins_->setChecked(s.notifyJoins != 0);
  notifyGames_->setChecked(s.notifyGames != 0);
  notifyOffers_->setChecked(s.notifyOffers != 0);
  versionDialog_->setChecked(s.versionDialog != 0);
  showHints_->setChecked(s.showHints != 0);
  sound_->setChecked(s.soundOn != 0);
  tournamentRefresh_->setValue(s.tournamentRefreshSeconds);
  tournamentNotices_->setChecked(s.tournamentNotices != 0);
  // Needed because toggled fires only on a change: if the proxy box was unticked and stays so, no
  // signal comes and the address fields would remain enabled.
  enableDependentControls();
}

// Only enables or greys out the fields; their contents stay. storeControls still stores the kick
// seconds of a disabled box.
void SettingsDialog::enableDependentControls() {
  observerKickSeconds_->setEnabled(!noObservers_->isChecked());
  proxyHost_->setEnabled(useProxy_->isChecked());
  proxyPort_->setEnabled(useProxy_->isChecked());
}

// Changes the settings in memory only; accept saves them afterwards. Flags are written as 0 or 1,
// whatever nonzero value was loaded.
void SettingsDialog::storeControls() {
  files::Settings& s = lobby_.settings();
  s.pauseMsSetting = pauseMs_->value();
  s.stepsPerFrameSetting = stepsPerFrame_->value();
  s.fastDrawing = fastDrawing_->isChecked() ? 1 : 0;
  s.glReflections = glReflections_->isChecked() ? 1 : 0;
  // The numbers do not follow the order of the buttons: nothing is 0, games only is 2, games with
  // chat is 1. loadControls uses the same mapping.
  s.recordKeeping = keepNothing_->isChecked() ? 0 : keepGames_->isChecked() ? 2 : 1;
  s.turnNotify = turnNotifyFromBoxes(beep_->isChecked(), flash_->isChecked());
  s.activateOnTurn = activate_->isChecked() ? 1 : 0;
  s.observerKickSeconds = observerKickSeconds_->value();
  s.noObservers = noObservers_->isChecked() ? 1 : 0;
  s.showStatistics = showStatistics_->isChecked() ? 1 : 0;
  s.quitReason = ui::fromQString(quitReason_->text());
  s.connectAtStart = connectAtStart_->isChecked() ? 1 : 0;
  s.useProxy = useProxy_->isChecked() ? 1 : 0;
  // With the proxy unticked the typed address is not kept.
  if (s.useProxy) {
    // Reached only with the proxy ticked, so unticking it leaves the previously stored address and
    // port in place. A port that cannot be read is stored as 0 and shows as 0 at the next opening.
    s.proxyHost = ui::fromQString(proxyHost_->text().trimmed());
    s.proxyPort = portFromText(proxyPort_->text());
  }
  s.notifyJoins = notifyJoins_->isChecked() ? 1 : 0;
  s.notifyGames = notifyGames_->isChecked() ? 1 : 0;
  s.notifyOffers = notifyOffers_->isChecked() ? 1 : 0;
  s.versionDialog = versionDialog_->isChecked() ? 1 : 0;
  s.showHints = showHints_->isChecked() ? 1 : 0;
  s.soundOn = sound_->isChecked() ? 1 : 0;
  s.tournamentRefreshSeconds = tournamentRefresh_->value();
  s.tournamentNotices = tournamentNotices_->isChecked() ? 1 : 0;
}

// The order matters: the controls are stored first because the later steps work from the settings.
// The dialog closes last, after saving.
void SettingsDialog::accept() {
  storeControls();
  files::Settings& s = lobby_.settings();
  // The table window may not exist. If it does, its state holds its own pacing values, which have
  // to be set here for the change to reach it.
  if (render::TableWindow* table = lobby_.tableWindow()) {
    table->tableState().pauseMs = s.pauseMsSetting;
    table->tableState().stepsPerFrame = s.stepsPerFrameSetting;
  }
  lobby_.applyHintSetting();
  lobby_.saveSettings();
  // Show what was saved (a refresh of 1..29 s is stored as 30).
  tournamentRefresh_->setValue(s.tournamentRefreshSeconds);
  // Calls the base class by name, since a plain accept() would call this method again without end.
  QDialog::accept();
}

// Nothing has to be undone: edits live in the controls alone, and calibrate has already restored
// the settings.
void SettingsDialog::reject() { QDialog::reject(); }

// Measures the pacing with the table window and offers the result in the two spin boxes. Does
// nothing without a table window, and refuses with a message while the table is visible.
void SettingsDialog::calibrate() {
  render::TableWindow* table = lobby_.tableWindow();
  if (!table) return;
  if (table->isVisible()) {
    ui::showMessage(MsgNoTestWhileTableOpen, ui::DialogIcon::Warning);
    return;
  }
  // The calibration writes its results into the settings; they belong in the
  // boxes only, until "Gerai" stores them.
  files::Settings& s = lobby_.settings();
  // The old values must be copied before the calibration overwrites them.
  const std::int32_t oldPause = s.pauseMsSetting;
  const std::int32_t oldSteps = s.stepsPerFrameSetting;
  table->runSpeedCalibration();
  // The results have to be read before the old values go back in two lines below. The boxes clamp
  // them to 0..30 and 1..500.
  pauseMs_->setValue(s.pauseMsSetting);
  stepsPerFrame_->setValue(s.stepsPerFrameSetting);
  s.pauseMsSetting = oldPause;
  s.stepsPerFrameSetting = oldSteps;
  // Changes only the hidden box; confirming the dialog then stores 0 for it, cancelling leaves the
  // setting as it was.
  fastDrawing_->setChecked(false);
}

}  // namespace qv::lobby
