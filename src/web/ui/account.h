// The account side of a session: the server settings fetched after a login,
// the result of each rated game written to the service, the tournament bonus,
// the pending losses of earlier sessions, and the archive upload of won games.
//
// The lobby receives the effects through
// AccountHost, so this class holds no window of its own but the wait box and
// the numbered messages.
#pragma once

#include <QColor>
#include <QString>
#include <filesystem>
#include <optional>
#include <string>

#include "files/game_record.h"
#include "web/result_report.h"
#include "web/server_settings.h"
#include "web/service_urls.h"
#include "web/ui/account_session.h"

class QWidget;

namespace qv::files {
struct Settings;
}

namespace qv::web {

class ServiceLink;

inline constexpr int MsgReceivingSettings = 1;
inline constexpr int MsgPleaseWait = 24;
inline constexpr int MsgUploadingGame = 70;
inline constexpr int MsgRatingRises = 146;
inline constexpr int MsgConnecting = 170;

// What the account layer asks of the rest of the program. Every effect has a
// default that does nothing, so a host implements only what it shows.
class AccountHost {
 public:
  virtual ~AccountHost() = default;
  // The windows disabled while a report runs.
  virtual void setWindowsEnabled(bool /*enabled*/) {}
  virtual void appendLobbyChat(const QString& /*line*/, const QColor& /*colour*/) {}
  virtual void appendGameChat(const QString& /*line*/, const QColor& /*colour*/) {}
  // Physics and aiming numbers of a settings reply.
  virtual void applyServerSettings(const ServerSettings& /*settings*/) {}
  // A line for the IRC server ("nick ...", "privmsg ..."); dropped while
  // there is no connection.
  virtual void sendIrcLine(const std::string& /*line*/) {}
  // The own nick changed (a rated game, a tournament bonus): the player
  // lists move the own item.
  virtual void ownNickChanged(const std::string& /*oldNick*/, const std::string& /*newNick*/) {}
  // After a login: the lobby's player list is cleared and the IRC
  // connection starts under the own nick.
  virtual void clearPlayerList() {}
  virtual void connectToIrc(const IrcServer& /*server*/, const std::string& /*nick*/) {}
  virtual void scrollLobbyChatToEnd() {}
  // A login finished: the program version is checked.
  virtual void versionCheckDue() {}
  // The connect dialog's game choice (the lobby channel follows it).
  virtual void gameChoiceChanged(GameChoice /*game*/) {}
  // A password found in an old settings file, handed over once (then the
  // host forgets it) so that it moves into the keyring.
  virtual std::string takeLegacyPassword() { return {}; }
  // Where the aim spread of a settings reply is kept for the next start.
  virtual files::Settings* settings() { return nullptr; }
  virtual bool saveSettings() { return true; }
};

// The game a result is reported for, as the match flow knows it.
struct GameInProgress {
  std::string opponentNick;  // with rating, as in the lobby
  // The opponent's rating when the game began; 0 when unknown (then the
  // rating in opponentNick counts).
  int opponentRating = 0;
  int shotsWithPower = 0;    // by both players
  int ownBallsPotted = 0;
  int ownShots = 0;
  int balanceChange = 0;     // eightBallBalanceChange / snookerBalanceChange
  bool tournamentPairing = false;
  std::string tournamentNumber;  // of the pairing, when it is one
};

class Account : public files::RecordUploader {
 public:
  Account(ServiceLink& link, AccountHost& host);

  ServiceLink& link() { return link_; }
  AccountSession& session() { return session_; }
  const AccountSession& session() const { return session_; }

  // A successful login: the name, the password of the dialog (used for every
  // later write) and the rating read from the own record.
  void loggedIn(std::string name, std::string password, int rating);
  void loggedOut();

  // The pending-loss file of the current login and game choice.
  std::filesystem::path pendingLossFile() const;

  // Wait box (message 1), GET of the settings, the pending losses reported,
  // the numbers applied and, with news, the text after "*" in the lobby
  // chat. False when the request failed (message 48 was shown) or the reply
  // was not a settings record.
  bool fetchServerSettings(bool withNews);

  // Reports every reportable pending loss of the file as a lost game; stops
  // at the first that could not be stored (it stays for the next login).
  void reportPendingLosses();

  // Writes the result of a finished game. Returns how the requests ended.
  ReportOutcome reportResult(ResultKind kind, const GameInProgress& game);

  // The rating reward for a tournament victory. During a game it is kept
  // and applied when the game's result has been reported.
  void tournamentBonus(int amount, bool duringGame);
  bool bonusPending() const { return pendingBonus_.has_value(); }

  // RecordUploader: the archive copy of a won game (wait box message 70).
  bool uploadRecord(const std::filesystem::path& scrambledCopy, const std::string& archiveName) override;

  // Player 2 of an archive name: the opponent without the playing mark.
  static std::string archiveNamePair(std::string_view ownName, std::string_view opponentName);

 private:
  void setOwnRating(int rating);
  void applyBonusNow(int amount);

  ServiceLink& link_;
  AccountHost& host_;
  AccountSession session_;
  std::optional<int> pendingBonus_;
  bool reportingPendingLosses_ = false;
};

}  // namespace qv::web
