/*
 * Joins one IRC connection to the lobby window, the running match and the tournament side.
 * Commands arrive as list items or typed text, are turned into nicks and passed to the connection;
 * what comes back arrives in handle(), which updates the windows first and then lets the match and
 * the tournaments see the same effect. connection_ may be null at any time before a login or after
 * a dropped attempt, so the commands test it. connected_ is set only while connection_ is held,
 * and code that has checked it may use the connection directly.
 */
#include "lobby/ui/lobby_link.h"

#include <QColor>
#include <QElapsedTimer>
#include <QLocale>
#include <QSysInfo>
#include <QTimer>
#include <cstdlib>
#include <type_traits>
#include <variant>

#include "files/local_lists.h"
#include "irc/ui/chat_view.h"
#include "irc/lobby_client.h"
#include "irc/net/bind_address.h"
#include "irc/net/lobby_connection.h"
#include "lobby/player_list.h"
#include "lobby/ui/chat_panel.h"
#include "lobby/ui/lobby_window.h"
#include "lobby/ui/match_link.h"
#include "lobby/ui/web_session.h"
#include "render/ui/table_window.h"
#include "tournaments/ui/organiser_link.h"
#include "web/ui/player_info_window.h"
#include "text/ui/qt_text.h"
#include "web/service_urls.h"
#include "web/ui/service_link.h"

namespace qv::lobby {
namespace {

constexpr int MsgInactivityNotice = 154;

// The version report's speed figure: measured once per run, on first use.
long benchmarkFigure() {
  // The first currentOptions() of a run pays for the measurement, which normally falls in the
  // first connectTo(); later calls return the stored figure.
  static const long figure = [] {
    QElapsedTimer clock;
    clock.start();
    return irc::benchmarkRounds([&clock] { return static_cast<std::int64_t>(clock.elapsed()); });
  }();
  return figure;
}

// "major.minor,build" of the running system, as far as it is known.
std::string osVersionText() {
  // The build is the third part up to its first dash. "6.8.0-45-generic" splits into "6", "8" and
  // "0-45-generic" and gives "6.8,0"; "10.0.19045" gives "10.0,19045". With two parts the build is
  // 0, and with fewer the text is "klaida".
  const QString kernel = QSysInfo::kernelVersion();
  const QStringList parts = kernel.split(QLatin1Char('.'));
  if (parts.size() < 2) return "klaida";
  QString build = parts.size() > 2 ? parts.at(2) : QStringLiteral("0");
  build = build.section(QLatin1Char('-'), 0, 0);
  return ui::fromQString(parts.at(0) + QLatin1Char('.') + parts.at(1) + QLatin1Char(',') + build);
}

}  // namespace

// The lobby is the QObject parent, and the two tournament objects hang below this link, so the
// plain pointers here need no delete. The organiser side is reached only through its parent and is
// not kept.
LobbyLink::LobbyLink(LobbyWindow& lobby) : QObject(&lobby), lobby_(lobby) {
  tournaments_ = new trn::TournamentLink(*this, this);
  new trn::OrganiserLink(*tournaments_, tournaments_);
}

QWidget* LobbyLink::hostWindow() { return &lobby_; }
web::ServiceLink& LobbyLink::service() { return lobby_.web().link(); }
web::Account& LobbyLink::account() { return lobby_.web().account(); }
files::Settings& LobbyLink::settings() { return lobby_.settings(); }
bool LobbyLink::saveSettings() { return lobby_.saveSettings(); }

// A snapshot for the tournament side. Without a connection or a match, their fields keep the
// defaults of TickFacts; the match fills in its part last.
trn::TickFacts LobbyLink::gameFacts() const {
  trn::TickFacts facts;
  facts.connected = connected_;
  const render::TableWindow* table = lobby_.tableWindow();
  facts.tableShown = table && table->isVisible();
  if (connection_) {
    const irc::LobbyClient& client = connection_->client();
    facts.gameInProgress = client.gameRunning();
    if (!client.myOffers().empty()) facts.firstOwnOffer = client.myOffers().front().name;
  }
  if (match_) match_->fillTickFacts(facts);
  return facts;
}

void LobbyLink::markTournamentPairing(const std::string& id) {
  if (match_) match_->markTournamentPairing(id);
}

void LobbyLink::showTable() {
  if (render::TableWindow* table = lobby_.tableWindow()) {
    table->show();
    table->raise();
    table->activateWindow();
  }
}

void LobbyLink::appendGameChat(const QString& line, const QColor& colour) {
  lobby_.showChatLine(irc::ChatTarget::Game, {}, line, colour);
}

void LobbyLink::closeProgram() { lobby_.close(); }

void LobbyLink::showPlayerInformation(const std::string& name) {
  lobby_.web().playerInformation().showInformation(name, &lobby_);
}

// Only a player marked as playing has a table to watch, so others are passed over silently. The
// own nick is read from the session at the moment of asking, since it can change during a
// connection.
void LobbyLink::observe(const irc::PlayerNick& player) {
  if (player.playing && match_ && connection_) match_->observe(player, connection_->client().session().ownNick());
}

LobbyLink::~LobbyLink() {
  // The connection's last events (its socket closing) must not reach a
  // lobby that is going.
  if (!connection_) return;
  connection_->setEffectHandler(nullptr);
  QObject::disconnect(connection_.get(), nullptr, this, nullptr);
  QObject::disconnect(&connection_->socket(), nullptr, this, nullptr);
  connection_.reset();
}

const irc::LobbyClient* LobbyLink::client() const { return connection_ ? &connection_->client() : nullptr; }

// Collects the options afresh from the lobby's challenge page, the settings, the ignore file and
// the environment. The core gets a copy, so a later change in one of these sources has no effect
// until refreshOptions() runs.
irc::LobbyOptions LobbyLink::currentOptions() const {
  const files::Settings& s = lobby_.settings();
  const LobbyWindow::ChallengeSettings page = lobby_.challengeSettings();
  irc::LobbyOptions o;
  o.language = text::language();
  o.refuseAll = page.refuseAll;
  // The reason is cut to the length the options allow; a shorter one passes unchanged.
  o.refuseReason = page.reason.substr(0, irc::LobbyOptions::MaxReasonLength);
  o.ratingFilter = page.ratingFilter;
  o.ratingFrom = page.ratingFrom;
  o.ratingTo = page.ratingTo;
  o.ignoring = s.ignoreListOn != 0;
  o.ignored = files::loadIgnoreList(files::ignoreListPath());
  // getenv() returns null for an unset variable, which must not reach a string, so an empty text
  // stands in.
  const char* operators = std::getenv("QUORVANTA_OPERATORS");
  o.operators = operatorIrcNicksFromText(operators ? operators : "");
  o.joinLeaveNotices = s.notifyJoins != 0;
  o.offerNotices = s.notifyOffers != 0;
  o.eventNotices = s.notifyGames != 0;
  o.tournamentNotices = s.tournamentNotices != 0;
  o.diagnostics.version = web::OwnVersion;
  o.diagnostics.openGl = s.useOpenGL != 0;
  o.diagnostics.pauseMs = s.pauseMsSetting;
  o.diagnostics.stepsPerFrame = s.stepsPerFrameSetting;
  o.diagnostics.osVersion = osVersionText();
  // The territory of the system locale decides, not its language: an English locale set to
  // Lithuania still gives 0.
  o.diagnostics.systemLanguage = QLocale::system().territory() == QLocale::Lithuania ? 0 : 1;
  o.diagnostics.sound = s.soundOn != 0;
  o.diagnostics.benchmark = benchmarkFigure();
  return o;
}

// The ignore file is read again here, so an edited list has to be saved before this call. The
// tournament side is told even when there is no connection.
void LobbyLink::refreshOptions() {
  if (connection_) connection_->client().setOptions(currentOptions());
  tournaments_->settingsChanged();
}

// Replaces the connection with a new one. The old one is dropped before the name is parsed, so a
// name that cannot be read leaves no connection at all.
void LobbyLink::connectTo(const web::IrcServer& server, const std::string& ownNickText) {
  if (connection_) {
    // A connection of an earlier login: it goes quietly.
    connection_->setEffectHandler(nullptr);
    // Handler and signals are cut before abort(), so nothing the old socket still reports can be
    // taken for an event of the new connection.
    QObject::disconnect(connection_.get(), nullptr, this, nullptr);
    QObject::disconnect(&connection_->socket(), nullptr, this, nullptr);
    connection_->socket().abort();
    // This may run inside a signal of the old connection, so it is destroyed from the event loop
    // instead of on the spot. release() comes first, or the unique_ptr would delete it as well.
    connection_.release()->deleteLater();
    // Its disconnected signal was cut above, so the lists and the connected state are cleared by
    // hand.
    if (connected_) onDisconnected();
  }
  const std::optional<irc::PlayerNick> own = irc::parseNickText(ownNickText);
  if (!own) {
    // A name the lobby's nick form cannot carry.
    lobby_.appendChatLine(ui::messageText(45), QColor(255, 0, 0));
    return;
  }
  irc::SessionSettings session;
  session.own = *own;
  // A game choice of 2 joins the snooker channel; every other value joins pool.
  session.channel = std::string(web::lobbyChannel(lobby_.settings().gameChoice == 2 ? web::GameChoice::Snooker
                                                                                     : web::GameChoice::Pool));
  session.computerName = ui::fromQString(QSysInfo::machineHostName().toLower());
  connection_ = std::make_unique<irc::LobbyConnection>(std::move(session), currentOptions());
  // Handler and signals are in place before connectTo() below, so no early event is missed.
  connection_->setEffectHandler([this](const irc::Effect& e) { handle(e); });
  connect(connection_.get(), &irc::LobbyConnection::connected, this, &LobbyLink::onConnected);
  connect(connection_.get(), &irc::LobbyConnection::failed, this, &LobbyLink::onFailed);
  connect(connection_.get(), &irc::LobbyConnection::disconnected, this, &LobbyLink::onDisconnected);
  connect(&connection_->socket(), &irc::IrcSocket::lineReceived, this, &LobbyLink::appendRaw);
  idle_.reset();
  server_ = server;
  connection_->connectTo(ui::toQString(server.host), static_cast<std::uint16_t>(server.port),
                         irc::ircBindAddress());
}

void LobbyLink::onConnected() {
  connected_ = true;
  idle_.reset();
  lobby_.setConnectedState(true);
}

// A failure before the connection stood clears the lists here, because onDisconnected() returns at
// once while connected_ is false. After that point the clearing is left to onDisconnected().
void LobbyLink::onFailed() {
  // Message 45 where it happened; the lists go with the connection.
  lobby_.appendChatLine(ui::messageText(45), QColor(255, 0, 0));
  if (!connected_) {
    lobby_.setConnectedState(false);
    lobby_.clearPlayers();
    lobby_.showOffers({}, {});
  }
}

// The test makes a second call harmless: connectTo() calls this directly, and the connection's
// signal leads here too.
void LobbyLink::onDisconnected() {
  if (!connected_) return;
  connected_ = false;
  lobby_.setConnectedState(false);
  lobby_.clearPlayers();
  lobby_.showOffers({}, {});
}

void LobbyLink::appendRaw(const std::string& line) {
  for (const std::string& l : rawLogEntry(line)) lobby_.chatPanel().appendRawLine(ui::toQString(l));
}

// The address is built now and captured by value, so the later request does not depend on the
// effect that carried the name.
void LobbyLink::logOff(const std::string& name) {
  // The service's record of who is on; its answer is of no interest. Later,
  // not inside the handling of a line.
  const std::string url = lobby_.web().link().urls().journal(name);
  // With this link as context, the call is dropped if the link is destroyed before the event loop
  // gets to it. The other zero timers in this file rely on the same rule.
  QTimer::singleShot(0, this, [this, url] { lobby_.web().link().fetchQuietly(url); });
}

// Turns the text of a list row into a nick. A row that does not parse gives an empty result, and
// the button methods then do nothing.
std::optional<irc::PlayerNick> LobbyLink::playerOfItem(std::string_view item) const {
  return irc::parseNickText(nickForItem(item));
}

// Offers to a current tournament opponent go through the tournament side:
// they count for its activity, and an accepted one is the round's pairing.
void LobbyLink::challenge(std::string_view item) {
  const auto p = playerOfItem(item);
  if (!p || !connection_) return;
  // Only the name is compared, so a changed rating does not hide the opponent.
  if (tournaments_->participation().isCurrentOpponent(p->name))
    tournaments_->offer(*p);
  else
    connection_->challenge(*p);
}
void LobbyLink::takeBack(std::string_view item) {
  if (const auto p = playerOfItem(item); p && connection_) connection_->takeBack(*p);
}
// The tournament path takes no seed, so a given one counts only for players who are not the
// current tournament opponent.
void LobbyLink::accept(std::string_view item, std::optional<int> seed) {
  const auto p = playerOfItem(item);
  if (!p || !connection_) return;
  if (tournaments_->participation().isCurrentOpponent(p->name))
    tournaments_->acceptOffer(*p);
  else
    connection_->accept(*p, seed);
}
void LobbyLink::observe(std::string_view item) {
  const auto p = playerOfItem(item);
  if (p && p->playing && match_ && connection_)
    match_->observe(*p, connection_->client().session().ownNick());
}
void LobbyLink::refuse(std::string_view item) {
  if (const auto p = playerOfItem(item); p && connection_) connection_->refuse(*p);
}

// Of the methods for typed text here, only this one restarts the idle clock, and it does so even
// without a connection.
void LobbyLink::sayInLobby(std::string_view text) {
  idle_.reset();
  if (connection_) connection_->sendLobbyChat(text);
}

void LobbyLink::sayPrivately(std::string_view peer, std::string_view text) {
  if (!connection_) return;
  // The tab is named after the player; the player's nick as it is now.
  const irc::LobbyClient& c = connection_->client();
  for (const irc::PlayerNick& p : c.session().members()) {
    // A tab may carry the bare name or the whole nick text, so both are compared. A tab "Jonas"
    // finds the member "Jonas^1500", and the line goes to that full nick.
    if (p.name == peer || p.text() == peer) {
      connection_->sendPrivateChat(p, text);
      return;
    }
  }
  // The peer is not among the members: the tab's text is used as the nick, and a text that does
  // not parse drops the line.
  if (const auto p = irc::parseNickText(peer)) connection_->sendPrivateChat(*p, text);
}

void LobbyLink::sayInGame(std::string_view text) {
  if (connection_) connection_->sendGameChat(text);
}

void LobbyLink::queryVersions() {
  if (connection_) connection_->sendLobbyChat("/versija");
}

// Typed commands must pass isSendableRawCommand(); sendLine() skips that test because its lines
// come from the program itself.
void LobbyLink::sendRawLine(std::string_view text) {
  if (!connection_ || !connected_ || !isSendableRawCommand(text)) return;
  connection_->socket().send(text);
}

void LobbyLink::sendLine(const std::string& line) {
  if (connection_ && connected_) connection_->socket().send(line);
}

// True means that the request was handed on, not that the server took the nick. The player list
// changes only when the confirmation arrives in handle() as OwnNickChanged.
bool LobbyLink::changeOwnNick(const std::string& nickText) {
  if (!connection_ || !connected_) return false;
  std::optional<irc::PlayerNick> nick = irc::parseNickText(nickText);
  if (!nick) return false;
  // The playing mark is removed whatever the text says, as this nick is meant for a player who is
  // free again.
  nick->playing = false;
  connection_->changeNick(*nick);
  return true;
}

void LobbyLink::endGameAsDraw() {
  if (match_) match_->endAsDraw();
}

// When connected, the object is kept so that its disconnected signal still clears the lobby. A
// mere attempt has nobody to send a quit to, so it is cut off as in connectTo() and connection_
// becomes null.
void LobbyLink::leaveWithReason(std::string_view reason) {
  if (!connection_) return;
  if (connected_) {
    connection_->quit(irc::QuitReason::Typed, reason);
    return;
  }
  connection_->setEffectHandler(nullptr);
  QObject::disconnect(connection_.get(), nullptr, this, nullptr);
  QObject::disconnect(&connection_->socket(), nullptr, this, nullptr);
  connection_->socket().abort();
  connection_.release()->deleteLater();
}

void LobbyLink::quit(irc::QuitReason reason, std::string_view text) {
  if (!connection_ || !connected_) return;
  connection_->quit(reason, text);
}

// The tournament side ticks even while offline; the match and the idle clock need a connection.
void LobbyLink::secondTick() {
  tournaments_->secondTick();
  if (!connected_) return;
  if (match_) match_->tick();
  const render::TableWindow* table = lobby_.tableWindow();
  // Either sign of a game stops the idle count: the core's running game, or a table that is busy
  // without one.
  const bool inGame = connection_->client().gameRunning() || (table && lobby_.tableBusy());
  if (idle_.tick(!inGame, lobby_.flags().neverDisconnectIdle)) {
    lobby_.appendChatLine(ui::messageText(MsgInactivityNotice), QColor(255, 0, 0));
    quit(irc::QuitReason::Inactivity);
  }
}

// The core learns that the table is gone before leavePlayingNick() looks at the state of the game.
void LobbyLink::tableClosed() {
  if (!connection_) return;
  connection_->setTableShown(false);
  // The match reported the result; a playing mark left over goes.
  leavePlayingNick();
}

void LobbyLink::gameEnded() {
  if (connection_) connection_->gameEnded();
}

void LobbyLink::attachTable(render::TableWindow& table) {
  // The old match is destroyed before the new one is built. Assignment alone would construct the
  // new one first, and for a moment two would be attached to the lobby.
  match_.reset();
  match_ = std::make_unique<MatchLink>(lobby_, *this, table);
}

// Gives up the playing nick once neither the core nor the table has a game. Callers must have
// checked connection_, as it is used here without a test.
void LobbyLink::leavePlayingNick() {
  const irc::PlayerNick own = connection_->client().session().ownNick();
  if (!own.playing || connection_->client().gameRunning() || lobby_.tableBusy()) return;
  // The account's nick carries the rating the last game's report left;
  // the connection's may not have caught up with it yet.
  const std::optional<irc::PlayerNick> account = irc::parseNickText(lobby_.web().account().session().ownNick);
  // If the connection still has "Jonas^1500" while the account already has "Jonas^1512", the new
  // nick carries 1512. The connection's own nick serves only when the account's does not parse.
  irc::PlayerNick free = account ? *account : own;
  free.playing = false;
  connection_->changeNick(free);
}

// Rebuilds both lists in full from the core. It needs a connection, which is there while an effect
// of it is being handled.
void LobbyLink::showOffers() {
  std::vector<std::string> toMe, mine;
  for (const irc::PlayerNick& p : connection_->client().offersToMe()) toMe.push_back(p.listItem());
  for (const irc::PlayerNick& p : connection_->client().myOffers()) mine.push_back(p.listItem());
  lobby_.showOffers(toMe, mine);
}

// Effects come one at a time from the connection. The branch is chosen at compile time by the
// effect's type, and a type without a branch changes no window here but still goes on to the match
// and the tournaments.
void LobbyLink::handle(const irc::Effect& effect) {
  std::visit(
      [this](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        namespace fx = irc::effect;
        if constexpr (std::is_same_v<E, fx::ChatLine>) {
          lobby_.showChatLine(e.target, ui::toQString(e.peer), ui::toQString(e.text), irc::ui::chatColour(e.colour));
        } else if constexpr (std::is_same_v<E, fx::PlayerJoined>) {
          lobby_.insertPlayer(e.player.text());
        } else if constexpr (std::is_same_v<E, fx::PlayerLeft>) {
          lobby_.removePlayer(e.player.text());
        } else if constexpr (std::is_same_v<E, fx::NickChanged> || std::is_same_v<E, fx::OwnNickChanged>) {
          // Both kinds of change rename the row in the player list; private tabs follow only the
          // nicks of others.
          lobby_.replacePlayer(e.from.text(), e.to.text());
          if constexpr (std::is_same_v<E, fx::NickChanged>)
            lobby_.renamePrivateTab(ui::toQString(e.from.text()), ui::toQString(e.to.text()));
          // The playing nick confirmed after its game already ended here.
          if constexpr (std::is_same_v<E, fx::OwnNickChanged>)
            if (e.to.playing) QTimer::singleShot(0, this, [this] { if (connection_) leavePlayingNick(); });
        } else if constexpr (std::is_same_v<E, fx::NamesComplete>) {
          // The full list is set as list items, whereas single joins, leaves and renames pass nick
          // text.
          std::vector<std::string> items;
          for (const irc::PlayerNick& p : e.players) items.push_back(p.listItem());
          lobby_.setPlayers(std::move(items));
        } else if constexpr (std::is_same_v<E, fx::OffersChanged>) {
          showOffers();
        } else if constexpr (std::is_same_v<E, fx::ChallengeReceived>) {
          // Whichever of the two effects comes first, the list is current.
          showOffers();
          lobby_.selectFirstOfferToMe();
          // The computer player this program started is accepted at once.
          const std::optional<std::string> computer = lobby_.computerPlayerName();
          // A busy table leaves the offer standing in the list. Otherwise the accept waits for the
          // event loop, with the nick copied because the effect is gone by then, and connection_
          // is tested again since it may have been dropped meanwhile.
          if (computer && irc::sameNick(*computer, e.from.name) && !lobby_.tableBusy())
            QTimer::singleShot(0, this, [this, from = e.from] { if (connection_) connection_->accept(from); });
        } else if constexpr (std::is_same_v<E, fx::Blink>) {
          lobby_.blinkForOffers(e.code);
        } else if constexpr (std::is_same_v<E, fx::SameComputerChallenge>) {
          lobby_.sameComputerChallenge();
        } else if constexpr (std::is_same_v<E, fx::VersionCheckRequested>) {
          // Sent at once, or by the lobby core after the running game's result was reported.
          QTimer::singleShot(0, this, [this] { lobby_.web().checkVersion(); });
        } else if constexpr (std::is_same_v<E, fx::SettingsReloadRequested>) {
          // Deferred so that the request starts after this effect has also reached the match and
          // the tournaments.
          QTimer::singleShot(0, this, [this] { lobby_.web().account().fetchServerSettings(false); });
        } else if constexpr (std::is_same_v<E, fx::Pinged>) {
          lobby_.chatPanel().appendRawLine(ui::toQString(rawLogPing(e.token)));
        } else if constexpr (std::is_same_v<E, fx::ServiceLogOff>) {
          logOff(e.name);
        } else if constexpr (std::is_same_v<E, fx::NoSuchPlayer>) {
          lobby_.noSuchPlayer(ui::toQString(e.nick), ui::toQString(e.text));
        } else if constexpr (std::is_same_v<E, fx::Disconnected>) {
          // This is the core's own report of the end; the lists are cleared separately by
          // onDisconnected().
          lobby_.connectionLost();
        } else if constexpr (std::is_same_v<E, fx::PrivateMessage>) {
          lobby_.showPrivateTab(ui::toQString(e.from.text()));
        }
      },
      effect);
  // The game's part: start, peer lines, the opponent's nick, leaves, kicks
  // and the connection's end.
  if (match_ && connection_) match_->lobbyEffect(effect, connection_->client().session().ownNick());
  // Called last and without a test for a connection, so the tournament side sees every effect that
  // arrives here, after the windows and the match have dealt with it.
  tournaments_->lobbyEffect(effect);
}

}  // namespace qv::lobby
