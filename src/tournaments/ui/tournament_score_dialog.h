// TournamentScoreDialog: the organiser changes a pairing's score or reports a
// win by hand for one player of the running round. The opponents come from
// the tournament forms' scoreDialog rule.
#pragma once

#include <QDialog>
#include <string>

#include "text/ui/caption_binder.h"
#include "tournaments/bracket_text.h"
#include "tournaments/tournament_record.h"

class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace qv::trn {

class OrganiserHost;

class TournamentScoreDialog : public QDialog {
  Q_OBJECT
 public:
  TournamentScoreDialog(OrganiserHost& host, QWidget* parent = nullptr);

  // Opens for the participants line `line` of tournament `id`: `changing`
  // for the score (every opponent of the round), else for a report (the open
  // pairings). False, with the reason shown, when it does not open.
  bool openFor(const std::string& id, const std::string& bracket, const TournamentRecord& record,
               const std::string& line, bool changing);

  bool changing() const { return changing_; }
  const std::string& player() const { return player_; }

  // "Keisti" and "Reportuoti" for the chosen opponent; true when the service took it.
  bool changeScore();
  bool reportWin();

  void applyLanguage();

 signals:
  // The service answered a change or a report (the tournament refreshes).
  void replied();

 private:
  void opponentChosen();
  std::string chosenOpponent() const;
  void finish();

  OrganiserHost& host_;
  ui::CaptionBinder captions_{"TForm16"};
  std::string id_;
  Bracket bracket_;
  TournamentRecord record_;
  std::string player_;
  bool changing_ = false;

  QLabel* playerLabel_ = nullptr;
  QListWidget* opponentList_ = nullptr;
  QLabel* pairingLabel_ = nullptr;
  QSpinBox* playerWinsSpin_ = nullptr;
  QSpinBox* opponentWinsSpin_ = nullptr;
  QPushButton* changeButton_ = nullptr;
  QPushButton* reportButton_ = nullptr;
};

}  // namespace qv::trn
