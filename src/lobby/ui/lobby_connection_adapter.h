// A stand-in for the lobby connection of the IRC shell until it is part of
// this tree: the socket and the protocol core driven together, with the
// same interface, so that the lobby's side does not change when it comes.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "irc/lobby_client.h"
#include "irc/net/irc_socket.h"
#include "irc/session.h"

namespace qv::lobby {

class LobbyConnectionAdapter : public QObject {
  Q_OBJECT
 public:
  using EffectHandler = std::function<void(const irc::Effect&)>;

  explicit LobbyConnectionAdapter(irc::SessionSettings settings, irc::LobbyOptions options = {},
                                  QObject* parent = nullptr);
  ~LobbyConnectionAdapter() override;

  void setEffectHandler(EffectHandler handler) { handler_ = std::move(handler); }
  void connectTo(const QString& host, std::uint16_t port, const QString& bindAddress = {});
  bool isConnected() const { return socket_.isConnected(); }

  void challenge(const irc::PlayerNick& player);
  void takeBack(const irc::PlayerNick& player);
  void accept(const irc::PlayerNick& player, std::optional<int> seed = std::nullopt);
  void refuse(const irc::PlayerNick& player);
  void sendLobbyChat(std::string_view text);
  void sendPrivateChat(const irc::PlayerNick& player, std::string_view text);
  void sendGameChat(std::string_view text);
  void changeNick(const irc::PlayerNick& nick);
  void gameEnded();
  void setTableShown(bool shown);
  void quit(irc::QuitReason reason, std::string_view text = {});

  irc::LobbyClient& client() { return client_; }
  const irc::LobbyClient& client() const { return client_; }
  irc::IrcSocket& socket() { return socket_; }
  std::int64_t nowMs() const { return clock_.elapsed(); }

 signals:
  void connected();
  void failed(const QString& what);
  void disconnected();

 private:
  void carryOut(irc::Output out);
  void onSocketGone();

  irc::LobbyClient client_;
  irc::IrcSocket socket_;
  QTimer ticker_;
  QElapsedTimer clock_;
  EffectHandler handler_;
  bool open_ = false;
};

}  // namespace qv::lobby
