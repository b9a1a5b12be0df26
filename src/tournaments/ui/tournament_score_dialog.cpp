/*
 * Lets an organiser either set the score of a participant's pairing or report a win, in one dialog
 * whose controls depend on the mode. openFor must succeed first: it stores the tournament,
 * bracket, record and player that the later requests are made from. changeScore and reportWin then
 * send one request behind a wait box, show what the reply means, close the dialog and emit
 * replied. When the service itself fails, the dialog stays open and no signal is sent.
 */
#include "tournaments/ui/tournament_score_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "text/ui/captioned.h"
#include "text/ui/message_dialog.h"
#include "text/ui/qt_text.h"
#include "tournaments/tournament_forms.h"
#include "tournaments/tournament_requests.h"
#include "tournaments/ui/organiser_host.h"
#include "web/player_info.h"
#include "web/ui/service_link.h"
#include "web/ui/wait_box.h"

namespace qv::trn {
namespace {

constexpr int MsgOpponent = 251;
constexpr int MsgScoreCaption = 253;
constexpr int MsgReportCaption = 254;

}  // namespace

// Builds the controls for both modes; openFor decides which are visible. The window title is not
// bound to the captions, since it depends on the mode.
TournamentScoreDialog::TournamentScoreDialog(OrganiserHost& host, QWidget* parent) : QDialog(parent), host_(host) {
  setObjectName("TForm16");
  setWindowModality(Qt::ApplicationModal);
  setWindowFlag(Qt::WindowStaysOnTopHint);
  auto* layout = new QVBoxLayout(this);
  playerLabel_ = new QLabel(this);
  playerLabel_->setObjectName("playerLabel");
  layout->addWidget(playerLabel_);
  opponentList_ = new QListWidget(this);
  opponentList_->setObjectName("opponentList");
  // Keeps the pairing label in step with the list, for the user's choice and for the row that
  // openFor selects.
  connect(opponentList_, &QListWidget::currentRowChanged, this, [this] { opponentChosen(); });
  layout->addWidget(opponentList_, 1);
  pairingLabel_ = new QLabel(this);
  pairingLabel_->setObjectName("pairingLabel");
  layout->addWidget(pairingLabel_);
  auto* scores = new QHBoxLayout;
  playerWinsSpin_ = new QSpinBox(this);
  playerWinsSpin_->setObjectName("playerWinsSpin");
  opponentWinsSpin_ = new QSpinBox(this);
  opponentWinsSpin_->setObjectName("opponentWinsSpin");
  scores->addWidget(playerWinsSpin_);
  scores->addWidget(opponentWinsSpin_);
  layout->addLayout(scores);

  auto* buttons = new QHBoxLayout;
  changeButton_ = ui::captioned<QPushButton>(this, captions_, "changeButton", "Keisti");
  reportButton_ = ui::captioned<QPushButton>(this, captions_, "reportButton", "Reportuoti");
  auto* cancelButton = ui::captioned<QPushButton>(this, captions_, "cancelButton", "Atšaukti");
  // Buttons in a QDialog are auto-default, so Enter could press one of them and send a request
  // unintentionally.
  for (QPushButton* b : {changeButton_, reportButton_, cancelButton}) b->setAutoDefault(false);
  connect(changeButton_, &QPushButton::clicked, this, [this] { changeScore(); });
  connect(reportButton_, &QPushButton::clicked, this, [this] { reportWin(); });
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addStretch(1);
  buttons->addWidget(changeButton_);
  buttons->addWidget(reportButton_);
  buttons->addWidget(cancelButton);
  layout->addLayout(buttons);
  resize(320, 300);
}

void TournamentScoreDialog::applyLanguage() { captions_.apply(text::language()); }

// Fills the dialog for one participant line and shows it. If the model carries a message, that is
// shown instead and false is returned, with the stored state untouched. True only means that the
// dialog is open: open() returns at once, and the outcome comes later through replied.
bool TournamentScoreDialog::openFor(const std::string& id, const std::string& bracket, const TournamentRecord& record,
                                    const std::string& line, bool changing) {
  const Bracket parsed = parseBracket(bracket);
  const ScoreDialog model = scoreDialog(parsed, record, line, changing);
  if (model.message) {
    ui::showMessage(*model.message, ui::DialogIcon::Warning);
    return false;
  }
  // Copies are kept, so the requests use the tournament as it was when the dialog opened, even if
  // the caller's record changes meanwhile.
  id_ = id;
  bracket_ = parsed;
  record_ = record;
  player_ = model.player;
  changing_ = changing;
  setWindowTitle(ui::messageText(changing ? MsgScoreCaption : MsgReportCaption));
  playerLabel_->setText(ui::toQString(player_ + text::message(MsgOpponent)));
  opponentList_->clear();
  for (const std::string& opponent : model.opponents) opponentList_->addItem(ui::toQString(opponent));
  // Neither side can be given more wins than the pairing needs: with winsNeeded() at 2, each box
  // offers 0, 1 or 2. The values go back to 0 because the dialog object can be opened again.
  const int wins = record.winsNeeded();
  playerWinsSpin_->setRange(0, wins);
  opponentWinsSpin_->setRange(0, wins);
  playerWinsSpin_->setValue(0);
  opponentWinsSpin_->setValue(0);
  // Cleared by hand so that an empty opponent list does not leave the previous pairing on display.
  pairingLabel_->clear();
  // Scores and the pairing belong to changing only; reporting a win needs just the opponent.
  for (QWidget* w : {static_cast<QWidget*>(pairingLabel_), static_cast<QWidget*>(playerWinsSpin_),
                     static_cast<QWidget*>(opponentWinsSpin_), static_cast<QWidget*>(changeButton_)}) {
    w->setVisible(changing);
  }
  reportButton_->setVisible(!changing);
  // Selecting the first row fills the pairing label through opponentChosen, which needs player_ to
  // be set by now. With no opponents there is no current row, and both actions return false.
  opponentList_->setCurrentRow(0);
  open();
  raise();
  return true;
}

// An empty string stands for no choice, and the callers test for it.
std::string TournamentScoreDialog::chosenOpponent() const {
  const QListWidgetItem* item = opponentList_->currentItem();
  return item ? ui::fromQString(item->text()) : std::string();
}

void TournamentScoreDialog::opponentChosen() {
  const std::string opponent = chosenOpponent();
  pairingLabel_->setText(opponent.empty() ? QString() : ui::toQString(player_ + " - " + opponent));
}

// The dialog is closed before the signal goes out, so whoever handles replied finds it already
// finished.
void TournamentScoreDialog::finish() {
  accept();
  emit replied();
}

// The opponent is sent as its position in the bracket, together with the round and both scores. A
// position of 0 counts as not found and stops before anything is sent. Returns true only when the
// reply means the change was done.
bool TournamentScoreDialog::changeScore() {
  const std::string opponent = chosenOpponent();
  if (opponent.empty()) return false;
  const int position = opponentPosition(bracket_, opponent);
  if (position == 0) return false;
  web::ServiceLink& link = host_.serviceLink();
  const std::string name = host_.loginName(), password = host_.loginPassword();
  web::showWaitBoxMessage(web::MsgReceivingData);
  const std::string reply =
      link.serviceGet(link.urls().tournamentScript + changeScoreQuery(actingPlayer(name, password), id_, player_,
                                                                      position, record_.round(),
                                                                      playerWinsSpin_->value(),
                                                                      opponentWinsSpin_->value()));
  // Closed before the result is examined, so the box is gone on the failure path as well.
  web::closeWaitBox();
  // A failed call leaves the dialog open with the chosen opponent and scores intact, so the user
  // can press the button again.
  if (link.serviceFailed()) return false;
  const ReplyMeaning meaning = interpretReply(Operation::ChangeScore, reply);
  if (meaning.message) {
    ui::showMessage(*meaning.message,
                    meaning.kind == ReplyKind::Done ? ui::DialogIcon::Information : ui::DialogIcon::Warning);
  }
  // Runs for a refused change too: any reply closes the dialog and emits replied, and only the
  // return value tells success from refusal.
  finish();
  return meaning.kind == ReplyKind::Done;
}

// Follows the same steps as changeScore, but sends the opponent by name, without a bracket
// position, round or score.
bool TournamentScoreDialog::reportWin() {
  std::string opponent = chosenOpponent();
  if (opponent.empty()) return false;
  web::ServiceLink& link = host_.serviceLink();
  const std::string name = host_.loginName(), password = host_.loginPassword();
  web::showWaitBoxMessage(web::MsgReceivingData);
  const std::string reply = link.serviceGet(link.urls().tournamentScript +
                                            reportWinQuery(actingPlayer(name, password), id_, player_, opponent));
  web::closeWaitBox();
  if (link.serviceFailed()) return false;
  const ReplyMeaning meaning = interpretReply(Operation::ReportWin, reply);
  // A reply need not carry a message; when it does, the icon is Information for a done report and
  // Warning for any other outcome.
  if (meaning.message) {
    ui::showMessage(*meaning.message,
                    meaning.kind == ReplyKind::Done ? ui::DialogIcon::Information : ui::DialogIcon::Warning);
  }
  finish();
  return meaning.kind == ReplyKind::Done;
}

}  // namespace qv::trn
