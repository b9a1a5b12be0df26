/*
 * Runs one automated player from login to exit. start() prepares the log, deadline and home
 * folder, talks to the web service, then builds the lobby connection, the game and, if asked, the
 * tournament, and connects last. From there lobby effects drive everything: onEffect logs them,
 * challenges, accepts or observes, and passes them on to the tournament and the game. Each ending
 * goes through finish(), where the first call fixes the status and sets finishing_; the other
 * methods test that flag so that nothing new begins during the shutdown.
 */
#include "bot.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QSysInfo>
#include <iostream>
#include <variant>

#include "files/local_lists.h"
#include "irc/message.h"
#include "irc/net/lobby_connection.h"
#include "irc/nick.h"
#include "lobby/connection_rules.h"
#include "text/messages.h"
#include "web/net/http_client.h"
#include "web/net/service_login.h"
#include "web/result_report.h"
#include "web/net/result_upload.h"
#include "web/service_urls.h"

namespace qv::bot {
namespace {

// How long a polite quit may take before the bot leaves anyway.
constexpr int QuitGraceMs = 3000;

// The option wins over the environment variable. An unset variable reads as an empty text, which
// serviceRootOr replaces with its default.
std::string serviceRoot(const BotOptions& o) {
  if (o.service) return web::serviceRootOr(*o.service);
  return web::serviceRootOr(qEnvironmentVariable("QUORVANTA_SERVICE_URL").toStdString());
}

}  // namespace

Bot::Bot(BotOptions options, QObject* parent) : QObject(parent), options_(std::move(options)) {
  timeout_.setSingleShot(true);
  // The handler dereferences timeoutSeconds, which holds because start() only starts this timer
  // when the option is set. A value of 2.5 is logged as 2500 ms.
  connect(&timeout_, &QTimer::timeout, this, [this] {
    log("timeout", {{"ms", static_cast<long long>(*options_.timeoutSeconds * 1000)}});
    finish(ExitTimedOut);
  });
}

Bot::~Bot() = default;

// Does nothing while no log is open, so callers need not ask whether one was requested. The same
// test covers events that arrive after finish() has closed the file.
void Bot::log(std::string_view event, const std::vector<JsonField>& fields) {
  if (!log_.is_open()) return;
  log_ << jsonEventLine(event, QDateTime::currentMSecsSinceEpoch(), fields) << '\n';
  // Whoever watches the log sees each event as it happens.
  log_.flush();
}

// Chooses the folder and publishes it through QUORVANTA_HOME. The variable holds for the whole
// process, so this has to run before anything that looks the folder up. A folder named in the
// options is created if needed; otherwise a temporary one is made and kept in a member, so that it
// outlasts this call.
bool Bot::prepareHome() {
  QString home;
  if (options_.home) {
    home = QString::fromStdString(*options_.home);
    if (!QDir().mkpath(home)) return false;
  } else {
    tempHome_.emplace(QDir::tempPath() + "/quorvanta-bot-XXXXXX");
    if (!tempHome_->isValid()) return false;
    home = tempHome_->path();
  }
  qputenv("QUORVANTA_HOME", home.toLocal8Bit());
  return true;
}

void Bot::start() {
  // The texts it writes (the game record's statistics) are English, like its log.
  text::setLanguage(text::Language::English);
  if (options_.logFile) {
    // Append mode keeps the events of earlier runs in the same file.
    log_.open(*options_.logFile, std::ios::out | std::ios::app);
    if (!log_) {
      std::cerr << "quorvanta-bot: cannot write the log " << *options_.logFile << "\n";
      emit finished(ExitFailed);
      return;
    }
  }
  // Started before the first request, so the limit covers registration and login as well as play.
  if (options_.timeoutSeconds) timeout_.start(static_cast<int>(*options_.timeoutSeconds * 1000));
  if (!prepareHome()) {
    fail("cannot make the home folder");
    return;
  }

  const web::GameChoice game = options_.game == BotGame::Pool ? web::GameChoice::Pool : web::GameChoice::Snooker;
  const web::ServiceUrls urls = web::buildServiceUrls(serviceRoot(options_), game);
  // The same client object later goes to the game and the tournament, so the timeout, header and
  // retry notice set here apply to their requests too.
  web::HttpClient& http = http_;
  http.setTimeoutMs(15000);
  // A reverse proxy or test harness may name the client to the service.
  if (const QByteArray header = qgetenv("QUORVANTA_SERVICE_CLIENT"); !header.isEmpty())
    http.addHeader("X-Test-Client", header);
  // A busy service is asked again a few times (web/busy_retry.h); each new
  // try is logged before its wait, and only the last busy reply fails.
  http.setBusyRetryNotice([this](const web::HttpClient::BusyRetry& retry) {
    log("retry", {{"request", retry.request},
                  {"attempt", static_cast<long long>(retry.attempt)},
                  {"tries", static_cast<long long>(retry.tries)},
                  {"waitMs", static_cast<long long>(retry.waitMs)}});
  });

  if (options_.registerFirst) {
    // An empty optional means success; otherwise it holds the error text. The deadline can expire
    // while the request runs, so finishing_ is tested after each service call, before its result
    // is used.
    const std::optional<std::string> error = web::registerPlayer(http, urls, options_.name, options_.password);
    if (finishing_) return;  // timed out meanwhile
    if (error) {
      fail("registration: " + *error);
      return;
    }
    log("registered", {{"name", options_.name}});
  }
  const web::LoginResult login = web::loginPlayer(http, urls, options_.name, options_.password);
  if (finishing_) return;
  if (!login.ok) {
    fail("login: " + login.error);
    return;
  }
  // Comes before the nick is built, because the nick carries the rating and each stored loss
  // changes it.
  const int rating = reportPendingLosses(http, urls, login.rating);
  if (finishing_) return;
  const std::optional<irc::PlayerNick> own = irc::ownNick(options_.name, rating);
  if (!own) {
    fail("login: no lobby nick for " + options_.name);
    return;
  }
  log("logged-in", {{"nick", own->text()}});

  irc::SessionSettings settings;
  settings.own = *own;
  settings.channel = std::string(web::lobbyChannel(game));
  settings.computerName = QSysInfo::machineHostName().toStdString();
  irc::LobbyOptions lobby;
  lobby.language = text::Language::English;
  // The desktop's setting: whose kicks decide a game, who may send the operator texts.
  lobby.operators = qv::lobby::operatorIrcNicksFromText(qEnvironmentVariable("QUORVANTA_OPERATORS").toStdString());
  // Only creates the connection. The handlers below are all attached before connectTo, so that no
  // early event is missed.
  connection_ = std::make_unique<irc::LobbyConnection>(settings, lobby);

  GameShellSettings play;
  play.kind = game == web::GameChoice::Snooker ? sim::GameKind::Snooker : sim::GameKind::EightBall;
  play.urls = urls;
  play.name = options_.name;
  play.password = options_.password;
  play.rating = own->rating;
  // Filled by position: sliding step, spin gain, rolling decay. That is not the order of the
  // service's reply, where the rolling decay comes first, and swapped values would still compile.
  play.physics = {login.settings.slidingStep, login.settings.spinGain, login.settings.rollingDecay};
  play.shotPauseMs = options_.pauseMs;
  play.observerKickSeconds = options_.observerKickSeconds;
  play.strength = options_.strength;
  game_ = std::make_unique<GameShell>(*connection_, http_, play,
                                    [this](std::string_view event, const std::vector<JsonField>& fields) {
                                      log(event, fields);
                                    });
  connect(game_.get(), &GameShell::gameOver, this, &Bot::onGameOver);
  connect(game_.get(), &GameShell::observeOver, this, [this] { finish(ExitDone); });
  if (options_.tournament) {
    TournamentSettings t;
    t.id = *options_.tournament;
    t.name = options_.name;
    t.password = options_.password;
    t.team = options_.team;
    t.teamPassword = options_.teamPassword.value_or("a");
    t.tournamentPassword = options_.tournamentPassword.value_or("a");
    t.joinTeam = options_.joinTeam;
    t.urls = urls;
    tournament_ = std::make_unique<TournamentPlayer>(
        *connection_, http_, *game_, t,
        [this](std::string_view event, const std::vector<JsonField>& fields) { log(event, fields); });
    connect(game_.get(), &GameShell::tournamentReported, tournament_.get(), &TournamentPlayer::reported);
    connect(tournament_.get(), &TournamentPlayer::over, this, [this] { finish(ExitDone); });
  }
  if (options_.observe) {
    // A request that stays without an answer (a lost line, a player that
    // was not in its game yet) is asked again.
    auto* retry = new QTimer(this);
    // Asks three times within one answer wait.
    retry->setInterval(static_cast<int>(match::ObserverFlow::AnswerWaitMs / 3));
    connect(retry, &QTimer::timeout, this, [this] {
      // Stops asking once the bot watches a game or has watched one. Otherwise clearing
      // observeAsked_ is what lets maybeObserve send again.
      if (!game_ || game_->observerWatching() || game_->observedOnce()) return;
      observeAsked_ = false;
      maybeObserve();
    });
    retry->start();
  }
  // From here on each lobby effect comes through onEffect, which hands it to the tournament and
  // the game itself.
  connection_->setEffectHandler([this](const irc::Effect& e) { onEffect(e); });

  const QString host = QString::fromStdString(options_.ircHost.value_or(login.settings.ircHost));
  // The two options belong together: with ircHost set, ircPort is read without a test, so whoever
  // fills the options must set both. Without them both values come from the service's settings.
  const std::uint16_t port = options_.ircHost ? *options_.ircPort : static_cast<std::uint16_t>(login.settings.ircPort);
  // Host and port are captured by value, since these locals are gone by the time the connection is
  // up.
  connect(connection_.get(), &irc::LobbyConnection::connected, this, [this, host, port] {
    log("connected", {{"server", host.toStdString() + ":" + std::to_string(port)}});
  });
  connect(connection_.get(), &irc::LobbyConnection::failed, this,
          [this](const QString& what) { fail("connection: " + what.toStdString()); });
  connection_->connectTo(host, port, options_.bind ? QString::fromStdString(*options_.bind) : QString());
}

// Reports losses noted in the player's pending file, oldest entry in the file first, and returns
// the rating after them. Each turn reads the first entry, reports it and removes it, so the next
// turn sees the following one. The number of turns is limited, and a file without entries ends the
// loop at once.
int Bot::reportPendingLosses(web::HttpClient& http, const web::ServiceUrls& urls, int rating) {
  const int choice = options_.game == BotGame::Snooker ? 2 : 1;
  const std::filesystem::path file = files::pendingLossPath(files::userTempDir(), options_.name, choice);
  for (int turn = 0; turn < web::MaxPendingLossReports; ++turn) {
    const std::optional<std::string> entry = files::readFirstPendingLoss(file);
    if (!entry) break;
    const std::optional<web::FinishedGame> game = web::pendingLossGame(*entry, rating);
    if (game) {
      const web::SubmittedResult submitted =
          web::reportGameResult(http, urls, options_.name, options_.password, *game);
      if (finishing_) return rating;
      // The next entry is scored from this new rating, not from the one at login.
      rating = submitted.rating;
      log("pending-loss", {{"opponent", *entry},
                           {"stored", submitted.outcome == web::ReportOutcome::Written},
                           {"rating", static_cast<long long>(rating)}});
      // Kept for the next login when it could not be stored.
      if (!web::removePendingLossAfter(web::ResultKind::Lost, submitted.outcome)) break;
    }
    // An entry without a rating can never be scored and goes. One that
    // cannot be taken out would be reported again and again: stop.
    if (!files::removePendingLoss(file, *entry)) break;
  }
  return rating;
}

// Called whenever the wanted opponent may have appeared or become free, and again after a game. It
// does not set challengeSent_ itself: that happens when the ChallengeSent effect arrives, so a
// challenge that did not go out can be tried again.
void Bot::maybeChallenge() {
  if (!options_.challenge || challengeSent_ || finishing_ || !connection_) return;
  const irc::LobbyClient& client = connection_->client();
  if (!client.session().inChannel() || client.gameRunning()) return;
  for (const irc::PlayerNick& member : client.session().members()) {
    // A member who is playing is passed over. The later nick change brings another call.
    if (!irc::sameNick(member.name, *options_.challenge) || member.playing) continue;
    connection_->challenge(member);
    return;
  }
}

// The counterpart of maybeChallenge: it needs the member to be playing. The flag is set before the
// request goes out, and the retry timer from start() clears it if no answer comes.
void Bot::maybeObserve() {
  if (!options_.observe || observeAsked_ || finishing_ || !connection_ || !game_) return;
  const irc::LobbyClient& client = connection_->client();
  if (!client.session().inChannel()) return;
  for (const irc::PlayerNick& member : client.session().members()) {
    if (!irc::sameNick(member.name, *options_.observe) || !member.playing) continue;
    observeAsked_ = true;
    game_->observe(member);
    return;
  }
}

void Bot::onEffect(const irc::Effect& effect) {
  namespace e = irc::effect;
  // While leaving, only ignored lines are still logged. No other effect is acted on or passed to
  // the game, so the shutdown cannot start something new.
  if (finishing_) {
    if (const auto* ignored = std::get_if<e::Ignored>(&effect))
      log("ignored", {{"line", ignored->line}, {"why", ignored->why}});
    return;
  }
  // The branch is picked at compile time for each effect type. A type without a branch does
  // nothing here but still reaches the tournament and the game below.
  std::visit(
      [this](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, e::JoinedChannel>) {
          log("joined", {{"channel", x.channel}});
          if (tournament_) {
            // In the lobby: the tournament's part starts (its requests run
            // from the event loop, not inside this line's handling).
            if (!tournamentBegun_) {
              // The channel may be joined more than once, for example after a reconnect, but the
              // tournament must begin only once.
              tournamentBegun_ = true;
              QMetaObject::invokeMethod(this, [this] {
                // Tested again because the call is queued, and the bot may have begun to leave in
                // between.
                if (finishing_ || !tournament_ || !connection_) return;
                if (const auto why = tournament_->begin(connection_->client().session().ownNick())) fail(*why);
              }, Qt::QueuedConnection);
            }
          } else if (!options_.accept && !options_.challenge && !options_.observe) {
            // Without a challenge to make or accept, being in the lobby is the whole job.
            finish(ExitDone);
          }
        } else if constexpr (std::is_same_v<T, e::NamesComplete> || std::is_same_v<T, e::PlayerJoined> ||
                             std::is_same_v<T, e::NickChanged>) {
          // A complete name list, a new member or a changed nick can each bring the wanted player
          // or change whether that player is in a game.
          maybeChallenge();
          maybeObserve();
        } else if constexpr (std::is_same_v<T, e::ChallengeSent>) {
          challengeSent_ = true;
          log("challenge-sent", {{"to", x.to.text()}});
        } else if constexpr (std::is_same_v<T, e::ChallengeReceived>) {
          log("challenge-received", {{"from", x.from.text()}});
          maybeAccept();
        } else if constexpr (std::is_same_v<T, e::ChallengeRefused>) {
          log("challenge-refused", {{"by", x.by.text()}, {"reason", x.reason}});
          // Fatal only for a bot that was told to challenge; otherwise the refusal is just logged.
          if (options_.challenge) fail("challenge refused by " + x.by.text());
        } else if constexpr (std::is_same_v<T, e::SameComputerChallenge>) {
          log("same-computer", {{"from", x.from.text()}});
        } else if constexpr (std::is_same_v<T, e::GameStarted>) {
          // Counted at the start, not the end, because maybeAccept uses it both for the limit on
          // games and for the next seed.
          ++gamesStarted_;
          log("game-start", {{"seed", static_cast<long long>(x.seed)}, {"opponent", x.opponent.text()},
                             {"breaks", x.ownBreaks}});
        } else if constexpr (std::is_same_v<T, e::OpponentBusy>) {
          log("opponent-busy");
        } else if constexpr (std::is_same_v<T, e::Ignored>) {
          log("ignored", {{"line", x.line}, {"why", x.why}});
        } else if constexpr (std::is_same_v<T, e::Kicked>) {
          // The kick ends a running game (lost, or unrated when no operator
          // made it): its result is reported before the bot gives up.
          const std::string what = "kicked by " + x.by + ": " + x.reason;
          // With a game running, the text is only kept here. onGameOver turns it into the failure
          // once the result is in.
          if (game_ && game_->inGame()) kickedInGame_ = what;
          else fail(what);
        } else if constexpr (std::is_same_v<T, e::NickInUse>) {
          fail("nick in use: " + x.nick);
        } else if constexpr (std::is_same_v<T, e::NickRefused>) {
          fail("nick refused: " + x.nick);
        } else if constexpr (std::is_same_v<T, e::NickCollision>) {
          fail("another client is in the lobby as " + x.other.text());
        } else if constexpr (std::is_same_v<T, e::Banned>) {
          fail("banned from " + x.channel);
        } else if constexpr (std::is_same_v<T, e::ServerError>) {
          fail("server: " + x.text);
        } else if constexpr (std::is_same_v<T, e::Disconnected>) {
          if (!x.expected) fail("connection lost");
        }
      },
      effect);
  // The tournament marks its pairing's start before the game sees it.
  if (tournament_ && !finishing_) tournament_->lobbyEffect(effect);
  // The game sees every effect too: its start, the opponent's lines, nick
  // changes, leaves and the connection's end.
  if (game_) game_->lobbyEffect(effect);
}

// Takes the first open offer. Starting is limited by gamesStarted_, and both the lobby client and
// the game must be idle, so an offer that arrives during a game waits until onGameOver calls this
// again.
void Bot::maybeAccept() {
  if (!options_.accept || finishing_ || !connection_ || gamesStarted_ >= options_.games) return;
  if (connection_->client().gameRunning() || (game_ && game_->inGame())) return;
  const std::vector<irc::PlayerNick>& offers = connection_->client().offersToMe();
  if (offers.empty()) return;
  std::optional<int> seed;
  // The first game uses the given seed and each later one the next, wrapping from 1000 back to 1:
  // with seed 1000 and one game started, (999 + 1) % 1000 + 1 is 1.
  if (options_.seed) seed = (*options_.seed - 1 + gamesStarted_) % 1000 + 1;
  connection_->accept(offers.front(), seed);
}

// The order decides the outcome: a kick ends the bot even if games remain, a tournament keeps its
// own count, and only then does the requested number of games apply.
void Bot::onGameOver(match::Result result) {
  ++gamesFinished_;
  log("game-end", {{"games", static_cast<long long>(gamesFinished_)}, {"result", std::string(resultName(result))}});
  if (kickedInGame_) {
    fail(*kickedInGame_);
    return;
  }
  if (tournament_) {
    // A tournament goes on until it is finished.
    tournament_->gameOver();
    return;
  }
  if (gamesFinished_ >= options_.games) {
    finish(ExitDone);
    return;
  }
  // Back in the lobby for the next game.
  challengeSent_ = false;
  // Both can be called without a choice, as each returns at once when its option is not set.
  maybeChallenge();
  maybeAccept();
}

// Only the first failure is reported. Later ones, often consequences of it, are dropped because
// finish() has set finishing_.
void Bot::fail(const std::string& what) {
  if (finishing_) return;
  log("error", {{"what", what}});
  std::cerr << "quorvanta-bot: " << what << "\n";
  finish(ExitFailed);
}

// The first caller fixes the exit status. The flag is set before anything else, so effects caused
// by the quit itself, such as the disconnect, cannot turn it into a failure.
void Bot::finish(int status) {
  if (finishing_) return;
  finishing_ = true;
  status_ = status;
  timeout_.stop();
  auto done = [this] {
    // Both the disconnect and the grace timer lead here, so the guard keeps finished from being
    // emitted twice.
    if (done_) return;
    done_ = true;
    log_.close();
    emit finished(status_);
  };
  if (!connection_ || !connection_->isConnected()) {
    // Queued even with nothing to close, so finished is not emitted from inside the method that
    // called finish(), which may still be using the bot's members.
    QMetaObject::invokeMethod(this, done, Qt::QueuedConnection);
    return;
  }
  // Leave politely: the quit is written before the socket closes.
  connect(connection_.get(), &irc::LobbyConnection::disconnected, this, done, Qt::QueuedConnection);
  // If the server never closes the connection, the socket is aborted after 3000 ms. Should the
  // abort report a disconnect as well, its queued call finds done_ already set.
  QTimer::singleShot(QuitGraceMs, this, [this, done] {
    if (connection_ && connection_->isConnected()) connection_->socket().abort();
    done();
  });
  // Sent last, when both ways to the end are in place, so that a quick disconnect cannot slip
  // past.
  connection_->quit(irc::QuitReason::Close, "bye");
}

}  // namespace qv::bot
