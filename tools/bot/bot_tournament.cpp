// First, before any Qt header defines its keywords (a member is named "slots").
#include "tournaments/bracket_text.h"
#include "tournaments/participation.h"
// Then the rest.
#include "bot_tournament.h"

#include <QRandomGenerator>
#include <variant>

#include "irc/net/lobby_connection.h"
#include "irc/message.h"
#include "irc/nick.h"
#include "tournaments/bracket_text.h"
#include "tournaments/tournament_record.h"
#include "tournaments/tournament_requests.h"
#include "web/net/http_client.h"
#include "web/net/result_upload.h"
#include "web/reply_text.h"
#include "web/result_report.h"

namespace qv::bot {
namespace {

// An empty list gives an empty string, which the log then shows as a round without opponents.
std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) {
    if (!out.empty()) out += ",";
    out += item;
  }
  return out;
}

// The name part of a tournament nick ("@bob^1500" -> "bob").
std::string namePart(std::string_view nick) {
  while (!nick.empty() && (nick.front() == '@' || nick.front() == '$' || nick.front() == '!')) nick.remove_prefix(1);
  // Without a '^' find returns npos, and substr then keeps the whole rest as the name.
  return std::string(nick.substr(0, nick.find('^')));
}

// A reply without its surrounding blanks and line ends.
std::string trimmedReply(std::string_view reply) {
  while (!reply.empty() && (reply.front() == ' ' || reply.front() == '\r' || reply.front() == '\n'))
    reply.remove_prefix(1);
  while (!reply.empty() && (reply.back() == ' ' || reply.back() == '\r' || reply.back() == '\n'))
    reply.remove_suffix(1);
  return std::string(reply);
}

}  // namespace

// Keeps references, so the connection, the HTTP client and the game shell must outlive this
// object. The participation is built from settings_, since the parameter has been moved from by
// then; settings_ therefore has to be declared before participation_.
TournamentPlayer::TournamentPlayer(irc::LobbyConnection& connection, web::HttpClient& http, GameShell& game,
                                   TournamentSettings settings, GameShell::Log log, QObject* parent)
    : QObject(parent),
      connection_(connection),
      http_(http),
      game_(game),
      settings_(std::move(settings)),
      log_(std::move(log)),
      participation_(std::make_unique<trn::Participation>(
          trn::ParticipationSettings{text::Language::English, settings_.name, lobby::SortMode::ByName,
                                     lobby::SortMode::ByName, settings_.refreshSeconds})) {
  // Only set up here. begin() starts the ticker once the tournament's data has been opened.
  ticker_.setInterval(1000);
  connect(&ticker_, &QTimer::timeout, this, &TournamentPlayer::tick);
}

// Defined here, where trn::Participation is a complete type, which deleting it through
// participation_ requires.
TournamentPlayer::~TournamentPlayer() = default;

// All times in this class come from the connection's clock, so they can be compared with each
// other.
std::int64_t TournamentPlayer::now() const { return connection_.nowMs(); }

// Nothing comes back only when the request itself failed. A refusal by the service is a normal
// body, which the caller has to interpret.
std::optional<std::string> TournamentPlayer::get(const std::string& query) {
  const web::HttpClient::Result reply = http_.get(settings_.urls.tournamentScript + query);
  if (!reply.succeeded) return std::nullopt;
  return reply.body;
}

// Returns the reason for a failure, or nothing once the bot takes part. It reads the tournament,
// registers if the own name is not in the bracket yet, reads the data again, and only then opens
// the participation and starts the ticker.
std::optional<std::string> TournamentPlayer::begin(const irc::PlayerNick& ownNick) {
  const std::optional<std::string> details = get(trn::detailsQuery(settings_.id));
  if (!details) return "the tournament's data could not be read";
  // A missing tournament still arrives as a successful reply, so it is recognised by its text.
  if (trimmedReply(*details) == web::ReplyNoRecord) return "no tournament " + settings_.id;
  std::string bracketText(web::fieldOf(*details, '|', 1));
  std::string recordText(web::fieldOf(*details, '|', 2));
  const trn::TournamentRecord record = trn::TournamentRecord::parse(recordText);
  // A bot started again during the tournament finds its entry here and goes on with it instead of
  // registering twice.
  if (!trn::findPlayer(trn::parseBracket(bracketText), settings_.name)) {
    const trn::ActingPlayer acting{settings_.name, settings_.password};
    // A record with 0 players per team counts as individual, just like one with 1.
    const bool individual = record.playersPerTeam() <= 1;
    // An individual tournament names the team after its player.
    const std::string team = individual ? "kmd" + ownNick.text() : settings_.team.value_or(settings_.name);
    // In an individual tournament there is no team to join, so the join setting has no effect
    // there.
    const bool join = settings_.joinTeam && !individual;
    const std::string query =
        join ? trn::joinTeamQuery(acting, settings_.id, settings_.teamPassword, ownNick.text(), team,
                                  settings_.tournamentPassword)
             : trn::registerTeamQuery(acting, settings_.id, settings_.teamPassword, ownNick.text(), team,
                                      settings_.tournamentPassword);
    const std::optional<std::string> reply = get(query);
    if (!reply) return "the registration got no answer";
    const trn::ReplyMeaning meaning =
        trn::interpretReply(join ? trn::Operation::JoinTeam : trn::Operation::RegisterTeam, *reply);
    if (meaning.kind != trn::ReplyKind::Done) {
      log_("refused", {{"what", std::string(join ? "join" : "registration")}, {"why", trimmedReply(*reply)}});
      return "the tournament refused the registration: " + std::string(trimmedReply(*reply));
    }
    log_("tournament-registered", {{"tournament", settings_.id}, {"team", team}, {"joined", join}});
    // The data as it is now, with the own entry in it.
    if (const std::optional<std::string> fresh = get(trn::detailsQuery(settings_.id));
        fresh && web::countOf(*fresh, '|') == 1) {
      // Reached only when the second reply holds exactly one '|', that is, two fields. Otherwise
      // the texts read before the registration stay in use, so an error reply cannot replace good
      // data.
      bracketText = web::fieldOf(*fresh, '|', 1);
      recordText = web::fieldOf(*fresh, '|', 2);
    }
  } else {
    log_("tournament-registered", {{"tournament", settings_.id}, {"already", true}});
  }
  // Given before open() so that the participation can already use it there. Without an answer the
  // start goes on.
  if (const std::optional<std::string> time = get(trn::serverTimeQuery())) participation_->serverTime(*time, now());
  carryOut(participation_->open(connection_.client(), settings_.id, bracketText, recordText, now()));
  startMs_ = now();
  ticker_.start();
  return std::nullopt;
}

// Must see a GameStarted before the game shell does, because the shell needs the tournament's id
// by then.
void TournamentPlayer::lobbyEffect(const irc::Effect& effect) {
  if (over_) return;
  if (const auto* started = std::get_if<irc::effect::GameStarted>(&effect)) {
    const bool pairing = participation_->isCurrentOpponent(started->opponent.name);
    // The empty id for a game outside the pairings matters: it keeps the id of an earlier pairing
    // from sticking to this game.
    game_.setNextGameTournament(pairing ? settings_.id : std::string());
    if (pairing) log_("tournament-game", {{"opponent", started->opponent.name}, {"round",
                                            static_cast<long long>(participation_->record().round())}});
  }
  carryOut(participation_->handle(connection_.client(), effect, now()));
  // Answers a challenge at once instead of at the next tick, after the participation has taken in
  // the effect.
  if (std::holds_alternative<irc::effect::ChallengeReceived>(effect)) considerGames();
}

// Once a second: lets the participation act on the current facts, looks for a game to start, pays
// out a waiting bonus and finally checks whether everything is done.
void TournamentPlayer::tick() {
  if (over_) return;
  const irc::LobbyClient& client = connection_.client();
  trn::TickFacts facts;
  facts.connected = connection_.isConnected();
  facts.gameInProgress = game_.inGame();
  // There is no window here, so a table counts as shown exactly while a game is running.
  facts.tableShown = game_.inGame();
  if (!client.myOffers().empty()) facts.firstOwnOffer = client.myOffers().front().name;
  carryOut(participation_->tick(now(), facts));
  considerGames();
  // Picks up a bonus that arrived between games, for which no gameOver() call is coming.
  if (!game_.inGame()) applyBonus();
  if (finishedSeen_ && !game_.inGame() && pendingBonus_ == 0 && !over_) {
    // Set before the signal is queued, so later ticks and effects return early and over() is
    // emitted once. Queuing lets tick() finish before a receiver reacts.
    over_ = true;
    ticker_.stop();
    QMetaObject::invokeMethod(this, [this] { emit over(); }, Qt::QueuedConnection);
  }
}

// IRC lines and effects go out immediately, while wishes for the web service are only noted in
// flags. Several wishes made before the event loop runs again thus share one runRequests(); three
// refreshes become one request.
void TournamentPlayer::carryOut(trn::Output out) {
  if (!out.irc.lines.empty() || !out.irc.effects.empty()) connection_.carryOut(std::move(out.irc));
  for (const trn::ChatLine& line : out.chat)
    if (line.place == trn::ChatPlace::Participation) log_("tournament-chat", {{"text", line.text}});
  if (out.refresh != trn::Refresh::None) refreshWanted_ = true;
  // A plain refresh asked for later does not clear this, so the announcement survives the merging.
  if (out.refresh == trn::Refresh::Announce) announceWanted_ = true;
  if (out.fetchServerTime) serverTimeWanted_ = true;
  if (out.activity) activityWanted_ = Activity{out.activity->id, out.activity->nick, out.activity->points};
  // Bonuses add up until applyBonus() runs: two of 50 are sent as one of 100.
  if (out.bonus > 0) pendingBonus_ += out.bonus;
  // The requests wait for their replies, so they run from the event loop and not inside the
  // handling of an effect. requestsQueued_ keeps a second run from being queued.
  if ((refreshWanted_ || serverTimeWanted_ || activityWanted_) && !requestsQueued_) {
    requestsQueued_ = true;
    QMetaObject::invokeMethod(this, &TournamentPlayer::runRequests, Qt::QueuedConnection);
  }
}

void TournamentPlayer::runRequests() {
  // Cleared first, so a wish that comes up during the requests below can queue another run.
  requestsQueued_ = false;
  if (over_) return;
  if (serverTimeWanted_) {
    serverTimeWanted_ = false;
    if (const std::optional<std::string> time = get(trn::serverTimeQuery())) participation_->serverTime(*time, now());
  }
  if (activityWanted_) {
    // Copied and cleared before the request, so that a report noted while waiting for the reply is
    // not wiped out.
    const Activity report = *activityWanted_;
    activityWanted_.reset();
    const std::optional<std::string> reply =
        get(trn::activityQuery({settings_.name, settings_.password}, report.id, report.nick, report.points));
    log_("tournament-activity", {{"points", static_cast<long long>(report.points)},
                                 {"reply", reply ? std::string(trimmedReply(*reply)) : "(no answer)"}});
  }
  // Comes last, so the data is read after the activity report has been sent.
  if (refreshWanted_) {
    const bool announced = announceWanted_;
    refreshWanted_ = announceWanted_ = false;
    refresh(announced);
  }
}

void TournamentPlayer::refresh(bool announced) {
  const std::optional<std::string> reply = get(trn::detailsQuery(settings_.id));
  // freshDataNeeded_ stays set on this path, so after a game no new one starts until a later
  // refresh succeeds.
  if (!reply) {
    carryOut(participation_->refreshFailed());
    return;
  }
  freshDataNeeded_ = false;
  const std::string text = trimmedReply(*reply);
  carryOut(participation_->refreshed(connection_.client(), text, announced, now()));
  if (text == web::ReplyNoRecord && !finishedSeen_) {
    // The organiser deleted it: nothing more to play.
    log_("warning", {{"what", std::string("the tournament does not exist any more")}});
    // The next tick() without a running game or a waiting bonus then ends the participation.
    finishedSeen_ = true;
    return;
  }
  afterData();
}

// Logs each change once although the data is read again and again: loggedRound_ remembers the
// round already written, and finishedSeen_ the end, which tick() also waits for.
void TournamentPlayer::afterData() {
  if (!participation_->hasData()) return;
  const trn::TournamentRecord& record = participation_->record();
  if (record.status() == static_cast<int>(trn::Status::Started) && record.round() != loggedRound_) {
    loggedRound_ = record.round();
    log_("tournament-round", {{"round", static_cast<long long>(loggedRound_)},
                              {"opponents", joined(participation_->ownOpponents())}});
  }
  if (record.status() == static_cast<int>(trn::Status::Finished) && !finishedSeen_) {
    finishedSeen_ = true;
    log_("tournament-finished",
         {{"tournament", settings_.id}, {"winner", trn::winnerText(trn::parseBracket(participation_->bracketText()))}});
  }
}

// Starts the pairing's game by accepting or offering. It does nothing outside the channel, during
// a game, before the tournament has started or while the opponents' list may be out of date.
void TournamentPlayer::considerGames() {
  if (over_ || game_.inGame() || freshDataNeeded_) return;
  irc::LobbyClient& client = connection_.client();
  if (client.gameRunning() || !client.session().inChannel()) return;
  if (!participation_->hasData() || participation_->record().status() != static_cast<int>(trn::Status::Started))
    return;
  // Theirs first: an offer of a current opponent is the pairing's game.
  for (const irc::PlayerNick& from : client.offersToMe()) {
    if (!participation_->isCurrentOpponent(from.name)) continue;
    // The upper bound of bounded() is exclusive, so the + 1 lets MaxSeed be drawn too.
    const int seed = QRandomGenerator::global()->bounded(irc::LobbyClient::MinSeed, irc::LobbyClient::MaxSeed + 1);
    carryOut(participation_->accept(client, from, seed));
    return;
  }
  // Of two bots paired, the one whose name comes first offers and the other
  // accepts, so they never start two games at once.
  for (const std::string& opponentNick : participation_->ownOpponents()) {
    const std::string opponent = namePart(opponentNick);
    // With alice paired against bob, alice's bot goes on to offer, while bob's bot skips her here
    // and waits for the offer that the loop above accepts.
    if (irc::nickKey(opponent) < irc::nickKey(settings_.name)) continue;
    bool offered = false;
    for (const irc::PlayerNick& mine : client.myOffers()) offered = offered || irc::sameNick(mine.name, opponent);
    if (offered) continue;
    // A refused offer is made again, but not at once.
    if (auto it = offeredAtMs_.find(opponent); it != offeredAtMs_.end() && now() - it->second < 5000) continue;
    for (const irc::PlayerNick& member : client.session().members()) {
      // The opponent has to be in the lobby and free. The offer goes to the member entry, which
      // carries the nick as it is now, and not to the one in the bracket.
      if (!irc::sameNick(member.name, opponent) || member.playing) continue;
      // Noted only when an offer really goes out, so an opponent who was absent gets one at the
      // first tick after appearing.
      offeredAtMs_[opponent] = now();
      carryOut(participation_->offer(client, member));
      // Ends only the search for this member; the outer loop goes on and may offer to further
      // opponents.
      break;
    }
  }
}

void TournamentPlayer::gameOver() {
  // The round's opponents as known before the game may be out of date: the
  // game's report changes them. No game is offered or accepted before the
  // data has been read again.
  freshDataNeeded_ = true;
  refreshWanted_ = true;
  if (!requestsQueued_) {
    requestsQueued_ = true;
    QMetaObject::invokeMethod(this, &TournamentPlayer::runRequests, Qt::QueuedConnection);
  }
  // Runs at once, ahead of the queued refresh. Should the shell still count as in a game, tick()
  // pays the bonus later.
  applyBonus();
}

void TournamentPlayer::reported() { participation_->gameReported(now()); }

void TournamentPlayer::applyBonus() {
  if (pendingBonus_ <= 0 || game_.inGame()) return;
  const int amount = pendingBonus_;
  // Zeroed before the request, so a bonus that arrives meanwhile is kept and this amount is not
  // sent twice. A failed attempt is logged and not repeated, and so cannot hold up the end in
  // tick().
  pendingBonus_ = 0;
  const std::optional<web::BonusPlan> plan = web::submitTournamentBonus(
      web::plainGet(http_), settings_.urls.playerScript, settings_.name, settings_.password, amount);
  if (!plan) {
    log_("warning", {{"what", std::string("the tournament bonus could not be stored")}});
    return;
  }
  log_("tournament-bonus", {{"amount", static_cast<long long>(amount)},
                            {"gain", static_cast<long long>(plan->gain)},
                            {"rating", static_cast<long long>(plan->rating)}});
  // The rating lives in three places: the service has stored it by now, the shell needs it for its
  // next game, and the nick shows it in the lobby. If no valid nick can be formed, the old one
  // stays.
  game_.setRating(plan->rating);
  if (const std::optional<irc::PlayerNick> own = irc::ownNick(settings_.name, plan->rating))
    connection_.changeNick(*own);
}

}  // namespace qv::bot
