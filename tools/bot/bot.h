// quorvanta-bot's run: logs in to the web service, joins the game's lobby,
// challenges or accepts, plays the games (GameShell), writes its event log and
// ends with an exit status once the games asked for are over.
#pragma once

#include <QObject>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>

#include "bot_game.h"
#include "bot_options.h"
#include "bot_tournament.h"
#include "irc/session.h"
#include "json_log.h"
#include "web/net/http_client.h"

namespace qv::irc {
class LobbyConnection;
}

namespace qv::bot {

class Bot : public QObject {
  Q_OBJECT
 public:
  explicit Bot(BotOptions options, QObject* parent = nullptr);
  ~Bot() override;

  // Runs from the event loop; finished() carries the exit status.
  void start();

 signals:
  void finished(int status);

 private:
  void log(std::string_view event, const std::vector<JsonField>& fields = {});
  bool prepareHome();
  void onEffect(const irc::Effect& effect);
  // The losses left unreported by an earlier run (the pending-loss file of
  // the name and game), reported as the desktop does at login; the rating
  // after them.
  int reportPendingLosses(web::HttpClient& http, const web::ServiceUrls& urls, int rating);
  void maybeChallenge();
  // Asks the player of --observe once it is listed in a game.
  void maybeObserve();
  // Accepts the first waiting offer when another game is wanted.
  void maybeAccept();
  void onGameOver(match::Result result);
  // Logs the failure and ends with status 1.
  void fail(const std::string& what);
  // Quits IRC politely when connected, then finishes with `status`.
  void finish(int status);

  BotOptions options_;
  std::ofstream log_;
  std::optional<QTemporaryDir> tempHome_;
  QTimer timeout_;
  web::HttpClient http_;
  std::unique_ptr<irc::LobbyConnection> connection_;
  std::unique_ptr<GameShell> game_;
  std::unique_ptr<TournamentPlayer> tournament_;
  bool tournamentBegun_ = false;
  bool challengeSent_ = false;
  bool observeAsked_ = false;
  int gamesStarted_ = 0;
  int gamesFinished_ = 0;
  // Kicked while a game ran: the bot gives up once the game's end is reported.
  std::optional<std::string> kickedInGame_;
  bool finishing_ = false;
  bool done_ = false;
  int status_ = ExitDone;
};

}  // namespace qv::bot
