// SettingsDialog: the settings dialog ("Nustatymai"). It edits the lobby's settings
// record: "Gerai" stores every control and saves the file, "Atšaukti"
// leaves the record as it was.
#pragma once

#include <QDialog>
#include <string_view>

#include "text/ui/caption_binder.h"

class QCheckBox;
class QLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace qv::lobby {

class LobbyWindow;

class SettingsDialog : public QDialog {
  Q_OBJECT
 public:
  explicit SettingsDialog(LobbyWindow& lobby);

  // Sets every control from the settings and shows the dialog (modal, not blocking).
  void openDialog();
  void applyLanguage();

  // "Gerai" and "Atšaukti".
  void accept() override;
  void reject() override;
  // "Nustatyti automatiškai".
  void calibrate();

 private:
  // One builder per page; each creates its controls with their captions.
  QWidget* buildDrawingPage();
  QWidget* buildConnectionPage();
  QWidget* buildNoticesPage();
  QWidget* buildTournamentPage();
  QLayout* buildButtonRow();
  void addPage(QWidget* page, std::string_view designed);
  template <class W>
  W* make(QWidget* parent, const char* name, std::string_view designed);

  void loadControls();
  void storeControls();
  void enableDependentControls();

  LobbyWindow& lobby_;
  ui::CaptionBinder captions_{"TForm6"};
  QTabWidget* pages_ = nullptr;

  QSpinBox* pauseMs_ = nullptr;
  QSpinBox* stepsPerFrame_ = nullptr;
  QPushButton* calibrateButton_ = nullptr;
  QCheckBox* fastDrawing_ = nullptr;
  QCheckBox* glReflections_ = nullptr;
  QRadioButton* keepNothing_ = nullptr;
  QRadioButton* keepGames_ = nullptr;
  QRadioButton* keepGamesAndChat_ = nullptr;
  QCheckBox* beep_ = nullptr;
  QCheckBox* flash_ = nullptr;
  QCheckBox* activate_ = nullptr;
  QSpinBox* observerKickSeconds_ = nullptr;
  QCheckBox* noObservers_ = nullptr;
  QCheckBox* showStatistics_ = nullptr;

  QLineEdit* quitReason_ = nullptr;
  QCheckBox* connectAtStart_ = nullptr;
  QCheckBox* useProxy_ = nullptr;
  QLineEdit* proxyHost_ = nullptr;
  QLineEdit* proxyPort_ = nullptr;

  QCheckBox* notifyJoins_ = nullptr;
  QCheckBox* notifyGames_ = nullptr;
  QCheckBox* notifyOffers_ = nullptr;
  QCheckBox* versionDialog_ = nullptr;
  QCheckBox* showHints_ = nullptr;
  QCheckBox* sound_ = nullptr;

  QSpinBox* tournamentRefresh_ = nullptr;
  QCheckBox* tournamentNotices_ = nullptr;

  QPushButton* okButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
};

// turnNotify <-> the two check boxes: 1 both, 2 beep only, 3 flash only, 0 none.
int turnNotifyFromBoxes(bool beep, bool flash);
bool turnNotifyBeeps(int turnNotify);
bool turnNotifyFlashes(int turnNotify);

}  // namespace qv::lobby
