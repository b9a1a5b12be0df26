/*
 * Plays or watches games over the lobby connection with no window. Lobby effects, timer ticks and
 * outside requests enter through post, a queue that runs one task at a time. A task feeds the game
 * flow or the observer, and carryOut sends the lines and applies the effects that come back; an
 * effect may run a shot or answer a question, whose own output is carried out inside the first.
 * Flow, observer, search and record share one table state. A finished game is only marked while
 * its task runs; post closes it afterwards and announces it from the event loop.
 */
#include "bot_game.h"

#include <QDateTime>
#include <type_traits>
#include <variant>

#include "files/game_record.h"
#include "files/local_lists.h"
#include "game_choices.h"
#include "irc/net/lobby_connection.h"
#include "irc/nick.h"
#include "rules/shot_end.h"
#include "sim/physics.h"
#include "text/messages.h"
#include "web/net/http_client.h"
#include "web/request_forms.h"
#include "web/result_report.h"

namespace qv::bot {
namespace {

// The game record's snapshot before every shot, taken after the rules' own
// start-of-shot hook, as the table window does.
class RecordListener final : public sim::ShotListener {
 public:
  RecordListener(files::SnapshotList& list, const sim::TableState& s) : list_(list), s_(s) {}
  void shotStart(const sim::ShotParams& params) override { files::takeSnapshot(list_, s_, params); }

 private:
  // Both are references: the list and the table must outlive the listener, which runShot keeps on
  // its stack for one shot.
  files::SnapshotList& list_;
  const sim::TableState& s_;
};

// The switch has no default, so a compiler can point out an outcome added later; the last case
// breaks to the final return.
const char* outcomeName(web::ReportOutcome o) {
  switch (o) {
    case web::ReportOutcome::Written:
      return "written";
    case web::ReportOutcome::NothingToWrite:
      return "nothing-to-write";
    case web::ReportOutcome::ReadFailed:
      return "read-failed";
    case web::ReportOutcome::WriteFailed:
      break;
  }
  return "write-failed";
}

web::ResultKind resultKind(match::Result r) {
  switch (r) {
    case match::Result::Won:
      return web::ResultKind::Won;
    case match::Result::Lost:
      return web::ResultKind::Lost;
    case match::Result::Draw:
      break;
  }
  return web::ResultKind::Draw;
}

}  // namespace

// The words written to the event log, and not the kinds the web service is told, which resultKind
// maps separately.
const char* resultName(match::Result r) {
  switch (r) {
    case match::Result::Won:
      return "won";
    case match::Result::Lost:
      return "lost";
    case match::Result::Draw:
      break;
  }
  return "draw";
}

// The parameter is moved from, so the uploader is built from settings_, which must be declared
// before uploader_ in the class: members are initialised in the order of declaration. Flow and
// observer get the same state_.
GameShell::GameShell(irc::LobbyConnection& connection, web::HttpClient& http, GameShellSettings settings, Log log,
                     QObject* parent)
    : QObject(parent),
      connection_(connection),
      http_(http),
      settings_(std::move(settings)),
      log_(std::move(log)),
      uploader_(http, settings_.urls, settings_.name, settings_.password),
      flow_(state_, text::Language::English),
      observer_(state_, text::Language::English) {
  flow_.setObserverOptions(true, settings_.observerKickSeconds);
  shotTimer_.setSingleShot(true);
  // The timer goes through post like everything else, so a shot never starts in the middle of
  // another task. Being single-shot, it is armed anew by considerShooting for each shot.
  connect(&shotTimer_, &QTimer::timeout, this, [this] { post([this] { shootNow(); }); });
  // The flow's idle clock (the opponent's inactivity claim).
  ticker_.setInterval(1000);
  connect(&ticker_, &QTimer::timeout, this, [this] {
    post([this] {
      if (inGame_) carryOut(flow_.tick(now()));
      if (observer_.active()) carryOut(observer_.tick(now()));
    });
  });
  ticker_.start();
}

GameShell::~GameShell() = default;

// The connection's clock serves the flow, the observer and the search alike, so the times they are
// given can be compared.
std::int64_t GameShell::now() const { return connection_.nowMs(); }

// The file depends on the name and the game: 2 for snooker, 1 otherwise. Adding and removing a
// loss both go through here and so reach the same file.
std::string GameShell::pendingLossFile() const {
  const int choice = settings_.kind == sim::GameKind::Snooker ? 2 : 1;
  return files::pendingLossPath(files::userTempDir(), settings_.name, choice).string();
}

// Runs the task at once when the queue is idle. A call made from inside a running task only
// appends and returns, and the outer loop runs it later, so tasks never nest and keep their order.
void GameShell::post(std::function<void()> task) {
  tasks_.push_back(std::move(task));
  if (working_) return;
  working_ = true;
  while (!tasks_.empty()) {
    // Taken out of the queue before it runs, since the task may post more and change the deque.
    std::function<void()> next = std::move(tasks_.front());
    tasks_.pop_front();
    next();
    // Looked at only after the whole task, so effects that follow the result in the same output,
    // such as the record, are still applied to the game that ended. Tasks waiting behind it then
    // see inGame_ false.
    if (ended_) {
      const match::Result result = *ended_;
      ended_.reset();
      inGame_ = false;
      shotTimer_.stop();
      // Handed over from the event loop, so whoever starts the next game
      // does so outside this drain.
      QMetaObject::invokeMethod(this, [this, result] { emit gameOver(result); }, Qt::QueuedConnection);
    }
  }
  working_ = false;
}

// The effect is copied into the task, which may run after the caller's own object is gone.
void GameShell::lobbyEffect(const irc::Effect& effect) {
  post([this, effect] {
    const auto* started = std::get_if<irc::effect::GameStarted>(&effect);
    if (started) {
      inGame_ = true;
      ended_.reset();
      ++gameNumber_;
      shotNumber_ = 0;
      strokeAfterPlacement_.reset();
      reportFailedToReachService_ = false;
      opponentName_ = started->opponent.name;
      // Snapshots left from an earlier game would otherwise open this one's record.
      files::freeSnapshots(record_);
    } else if (!inGame_ && !flow_.hasOpponent() && !observer_.active()) {
      // With no game, opponent or watched table, only a peer line that concerns the observer goes
      // further; all other lobby effects are dropped here.
      const auto* line = std::get_if<irc::effect::PeerLine>(&effect);
      if (!line || !observer_.concerns(*line)) return;
    }
    // The output is held back until the physics and the start time are set below, so a shot among
    // its effects already runs with the right physics.
    match::Output out = match::routeLobbyEffect(flow_, observer_, effect, settings_.kind,
                                                connection_.client().session().ownNick(), now());
    if (started) {
      drought_.start(state_);
      state_.physics = sim::usablePhysics(settings_.physics);
      state_.gameStartTime = QDateTime::currentSecsSinceEpoch();
      connection_.setTableShown(true);
    }
    carryOut(std::move(out));
  });
}

// The id is read when a result is reported, not when the game starts, so set it between games. It
// stays in force until replaced; an empty id marks an ordinary game.
void GameShell::setNextGameTournament(std::string id) {
  post([this, id = std::move(id)] { tournamentId_ = id; });
}

void GameShell::setRating(int rating) {
  post([this, rating] { settings_.rating = rating; });
}

// Ignored during a game, while observing, or once a watched game has begun. observedOnce_ is set
// by ObserveStarted and not by the asking, so an ask that led to nothing can be repeated.
void GameShell::observe(const irc::PlayerNick& player) {
  post([this, player] {
    if (inGame_ || observer_.observing() || observedOnce_) return;
    log_("observe-ask", {{"player", player.text()}});
    // The game start in lobbyEffect is the other place that sets the physics, and a watched game
    // does not pass through it.
    state_.physics = sim::usablePhysics(settings_.physics);
    carryOut(observer_.ask(player, connection_.client().session().ownNick(), now()));
  });
}

// Lines go out before the effects are applied. An effect may call back into carryOut, and its
// output is then finished before the next effect here. Each call ends by checking whether it is
// our turn, so even an empty output can arm the shot timer.
void GameShell::carryOut(match::Output out) {
  connection_.sendLines(out.lines);
  for (const match::Effect& effect : out.effects) apply(effect);
  considerShooting();
}

void GameShell::apply(const match::Effect& effect) {
  namespace fx = match::effect;
  std::visit(
      [this](const auto& e) {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, fx::RunShot>) {
          runShot(e);
        } else if constexpr (std::is_same_v<T, fx::ShotDone>) {
          if (!e.shooter.empty()) {
            // A watched game: the shooter is the player who sent the shot.
            ++observedShots_;
            // The game number is fixed at 1, as observe refuses a further game once one has been
            // watched.
            std::vector<JsonField> fields = {{"game", 1LL},
                                             {"number", static_cast<long long>(observedShots_)},
                                             {"shooter", std::string(irc::baseNameOf(e.shooter))},
                                             {"text", e.shotText},
                                             {"checksum", e.checksum},
                                             {"foul", e.foul}};
            if (const auto n = observer_.tableShotNumber()) fields.emplace_back("gameShot", static_cast<long long>(*n));
            log_("shot", fields);
            return;
          }
          // Raised before logging, so the first shot is logged as 1. Until the next shot is done,
          // the count is the number of shots completed, which shootNow uses for its seed.
          ++shotNumber_;
          drought_.shotPlayed(state_);
          log_("shot", {{"game", static_cast<long long>(gameNumber_)},
                        {"number", static_cast<long long>(shotNumber_)},
                        {"shooter", std::string(e.origin == sim::ShotOrigin::Own ? "me" : "opponent")},
                        {"text", e.shotText},
                        {"checksum", e.checksum},
                        {"foul", e.foul}});
        } else if constexpr (std::is_same_v<T, fx::ReportResult>) {
          reportResult(e);
        } else if constexpr (std::is_same_v<T, fx::WriteRecord>) {
          writeRecord(e.result);
        } else if constexpr (std::is_same_v<T, fx::AppendPendingLoss>) {
          appendPendingLoss(e.opponentNick);
        } else if constexpr (std::is_same_v<T, fx::Ask>) {
          answer(e.question);
        } else if constexpr (std::is_same_v<T, fx::DrawOffer>) {
          std::vector<JsonField> fields = {{"from", std::string(e.fromOpponent ? "opponent" : "me")},
                                           {"answer", e.answer}};
          // The accepted field is logged only with an answer; for a bare offer it would mean
          // nothing.
          if (e.answer) fields.emplace_back("accepted", e.accepted);
          log_("draw-offer", fields);
        } else if constexpr (std::is_same_v<T, fx::FoulChoiceMade>) {
          log_("foul-choice", {{"by", std::string(e.byOpponent ? "opponent" : "me")},
                               {"answer", std::string(e.answer == rules::FoulAnswer::GiveTurn ? "give" : "take")}});
        } else if constexpr (std::is_same_v<T, fx::Desync>) {
          log_("desync", {{"shot", static_cast<long long>(e.shotNumber)},
                          {"own", e.ownChecksum},
                          {"opponent", e.opponentChecksum}});
        } else if constexpr (std::is_same_v<T, fx::ChatLine>) {
          log_("chat", {{"text", e.text}});
        } else if constexpr (std::is_same_v<T, fx::Warning>) {
          log_("warning", {{"message", static_cast<long long>(e.message)}});
        } else if constexpr (std::is_same_v<T, fx::Refused>) {
          log_("refused", {{"what", e.what}, {"why", e.why}});
        } else if constexpr (std::is_same_v<T, fx::ObserveStarted>) {
          observedShots_ = 0;
          observedOnce_ = true;
          std::vector<JsonField> fields = {{"player1", e.player1}, {"player2", e.player2},
                                           {"checksum", sim::positionChecksum(state_)},
                                           {"group", static_cast<long long>(state_.observerGroup)},
                                           {"turn", static_cast<long long>(state_.observerTurn)}};
          log_("observe-start", fields);
        } else if constexpr (std::is_same_v<T, fx::ObserveEnded>) {
          // Indexed by the enum's value, so the texts must keep the order and number of the
          // ObserveEnd values.
          static constexpr const char* Reasons[] = {"game over", "kicked", "left", "players gone"};
          log_("observe-end", {{"reason", std::string(Reasons[static_cast<int>(e.reason)])},
                               {"shots", static_cast<long long>(observedShots_)}});
          const match::ObserveEnd reason = e.reason;
          // The reason is copied because the effect is gone by the time the queued call runs.
          QMetaObject::invokeMethod(this, [this, reason] { emit observeOver(reason); }, Qt::QueuedConnection);
        }
        // CueBallPlaced, CloseQuestion, StatusChanged, TurnNotice and
        // TableClosed concern a window only.
      },
      effect);
}

// A watched shot is played without the flow's hooks and without the record listener, so it leaves
// no snapshot. A shot of our own game gets both, and its outcome goes to the flow, which may
// answer with the end of the game.
void GameShell::runShot(const match::effect::RunShot& run) {
  if (observer_.shotInProgress()) {
    const rules::ShotOutcome outcome = rules::playShot(state_, run.origin, run.params, {});
    carryOut(observer_.shotFinished(outcome.summary.params, outcome, now()));
    return;
  }
  // Kept for writeRecord, whose closing snapshot needs a shot to go with it.
  lastShot_ = run.params;
  RecordListener recordListener(record_, state_);
  const rules::ShotOutcome outcome =
      rules::playShot(state_, run.origin, run.params, flow_.shotEndHooks(), &recordListener);
  carryOut(flow_.shotFinished(run.origin, outcome.summary.params, outcome, now()));
}

// Each question is answered on the spot, within the effect that asked it. An idle claim is always
// confirmed; the other two are decided from the table.
void GameShell::answer(match::Question question) {
  switch (question) {
    case match::Question::DrawOffer:
      carryOut(flow_.answerDrawOffer(acceptDrawOffer(state_)));
      break;
    case match::Question::IdleClaim:
      carryOut(flow_.answerIdleClaim(true, now()));
      break;
    case match::Question::FoulChoice:
      carryOut(flow_.answerFoulChoice(foulChoice(state_), now()));
      break;
  }
}

// Reports to the service first, then takes over the rating it returns, and only then changes the
// nick and announces a win, because both show the new rating. The game is marked as ended last.
void GameShell::reportResult(const match::effect::ReportResult& report) {
  web::FinishedGame game;
  game.kind = resultKind(report.result);
  game.ownNickRating = settings_.rating;
  // Falls back in steps: the reported rating if above 0, else the one in the opponent's nick, else
  // our own. With 0 reported, no rating in the nick and 1500 of our own, the opponent counts as
  // 1500.
  game.opponentRating = report.opponentRating > 0
                            ? report.opponentRating
                            : web::ratingInNick(report.opponentNick).value_or(settings_.rating);
  game.shotsWithPower = report.shotsWithPower;
  game.ownBallsPotted = report.ownBallsPotted;
  game.ownShots = report.ownShots;
  game.balanceChange = report.balanceChange;
  game.tournamentPairing = !tournamentId_.empty();
  // The winner of a tournament pairing tells the tournament, before its
  // rating report, as the desktop does.
  if (web::reportsTournamentWin(game)) {
    // A failed request is only logged: the rating report below still follows.
    const web::HttpClient::Result sent =
        http_.get(settings_.urls.tournamentScript + web::tournamentReportQuery(tournamentId_, settings_.name,
                                                                               opponentName_, settings_.name,
                                                                               settings_.password));
    log_("tournament-report", {{"tournament", tournamentId_},
                               {"opponent", opponentName_},
                               {"reply", sent.succeeded ? sent.body : std::string("(no answer)")}});
    QMetaObject::invokeMethod(this, [this] { emit tournamentReported(); }, Qt::QueuedConnection);
  }
  const web::SubmittedResult submitted =
      web::reportGameResult(http_, settings_.urls, settings_.name, settings_.password, game);
  // Like the desktop after a failed request: no upload follows.
  reportFailedToReachService_ = submitted.outcome == web::ReportOutcome::ReadFailed;
  settings_.rating = submitted.rating;
  if (web::removePendingLossAfter(game.kind, submitted.outcome))
    files::removePendingLoss(pendingLossFile(), report.opponentNick);
  log_("result", {{"result", std::string(resultName(report.result))},
                  {"rating", static_cast<long long>(settings_.rating)},
                  {"report", std::string(outcomeName(submitted.outcome))},
                  {"shots", static_cast<long long>(report.shotsWithPower)}});

  // Back to the lobby form of the nick, with the new rating.
  if (const std::optional<irc::PlayerNick> own = irc::ownNick(settings_.name, settings_.rating)) {
    connection_.changeNick(*own);
    if (submitted.outcome == web::ReportOutcome::Written && submitted.plan.announceWin) {
      const web::GameChoice choice =
          settings_.kind == sim::GameKind::Snooker ? web::GameChoice::Snooker : web::GameChoice::Pool;
      connection_.sendLines(
          {web::winAnnouncementLine(web::lobbyChannel(choice), own->text(), opponentName_ + "_")});
    }
  }
  connection_.gameEnded();
  connection_.setTableShown(false);
  // Only a mark: post clears inGame_ after the task. Until then considerShooting sees it and arms
  // no further shot.
  ended_ = report.result;
}

// The listener records positions before shots, so the final position is added here, paired with
// the last shot. The snapshots are freed once written.
void GameShell::writeRecord(match::Result result) {
  files::takeSnapshot(record_, state_, lastShot_);
  // Read once, so the calendar fields and the epoch seconds describe the same moment.
  const QDateTime now = QDateTime::currentDateTime();
  const QDate day = now.date();
  const QTime time = now.time();
  files::RecordWriteOptions options;
  options.now = {day.year(), day.month(), day.day(), time.hour(), time.minute(), time.second()};
  options.nowEpochSeconds = now.toSecsSinceEpoch();
  options.keeping = files::RecordKeeping::Games;  // the bot has no chat to keep
  // Relies on reportResult having run first: the flag is cleared at the start of the game and says
  // nothing about the service before that.
  options.upload = result == match::Result::Won && !reportFailedToReachService_;
  options.uploader = &uploader_;
  // The archive takes registered names: the record carries the names, not
  // the nicks with their ratings.
  const files::GameRecordInfo info = files::recordInfoFrom(state_, settings_.name, opponentName_ + "_");
  const std::filesystem::path path = files::makeRecordFileName(options.now, opponentName_);
  const files::RecordWriteResult written = files::writeGameRecord(record_, path, info, options);
  files::freeSnapshots(record_);
  std::vector<JsonField> fields = {{"path", path.string()}, {"kept", written.kept}};
  if (options.upload) fields.emplace_back("uploaded", written.uploaded);
  log_("record", fields);
}

void GameShell::appendPendingLoss(const std::string& opponentNick) {
  files::appendPendingLoss(pendingLossFile(), opponentNick);
}

// Leaves a running timer alone. The ticker gets here every second during a game, so with a pause
// of 3000 ms, restarting it each time would keep it from ever firing.
void GameShell::considerShooting() {
  if (inGame_ && !ended_ && flow_.mayShoot() && !shotTimer_.isActive()) shotTimer_.start(settings_.shotPauseMs);
}

void GameShell::shootNow() {
  // Checked again, since the game or the turn may have changed during the pause.
  if (!inGame_ || !flow_.mayShoot()) return;
  // Second half of a placement: the stroke was chosen together with the spot, so no new search is
  // made. It is cleared before shooting so that it is played once.
  if (strokeAfterPlacement_) {
    const sim::ShotParams stroke = *strokeAfterPlacement_;
    strokeAfterPlacement_.reset();
    carryOut(flow_.shoot(stroke, now()));
    return;
  }
  // The limit is inclusive: with drawOfferAfterShots at 60, the offer is first made at shot count
  // 60. Carrying it out can change the turn, hence the second check.
  if (flow_.drawOfferAvailable() && state_.shotCount >= settings_.drawOfferAfterShots) {
    carryOut(flow_.offerDraw());
    if (!inGame_ || !flow_.mayShoot()) return;
  }
  SearchOptions search;
  search.strength = strengthInDrought(settings_.strength, drought_.shots());
  // Rack seed 7 after 12 shots gives 7012. Seeds of neighbouring racks stay apart below 1000
  // shots; the unsigned arithmetic wraps for large rack seeds.
  search.seed = static_cast<std::uint32_t>(state_.rackSeed) * 1000u + static_cast<std::uint32_t>(shotNumber_);
  // A shot takes about a second at most, however wide the search.
  search.nowMs = [this] { return now(); };
  const BotShot choice = chooseShot(state_, search);
  // A spot proposed without the foul flag is ignored, and the stroke is played from where the cue
  // ball lies.
  if (choice.placement && state_.foulFlag) {
    const sim::IntPoint spot = *choice.placement;
    if (match::placementAllowed(state_, spot.x, spot.y)) {
      // The entry of a placement: the positions before it, the spot as its shot.
      const sim::ShotParams placement{spot.x, spot.y, 0, 0, 0};
      files::takeSnapshot(record_, state_, placement);
      lastShot_ = placement;
      // Waits for the next pause: carryOut arms the timer again if the flow lets us shoot, and
      // shootNow then plays this stroke.
      strokeAfterPlacement_ = choice.shot;
      carryOut(flow_.placeCueBall(spot.x, spot.y, now()));
      return;
    }
    // No return here: the chosen stroke is still tried below, with the cue ball unmoved.
    log_("refused", {{"what", "placement " + std::to_string(spot.x) + "," + std::to_string(spot.y)},
                     {"why", "the search chose a spot the placing rules refuse"}});
  }
  match::Output out = flow_.shoot(choice.shot, now());
  // A refusal as the only effect means the stroke was not played. Carrying it out logs it before
  // the substitute is tried.
  if (out.effects.size() == 1 && std::holds_alternative<match::effect::Refused>(out.effects[0])) {
    // The search's stroke is not playable: play a plain one rather than stall.
    carryOut(std::move(out));
    // Only power and spin are replaced; the rest of the search's stroke stays. If this is refused
    // too, it is logged, and the timer gives another try as long as the flow lets us shoot.
    sim::ShotParams plain = choice.shot;
    plain.power = 40;
    plain.spinX = sim::SpinCentreX;
    plain.spinY = sim::SpinCentreY;
    carryOut(flow_.shoot(plain, now()));
    return;
  }
  carryOut(std::move(out));
}

}  // namespace qv::bot
