// TournamentOrganiserWindow: where a player runs the tournaments it
// organises: its own list, the chosen tournament's information, participants,
// opponents and scheme, the operations of each stage (edit, start, delete,
// lead a team, change a score, report a win, finish a round, announce) and
// the chat tabs of its tournaments' channels.
#pragma once

#include <QColor>
#include <QWidget>
#include <string>
#include <vector>

#include "text/ui/caption_binder.h"
#include "tournaments/bracket_text.h"
#include "tournaments/participation.h"
#include "tournaments/tournament_forms.h"
#include "tournaments/tournament_record.h"
#include "tournaments/tournament_requests.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QToolButton;

namespace qv::irc::ui {
class ChatInput;
class ChatView;
}  // namespace qv::irc::ui

namespace qv::trn {

class BracketView;
class OrganiserHost;
class TournamentEditor;
class TournamentScoreDialog;

inline constexpr int ThumbnailWidth = 358;
inline constexpr int ThumbnailHeight = 185;

class TournamentOrganiserWindow : public QWidget {
  Q_OBJECT
 public:
  explicit TournamentOrganiserWindow(OrganiserHost& host, QWidget* parent = nullptr);
  ~TournamentOrganiserWindow() override;

  // Shows the window and asks for the own list; every tournament button but
  // "Atnaujinti sąraša" and "Sukurti naują" waits for a choice.
  void openWindow();
  // "Atnaujinti sąraša": the own list as job 101.
  void requestOwnList();
  // Job 101's reply.
  void ownListArrived(const std::string& reply);

  // The own list's choice (by id); false when it is not listed.
  bool selectTournament(const std::string& id);
  const std::string& tournamentId() const { return id_; }
  const std::string& bracketText() const { return bracketText_; }
  const TournamentRecord& record() const { return record_; }
  const std::vector<ListEntry>& ownEntries() const { return own_; }

  // The participants list's choice (row of participantLines); -1 none.
  void selectParticipant(int row);

  // The operations of the buttons (tests call them as the buttons do).
  void createNew();
  bool editTournament();
  void startTournament();
  void deleteTournament();
  void deleteParticipant();
  void leadTeam();
  bool openScoreDialog(bool changing);
  void finishRound();
  void announcePublicly();
  // "a=rd" for the chosen tournament; `announce` tells its channel when it changed.
  bool refreshDetails(bool announce);

  // Chat tabs: the page follows the participation core's tabs.
  void openChatTab();
  void syncChatTabs();
  void showChatLine(const std::string& tabId, const QString& line, const QColor& colour);

  TournamentEditor& editor();
  TournamentScoreDialog& scoreDialog();
  void applyLanguage();

 private:
  void rebuildViews();
  void crossSchemes();
  void drawSchemes();
  void updateButtons();
  void replaceOwnEntry();
  const ParticipantLine* chosenLine() const;
  // A write to the tournament script with the wait box; nothing when it failed.
  std::optional<std::string> get(const std::string& query);
  void closeCurrentChatTab();
  void chatLineEntered(const QString& line);

  OrganiserHost& host_;
  ui::CaptionBinder captions_{"TForm14"};
  std::vector<ListEntry> own_;
  std::string id_;
  std::string bracketText_;
  TournamentRecord record_;
  std::vector<ParticipantLine> lines_;
  std::string wantedId_;  // the choice to keep across a list refresh

  TournamentEditor* editor_ = nullptr;
  TournamentScoreDialog* scoreDialog_ = nullptr;

  QTabWidget* pages_ = nullptr;
  QWidget* firstPage_ = nullptr;
  QWidget* schemePage_ = nullptr;
  QWidget* chatPage_ = nullptr;
  QListWidget* ownList_ = nullptr;
  QPushButton* refreshListButton_ = nullptr;
  QPushButton* editButton_ = nullptr;
  QPushButton* startButton_ = nullptr;
  QPushButton* deleteButton_ = nullptr;
  QPushButton* createButton_ = nullptr;
  QPushButton* chatButton_ = nullptr;
  QPushButton* announceButton_ = nullptr;
  QLineEdit* announceEdit_ = nullptr;
  QLabel* serverTimeLabel_ = nullptr;
  QTableWidget* infoGrid_ = nullptr;
  QListWidget* participantsList_ = nullptr;
  QPushButton* deleteParticipantButton_ = nullptr;
  QPushButton* leadButton_ = nullptr;
  QPushButton* scoreButton_ = nullptr;
  QPushButton* finishRoundButton_ = nullptr;
  QPushButton* reportButton_ = nullptr;
  QPushButton* refreshButton_ = nullptr;
  QPlainTextEdit* opponentsBox_ = nullptr;
  QLabel* thumbnail_ = nullptr;
  BracketView* schemeView_ = nullptr;
  QTabWidget* chatTabs_ = nullptr;
  QToolButton* closeTabButton_ = nullptr;
  irc::ui::ChatInput* chatInput_ = nullptr;
  std::vector<std::string> tabIds_;
};

}  // namespace qv::trn
