#include "tournaments/ui/tournament_participation_window.h"

#include "tournaments/ui/tournament_link.h"

namespace qv::trn {

TournamentParticipationWindow::TournamentParticipationWindow(TournamentLink& link, QWidget* parent) : QWidget(parent, Qt::Window), link_(link) {
  setObjectName(QStringLiteral("TForm12"));
}

}  // namespace qv::trn
