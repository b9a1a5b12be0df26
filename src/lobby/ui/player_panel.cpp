/*
 * Lays out the player area as a column: a row of sort buttons, the player list, then a row of
 * action buttons, the last of which opens the ignore menu. The constructor does all the work and
 * leaves the widgets and menu actions in public members. No signal is connected here, so a click
 * has no effect on the lobby until the owner connects it. Captions and hints are registered with
 * the CaptionBinder.
 */
#include "lobby/ui/player_panel.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "lobby/ui/player_list_view.h"
#include "text/ui/captioned.h"

namespace qv::lobby {
namespace {

// A 30 x 30 action button; its hint is its caption.
QToolButton* actionButton(QWidget* parent, ui::CaptionBinder& captions, const char* name, const QString& glyph,
                          std::string_view hint) {
  // The glyph is set directly and does not pass through the binder, so it is the same in each
  // language.
  auto* b = ui::hinted<QToolButton>(parent, captions, name, hint);
  b->setText(glyph);
  b->setFixedSize(30, 30);
  b->setAutoRaise(true);
  return b;
}

}  // namespace

// The player list keeps the ownBaseName pointer for painting, so the string must live as long as
// the panel.
PlayerPanel::PlayerPanel(ui::CaptionBinder& captions, const std::string* ownBaseName, QWidget* parent)
    : QWidget(parent) {
  setObjectName("playerPanel");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* sortRow = new QHBoxLayout;
  sortRow->setSpacing(0);
  sortByNameButton = ui::hinted<QPushButton>(this, captions, "sortByName", "Rikiuoti žaidėjus pagal vardą");
  sortByRatingButton = ui::hinted<QPushButton>(this, captions, "sortByRating", "Rikiuoti žaidėjus pagal reitingą");
  sortByRatingButton->setFixedWidth(48);
  // Stretch 1 gives the name button the width left over by the 48 pixel rating button.
  sortRow->addWidget(sortByNameButton, 1);
  sortRow->addWidget(sortByRatingButton);
  column->addLayout(sortRow);

  playerList = newPlayerList(this, "playerList", 16, ownBaseName);
  column->addWidget(playerList, 1);

  auto* buttonRow = new QHBoxLayout;
  buttonRow->setSpacing(1);
  // fromUtf8 needs the narrow literal to be UTF-8, so the build's execution character set must be
  // UTF-8.
  offerButton = actionButton(this, captions, "offerButton", QString::fromUtf8("\u2192"), "Siūlyti žaisti");
  takeBackButton = actionButton(this, captions, "takeBackButton", QString::fromUtf8("\u2190"), "Atsiimti pasiūlymą");
  acceptButton = actionButton(this, captions, "acceptButton", QString::fromUtf8("\u2713"), "Priimti pasiūlymą");
  refuseButton = actionButton(this, captions, "refuseButton", QString::fromUtf8("\u2717"), "Atmesti pasiūlymą");
  privateChatButton =
      actionButton(this, captions, "privateChatButton", QString::fromUtf8("\u2709"), "Kalbėtis privačiai");
  playerInfoButton = actionButton(this, captions, "playerInfoButton", "i", "Informacija apie žaidėją");
  observeButton = actionButton(this, captions, "observeButton", QString::fromUtf8("\u25C9"), "Stebėti kaip žaidžia");
  ignoreButton = actionButton(this, captions, "ignoreButton", QString::fromUtf8("\u2298"), "Ignoravimas");
  // With InstantPopup a press opens the menu at once and the button's own action is not triggered.
  ignoreButton->setPopupMode(QToolButton::InstantPopup);
  // setMenu takes no ownership; the button is the menu's parent and deletes it.
  auto* ignoreMenu = new QMenu(ignoreButton);
  ignorePlayerAction = ui::captionedAction(ignoreMenu, captions, "menuIgnorePlayer", "Ignoruoti žaidėją");
  unignorePlayerAction =
      ui::captionedAction(ignoreMenu, captions, "menuUnignorePlayer", "Ištrinti iš ignoruojamų sąrašo");
  ignoreListAction = ui::captionedAction(ignoreMenu, captions, "menuIgnoreList", "Ignoruojamų sąrašas");
  ignoringOnAction = ui::captionedAction(ignoreMenu, captions, "menuIgnoringOn", "Ignoruoti žaidėjus sąraše");
  ignoringOnAction->setCheckable(true);
  ignoreButton->setMenu(ignoreMenu);
  // The order in this list is the order of the buttons from left to right.
  for (QToolButton* b : {offerButton, takeBackButton, acceptButton, refuseButton, privateChatButton,
                         playerInfoButton, observeButton, ignoreButton})
    buttonRow->addWidget(b);
  buttonRow->addStretch(1);
  column->addLayout(buttonRow);
}

}  // namespace qv::lobby
