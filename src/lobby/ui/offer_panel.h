// The lobby's offer pages: "Siūlo man" (offers to me), "Siūlau aš" (my
// offers) and "Kita" with the challenge settings.
#pragma once

#include <QTabWidget>

#include "text/ui/caption_binder.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QSpinBox;

namespace qv::lobby {

class OfferPanel : public QTabWidget {
  Q_OBJECT
 public:
  OfferPanel(ui::CaptionBinder& captions, QWidget* parent);

  // The page captions as normally shown: the name and a blank.
  void resetPageCaptions();
  // One blink step of a page caption: the blank before or after the name.
  void showBlinkPhase(int page, bool blankInFront);

  QListWidget* offersToMe = nullptr;
  QListWidget* myOffers = nullptr;
  QCheckBox* refuseAllBox = nullptr;
  QLineEdit* refuseReason = nullptr;
  QCheckBox* ratingFilterBox = nullptr;
  QSpinBox* ratingFrom = nullptr;
  QSpinBox* ratingTo = nullptr;

 private:
  QString pageName(int page) const;
  ui::CaptionBinder& captions_;
};

}  // namespace qv::lobby
