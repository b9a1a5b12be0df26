// The bot's game shell over the match flow: what the desktop's table window
// does around a game, without a window. It owns the table and the flow,
// runs every shot at once, answers the flow's questions by itself, shoots
// when the flow lets it (after a short pause, so a watching human and the
// server's flood throttle both keep up), and at the end reports the result
// to the web service, writes the game record (uploading a won one) and takes
// the nick back to the lobby.
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/snapshot.h"
#include "json_log.h"
#include "rules/match_flow.h"
#include "rules/observer_flow.h"
#include "shot_search.h"
#include "sim/table_state.h"
#include "web/net/result_upload.h"
#include "web/service_urls.h"

namespace qv::irc {
class LobbyConnection;
}
namespace qv::web {
class HttpClient;
}

namespace qv::bot {

struct GameShellSettings {
  sim::GameKind kind = sim::GameKind::EightBall;
  web::ServiceUrls urls;
  std::string name;
  std::string password;
  int rating = 1500;  // the own nick's rating at login
  int strength = 1;   // of the shot search
  sim::PhysicsSettings physics;
  int shotPauseMs = 300;
  int observerKickSeconds = 30;
  // A game this long is offered as a draw (once, on the own turn), so two
  // players that cannot finish do not play on for ever.
  int drawOfferAfterShots = 200;
};

// "won", "lost" or "draw", as the log writes results.
const char* resultName(match::Result r);

class GameShell : public QObject {
  Q_OBJECT
 public:
  using Log = std::function<void(std::string_view event, const std::vector<JsonField>& fields)>;

  GameShell(irc::LobbyConnection& connection, web::HttpClient& http, GameShellSettings settings, Log log,
            QObject* parent = nullptr);
  ~GameShell() override;

  // Every effect of the lobby connection, in order: the game's start, the
  // opponent's lines and nick changes, leaves, kicks, the connection's end.
  void lobbyEffect(const irc::Effect& effect);

  // A game started and its end has not been handled yet.
  bool inGame() const { return inGame_; }
  // The game that starts next is tournament `id`'s pairing (empty: none).
  // Called before its GameStarted is handed on.
  void setNextGameTournament(std::string id);
  // The own rating changed outside a game (the tournament win bonus).
  void setRating(int rating);
  // Asks `player` (a playing nick) for its game's table, to watch it.
  void observe(const irc::PlayerNick& player);
  // Asked or watching.
  bool observerActive() const { return observer_.active(); }
  bool observerWatching() const { return observer_.observing(); }
  // Watching started at least once.
  bool observedOnce() const { return observedOnce_; }
  int rating() const { return settings_.rating; }
  const sim::TableState& table() const { return state_; }

 signals:
  // The result was reported, the record written and the nick is back in the
  // lobby form. Emitted from the event loop, never inside another call.
  void gameOver(match::Result result);
  // Watching a game ended (emitted from the event loop).
  void observeOver(match::ObserveEnd reason);
  // A won tournament pairing was reported to the tournament.
  void tournamentReported();

 private:
  // Work is done one task at a time: the HTTP requests at a game's end run
  // a local event loop, and lines arriving meanwhile wait their turn.
  void post(std::function<void()> task);
  void carryOut(match::Output out);
  void apply(const match::Effect& effect);
  void runShot(const match::effect::RunShot& run);
  void answer(match::Question question);
  void reportResult(const match::effect::ReportResult& report);
  void writeRecord(match::Result result);
  void appendPendingLoss(const std::string& opponentNick);
  void considerShooting();
  void shootNow();
  std::int64_t now() const;
  std::string pendingLossFile() const;

  irc::LobbyConnection& connection_;
  web::HttpClient& http_;
  GameShellSettings settings_;
  Log log_;
  web::ArchiveUploader uploader_;

  sim::TableState state_;
  match::MatchFlow flow_;
  match::ObserverFlow observer_;
  int observedShots_ = 0;
  bool observedOnce_ = false;
  files::SnapshotList record_;
  sim::ShotParams lastShot_{0, 0, 0, 0, 0};

  std::deque<std::function<void()>> tasks_;
  bool working_ = false;

  QTimer shotTimer_;
  QTimer ticker_;
  // The stroke chosen with a placement, played once the placement is confirmed.
  std::optional<sim::ShotParams> strokeAfterPlacement_;
  bool inGame_ = false;
  std::optional<match::Result> ended_;
  std::string opponentName_;  // of the current or last game
  std::string tournamentId_;  // the current game's tournament, when a pairing
  bool reportFailedToReachService_ = false;
  int gameNumber_ = 0;
  int shotNumber_ = 0;
  PotDrought drought_;  // widens the search when nothing gets potted
};

}  // namespace qv::bot
