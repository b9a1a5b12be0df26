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

#include "text/ui/message_dialog.h"
#include "text/ui/qt_text.h"
#include "lobby/ui/lobby_window.h"
#include "render/ui/table_window.h"

namespace qv::lobby {
namespace {

constexpr int MsgNoTestWhileTableOpen = 184;

QCheckBox* checkBox(QWidget* parent, const char* name) {
  auto* box = new QCheckBox(parent);
  box->setObjectName(name);
  return box;
}

QSpinBox* spinBox(QWidget* parent, const char* name, int low, int high) {
  auto* box = new QSpinBox(parent);
  box->setObjectName(name);
  box->setRange(low, high);
  return box;
}

// A port typed as anything but a number counts as 0.
int portFromText(const QString& s) {
  bool ok = false;
  const int port = s.trimmed().toInt(&ok);
  return ok && port >= 0 && port <= 65535 ? port : 0;
}

}  // namespace

int turnNotifyFromBoxes(bool beep, bool flash) {
  if (beep && flash) return 1;
  if (beep) return 2;
  if (flash) return 3;
  return 0;
}
bool turnNotifyBeeps(int turnNotify) { return turnNotify == 1 || turnNotify == 2; }
bool turnNotifyFlashes(int turnNotify) { return turnNotify == 1 || turnNotify == 3; }

SettingsDialog::SettingsDialog(LobbyWindow& lobby) : QDialog(&lobby), lobby_(lobby) {
  setObjectName("TForm6");
  setWindowModality(Qt::ApplicationModal);
  captions_.windowTitle(this, "Nustatymai");
  auto* outer = new QVBoxLayout(this);
  pages_ = new QTabWidget(this);
  outer->addWidget(pages_);

  // "Piešimas"
  auto* drawing = new QWidget(pages_);
  auto* dl = new QVBoxLayout(drawing);
  auto* pacing = new QGridLayout;
  auto* pauseLabel = new QLabel(drawing);
  captions_.text(pauseLabel, "Smūgio trukmė(pauzė tarp kadrų):");
  pauseMs_ = spinBox(drawing, "pauseMs", 0, 30);
  pacing->addWidget(pauseLabel, 0, 0);
  pacing->addWidget(pauseMs_, 0, 1);
  auto* everyLabel = new QLabel(drawing);
  captions_.text(everyLabel, "Piešti vaizdą kas ");
  stepsPerFrame_ = spinBox(drawing, "stepsPerFrame", 1, 500);
  auto* framesLabel = new QLabel(drawing);
  captions_.text(framesLabel, "kadrus");
  pacing->addWidget(everyLabel, 1, 0);
  pacing->addWidget(stepsPerFrame_, 1, 1);
  pacing->addWidget(framesLabel, 1, 2);
  auto* autoButton = new QPushButton(drawing);
  autoButton->setObjectName("calibrateButton");
  captions_.text(autoButton, "Nustatyti automatiškai");
  connect(autoButton, &QPushButton::clicked, this, &SettingsDialog::calibrate);
  pacing->addWidget(autoButton, 2, 0);
  dl->addLayout(pacing);
  fastDrawing_ = checkBox(drawing, "fastDrawing");
  captions_.text(fastDrawing_, "Greitas piešimas(lėtiems komp.)");
  fastDrawing_->hide();
  dl->addWidget(fastDrawing_);
  glReflections_ = checkBox(drawing, "glReflections");
  captions_.text(glReflections_, "OpenGL atspindžiai");
  dl->addWidget(glReflections_);

  auto* keep = new QGroupBox(drawing);
  captions_.title(keep, "Išsaugoti");
  auto* kl = new QVBoxLayout(keep);
  keepNothing_ = new QRadioButton(keep);
  keepNothing_->setObjectName("keepNothing");
  captions_.text(keepNothing_, "Nieko");
  keepGames_ = new QRadioButton(keep);
  keepGames_->setObjectName("keepGames");
  captions_.text(keepGames_, "Žaistas partijas");
  keepGamesAndChat_ = new QRadioButton(keep);
  keepGamesAndChat_->setObjectName("keepGamesAndChat");
  captions_.text(keepGamesAndChat_, "Partijas ir pokalbius");
  kl->addWidget(keepNothing_);
  kl->addWidget(keepGames_);
  kl->addWidget(keepGamesAndChat_);
  dl->addWidget(keep);

  auto* turn = new QGroupBox(drawing);
  captions_.title(turn, "Kai mano ėjimas ir langas neaktyvus");
  auto* tl = new QVBoxLayout(turn);
  beep_ = checkBox(turn, "beep");
  captions_.text(beep_, "Pyptelėti");
  flash_ = checkBox(turn, "flash");
  captions_.text(flash_, "Mirgtelėti žaidimo langą");
  activate_ = checkBox(turn, "activateOnTurn");
  captions_.text(activate_, "Aktyvuoti žaidimo langą");
  tl->addWidget(beep_);
  tl->addWidget(flash_);
  tl->addWidget(activate_);
  dl->addWidget(turn);

  auto* observers = new QGroupBox(drawing);
  captions_.title(observers, "Mano žaidimo stebėtojai");
  auto* ol = new QGridLayout(observers);
  auto* kickLabel = new QLabel(observers);
  captions_.text(kickLabel, "Išspirti stebėtojus jei neaktyvūs");
  observerKickSeconds_ = spinBox(observers, "observerKickSeconds", 1, 60);
  auto* secondsLabel = new QLabel(observers);
  captions_.text(secondsLabel, "sekundžių");
  noObservers_ = checkBox(observers, "noObservers");
  captions_.text(noObservers_, "Neleidžiu stebėtojams stebėti");
  connect(noObservers_, &QCheckBox::toggled, this, &SettingsDialog::enableDependentControls);
  ol->addWidget(kickLabel, 0, 0);
  ol->addWidget(observerKickSeconds_, 0, 1);
  ol->addWidget(secondsLabel, 0, 2);
  ol->addWidget(noObservers_, 1, 0, 1, 3);
  dl->addWidget(observers);
  showStatistics_ = checkBox(drawing, "showStatistics");
  captions_.text(showStatistics_, "Po žaidimo parodyti statistiką");
  dl->addWidget(showStatistics_);
  dl->addStretch(1);
  pages_->addTab(drawing, QString());
  captions_.tab(pages_, 0, "Piešimas");

  // "Ryšys"
  auto* link = new QWidget(pages_);
  auto* ll = new QVBoxLayout(link);
  auto* quitRow = new QHBoxLayout;
  auto* quitLabel = new QLabel(link);
  captions_.text(quitLabel, "Išėjimo priežastis:");
  quitReason_ = new QLineEdit(link);
  quitReason_->setObjectName("quitReason");
  quitReason_->setMaxLength(99);  // the settings area holds 99 bytes and a NUL
  quitRow->addWidget(quitLabel);
  quitRow->addWidget(quitReason_, 1);
  ll->addLayout(quitRow);
  connectAtStart_ = checkBox(link, "connectAtStart");
  captions_.text(connectAtStart_, "Prisijungti paleidus programą");
  ll->addWidget(connectAtStart_);
  auto* proxy = new QGroupBox(link);
  captions_.title(proxy, "HTTP proxy serveris");
  auto* pl = new QGridLayout(proxy);
  useProxy_ = checkBox(proxy, "useProxy");
  captions_.text(useProxy_, "Naudoti HTTP proxy serverį");
  connect(useProxy_, &QCheckBox::toggled, this, &SettingsDialog::enableDependentControls);
  auto* hostLabel = new QLabel(proxy);
  captions_.text(hostLabel, "Adresas:");
  proxyHost_ = new QLineEdit(proxy);
  proxyHost_->setObjectName("proxyHost");
  proxyHost_->setMaxLength(99);
  auto* portLabel = new QLabel(proxy);
  captions_.text(portLabel, "Portas:");
  proxyPort_ = new QLineEdit(proxy);
  proxyPort_->setObjectName("proxyPort");
  proxyPort_->setMaxLength(5);
  pl->addWidget(useProxy_, 0, 0, 1, 2);
  pl->addWidget(hostLabel, 1, 0);
  pl->addWidget(proxyHost_, 1, 1);
  pl->addWidget(portLabel, 2, 0);
  pl->addWidget(proxyPort_, 2, 1);
  ll->addWidget(proxy);
  ll->addStretch(1);
  pages_->addTab(link, QString());
  captions_.tab(pages_, 1, "Ryšys");

  // "Pranešimai"
  auto* notices = new QWidget(pages_);
  auto* nl = new QVBoxLayout(notices);
  notifyJoins_ = checkBox(notices, "notifyJoins");
  captions_.text(notifyJoins_, "Įeina, išeina");
  notifyGames_ = checkBox(notices, "notifyGames");
  captions_.text(notifyGames_, "Pradeda žaisti, baigia žaisti");
  notifyOffers_ = checkBox(notices, "notifyOffers");
  captions_.text(notifyOffers_, "Siūlo, nesutinka, siūlau, nesutinku");
  versionDialog_ = checkBox(notices, "versionDialog");
  captions_.text(versionDialog_, "Įspėti apie naują versiją dialogu");
  showHints_ = checkBox(notices, "showHints");
  captions_.text(showHints_, "Rodyti paaiškinimus virš objektų");
  sound_ = checkBox(notices, "soundOn");
  captions_.text(sound_, "Žaidimo garsai");
  for (QCheckBox* b : {notifyJoins_, notifyGames_, notifyOffers_, versionDialog_, showHints_, sound_})
    nl->addWidget(b);
  nl->addStretch(1);
  pages_->addTab(notices, QString());
  captions_.tab(pages_, 2, "Pranešimai");

  // "Turnyrai"
  auto* tournaments = new QWidget(pages_);
  auto* trl = new QGridLayout(tournaments);
  auto* refreshLabel1 = new QLabel(tournaments);
  captions_.text(refreshLabel1, "Automatiškai atnaujinti turnyrą,");
  auto* refreshLabel2 = new QLabel(tournaments);
  captions_.text(refreshLabel2, "kuriame aš dalyvauju, kas");
  tournamentRefresh_ = spinBox(tournaments, "tournamentRefresh", 0, 3600);
  auto* refreshLabel3 = new QLabel(tournaments);
  captions_.text(refreshLabel3, "sek. (0 - neatnaujinti)");
  tournamentNotices_ = checkBox(tournaments, "tournamentNotices");
  captions_.text(tournamentNotices_, "Rodyti informacinius pranešimus");
  trl->addWidget(refreshLabel1, 0, 0, 1, 3);
  trl->addWidget(refreshLabel2, 1, 0);
  trl->addWidget(tournamentRefresh_, 1, 1);
  trl->addWidget(refreshLabel3, 1, 2);
  trl->addWidget(tournamentNotices_, 2, 0, 1, 3);
  trl->setRowStretch(3, 1);
  pages_->addTab(tournaments, QString());
  captions_.tab(pages_, 3, "Turnyrai");

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  ok_ = new QPushButton(this);
  ok_->setObjectName("okButton");
  ok_->setDefault(true);
  captions_.text(ok_, "Gerai");
  auto* cancel = new QPushButton(this);
  cancel->setObjectName("cancelButton");
  captions_.text(cancel, "Atšaukti");
  connect(ok_, &QPushButton::clicked, this, &SettingsDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &SettingsDialog::reject);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  outer->addLayout(buttons);
}

void SettingsDialog::applyLanguage() { captions_.apply(text::language()); }

void SettingsDialog::openDialog() {
  loadControls();
  show();
  raise();
  activateWindow();
  ok_->setFocus();
}

void SettingsDialog::loadControls() {
  const files::Settings& s = lobby_.settings();
  pauseMs_->setValue(s.pauseMsSetting);
  stepsPerFrame_->setValue(s.stepsPerFrameSetting);
  fastDrawing_->setChecked(s.fastDrawing != 0);
  glReflections_->setChecked(s.glReflections != 0);
  keepNothing_->setChecked(s.recordKeeping == 0);
  keepGames_->setChecked(s.recordKeeping == 2);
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
  enableDependentControls();
}

void SettingsDialog::enableDependentControls() {
  observerKickSeconds_->setEnabled(!noObservers_->isChecked());
  proxyHost_->setEnabled(useProxy_->isChecked());
  proxyPort_->setEnabled(useProxy_->isChecked());
}

void SettingsDialog::storeControls() {
  files::Settings& s = lobby_.settings();
  s.pauseMsSetting = pauseMs_->value();
  s.stepsPerFrameSetting = stepsPerFrame_->value();
  s.fastDrawing = fastDrawing_->isChecked() ? 1 : 0;
  s.glReflections = glReflections_->isChecked() ? 1 : 0;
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

void SettingsDialog::accept() {
  storeControls();
  files::Settings& s = lobby_.settings();
  if (render::TableWindow* table = lobby_.tableWindow()) {
    table->tableState().pauseMs = s.pauseMsSetting;
    table->tableState().stepsPerFrame = s.stepsPerFrameSetting;
  }
  lobby_.applyHintSetting();
  lobby_.saveSettings();
  // Show what was saved (a refresh of 1..29 s is stored as 30).
  tournamentRefresh_->setValue(s.tournamentRefreshSeconds);
  QDialog::accept();
}

void SettingsDialog::reject() { QDialog::reject(); }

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
  const std::int32_t oldPause = s.pauseMsSetting;
  const std::int32_t oldSteps = s.stepsPerFrameSetting;
  table->runSpeedCalibration();
  pauseMs_->setValue(s.pauseMsSetting);
  stepsPerFrame_->setValue(s.stepsPerFrameSetting);
  s.pauseMsSetting = oldPause;
  s.stepsPerFrameSetting = oldSteps;
  fastDrawing_->setChecked(false);
}

}  // namespace qv::lobby
