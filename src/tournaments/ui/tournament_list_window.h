// The list of tournaments ("Turnyrai"): search, the list, the chosen
// tournament's information, participants and scheme, and the registration
// and deletion of the own entries.
#pragma once

#include <QWidget>

namespace qv::trn {

class TournamentLink;

class TournamentListWindow : public QWidget {
  Q_OBJECT
 public:
  TournamentListWindow(TournamentLink& link, QWidget* parent = nullptr);

 private:
  TournamentLink& link_;
};

}  // namespace qv::trn
