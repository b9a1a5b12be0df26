/*
 * Drives the protocol core from a socket and a one-second timer. Socket events, ticks and the
 * public commands go to the core, which answers with an irc::Output; carryOut() sends its lines
 * and passes its effects to the handler. open_ spans a connection from connectTo() to
 * onSocketGone(), so that its end is reported once.
 */
#include "lobby/ui/lobby_connection_adapter.h"

#include <QRandomGenerator>
#include <variant>

namespace qv::lobby {

LobbyConnectionAdapter::LobbyConnectionAdapter(irc::SessionSettings settings, irc::LobbyOptions options,
                                               QObject* parent)
    : QObject(parent), client_(std::move(settings), std::move(options)), socket_(this) {
  // nowMs() reads this clock, and elapsed() is undefined before start().
  clock_.start();
  ticker_.setInterval(1000);
  connect(&ticker_, &QTimer::timeout, this, [this] { carryOut(client_.tick(nowMs())); });
  connect(&socket_, &irc::IrcSocket::connected, this, [this] {
    emit connected();
    carryOut(client_.connected(nowMs()));
  });
  connect(&socket_, &irc::IrcSocket::lineReceived, this,
          [this](const std::string& line) { carryOut(client_.handleLine(line, nowMs())); });
  connect(&socket_, &irc::IrcSocket::disconnected, this, [this] { onSocketGone(); });
  connect(&socket_, &irc::IrcSocket::error, this, [this](const QString& what) {
    // abort() may bring a disconnected event of its own. Whichever call of onSocketGone() comes
    // first does the work; a later one returns at open_.
    emit failed(what);
    socket_.abort();
    onSocketGone();
  });
}

LobbyConnectionAdapter::~LobbyConnectionAdapter() { handler_ = nullptr; }

void LobbyConnectionAdapter::connectTo(const QString& host, std::uint16_t port, const QString& bindAddress) {
  // The earlier connection is closed off first, so the core and the listeners see its end before
  // the new one begins.
  if (open_) onSocketGone();
  open_ = true;
  ticker_.start();
  socket_.connectTo(host, port, bindAddress);
}

void LobbyConnectionAdapter::onSocketGone() {
  if (!open_) return;
  open_ = false;
  ticker_.stop();
  carryOut(client_.disconnected());
  emit disconnected();
}

void LobbyConnectionAdapter::carryOut(irc::Output out) {
  // Lines go out before the effects, so a last line that comes with CloseConnection is handed to
  // the socket before it is told to close.
  for (const std::string& line : out.lines) socket_.send(line);
  for (const irc::Effect& effect : out.effects) {
    if (std::holds_alternative<irc::effect::CloseConnection>(effect)) socket_.disconnectGracefully();
    if (handler_) handler_(effect);
  }
}

void LobbyConnectionAdapter::challenge(const irc::PlayerNick& p) { carryOut(client_.challenge(p)); }
void LobbyConnectionAdapter::takeBack(const irc::PlayerNick& p) { carryOut(client_.takeBack(p)); }
void LobbyConnectionAdapter::refuse(const irc::PlayerNick& p) { carryOut(client_.refuse(p)); }
void LobbyConnectionAdapter::accept(const irc::PlayerNick& p, std::optional<int> seed) {
  // bounded() leaves out its upper limit, hence the + 1: MaxSeed itself can be drawn.
  const int drawn =
      seed.value_or(QRandomGenerator::global()->bounded(irc::LobbyClient::MinSeed, irc::LobbyClient::MaxSeed + 1));
  carryOut(client_.accept(p, drawn));
}
void LobbyConnectionAdapter::sendLobbyChat(std::string_view text) { carryOut(client_.sendLobbyChat(text, nowMs())); }
void LobbyConnectionAdapter::sendPrivateChat(const irc::PlayerNick& p, std::string_view text) {
  carryOut(client_.sendPrivateChat(p, text));
}
void LobbyConnectionAdapter::sendGameChat(std::string_view text) { carryOut(client_.sendGameChat(text)); }
void LobbyConnectionAdapter::changeNick(const irc::PlayerNick& nick) { carryOut(client_.changeNick(nick)); }
void LobbyConnectionAdapter::gameEnded() { carryOut(client_.gameEnded()); }
void LobbyConnectionAdapter::setTableShown(bool shown) { client_.setTableShown(shown); }
void LobbyConnectionAdapter::quit(irc::QuitReason reason, std::string_view text) {
  // The quit line has to be handed over before the socket starts closing.
  carryOut(client_.quit(reason, text));
  socket_.disconnectGracefully();
}

}  // namespace qv::lobby
