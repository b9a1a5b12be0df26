// TournamentEditor: the dialog that creates a tournament and edits one the
// user organises. Its values go through the tournament forms' rules (record,
// round-time advice, edit rebuild); the dialog only copies them in and out
// and makes the requests.
#pragma once

#include <QDialog>
#include <optional>
#include <string>

#include "text/ui/caption_binder.h"
#include "tournaments/tournament_forms.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace qv::trn {

class OrganiserHost;

class TournamentEditor : public QDialog {
  Q_OBJECT
 public:
  TournamentEditor(OrganiserHost& host, QWidget* parent = nullptr);

  // Opens for a new tournament (caption 232): start time 10.5 minutes after
  // the server time, title own name + " trn", 4 teams.
  void openForCreate();
  // Opens for tournament `id` (caption 233) filled from its stored record;
  // false (message 225, or a failed request) when it cannot be read.
  bool openForEdit(const std::string& id);

  bool editing() const { return !editId_.empty(); }
  const std::string& editId() const { return editId_; }

  DialogValues values() const;
  void setValues(const DialogValues& values);

  // "Sukurti": true when the tournament now exists with its record.
  bool createTournament();
  // "Pakeisti": true when the changes were saved.
  bool saveChanges();

  void applyLanguage();

 signals:
  // A tournament was created or changed (the own list and views refresh).
  void tournamentSaved(const QString& id);

 private:
  void startConditionToggled(bool teamsChanged);
  bool textsAcceptable(const DialogValues& values) const;
  // The half-made tournament goes when its record could not be written.
  void abandonCreated(const std::string& id);

  OrganiserHost& host_;
  ui::CaptionBinder captions_{"TForm13"};
  std::string editId_;
  int statusWhenOpened_ = 0;

  QLineEdit* titleEdit_ = nullptr;
  QLineEdit* commentEdit_ = nullptr;
  QComboBox* teamsBox_ = nullptr;
  QLineEdit* passwordEdit_ = nullptr;
  QSpinBox* playersSpin_ = nullptr;
  QSpinBox* winsSpin_ = nullptr;
  QComboBox* seedingBox_ = nullptr;
  QComboBox* pairingBox_ = nullptr;
  QSpinBox* ratingLowSpin_ = nullptr;
  QSpinBox* ratingHighSpin_ = nullptr;
  QComboBox* selectionBox_ = nullptr;
  QComboBox* deciderBox_ = nullptr;
  QSpinBox* roundMinutesSpin_ = nullptr;
  QCheckBox* startOnTeamsCheck_ = nullptr;
  QCheckBox* startOnTimeCheck_ = nullptr;
  QSpinBox* startSpins_[6] = {};
  QGroupBox* statusGroup_ = nullptr;
  QLabel* statusLabel_ = nullptr;
  QLabel* idLabel_ = nullptr;
  QPushButton* createButton_ = nullptr;
  QPushButton* changeButton_ = nullptr;
};

// `t` moved by `seconds` (calendar arithmetic; no time zone).
DateTime addSeconds(const DateTime& t, long long seconds);

}  // namespace qv::trn
