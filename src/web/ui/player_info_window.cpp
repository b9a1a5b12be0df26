/*
 * Builds a dialog that shows one player's record as selectable labels in three groups. The
 * constructor lays out empty rows; showInformation() then clears them, shows the window, disables
 * the lobby, reads the record behind a wait box and calls fill() only when a record came back.
 * hasData_ and photoPresent_ together decide whether the photo button works, and playerName_ is
 * the key for both the record and the photo. done() reverses what showInformation() did to the
 * lobby and to the window it was opened from.
 */
#include "web/ui/player_info_window.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "text/ui/qt_text.h"
#include "web/player_info.h"
#include "web/player_record.h"
#include "web/request_forms.h"
#include "web/ui/photo_window.h"
#include "web/ui/service_link.h"
#include "web/ui/wait_box.h"

namespace qv::web {

// The calls at the end touch labels, the button and the lists filled on the way, so they must stay
// after the last row is added.
PlayerInfoWindow::PlayerInfoWindow(ServiceLink& link, QWidget* lobby, QWidget* parent)
    : QDialog(parent), link_(link), lobby_(lobby) {
  setObjectName("TForm7");
  auto* outer = new QVBoxLayout(this);

  // One row: the caption label (switched with the language) and the value.
  auto addRow = [this](QGridLayout* grid, std::string_view designed, const char* valueName) {
    // The row number is read once, before anything is added: after the first addWidget()
    // rowCount() would already name the next row, and caption and value would part.
    const int row = grid->rowCount();
    auto* caption = new QLabel(this);
    captions_.text(caption, designed);
    auto* value = new QLabel(this);
    value->setObjectName(valueName);
    // The values are text from the service. QLabel guesses the format by default, so a comment
    // containing tags would be rendered as rich text without this.
    value->setTextFormat(Qt::PlainText);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(caption, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(value, row, 1);
    captionLabels_.push_back(caption);
    return value;
  };

  auto* results = new QGroupBox(this);
  captions_.title(results, "Žaidėjo duomenys");
  auto* rg = new QGridLayout(results);
  ratingValue_ = addRow(rg, "Reitingas:", "ratingValue");
  winPercentValue_ = addRow(rg, "Laimėjimo %:", "winPercentValue");
  // Its caption depends on the game chosen at login (messages 185 / 186).
  balanceCaption_ = new QLabel(this);
  balanceCaption_->setObjectName("balanceCaption");
  balanceValue_ = new QLabel(this);
  balanceValue_->setObjectName("balanceValue");
  balanceValue_->setTextFormat(Qt::PlainText);
  // This row is made by hand because addRow() would bind a fixed caption through captions_. It
  // still joins captionLabels_, so its width counts in the alignment.
  const int balanceRow = rg->rowCount();
  rg->addWidget(balanceCaption_, balanceRow, 0, Qt::AlignLeft | Qt::AlignVCenter);
  rg->addWidget(balanceValue_, balanceRow, 1);
  captionLabels_.push_back(balanceCaption_);
  wonLostValue_ = addRow(rg, "Laimėta-pralaimėta", "wonLostValue");
  accuracyValue_ = addRow(rg, "Pataikymas", "accuracyValue");
  pottedShotsValue_ = addRow(rg, "Pataikyta-mušta:", "pottedShotsValue");
  streakValue_ = addRow(rg, "Laimėjimo serija:", "streakValue");
  lastGameValue_ = addRow(rg, "Paskutinis žaidimas:", "lastGameValue");
  registrationValue_ = addRow(rg, "Registracija:", "registrationValue");
  outer->addWidget(results);

  auto* tournaments = new QGroupBox(this);
  captions_.title(tournaments, "Turnyrų informacija");
  auto* tg = new QGridLayout(tournaments);
  tournamentWonLostValue_ = addRow(tg, "Laimėta-pralaimėta turnyre:", "tournamentWonLostValue");
  tournamentsWonValue_ = addRow(tg, "Laimėta turnyrų:", "tournamentsWonValue");
  outer->addWidget(tournaments);

  auto* personal = new QGroupBox(this);
  captions_.title(personal, "Asmeninė informacija");
  auto* pg = new QGridLayout(personal);
  personNameValue_ = addRow(pg, "Vardas:", "personNameValue");
  ageValue_ = addRow(pg, "Amžius:", "ageValue");
  placeValue_ = addRow(pg, "Vietovė:", "placeValue");
  commentValue_ = addRow(pg, "Komentaras:", "commentValue");
  // A long comment grows downwards instead of widening the window.
  commentValue_->setWordWrap(true);
  photoValue_ = addRow(pg, "Nuotrauka:", "photoValue");
  viewPhotoButton_ = new QPushButton(this);
  viewPhotoButton_->setObjectName("viewPhotoButton");
  // Push buttons in a QDialog are auto-default; without this, Enter could open the photo.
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

  // Must be filled before showBalanceCaption(), which ends by setting the caption width on these
  // grids. Column 1 takes the spare width, so column 0 keeps its common minimum.
  grids_ = {rg, tg, pg};
  for (QGridLayout* grid : grids_) grid->setColumnStretch(1, 1);

  clearValues();
  showBalanceCaption();
  resize(330, 520);
}

// The bound captions change first, because showBalanceCaption() then measures every caption again
// in the new language. The photo text is renewed only with data loaded; otherwise the blank value
// would claim that there is no photo.
void PlayerInfoWindow::applyLanguage() {
  captions_.apply(text::language());
  showBalanceCaption();
  if (hasData_) showPhotoState();
}

// Reads the game choice afresh on each call, so a choice made after construction is picked up the
// next time the window is shown. The new text may be wider or narrower, hence the realignment.
void PlayerInfoWindow::showBalanceCaption() {
  balanceCaption_->setText(
      ui::messageText(link_.gameChoice() == GameChoice::Snooker ? MsgScoreBalance : MsgBallBalance));
  alignCaptionColumns();
}

void PlayerInfoWindow::alignCaptionColumns() {
  // Each group lays out its own grid; without a common caption width the
  // tournament group's figures would start left of the others.
  int width = 0;
  // Size hints are used because they follow the text even before a layout has run. If the widest
  // captions of the groups hint 90, 140 and 120, all three grids get 140. The width starts from 0
  // on each call, so it can also shrink after a language change.
  for (const QLabel* caption : captionLabels_) width = std::max(width, caption->sizeHint().width());
  for (QGridLayout* grid : grids_) grid->setColumnMinimumWidth(0, width);
}

// Needs both flags up to date; callers set them first.
void PlayerInfoWindow::showPhotoState() {
  photoValue_->setText(ui::messageText(photoPresent_ ? MsgPhotoPresent : MsgPhotoAbsent));
  viewPhotoButton_->setEnabled(hasData_ && photoPresent_);
}

// Resets the flags along with the texts, so that the photo button cannot act for a player whose
// record has not been read.
void PlayerInfoWindow::clearValues() {
  for (QLabel* value : {ratingValue_, winPercentValue_, balanceValue_, wonLostValue_, accuracyValue_,
                        pottedShotsValue_, streakValue_, lastGameValue_, registrationValue_, tournamentWonLostValue_,
                        tournamentsWonValue_, personNameValue_, ageValue_, placeValue_, commentValue_, photoValue_})
    value->clear();
  hasData_ = false;
  photoPresent_ = false;
  viewPhotoButton_->setEnabled(false);
}

void PlayerInfoWindow::fill(const PlayerInfoView& view) {
  ratingValue_->setText(ui::toQString(view.rating));
  winPercentValue_->setText(ui::toQString(view.winPercent));
  balanceValue_->setText(ui::toQString(view.balancePerGame));
  wonLostValue_->setText(ui::toQString(view.wonLost));
  accuracyValue_->setText(ui::toQString(view.accuracy));
  pottedShotsValue_->setText(ui::toQString(view.pottedShots));
  streakValue_->setText(ui::toQString(view.streak));
  lastGameValue_->setText(ui::toQString(view.lastGame));
  registrationValue_->setText(ui::toQString(view.registration));
  tournamentWonLostValue_->setText(ui::toQString(view.tournamentWonLost));
  tournamentsWonValue_->setText(ui::toQString(view.tournamentsWon));
  personNameValue_->setText(ui::toQString(view.personName));
  ageValue_->setText(ui::toQString(view.age));
  placeValue_->setText(ui::toQString(view.place));
  commentValue_->setText(ui::toQString(view.comment));
  // Set before showPhotoState(), which keeps the button disabled while this is false.
  hasData_ = true;
  photoPresent_ = view.photoPresent;
  showPhotoState();
}

void PlayerInfoWindow::showInformation(const std::string& nameOrNick, QWidget* returnTo) {
  // A photo of the previous player must not stay up over the new one.
  closePhotoWindow();
  // The reduced name, not the text passed in, is used for the title, the record request and a
  // later photo request.
  playerName_ = playerNameOf(nameOrNick);
  returnTo_ = returnTo;
  setWindowTitle(ui::toQString(playerName_));
  clearValues();
  showBalanceCaption();
  show();
  raise();
  // done() enables the lobby again. The QPointer turns null if the lobby is destroyed in the
  // meantime.
  if (lobby_) lobby_->setEnabled(false);

  showWaitBoxMessage(MsgReceivingData, WaitBoxWidthNormal);
  const std::optional<PlayerRecord> record = readPlayerRecord(link_, playerName_);
  closeWaitBox();
  // A failed request, an unknown name ("PR1") or a damaged reply leaves the
  // window empty.
  if (record) fill(playerInfoView(*record));
}

// The web:: prefix is needed: inside the class the plain name finds this member, which takes no
// arguments.
PhotoWindow* PlayerInfoWindow::viewPhoto() { return web::viewPhoto(link_, playerName_, this); }

// QDialog brings the close button, Escape and the window frame's close through here, so the lobby
// is released whichever way the user leaves.
void PlayerInfoWindow::done(int result) {
  closePhotoWindow();
  QDialog::done(result);
  if (lobby_) lobby_->setEnabled(true);
  if (returnTo_) {
    returnTo_->show();
    returnTo_->raise();
    returnTo_->activateWindow();
  }
  // Forgotten after use, so a later closing does not raise a window from an earlier opening.
  returnTo_ = nullptr;
}

}  // namespace qv::web
