#include "tournaments/ui/tournament_link.h"

#include <QColor>
#include <QWidget>

#include "files/settings.h"
#include "irc/net/lobby_connection.h"
#include "irc/ui/chat_view.h"
#include "text/ui/qt_text.h"
#include "tournaments/ui/tournament_list_window.h"
#include "tournaments/ui/tournament_participation_window.h"
#include "web/ui/account.h"
#include "web/ui/service_link.h"

namespace qv::trn {

TournamentLink::TournamentLink(TournamentHost& host, QObject* parent)
    : QObject(parent), host_(host), participation_(ParticipationSettings{}) {
  clock_.start();
  participation_.setSettings(participationSettings());
  // The tournament windows are the only users of the background jobs.
  host_.service().setJobHandler([this](int kind, const std::string& reply) { onJob(kind, reply, false); });
  connect(&host_.service(), &web::ServiceLink::jobDelivered, this, [this](int kind, bool failed) {
    if (failed) onJob(kind, {}, true);
  });
}

TournamentLink::~TournamentLink() = default;

TournamentListWindow* TournamentLink::listWindow() const { return list_; }
TournamentParticipationWindow* TournamentLink::participationWindow() const { return participationWindow_; }

ParticipationSettings TournamentLink::participationSettings() const {
  ParticipationSettings s;
  files::Settings& settings = const_cast<TournamentHost&>(host_).settings();
  s.language = settings.language == 1 ? text::Language::English : text::Language::Lithuanian;
  s.ownName = ownName();
  s.refreshSeconds = settings.tournamentRefreshSeconds;
  return s;
}

void TournamentLink::settingsChanged() { participation_.setSettings(participationSettings()); }

ActingPlayer TournamentLink::acting() const {
  const auto& session = const_cast<TournamentHost&>(host_).account().session();
  return {session.name, session.password};
}

std::string TournamentLink::ownName() const {
  return const_cast<TournamentHost&>(host_).account().session().name;
}

std::string TournamentLink::scriptUrl(std::string_view query) const {
  return const_cast<TournamentHost&>(host_).service().urls().tournamentScript + std::string(query);
}

std::optional<std::string> TournamentLink::get(std::string_view query) {
  web::ServiceLink& service = host_.service();
  std::string reply = service.serviceGet(scriptUrl(query));
  if (service.serviceFailed()) return std::nullopt;
  return reply;
}

bool TournamentLink::fetchServerTime() {
  const auto reply = get(serverTimeQuery());
  if (!reply || !parseServiceTime(*reply)) return false;
  participation_.serverTime(*reply, nowMs());
  return true;
}

void TournamentLink::startJob(std::string_view query, int kind) { host_.service().startJob(scriptUrl(query), kind); }

void TournamentLink::onJob(int kind, const std::string& reply, bool failed) {
  irc::LobbyConnection* connection = host_.connection();
  if (kind == web::job::MyTournamentAnnounce || kind == web::job::MyTournamentQuiet) {
    if (failed || !connection) {
      carry(participation_.refreshFailed());
    } else {
      carry(participation_.refreshed(connection->client(), reply, kind == web::job::MyTournamentAnnounce, nowMs()));
    }
    emit participationChanged();
  }
  emit jobReplied(kind, reply, failed);
}

void TournamentLink::openList() {}

void TournamentLink::openOrganising() { emit openOrganiser(); }

void TournamentLink::participate(const std::string& id, const std::string& bracket, const std::string& record) {
  irc::LobbyConnection* connection = host_.connection();
  if (!connection) return;
  carry(participation_.open(connection->client(), id, bracket, record, nowMs()));
  emit participationChanged();
}

void TournamentLink::ensureParticipationWindow() {}

void TournamentLink::lobbyEffect(const irc::Effect& effect) {
  irc::LobbyConnection* connection = host_.connection();
  if (!connection) return;
  if (std::holds_alternative<irc::effect::Disconnected>(effect)) emit closeAll();
  carry(participation_.handle(connection->client(), effect, nowMs()));
}

void TournamentLink::secondTick() {
  TickFacts facts = host_.gameFacts();
  facts.connected = host_.connected();
  carry(participation_.tick(nowMs(), facts));
}

void TournamentLink::gameReported() { participation_.gameReported(nowMs()); }

void TournamentLink::carry(Output out) {
  if (irc::LobbyConnection* connection = host_.connection()) connection->carryOut(std::move(out.irc));
  for (const ChatLine& line : out.chat) {
    if (line.place == ChatPlace::Game) host_.appendGameChat(ui::toQString(line.text), irc::ui::chatColour(line.colour));
    if (line.place == ChatPlace::OrganiserTab) {
      emit organiserChatLine(QString::fromStdString(line.tab), ui::toQString(line.text),
                             irc::ui::chatColour(line.colour));
    }
  }
  if (out.refresh != Refresh::None && participation_.active())
    startJob(detailsQuery(participation_.id()),
             out.refresh == Refresh::Announce ? web::job::MyTournamentAnnounce : web::job::MyTournamentQuiet);
  if (out.fetchServerTime) fetchServerTime();
  if (out.activity)
    startJob(activityQuery(acting(), out.activity->id, out.activity->nick, out.activity->points),
             web::job::ActivityReport);
  if (out.showTable) host_.showTable();
  if (out.closeProgram) host_.closeProgram();
  if (!out.chat.empty() || out.clearChat) emit participationChanged();
}

}  // namespace qv::trn
