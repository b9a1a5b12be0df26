// One lobby connection: the IRC socket and the lobby's protocol core driven
// together. Socket events go to the core with the time of a monotonic clock,
// the lines it answers are written, a one-second timer ticks it, and every
// effect goes to one handler, so that the desktop lobby and the headless bot
// are both thin shells over this class.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "irc/lobby_client.h"
#include "irc/net/irc_socket.h"
#include "irc/session.h"

namespace qv::irc {

class LobbyConnection : public QObject {
  Q_OBJECT
 public:
  using EffectHandler = std::function<void(const Effect&)>;

  explicit LobbyConnection(SessionSettings settings, LobbyOptions options = {}, QObject* parent = nullptr);
  ~LobbyConnection() override;

  // Every effect of the core, in order. A CloseConnection has already been
  // carried out (the socket closes after the lines before it are written).
  void setEffectHandler(EffectHandler handler) { handler_ = std::move(handler); }

  // Opens the connection (irc_socket.h for the host and bind address).
  void connectTo(const QString& host, std::uint16_t port, const QString& bindAddress = {});
  bool isConnected() const { return socket_.isConnected(); }

  // The lobby's actions; each does nothing when the lobby would not offer it.
  void challenge(const PlayerNick& player);
  void takeBack(const PlayerNick& player);
  // Accepts with a seed drawn here (1 ... 1000) unless one is given.
  void accept(const PlayerNick& player, std::optional<int> seed = std::nullopt);
  void refuse(const PlayerNick& player);
  void sendLobbyChat(std::string_view text);
  void sendPrivateChat(const PlayerNick& player, std::string_view text);
  void sendGameChat(std::string_view text);
  void changeNick(const PlayerNick& nick);
  void gameEnded();
  void setTableShown(bool shown);
  // Writes lines made elsewhere (the match flow's), in order; each ends in
  // its CR. Lines the socket refuses (too long, not connected) are dropped.
  void sendLines(const std::vector<std::string>& lines);
  // Carries out what a call on client() made elsewhere returned (the
  // tournament participation's): its lines written, its effects handed on.
  void carryOut(Output out);
  // Sends the quit, then closes once it is written. disconnected() follows.
  void quit(QuitReason reason, std::string_view text = {});

  LobbyClient& client() { return client_; }
  const LobbyClient& client() const { return client_; }
  IrcSocket& socket() { return socket_; }
  // Milliseconds of the monotonic clock the core is fed with.
  std::int64_t nowMs() const { return clock_.elapsed(); }

 signals:
  // The socket connected (registration starts).
  void connected();
  // The connection failed or broke with an error; the core has been told.
  void failed(const QString& what);
  // The socket closed, whoever closed it; the core has been told.
  void disconnected();

 private:
  void onSocketGone();

  LobbyClient client_;
  IrcSocket socket_;
  QTimer ticker_;
  QElapsedTimer clock_;
  EffectHandler handler_;
  bool open_ = false;  // between connectTo and the core's disconnected()
};

}  // namespace qv::irc
