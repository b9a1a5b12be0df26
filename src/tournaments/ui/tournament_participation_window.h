// Taking part in a tournament ("Dalyvavimas"): the scheme; the chat of the
// tournament's channel with its players and the offers between them; the
// parameters, participants and round opponents. The participation itself
// (channel, refreshes, countdown) is the link's; this window shows it and
// hands the user's actions back.
#pragma once

#include <QWidget>
#include <optional>
#include <string>

#include "irc/nick.h"
#include "text/ui/caption_binder.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace qv::irc::ui {
class ChatInput;
class ChatView;
}  // namespace qv::irc::ui

namespace qv::trn {

class BracketView;
class TournamentLink;
struct ChatLine;

class TournamentParticipationWindow : public QWidget {
  Q_OBJECT
 public:
  TournamentParticipationWindow(TournamentLink& link, QWidget* parent = nullptr);
  ~TournamentParticipationWindow() override;

  // Rebuilds the pages from the participation (data, players, offers).
  void rebuild();
  // The player list and the offer lists only.
  void refreshLists();
  // The countdown rows and the server time, every second.
  void tick();
  void appendChat(const QString& line, const QColor& colour);
  void clearChat();
  void showChatPage();
  // Closes without asking (the connection ended, the program ends).
  void closeQuietly();

  void applyLanguage(text::Language lang);

  // The widgets the tests read.
  QTabWidget* pages() const { return pages_; }
  irc::ui::ChatView* chat() const { return chat_; }
  irc::ui::ChatInput* input() const { return input_; }
  QListWidget* players() const { return players_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void build();
  std::optional<irc::PlayerNick> chosenPlayer(QListWidget* list) const;
  void rebuildOpponents();

  TournamentLink& link_;
  ui::CaptionBinder captions_{"TForm12"};
  bool quiet_ = false;
  QTabWidget* pages_ = nullptr;
  BracketView* bracket_ = nullptr;
  irc::ui::ChatView* chat_ = nullptr;
  irc::ui::ChatInput* input_ = nullptr;
  QListWidget* players_ = nullptr;
  QListWidget* offersToMe_ = nullptr;
  QListWidget* myOffers_ = nullptr;
  QTableWidget* grid_ = nullptr;
  QListWidget* participants_ = nullptr;
  QPlainTextEdit* opponents_ = nullptr;
  QCheckBox* onlyMine_ = nullptr;
  QLabel* serverTime_ = nullptr;
};

}  // namespace qv::trn
