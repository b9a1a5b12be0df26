/*
 * Builds the modal registration form in one of three layouts and hands back what was typed as a
 * RegistrationInput. The constructor picks the layout from the list entry and the joining flag,
 * and creates the fields which that layout needs. The pointers of the other layouts' fields stay
 * null, and input() relies on this to find where the team name comes from. OK and Cancel just end
 * the dialog, so the caller reads input() after acceptance and does the checking.
 */
#include "tournaments/ui/registration_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "text/messages.h"
#include "text/ui/qt_text.h"
#include "tournaments/bracket_text.h"

namespace qv::trn {

namespace {
constexpr int MsgTeamRegistration = 218;
constexpr int MsgTeamJoining = 219;
constexpr int MaxTeamName = 20;
constexpr int MaxPassword = 15;
}  // namespace

// Joining wins over the team size: an entry with one player per team gives the individual layout
// when joining is false, but the team choice when it is true. Both flags are fixed here and
// input() reads them again later.
RegistrationDialog::RegistrationDialog(const ListEntry& entry, bool joining, QWidget* parent)
    : QDialog(parent), joining_(joining), individual_(entry.record.playersPerTeam() == 1 && !joining) {
  setObjectName(QStringLiteral("TForm15"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  layout->addLayout(grid);
  int row = 0;
  auto addRow = [&](std::string_view caption, int occurrence, QWidget* field) {
    auto* label = new QLabel(this);
    captions_.text(label, caption, occurrence);
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
    ++row;
  };
  tournamentPassword_ = new QLineEdit(this);
  tournamentPassword_->setObjectName(QStringLiteral("tournamentPassword"));
  tournamentPassword_->setMaxLength(MaxPassword);
  tournamentPassword_->setEchoMode(QLineEdit::Password);
  teamPassword_ = new QLineEdit(this);
  teamPassword_->setObjectName(QStringLiteral("teamPassword"));
  teamPassword_->setMaxLength(MaxPassword);
  teamPassword_->setEchoMode(QLineEdit::Password);

  auto* heading = new QLabel(this);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  grid->addWidget(heading, row++, 0, 1, 2);
  if (joining) {
    // Player mode: the team is chosen among the tournament's teams.
    captions_.text(heading, "Žaidėjo registracija");
    setWindowTitle(ui::messageText(MsgTeamJoining));
    team_ = new QComboBox(this);
    team_->setObjectName(QStringLiteral("teamChoice"));
    const Bracket bracket = parseBracket(entry.bracket);
    // The same team name can stand in several slots of the bracket, so a name goes into the box
    // once, at its first known slot.
    for (const Slot& slot : bracket.slots)
      if (slot.known && team_->findText(ui::toQString(slot.teamName)) < 0) team_->addItem(ui::toQString(slot.teamName));
    addRow("Turnyro slaptažodis:", 0, tournamentPassword_);
    addRow("Komandos pavadinimas:", 0, team_);
    addRow("Komandos slaptažodis:", 0, teamPassword_);
  } else if (individual_) {
    captions_.text(heading, "Žaidėjo registracija");
    setWindowTitle(ui::messageText(MsgTeamRegistration));
    addRow("Turnyro slaptažodis:", 0, tournamentPassword_);
    // The field has no row in this layout. As a child of the dialog it would otherwise show up at
    // the top left corner, over the grid.
    teamPassword_->hide();
  } else {
    captions_.text(heading, "Komandos kūrimas");
    setWindowTitle(ui::messageText(MsgTeamRegistration));
    teamName_ = new QLineEdit(this);
    teamName_->setObjectName(QStringLiteral("teamName"));
    teamName_->setMaxLength(MaxTeamName);
    addRow("Komandos pavadinimas:", 1, teamName_);
    addRow("Komandos slaptažodis(nebūtinas):", 0, teamPassword_);
    addRow("Turnyro slaptažodis:", 1, tournamentPassword_);
  }
  auto* hint = new QLabel(this);
  captions_.text(hint, "(palikti tuščią jei nėra)", joining || individual_ ? 0 : 1);
  grid->addWidget(hint, row++, 1);

  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton(this);
  ok->setObjectName(QStringLiteral("ok"));
  ok->setDefault(true);
  captions_.text(ok, "Gerai", joining || individual_ ? 0 : 1);
  auto* cancel = new QPushButton(this);
  cancel->setObjectName(QStringLiteral("cancel"));
  captions_.text(cancel, "Atšaukti");
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// At most one of team_ and teamName_ is set, so the two tests never overwrite each other. An
// individual registration leaves the team name as RegistrationInput starts it and sends an empty
// team password, whatever the hidden field holds.
RegistrationInput RegistrationDialog::input() const {
  RegistrationInput in;
  in.tournamentPassword = ui::fromQString(tournamentPassword_->text());
  in.teamPassword = individual_ ? std::string() : ui::fromQString(teamPassword_->text());
  if (team_) in.teamName = ui::fromQString(team_->currentText());
  if (teamName_) in.teamName = ui::fromQString(teamName_->text());
  in.joining = joining_;
  return in;
}

}  // namespace qv::trn
