/*
 * Connects the organiser window to the rest of the client. Signals of the tournament link flow in
 * and are passed to the window, which is made the first time it is opened; the window's requests
 * come back through the OrganiserHost methods and go on to the host, the lobby connection or the
 * participation core. The chat tabs live in that core, so the window is synced from it after
 * changes. Calls that need the lobby connection do nothing when there is none.
 */
#include "tournaments/ui/organiser_link.h"

#include <QTimer>
#include <QWidget>

#include "files/local_lists.h"
#include "irc/net/lobby_connection.h"
#include "tournaments/ui/tournament_editor.h"
#include "tournaments/ui/tournament_link.h"
#include "tournaments/ui/tournament_list_window.h"
#include "tournaments/ui/tournament_organiser_window.h"
#include "web/ui/account.h"
#include "web/ui/service_link.h"

namespace qv::trn {

// Apart from openOrganiser, the handlers test window_ and leave it alone when it is not made, so
// background events do not create a window. With this as the context object, Qt drops the
// connections when the link is destroyed.
OrganiserLink::OrganiserLink(TournamentLink& link, QObject* parent) : QObject(parent), link_(link) {
  connect(&link_, &TournamentLink::openOrganiser, this, [this] { window().openWindow(); });
  connect(&link_, &TournamentLink::jobReplied, this, [this](int kind, const std::string& reply, bool failed) {
    // The signal serves other kinds of job too, so the kind is checked. A failed reply is ignored
    // and the window keeps the list it has.
    if (kind == web::job::OwnTournaments && !failed && window_) window_->ownListArrived(reply);
  });
  connect(&link_, &TournamentLink::participationChanged, this, [this] {
    if (window_) window_->syncChatTabs();
  });
  connect(&link_, &TournamentLink::organiserChat, this,
          [this](const std::string& tab, const QString& line, const QColor& colour) {
            if (!window_) return;
            // The line is shown before the tabs are synced, so the sync already sees the state
            // after it.
            window_->showChatLine(tab, line, colour);
            window_->syncChatTabs();
          });
  // The tabs' player lists follow the channels' joins and leaves, which
  // reach the participation core without a signal of their own.
  auto* listTimer = new QTimer(this);
  listTimer->setInterval(1000);
  connect(listTimer, &QTimer::timeout, this, [this] {
    // The timer runs all the time, but does no work without a window or while there are no tabs.
    if (window_ && !link_.participation().tabs().empty()) window_->syncChatTabs();
  });
  listTimer->start();
  connect(&link_, &TournamentLink::closeAll, this, [this] {
    if (window_) window_->close();
  });
}

OrganiserLink::~OrganiserLink() = default;

// May be null; use window() where the window has to exist.
TournamentOrganiserWindow* OrganiserLink::windowIfMade() const { return window_; }

// Creates the window on first use and returns the same one while window_ is set.
TournamentOrganiserWindow& OrganiserLink::window() {
  if (!window_) window_ = new TournamentOrganiserWindow(*this, link_.host().hostWindow());
  return *window_;
}

web::ServiceLink& OrganiserLink::serviceLink() { return link_.host().service(); }

std::string OrganiserLink::loginName() const { return link_.ownName(); }

// The acting player holds just a view of the password, so a copy is returned that the caller can
// keep alive for its own ActingPlayer.
std::string OrganiserLink::loginPassword() const { return std::string(link_.acting().password); }

// Before the session has a nick, the login name stands in for it, and then there is no "^" and
// rating in the result.
std::string OrganiserLink::ownNick() const {
  const std::string& nick = link_.host().account().session().ownNick;
  return nick.empty() ? loginName() : nick;
}

// The local flag only widens what the window lists; the service still lets
// only a tournament's organiser change it.
bool OrganiserLink::everyTournamentIsOwn() const {
  return files::readDeveloperFlags(files::developerFlagsPath()).organiseAll;
}

std::optional<DateTime> OrganiserLink::serverTime() const {
  const auto seconds = link_.serverSeconds();
  if (!seconds) return std::nullopt;
  // The link counts seconds from the start of 1970: 86400 gives 2 January 1970, 00:00:00. Without
  // a fetched clock the result is empty, not that start date.
  return addSeconds(DateTime{1970, 1, 1, 0, 0, 0}, *seconds);
}

// Needs both the connected state and a connection object, since the announcing methods work
// through the object.
bool OrganiserLink::ircConnected() const { return link_.host().connected() && link_.host().connection(); }

void OrganiserLink::announceEvent(int code, const std::vector<std::string>& fields) {
  irc::LobbyConnection* connection = link_.host().connection();
  if (!connection || !link_.host().connected()) return;
  // The client prepares the event and the connection carries out what it returns; calling the
  // client alone would leave that result unused.
  connection->carryOut(connection->client().announceTournamentEvent(code, fields));
}

void OrganiserLink::announceChange(const std::string& id, long checksum) {
  irc::LobbyConnection* connection = link_.host().connection();
  if (!connection) return;
  connection->carryOut(connection->client().sendTournamentChange(id, checksum));
}

// Two separate steps: the list window takes the data whenever it exists, even without a lobby
// connection, while the participation part also needs a connection and the same tournament id.
void OrganiserLink::tournamentRefreshed(const std::string& id, const std::string& bracket,
                                        const std::string& record) {
  // The list and the participation window showing the same tournament take the fresh data.
  if (TournamentListWindow* list = link_.listWindow()) {
    // Just the id, bracket and record are filled in; the other fields of the entry, if any, keep
    // their defaults.
    ListEntry entry;
    entry.id = id;
    entry.bracket = bracket;
    entry.record = TournamentRecord::parse(record);
    list->replaceEntry(entry);
  }
  Participation& participation = link_.participation();
  irc::LobbyConnection* connection = link_.host().connection();
  if (!connection || !participation.active() || participation.id() != id) return;
  // Bracket and record are joined with "|" because refreshed takes them as one text.
  link_.carry(participation.refreshed(connection->client(), bracket + "|" + record, false, link_.nowMs()));
  // This signal also comes back to the handler in the constructor, which syncs the organiser
  // window's chat tabs.
  emit link_.participationChanged();
}

// Does nothing unless the participation core is active, already has data and shows this very
// tournament, so a change elsewhere does not disturb it.
void OrganiserLink::refreshParticipation(const std::string& id) {
  const Participation& participation = link_.participation();
  if (participation.active() && participation.hasData() && participation.id() == id) {
    link_.refreshParticipation(false);
  }
}

std::vector<OrganiserTab> OrganiserLink::chatTabs() const { return link_.participation().tabs(); }

std::string OrganiserLink::currentChatTab() const { return link_.participation().currentTab(); }

std::vector<std::string> OrganiserLink::chatTabItems(const std::string& id) const {
  return link_.participation().tabItems(id);
}

// The core decides what opening the tab takes, and link_.carry acts on its answer. closeChatTab
// and sendChatTabLine work the same way.
void OrganiserLink::openChatTab(const std::string& id) {
  irc::LobbyConnection* connection = link_.host().connection();
  if (!connection) return;
  link_.carry(link_.participation().openTab(connection->client(), id));
}

void OrganiserLink::closeChatTab(const std::string& id) {
  irc::LobbyConnection* connection = link_.host().connection();
  if (!connection) return;
  link_.carry(link_.participation().closeTab(connection->client(), id));
}

// Selecting changes the core's state alone, so it works without a connection.
void OrganiserLink::selectChatTab(const std::string& id) { link_.participation().selectTab(id); }

void OrganiserLink::sendChatTabLine(const std::string& id, const std::string& text) {
  irc::LobbyConnection* connection = link_.host().connection();
  if (!connection) return;
  // Text and id are both strings, and chatInput takes the text first and the tab's id last;
  // swapped, they would still compile.
  link_.carry(link_.participation().chatInput(connection->client(), text, link_.nowMs(), id));
}

}  // namespace qv::trn
