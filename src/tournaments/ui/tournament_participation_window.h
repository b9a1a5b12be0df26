// Taking part in a tournament ("Dalyvavimas"): its scheme, its chat with the
// offers between its players, and its parameters and opponents.
#pragma once

#include <QWidget>

namespace qv::trn {

class TournamentLink;

class TournamentParticipationWindow : public QWidget {
  Q_OBJECT
 public:
  TournamentParticipationWindow(TournamentLink& link, QWidget* parent = nullptr);

 private:
  TournamentLink& link_;
};

}  // namespace qv::trn
