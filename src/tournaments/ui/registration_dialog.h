// Registering in a tournament: a new team ("Komandos kūrimas": team name,
// optional team password, tournament password), a player joining a listed
// team ("Žaidėjo registracija": the team, its password, the tournament
// password), or, in an individual tournament, the player alone (only the
// tournament password). The checks are the list window's.
#pragma once

#include <QDialog>

#include "text/ui/caption_binder.h"
#include "tournaments/tournament_forms.h"

class QComboBox;
class QLineEdit;
class QWidget;

namespace qv::trn {

class RegistrationDialog : public QDialog {
  Q_OBJECT
 public:
  // `joining`: a player joins a team of `entry` (player mode); otherwise a
  // team is created, or the player registers in an individual tournament.
  RegistrationDialog(const ListEntry& entry, bool joining, QWidget* parent = nullptr);

  RegistrationInput input() const;
  bool individual() const { return individual_; }

 private:
  ui::CaptionBinder captions_{"TForm15"};
  bool joining_ = false;
  bool individual_ = false;
  QLineEdit* tournamentPassword_ = nullptr;
  QLineEdit* teamName_ = nullptr;
  QComboBox* team_ = nullptr;
  QLineEdit* teamPassword_ = nullptr;
};

}  // namespace qv::trn
