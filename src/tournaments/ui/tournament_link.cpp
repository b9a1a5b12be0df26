/*
 * Connects the tournament windows and the participation core with the service, the lobby
 * connection and the host. User actions, lobby effects, job replies and the clock tick are passed
 * to the core, and the Output it returns goes through carry(), which sends the lines, shows the
 * chat and starts the follow-up requests. Details requested by carry() come back later through
 * onJob(), which feeds them to the core again. Both windows are made when needed and can vanish by
 * themselves, so their pointers are tested before use. Access to the list and to organising is
 * checked against the service first.
 */
#include "tournaments/ui/tournament_link.h"

#include <QColor>
#include <QDateTime>
#include <QRandomGenerator>
#include <QTimer>
#include <QTimeZone>
#include <QWidget>

#include "files/settings.h"
#include "irc/net/lobby_connection.h"
#include "irc/nick.h"
#include "irc/ui/chat_view.h"
#include "lobby/player_list.h"
#include "text/ui/message_dialog.h"
#include "text/ui/qt_text.h"
#include "tournaments/ui/tournament_list_window.h"
#include "tournaments/ui/tournament_participation_window.h"
#include "web/player_info.h"
#include "web/player_record.h"
#include "web/tournament_access.h"
#include "web/ui/account.h"
#include "web/ui/service_link.h"
#include "web/ui/wait_box.h"

namespace qv::trn {

namespace {
constexpr int MsgConnectToTakePart = 162;
constexpr int MsgConnectToOrganise = 164;
}  // namespace

// Formatting in UTC keeps the computer's own time zone out of it: 630 seconds gives "1970.01.01;
// 00:10:30" everywhere.
QString serverTimeText(std::int64_t seconds) {
  // The service's local time travels as plain numbers: shown as they are.
  return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc()).toString(QStringLiteral("yyyy.MM.dd; HH:mm:ss"));
}

TournamentLink::TournamentLink(TournamentHost& host, QObject* parent)
    : QObject(parent), host_(host), participation_(ParticipationSettings{}) {
  clock_.start();
  // The tournament windows are the only users of the background jobs.
  host_.service().setJobHandler([this](int kind, const std::string& reply) { onJob(kind, reply, false); });
  // Good replies arrive through the handler above. The signal is used for failures alone,
  // otherwise a successful job would be handled twice.
  connect(&host_.service(), &web::ServiceLink::jobDelivered, this, [this](int kind, bool failed) {
    if (failed) onJob(kind, {}, true);
  });
}

TournamentLink::~TournamentLink() {
  // The windows hold a reference to this link, so they go while its members still exist. Their
  // destroyed signals run the lambdas that null the pointers; deleting a null pointer does
  // nothing.
  delete participationWindow_;
  delete list_;
}

TournamentListWindow* TournamentLink::listWindow() const { return list_; }
TournamentParticipationWindow* TournamentLink::participationWindow() const { return participationWindow_; }

// Gathers a fresh copy of everything the core needs to know. Whoever changes one of the sources
// has to pass a new copy on with setSettings(), as settingsChanged() and setPlayerOrder() do.
ParticipationSettings TournamentLink::participationSettings() const {
  ParticipationSettings s;
  const files::Settings& settings = host_.settings();
  s.language = text::language();
  s.ownName = ownName();
  s.participationOrder = lobby::sortModeFromCode(settings.tournamentWindowListOrder);
  s.organiserOrder = s.participationOrder;
  s.refreshSeconds = settings.tournamentRefreshSeconds;
  return s;
}

void TournamentLink::settingsChanged() {
  participation_.setSettings(participationSettings());
  const text::Language lang = text::language();
  if (list_) list_->applyLanguage(lang);
  if (participationWindow_) participationWindow_->applyLanguage(lang);
}

ActingPlayer TournamentLink::acting() const {
  const auto& session = host_.account().session();
  return {session.name, session.password};
}

std::string TournamentLink::ownName() const { return host_.account().session().name; }

// The session's nick text may carry the playing mark, which is removed so that the name stays the
// same during a game. A text that does not parse is returned unchanged.
std::string TournamentLink::ownNick() const {
  const std::string& text = host_.account().session().ownNick;
  std::optional<irc::PlayerNick> nick = irc::parseNickText(text);
  if (!nick) return text;
  nick->playing = false;
  return nick->text();
}

std::string TournamentLink::scriptUrl(std::string_view query) const {
  return host_.service().urls().tournamentScript + std::string(query);
}

std::optional<std::string> TournamentLink::get(std::string_view query) {
  web::ServiceLink& service = host_.service();
  std::string reply = service.serviceGet(scriptUrl(query));
  if (service.serviceFailed()) return std::nullopt;
  return reply;
}

bool TournamentLink::fetchServerTime() {
  web::showWaitBoxMessage(web::MsgReceivingData);
  const auto reply = get(serverTimeQuery());
  web::closeWaitBox();
  // A missing or unreadable reply leaves the known server time as it was. A good one is handed
  // over together with the local clock reading, so that the core can relate the two.
  if (!reply || !parseServiceTime(*reply)) return false;
  participation_.serverTime(*reply, nowMs());
  if (list_) list_->showServerTime();
  if (participationWindow_) participationWindow_->tick();
  return true;
}

void TournamentLink::startJob(std::string_view query, int kind) { host_.service().startJob(scriptUrl(query), kind); }

void TournamentLink::onJob(int kind, const std::string& reply, bool failed) {
  irc::LobbyConnection* connection = host_.connection();
  if (kind == web::job::MyTournamentAnnounce || kind == web::job::MyTournamentQuiet) {
    // Without a connection there is no client to pass on, so even a good reply counts as a failed
    // refresh.
    if (failed || !connection) {
      carry(participation_.refreshFailed());
    } else {
      carry(participation_.refreshed(connection->client(), reply, kind == web::job::MyTournamentAnnounce, nowMs()));
      // The list shows the same tournament with the fresh data.
      if (list_ && participation_.active() && participation_.hasData())
        list_->replaceEntry({participation_.id(), participation_.bracketText(), participation_.record()});
    }
    if (participationWindow_) participationWindow_->rebuild();
    emit participationChanged();
  } else if (kind == web::job::TournamentList && list_) {
    list_->listArrived(reply, failed);
  }
  // Sent for every kind of job, also those handled above, so other listeners see all the replies.
  emit jobReplied(kind, reply, failed);
}

// The checks before either tournament window: connected, enough games
// played (or the organiser permission), then the service's clock.
bool TournamentLink::checkAccess(bool organising) {
  // The order runs from the cheapest check to the last request, and each failure stops it. When
  // the player record cannot be read, nothing more is shown here.
  if (!host_.connected()) {
    ui::showMessage(organising ? MsgConnectToOrganise : MsgConnectToTakePart, ui::DialogIcon::Warning);
    return false;
  }
  web::showWaitBoxMessage(web::MsgReceivingData);
  const std::optional<web::PlayerRecord> record = web::readPlayerRecord(host_.service(), ownName());
  web::closeWaitBox();
  if (!record) return false;
  if (const auto refusal =
          web::tournamentAccessRefusal(*record, host_.account().session().serverSettings, organising)) {
    // This refusal has no number in its text; the other one gets the count of games needed filled
    // in.
    if (refusal->message == web::MsgMayNotOrganise)
      ui::showMessage(refusal->message, ui::DialogIcon::Warning);
    else
      ui::showMessage(refusal->message, ui::DialogIcon::Warning, ui::DialogButtons::Ok,
                      {std::to_string(refusal->gamesNeeded)});
    return false;
  }
  // The clock is part of the check: if it cannot be fetched, the window does not open.
  return fetchServerTime();
}

void TournamentLink::openList() {
  // A visible list is only brought to the front, without new requests. A hidden one is used again,
  // but after a new access check and with a refreshed list.
  if (list_ && list_->isVisible()) {
    list_->raise();
    list_->activateWindow();
    return;
  }
  if (!checkAccess(false)) return;
  if (!list_) {
    list_ = new TournamentListWindow(*this, host_.hostWindow());
    connect(list_, &QObject::destroyed, this, [this] { list_ = nullptr; });
    // checkAccess() fetched the time before the window existed, so the new window has to be given
    // it here.
    list_->showServerTime();
  }
  list_->show();
  list_->raise();
  list_->refreshList();
}

void TournamentLink::openOrganising() {
  if (!checkAccess(true)) return;
  emit openOrganiser();
}

void TournamentLink::ensureParticipationWindow() {
  if (participationWindow_) return;
  participationWindow_ = new TournamentParticipationWindow(*this, host_.hostWindow());
  // Closing the window destroys it, and the connection below then nulls the pointer. The next call
  // makes a new window.
  participationWindow_->setAttribute(Qt::WA_DeleteOnClose);
  connect(participationWindow_, &QObject::destroyed, this, [this] { participationWindow_ = nullptr; });
}

void TournamentLink::participate(const std::string& id, const std::string& bracket, const std::string& record) {
  irc::LobbyConnection* connection = host_.connection();
  if (!connection || !host_.connected()) return;
  ensureParticipationWindow();
  // The window shows the tournament it was opened for; another one's
  // participation ends first (one channel at a time).
  if (participation_.active() && participation_.id() != id) carry(participation_.close(connection->client()));
  // A new window is still hidden and starts with an empty chat. One already on screen keeps its
  // lines, for example when the same tournament is opened again.
  if (participationWindow_->isHidden()) participationWindow_->clearChat();
  carry(participation_.open(connection->client(), id, bracket, record, nowMs()));
  participationWindow_->rebuild();
  participationWindow_->showChatPage();
  emit participationChanged();
}

void TournamentLink::participationClosed() {
  if (irc::LobbyConnection* connection = host_.connection()) carry(participation_.close(connection->client()));
  emit participationChanged();
}

void TournamentLink::chatInput(std::string_view text) {
  irc::LobbyConnection* connection = host_.connection();
  if (!connection) return;
  carry(participation_.chatInput(connection->client(), text, nowMs()));
}

void TournamentLink::offer(const irc::PlayerNick& player) {
  if (irc::LobbyConnection* connection = host_.connection()) carry(participation_.offer(connection->client(), player));
}

void TournamentLink::takeBack(const irc::PlayerNick& player) {
  if (irc::LobbyConnection* connection = host_.connection())
    carry(participation_.takeBack(connection->client(), player));
}

void TournamentLink::refuse(const irc::PlayerNick& player) {
  if (irc::LobbyConnection* connection = host_.connection()) carry(participation_.refuse(connection->client(), player));
}

void TournamentLink::acceptOffer(const irc::PlayerNick& player) {
  irc::LobbyConnection* connection = host_.connection();
  if (!connection) return;
  // Asked before accept(), which may change whom the core regards as the current opponent. The
  // upper bound of bounded() is exclusive, so the + 1 below lets MaxSeed itself come up.
  const bool pairing = participation_.isCurrentOpponent(player.name);
  const int seed = QRandomGenerator::global()->bounded(irc::LobbyClient::MinSeed, irc::LobbyClient::MaxSeed + 1);
  carry(participation_.accept(connection->client(), player, seed));
  // The game started with the accept: its result is the tournament's.
  if (pairing && connection->client().gameRunning()) host_.markTournamentPairing(participation_.id());
}

// The job kind remembers whether to announce: onJob() reads it back when the reply arrives.
void TournamentLink::refreshParticipation(bool announce) {
  if (participation_.active())
    startJob(detailsQuery(participation_.id()),
             announce ? web::job::MyTournamentAnnounce : web::job::MyTournamentQuiet);
}

void TournamentLink::setPlayerOrder(bool byRating) {
  // The setting is written first because participationSettings() reads it from there. The lists
  // are redrawn once the core has the new order.
  host_.settings().tournamentWindowListOrder =
      static_cast<int>(byRating ? lobby::SortMode::ByRating : lobby::SortMode::ByName);
  participation_.setSettings(participationSettings());
  if (participationWindow_) participationWindow_->refreshLists();
}

void TournamentLink::connectionEnded() {
  if (participationWindow_) participationWindow_->closeQuietly();
  if (list_) {
    list_->clearAll();
    list_->close();
  }
  emit closeAll();
}

void TournamentLink::lobbyEffect(const irc::Effect& effect) {
  irc::LobbyConnection* connection = host_.connection();
  if (!connection) return;
  if (std::holds_alternative<irc::effect::Disconnected>(effect)) {
    // The core handles the loss before the windows close, while the participation is still as it
    // was.
    carry(participation_.handle(connection->client(), effect, nowMs()));
    connectionEnded();
    return;
  }
  const auto* game = std::get_if<irc::effect::TournamentGame>(&effect);
  // A pairing line may open the participation: its window is there for the
  // lines the opening brings.
  const bool opening = game && !participation_.active();
  // The flag was taken before handle(), which may make the participation active. Afterwards the
  // two cases could no longer be told apart.
  if (opening) {
    ensureParticipationWindow();
    participationWindow_->clearChat();
  }
  carry(participation_.handle(connection->client(), effect, nowMs()));
  if (const auto* started = std::get_if<irc::effect::GameStarted>(&effect)) {
    // The challenger's side of a pairing.
    if (started->ownBreaks && participation_.isCurrentOpponent(started->opponent.name))
      host_.markTournamentPairing(participation_.id());
  } else if (game && participation_.id() == game->id) {
    // The lobby core took the line only from the running game's opponent.
    host_.markTournamentPairing(game->id);
    // Only a pairing that opened the participation brings the table and chat page forward; later
    // ones leave the user's view alone.
    if (opening) {
      participationWindow_->rebuild();
      participationWindow_->showChatPage();
      host_.showTable();
    }
  }
  if (participationWindow_ && participationWindow_->isVisible()) participationWindow_->refreshLists();
}

void TournamentLink::secondTick() {
  // The list's clock runs on its own, whether or not a participation is active.
  if (list_ && list_->isVisible()) list_->showServerTime();
  TickFacts facts = host_.gameFacts();
  facts.connected = host_.connected();
  // The participation counts only while its window is shown.
  if (!participationWindow_ || !participationWindow_->isVisible() || !participation_.active()) return;
  carry(participation_.tick(nowMs(), facts));
  // Tested again because carry() can reach the host, and the window may be gone by now.
  if (participationWindow_) participationWindow_->tick();
}

void TournamentLink::gameReported() { participation_.gameReported(nowMs()); }

// Carries out one Output of the core in a fixed order: lines to the server, chat, requests, then
// the host's windows. The lobby part is moved out first, while the other fields remain usable.
void TournamentLink::carry(Output out) {
  if (irc::LobbyConnection* connection = host_.connection()) connection->carryOut(std::move(out.irc));
  // Cleared before the new lines are added, so the lines of this same Output stay visible.
  if (out.clearChat && participationWindow_) participationWindow_->clearChat();
  for (const ChatLine& line : out.chat) {
    const QString text = ui::toQString(line.text);
    const QColor colour = irc::ui::chatColour(line.colour);
    switch (line.place) {
      case ChatPlace::Game:
        host_.appendGameChat(text, colour);
        break;
      case ChatPlace::OrganiserTab:
        emit organiserChat(line.tab, text, colour);
        break;
      case ChatPlace::Participation:
        // Without a window these lines are dropped, since there is nowhere to keep them.
        if (participationWindow_) participationWindow_->appendChat(text, colour);
        break;
    }
  }
  if (out.refresh != Refresh::None && participation_.active())
    startJob(detailsQuery(participation_.id()),
             out.refresh == Refresh::Announce ? web::job::MyTournamentAnnounce : web::job::MyTournamentQuiet);
  // Synchronous requests wait for the event loop: this may run inside the
  // handling of a received line.
  if (out.fetchServerTime) QTimer::singleShot(0, this, [this] { fetchServerTime(); });
  if (out.activity)
    startJob(activityQuery(acting(), out.activity->id, out.activity->nick, out.activity->points),
             web::job::ActivityReport);
  if (out.bonus > 0) {
    // Read now, because the bonus is booked in a later turn of the event loop, when the game may
    // already be over.
    const bool duringGame = host_.gameFacts().gameInProgress;
    QTimer::singleShot(0, this, [this, bonus = out.bonus, duringGame] {
      host_.account().tournamentBonus(bonus, duringGame);
    });
  }
  if (out.showTable) host_.showTable();
  // Comes last, so the lines and jobs of this Output have been handed on before the program is
  // asked to close.
  if (out.closeProgram) host_.closeProgram();
}

}  // namespace qv::trn
