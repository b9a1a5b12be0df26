// The bot's part in a tournament: what the desktop's participation window
// and lobby do for a player that takes part, without windows. It registers
// (or finds itself registered), keeps a trn::Participation fed with the
// tournament's data, the server time, the lobby's effects and a one-second
// tick, offers its games to its current round opponents and accepts theirs,
// has its won pairings reported (GameShell), reports its activity, applies
// the winner's bonus once and says when the tournament is over.
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "bot_game.h"
#include "bot_options.h"
#include "json_log.h"
#include "web/service_urls.h"

namespace qv::irc {
class LobbyConnection;
}
// Held behind a pointer: the tournament headers name a member "slots",
// which Qt's keywords would take for theirs.
namespace qv::trn {
class Participation;
struct Output;
}  // namespace qv::trn
namespace qv::web {
class HttpClient;
}

namespace qv::bot {

struct TournamentSettings {
  std::string id;
  std::string name;
  std::string password;
  std::optional<std::string> team;
  std::string teamPassword = "a";
  std::string tournamentPassword = "a";
  bool joinTeam = false;
  web::ServiceUrls urls;
  // The periodic refresh of the tournament's data.
  int refreshSeconds = 5;
};

class TournamentPlayer : public QObject {
  Q_OBJECT
 public:
  TournamentPlayer(irc::LobbyConnection& connection, web::HttpClient& http, GameShell& game,
                   TournamentSettings settings, GameShell::Log log, QObject* parent = nullptr);
  ~TournamentPlayer() override;

  // In the lobby with `ownNick`: registers unless registered, opens the
  // participation (joins the tournament's channel) and starts the tick.
  // The reason when it cannot take part.
  std::optional<std::string> begin(const irc::PlayerNick& ownNick);
  // Every effect of the lobby connection, before the game shell sees it.
  void lobbyEffect(const irc::Effect& effect);
  // A game ended (its result reported): offers and a pending bonus go on.
  void gameOver();
  // The game shell reported a won pairing.
  void reported();

 signals:
  // The tournament is finished (or gone) and nothing of it is left to do.
  void over();

 private:
  std::int64_t now() const;
  void tick();
  void carryOut(trn::Output out);
  // The requests an output asked for, run from the event loop, never inside
  // the handling of an IRC line.
  void runRequests();
  void refresh(bool announced);
  void afterData();
  void considerGames();
  void applyBonus();
  std::optional<std::string> get(const std::string& query);

  irc::LobbyConnection& connection_;
  web::HttpClient& http_;
  GameShell& game_;
  TournamentSettings settings_;
  GameShell::Log log_;
  std::unique_ptr<trn::Participation> participation_;
  QTimer ticker_;
  std::int64_t startMs_ = 0;

  bool refreshWanted_ = false;
  bool announceWanted_ = false;
  bool serverTimeWanted_ = false;
  struct Activity {
    std::string id, nick;
    int points = 0;
  };
  std::optional<Activity> activityWanted_;
  bool requestsQueued_ = false;
  int pendingBonus_ = 0;
  int loggedRound_ = 0;
  bool finishedSeen_ = false;
  bool freshDataNeeded_ = false;  // a game ended since the data was last read
  bool over_ = false;
  std::map<std::string, std::int64_t> offeredAtMs_;  // by opponent name
};

}  // namespace qv::bot
