// The list of tournaments ("Turnyrai"): the search, the 13-column list, the
// chosen tournament's information grid, participants and scheme, and the
// own registrations (register a team or player, join a team, delete the own
// team or player). Requests go through the tournament link; the list comes
// back as job kind 1.
#pragma once

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "text/ui/caption_binder.h"
#include "tournaments/tournament_record.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTreeWidget;

namespace qv::trn {

class BracketView;
class TournamentLink;

class TournamentListWindow : public QWidget {
  Q_OBJECT
 public:
  TournamentListWindow(TournamentLink& link, QWidget* parent = nullptr);
  ~TournamentListWindow() override;

  // "Atnaujinti sąrašą": the " Receiving tournaments..." line and job kind 1.
  // False when the search phrase was refused (message 220).
  bool refreshList();
  // The reply of job kind 1; a refusal or failure leaves the list as it was.
  void listArrived(const std::string& reply, bool failed);
  // The server time box.
  void showServerTime();
  // The lists emptied (the lobby connection ended).
  void clearAll();
  // A details refresh of a listed tournament brought new data.
  void replaceEntry(const ListEntry& entry);

  // A list job is running (a new one waits for it: replies carry no tag).
  bool listPending() const { return listPending_; }
  // The entries in their shown order, the selected one.
  const std::vector<ListEntry>& entries() const { return entries_; }
  std::optional<ListEntry> selected() const;
  // Selects the listed tournament `id` (as a click); false when not listed.
  bool selectId(const std::string& id);

  // The buttons' actions.
  void registerTeam();
  void joinTeam();
  void deleteOwn(bool team);
  void openChat();

  void applyLanguage(text::Language lang);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void build();
  void fillList();
  void selectionChanged();
  void showSelected();
  void headerClicked(int column);
  void rememberGeometry();
  void drawBracket();
  void registration(bool joining);
  bool participationShown();

  TournamentLink& link_;
  ui::CaptionBinder captions_{"TForm11"};
  std::vector<ListEntry> entries_;
  bool receiving_ = false;  // the " Receiving" line stands alone
  bool listPending_ = false;
  std::string selectedId_;
  QComboBox* searchKind_ = nullptr;
  QLineEdit* phrase_ = nullptr;
  QSpinBox* count_ = nullptr;
  QPushButton* refresh_ = nullptr;
  QTreeWidget* list_ = nullptr;
  QLabel* statusNote_ = nullptr;
  QLabel* serverTime_ = nullptr;
  QTableWidget* grid_ = nullptr;
  QListWidget* participants_ = nullptr;
  QCheckBox* drawScheme_ = nullptr;
  QCheckBox* scaled_ = nullptr;
  BracketView* bracket_ = nullptr;
  QPushButton* registerTeam_ = nullptr;
  QPushButton* joinTeam_ = nullptr;
  QPushButton* deleteTeam_ = nullptr;
  QPushButton* deletePlayer_ = nullptr;
  QPushButton* chat_ = nullptr;
};

}  // namespace qv::trn
