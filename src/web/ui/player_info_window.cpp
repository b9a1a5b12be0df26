#include "web/ui/player_info_window.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "text/ui/qt_text.h"
#include "web/player_info.h"
#include "web/player_record.h"
#include "web/request_forms.h"
#include "web/ui/photo_window.h"
#include "web/ui/service_link.h"
#include "web/ui/wait_box.h"

namespace qv::web {

PlayerInfoWindow::PlayerInfoWindow(ServiceLink& link, QWidget* lobby, QWidget* parent)
    : QDialog(parent), link_(link), lobby_(lobby) {
  setObjectName("TForm7");
  auto* outer = new QVBoxLayout(this);

  // One row: the caption label (switched with the language) and the value.
  auto addRow = [this](QGridLayout* grid, std::string_view designed, const char* valueName) {
    const int row = grid->rowCount();
    auto* caption = new QLabel(this);
    captions_.text(caption, designed);
    auto* value = new QLabel(this);
    value->setObjectName(valueName);
    value->setTextFormat(Qt::PlainText);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(caption, row, 0);
    grid->addWidget(value, row, 1);
    return value;
  };

  auto* results = new QGroupBox(this);
  captions_.title(results, "Žaidėjo duomenys");
  auto* rg = new QGridLayout(results);
  rating_ = addRow(rg, "Reitingas:", "ratingValue");
  winPercent_ = addRow(rg, "Laimėjimo %:", "winPercentValue");
  // Its caption depends on the game chosen at login (messages 185 / 186).
  balanceCaption_ = new QLabel(this);
  balanceCaption_->setObjectName("balanceCaption");
  balance_ = new QLabel(this);
  balance_->setObjectName("balanceValue");
  balance_->setTextFormat(Qt::PlainText);
  const int balanceRow = rg->rowCount();
  rg->addWidget(balanceCaption_, balanceRow, 0);
  rg->addWidget(balance_, balanceRow, 1);
  wonLost_ = addRow(rg, "Laimėta-pralaimėta", "wonLostValue");
  accuracy_ = addRow(rg, "Pataikymas", "accuracyValue");
  pottedShots_ = addRow(rg, "Pataikyta-mušta:", "pottedShotsValue");
  streak_ = addRow(rg, "Laimėjimo serija:", "streakValue");
  lastGame_ = addRow(rg, "Paskutinis žaidimas:", "lastGameValue");
  registration_ = addRow(rg, "Registracija:", "registrationValue");
  outer->addWidget(results);

  auto* tournaments = new QGroupBox(this);
  captions_.title(tournaments, "Turnyrų informacija");
  auto* tg = new QGridLayout(tournaments);
  tournamentWonLost_ = addRow(tg, "Laimėta-pralaimėta turnyre:", "tournamentWonLostValue");
  tournamentsWon_ = addRow(tg, "Laimėta turnyrų:", "tournamentsWonValue");
  outer->addWidget(tournaments);

  auto* personal = new QGroupBox(this);
  captions_.title(personal, "Asmeninė informacija");
  auto* pg = new QGridLayout(personal);
  personName_ = addRow(pg, "Vardas:", "personNameValue");
  age_ = addRow(pg, "Amžius:", "ageValue");
  place_ = addRow(pg, "Vietovė:", "placeValue");
  comment_ = addRow(pg, "Komentaras:", "commentValue");
  comment_->setWordWrap(true);
  photo_ = addRow(pg, "Nuotrauka:", "photoValue");
  viewPhotoButton_ = new QPushButton(this);
  viewPhotoButton_->setObjectName("viewPhotoButton");
  viewPhotoButton_->setAutoDefault(false);
  captions_.text(viewPhotoButton_, "Peržiūrėti nuotrauką");
  connect(viewPhotoButton_, &QPushButton::clicked, this, [this] { viewPhoto(); });
  pg->addWidget(viewPhotoButton_, pg->rowCount(), 0, 1, 2);
  outer->addWidget(personal);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* close = new QPushButton(this);
  close->setObjectName("closeButton");
  captions_.text(close, "Uždaryti");
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  buttons->addWidget(close);
  outer->addLayout(buttons);

  clearValues();
  showBalanceCaption();
  resize(330, 520);
}

void PlayerInfoWindow::applyLanguage() {
  captions_.apply(text::language());
  showBalanceCaption();
  if (hasData_) showPhotoState();
}

void PlayerInfoWindow::showBalanceCaption() {
  balanceCaption_->setText(
      ui::messageText(link_.gameChoice() == GameChoice::Snooker ? MsgScoreBalance : MsgBallBalance));
}

void PlayerInfoWindow::showPhotoState() {
  photo_->setText(ui::messageText(photoPresent_ ? MsgPhotoPresent : MsgPhotoAbsent));
  viewPhotoButton_->setEnabled(hasData_ && photoPresent_);
}

void PlayerInfoWindow::clearValues() {
  for (QLabel* value : {rating_, winPercent_, balance_, wonLost_, accuracy_, pottedShots_, streak_, lastGame_,
                        registration_, tournamentWonLost_, tournamentsWon_, personName_, age_, place_, comment_,
                        photo_})
    value->clear();
  hasData_ = false;
  photoPresent_ = false;
  viewPhotoButton_->setEnabled(false);
}

void PlayerInfoWindow::fill(const PlayerInfoView& view) {
  rating_->setText(ui::toQString(view.rating));
  winPercent_->setText(ui::toQString(view.winPercent));
  balance_->setText(ui::toQString(view.balancePerGame));
  wonLost_->setText(ui::toQString(view.wonLost));
  accuracy_->setText(ui::toQString(view.accuracy));
  pottedShots_->setText(ui::toQString(view.pottedShots));
  streak_->setText(ui::toQString(view.streak));
  lastGame_->setText(ui::toQString(view.lastGame));
  registration_->setText(ui::toQString(view.registration));
  tournamentWonLost_->setText(ui::toQString(view.tournamentWonLost));
  tournamentsWon_->setText(ui::toQString(view.tournamentsWon));
  personName_->setText(ui::toQString(view.personName));
  age_->setText(ui::toQString(view.age));
  place_->setText(ui::toQString(view.place));
  comment_->setText(ui::toQString(view.comment));
  hasData_ = true;
  photoPresent_ = view.photoPresent;
  showPhotoState();
}

void PlayerInfoWindow::showInformation(const std::string& nameOrNick, QWidget* returnTo) {
  // A photo of the previous player must not stay up over the new one.
  closePhotoWindow();
  playerName_ = playerNameOf(nameOrNick);
  returnTo_ = returnTo;
  setWindowTitle(ui::toQString(playerName_));
  clearValues();
  showBalanceCaption();
  show();
  raise();
  if (lobby_) lobby_->setEnabled(false);

  showWaitBoxMessage(MsgReceivingData, WaitBoxWidthNormal);
  const std::optional<PlayerRecord> record = readPlayerRecord(link_, playerName_);
  closeWaitBox();
  // A failed request, an unknown name ("PR1") or a damaged reply leaves the
  // window empty.
  if (record) fill(playerInfoView(*record));
}

PhotoWindow* PlayerInfoWindow::viewPhoto() { return web::viewPhoto(link_, playerName_, this); }

void PlayerInfoWindow::done(int result) {
  closePhotoWindow();
  QDialog::done(result);
  if (lobby_) lobby_->setEnabled(true);
  if (returnTo_) {
    returnTo_->show();
    returnTo_->raise();
    returnTo_->activateWindow();
  }
  returnTo_ = nullptr;
}

}  // namespace qv::web
