/*
 * Joins the socket to the protocol core: socket events, timer ticks and user actions become calls
 * on client_, and the Output they return goes through carryOut, which writes the lines and then
 * passes the effects to handler_. open_ is set in connectTo and cleared in onSocketGone, so the
 * core hears of the end of each connection once.
 */
#include "irc/net/lobby_connection.h"

#include <QRandomGenerator>
#include <variant>

namespace qv::irc {

LobbyConnection::LobbyConnection(SessionSettings settings, LobbyOptions options, QObject* parent)
    : QObject(parent), client_(std::move(settings), std::move(options)), socket_(this) {
  clock_.start();
  ticker_.setInterval(1000);
  connect(&ticker_, &QTimer::timeout, this, [this] { carryOut(client_.tick(nowMs())); });
  connect(&socket_, &IrcSocket::connected, this, [this] {
    emit connected();
    carryOut(client_.connected(nowMs()));
  });
  connect(&socket_, &IrcSocket::lineReceived, this,
          [this](const std::string& line) { carryOut(client_.handleLine(line, nowMs())); });
  connect(&socket_, &IrcSocket::disconnected, this, [this] { onSocketGone(); });
  // IrcSocket has marked the connection as reported before this signal, so abort() stays silent
  // and onSocketGone has to be called here. The shell sees failed() first, then disconnected().
  connect(&socket_, &IrcSocket::error, this, [this](const QString& what) {
    emit failed(what);
    socket_.abort();
    onSocketGone();
  });
}

LobbyConnection::~LobbyConnection() { handler_ = nullptr; }

void LobbyConnection::connectTo(const QString& host, std::uint16_t port, const QString& bindAddress) {
  // The socket drops an earlier connection without a signal, so the core is told here before the
  // new one starts.
  if (open_) onSocketGone();
  open_ = true;
  ticker_.start();
  socket_.connectTo(host, port, bindAddress);
}

void LobbyConnection::onSocketGone() {
  if (!open_) return;
  // Cleared before the core and the handlers run, so a repeated report of the same end returns at
  // once.
  open_ = false;
  ticker_.stop();
  carryOut(client_.disconnected());
  emit disconnected();
}

void LobbyConnection::carryOut(Output out) {
  // All lines are written before the first effect is handled. A refused line does not stop the
  // ones after it.
  for (const std::string& line : out.lines) socket_.send(line);
  for (const Effect& effect : out.effects) {
    // Written lines first, then closed: a quit or refusal before it still
    // reaches the server.
    if (std::holds_alternative<effect::CloseConnection>(effect)) socket_.disconnectGracefully();
    if (handler_) handler_(effect);
  }
}

void LobbyConnection::challenge(const PlayerNick& player) { carryOut(client_.challenge(player)); }
void LobbyConnection::takeBack(const PlayerNick& player) { carryOut(client_.takeBack(player)); }
void LobbyConnection::refuse(const PlayerNick& player) { carryOut(client_.refuse(player)); }

void LobbyConnection::accept(const PlayerNick& player, std::optional<int> seed) {
  // bounded() excludes its upper limit, so the + 1 lets MaxSeed itself be drawn. A given seed is
  // passed on unchanged.
  const int drawn = seed.value_or(QRandomGenerator::global()->bounded(LobbyClient::MinSeed, LobbyClient::MaxSeed + 1));
  carryOut(client_.accept(player, drawn));
}

void LobbyConnection::sendLobbyChat(std::string_view text) { carryOut(client_.sendLobbyChat(text, nowMs())); }
void LobbyConnection::sendPrivateChat(const PlayerNick& player, std::string_view text) {
  carryOut(client_.sendPrivateChat(player, text));
}
void LobbyConnection::sendGameChat(std::string_view text) { carryOut(client_.sendGameChat(text)); }
void LobbyConnection::changeNick(const PlayerNick& nick) { carryOut(client_.changeNick(nick)); }
void LobbyConnection::gameEnded() { carryOut(client_.gameEnded()); }
void LobbyConnection::setTableShown(bool shown) { client_.setTableShown(shown); }

void LobbyConnection::sendLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) socket_.send(line);
}

void LobbyConnection::quit(QuitReason reason, std::string_view text) {
  carryOut(client_.quit(reason, text));
  // Closes even when the core returned no CloseConnection; the quit line was handed to the socket
  // just before.
  socket_.disconnectGracefully();
}

}  // namespace qv::irc
