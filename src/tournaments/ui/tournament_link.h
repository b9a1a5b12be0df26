// The client's tournament side: made by the lobby and living as long as it,
// it owns the participation in a tournament (trn::Participation), the
// service's clock, the background jobs of the tournament windows and the
// windows themselves. The lobby hands it its connection's effects and its
// one-second timer; the windows go through it for every request.
//
// For the organising window (built elsewhere on top of this):
// - connect openOrganiser(): "Rengti..." passed its checks, serverSeconds() is
// set;
// - get()/startJob() with the queries of tournament_requests.h and acting()
//   for the writes; own-list replies (job 101) come back as jobReplied();
// - participation() for the organiser tabs (openTab, closeTab, chatInput with
//   a tab id), then carry() its Output; tab lines arrive as organiserChat();
// - listWindow()->replaceEntry() and refreshParticipation(false) after a
//   change, host() for the parent window, the connection and the settings.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "irc/lobby_effects.h"
#include "tournaments/participation.h"
#include "tournaments/tournament_requests.h"

class QWidget;
class QColor;

namespace qv::files {
struct Settings;
}
namespace qv::irc {
class LobbyConnection;
}
namespace qv::web {
class Account;
class ServiceLink;
}  // namespace qv::web

namespace qv::trn {

class TournamentListWindow;
class TournamentParticipationWindow;

// What the lobby lends the tournament side.
class TournamentHost {
 public:
  virtual ~TournamentHost() = default;
  // The parent of the tournament windows (the lobby window).
  virtual QWidget* hostWindow() = 0;
  // The lobby connection; null before the first login.
  virtual irc::LobbyConnection* connection() = 0;
  virtual bool connected() const = 0;
  virtual web::ServiceLink& service() = 0;
  virtual web::Account& account() = 0;
  virtual files::Settings& settings() = 0;
  virtual bool saveSettings() = 0;
  // The running game as the tick needs it (connected is filled by the link).
  virtual TickFacts gameFacts() const = 0;
  // The running online game becomes the pairing of tournament `id`.
  virtual void markTournamentPairing(const std::string& id) = 0;
  virtual void showTable() = 0;
  virtual void appendGameChat(const QString& line, const QColor& colour) = 0;
  virtual void closeProgram() = 0;
  // The player information window for `name`.
  virtual void showPlayerInformation(const std::string& name) = 0;
  // Asks a playing player for its table.
  virtual void observe(const irc::PlayerNick& player) = 0;
};

// The service's clock as the windows show it: "yyyy.mm.dd; hh:mm:ss".
QString serverTimeText(std::int64_t seconds);

class TournamentLink : public QObject {
  Q_OBJECT
 public:
  explicit TournamentLink(TournamentHost& host, QObject* parent = nullptr);
  ~TournamentLink() override;

  TournamentHost& host() { return host_; }
  Participation& participation() { return participation_; }
  const Participation& participation() const { return participation_; }
  // Milliseconds of the monotonic clock the participation is fed with.
  std::int64_t nowMs() const { return clock_.elapsed(); }

  // The logged-in player, for the writes.
  ActingPlayer acting() const;
  std::string ownName() const;
  // The own nick as the tournaments know it: name "^" rating, no playing mark.
  std::string ownNick() const;
  // "serviceBase + php/trn.php?" + query.
  std::string scriptUrl(std::string_view query) const;

  // Synchronous service GET (message 48 on failure, then nullopt).
  std::optional<std::string> get(std::string_view query);
  // "a=laikas", stored in the participation's clock; false when it failed.
  bool fetchServerTime();
  // The service's time now (seconds since 1970, its local time), when known.
  std::optional<std::int64_t> serverSeconds() const { return participation_.serverSeconds(nowMs()); }

  // A background job of the tournament windows (kinds of web::job); its
  // reply comes as jobReplied, participation's kinds are handled here.
  void startJob(std::string_view query, int kind);

  // The lobby's menu and toolbar: "Dalyvauti/stebėti..." and "Rengti...",
  // with the checks before them. openOrganising() emits openOrganiser().
  void openList();
  void openOrganising();
  // Opens the participation window on tournament `id` (from the list).
  void participate(const std::string& id, const std::string& bracket, const std::string& record);

  // The participation window's actions.
  void chatInput(std::string_view text);
  void offer(const irc::PlayerNick& player);
  void takeBack(const irc::PlayerNick& player);
  void acceptOffer(const irc::PlayerNick& player);
  void refuse(const irc::PlayerNick& player);
  // A participation refresh (job 301 with announcement, else 302).
  void refreshParticipation(bool announce = true);
  // By rating (true) or by name; stored as the tournament list order.
  void setPlayerOrder(bool byRating);
  // The participation window was closed by the user: the channel is left.
  void participationClosed();

  // The lobby core's effects and the lobby's one-second timer.
  void lobbyEffect(const irc::Effect& effect);
  void secondTick();
  // A tournament game's result went out: the refresh 5 s later.
  void gameReported();
  // The settings changed (language, orders, refresh period).
  void settingsChanged();

  // Carries out what the participation answered (lines, chat, jobs, bonus).
  void carry(Output out);

  // The windows while open (null otherwise).
  TournamentListWindow* listWindow() const;
  TournamentParticipationWindow* participationWindow() const;

 signals:
  // "Rengti..." passed its checks and the server time is known.
  void openOrganiser();
  // A job's reply (failed: message 48 was shown, reply empty).
  void jobReplied(int kind, const std::string& reply, bool failed);
  // The participation's data or player list changed.
  void participationChanged();
  // The lobby connection ended: every tournament window closes.
  void closeAll();
  // A line for the organiser's chat tab `tab` (a tournament id).
  void organiserChat(const std::string& tab, const QString& line, const QColor& colour);

 private:
  void onJob(int kind, const std::string& reply, bool failed);
  ParticipationSettings participationSettings() const;
  void ensureParticipationWindow();
  bool checkAccess(bool organising);
  void connectionEnded();

  TournamentHost& host_;
  Participation participation_;
  QElapsedTimer clock_;
  // Set to null when the window is destroyed.
  TournamentListWindow* list_ = nullptr;
  TournamentParticipationWindow* participationWindow_ = nullptr;
  bool connectedBefore_ = false;
};

}  // namespace qv::trn
