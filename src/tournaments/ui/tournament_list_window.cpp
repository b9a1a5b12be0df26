#include "tournaments/ui/tournament_list_window.h"

#include "tournaments/ui/tournament_link.h"

namespace qv::trn {

TournamentListWindow::TournamentListWindow(TournamentLink& link, QWidget* parent) : QWidget(parent, Qt::Window), link_(link) {
  setObjectName(QStringLiteral("TForm11"));
}

}  // namespace qv::trn
