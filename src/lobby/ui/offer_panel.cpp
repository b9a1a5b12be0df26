/*
 * Builds a tab widget with two offer lists and a page of challenge settings, and blinks the
 * captions of the two list pages. Tabs are added with empty texts, which the CaptionBinder
 * callbacks fill in. The constructor creates and arranges the widgets and leaves them in public
 * members; no widget signal is connected here, so their user does that. A blink step rebuilds the
 * caption from the page name in the current language.
 */
#include "lobby/ui/offer_panel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QVBoxLayout>

#include "lobby/lobby_rules.h"
#include "lobby/ui/player_list_view.h"
#include "text/captions.h"
#include "text/ui/captioned.h"
#include "text/ui/qt_text.h"

namespace qv::lobby {

OfferPanel::OfferPanel(ui::CaptionBinder& captions, QWidget* parent) : QTabWidget(parent), captions_(captions) {
  setObjectName("offerPages");
  offersToMe = newPlayerList(this, "offersToMe", 14, nullptr);
  myOffers = newPlayerList(this, "myOffers", 14, nullptr);
  addTab(offersToMe, QString());
  addTab(myOffers, QString());
  // The page captions carry a blank after the name; blinking moves it.
  captions.bind(this, "Siūlo man", [this](const QString& s) { setTabText(OffersToMePage, s + " "); });
  captions.bind(this, "Siūlau aš", [this](const QString& s) { setTabText(MyOffersPage, s + " "); });

  auto* other = new QWidget(this);
  auto* otherLayout = new QVBoxLayout(other);
  refuseAllBox = ui::captioned<QCheckBox>(other, captions, "refuseAllOffers", "Nenoriu pasiūlymų");
  otherLayout->addWidget(refuseAllBox);
  auto* reasonRow = new QHBoxLayout;
  auto* reasonLabel = ui::captioned<QLabel>(other, captions, nullptr, "Priežastis:");
  refuseReason = new QLineEdit(other);
  refuseReason->setObjectName("refuseReason");
  refuseReason->setMaxLength(30);
  // The default reason follows the language until the user types another.
  captions.bind(refuseReason, "šiaip", [this](const QString& s) {
    // An emptied field counts as untouched too, so the default comes back when the binder next
    // runs this callback. The English caption is compared as well, since the field may still hold
    // it when the language has moved on.
    const QString now = refuseReason->text();
    if (now.isEmpty() || now == ui::captionText("šiaip") ||
        now == ui::captionText(text::captionFor(text::Language::English, "TForm3", "šiaip")))
      refuseReason->setText(s);
  });
  reasonRow->addWidget(reasonLabel);
  reasonRow->addWidget(refuseReason, 1);
  otherLayout->addLayout(reasonRow);
  ratingFilterBox = ui::captioned<QCheckBox>(other, captions, "ratingFilter", "Reitingų filtras:");
  otherLayout->addWidget(ratingFilterBox);
  auto* boundsRow = new QHBoxLayout;
  auto* fromLabel = ui::captioned<QLabel>(other, captions, nullptr, "Nuo:");
  auto* toLabel = ui::captioned<QLabel>(other, captions, nullptr, "Iki:");
  ratingFrom = new QSpinBox(other);
  ratingFrom->setObjectName("ratingFrom");
  ratingTo = new QSpinBox(other);
  ratingTo->setObjectName("ratingTo");
  for (QSpinBox* box : {ratingFrom, ratingTo}) {
    // Raising the minimum to 1000 also lifts the initial value 0, so both boxes start at 1000.
    box->setRange(1000, 3000);
    box->setSingleStep(20);
  }
  boundsRow->addWidget(fromLabel);
  boundsRow->addWidget(ratingFrom);
  boundsRow->addWidget(toLabel);
  boundsRow->addWidget(ratingTo);
  otherLayout->addLayout(boundsRow);
  otherLayout->addStretch(1);
  addTab(other, QString());
  // Index 2 holds because this is the third addTab call; a page put in earlier would shift it.
  captions.tab(this, 2, "Kita");
}

// Any page but OffersToMePage yields the "Siūlau aš" name, so the settings page must not be
// passed.
QString OfferPanel::pageName(int page) const {
  return captions_.caption(text::language(), page == OffersToMePage ? "Siūlo man" : "Siūlau aš");
}

void OfferPanel::resetPageCaptions() {
  for (int page : {OffersToMePage, MyOffersPage}) showBlinkPhase(page, false);
}

void OfferPanel::showBlinkPhase(int page, bool blankInFront) {
  const std::string name = ui::fromQString(pageName(page));
  setTabText(page, ui::toQString(offerPageCaption(name, blankInFront)));
}

}  // namespace qv::lobby
