// The lobby's side of the IRC connection: made with the lobby and living as
// long as the program, it opens the lobby connection after each login, hands
// the lobby window's commands to it and carries its effects out on the
// windows (chats, player list, offer lists, the blink, the table window,
// message boxes, the connection's menus and picture).
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "irc/session.h"
#include "lobby/connection_rules.h"
#include "tournaments/ui/tournament_link.h"
#include "web/server_settings.h"

namespace qv::render {
class TableWindow;
}
namespace qv::irc {
class LobbyClient;
class LobbyConnection;
struct LobbyOptions;
}  // namespace qv::irc

namespace qv::lobby {

class LobbyWindow;
class MatchLink;

class LobbyLink : public QObject, public trn::TournamentHost {
  Q_OBJECT
 public:
  explicit LobbyLink(LobbyWindow& lobby);
  ~LobbyLink() override;

  // The tournament side: its windows, participation and jobs.
  trn::TournamentLink& tournaments() { return *tournaments_; }
  MatchLink* match() const { return match_.get(); }

  // trn::TournamentHost
  QWidget* hostWindow() override;
  irc::LobbyConnection* connection() override { return connection_.get(); }
  bool connected() const override { return connected_; }
  web::ServiceLink& service() override;
  web::Account& account() override;
  files::Settings& settings() override;
  bool saveSettings() override;
  trn::TickFacts gameFacts() const override;
  void markTournamentPairing(const std::string& id) override;
  void showTable() override;
  void appendGameChat(const QString& line, const QColor& colour) override;
  void closeProgram() override;
  void showPlayerInformation(const std::string& name) override;
  void observe(const irc::PlayerNick& player) override;

  // After a login: connects to `server` under the own nick text
  // ("name^1500") and joins the lobby channel of the game choice. A
  // connection still open is dropped first.
  void connectTo(const web::IrcServer& server, const std::string& ownNickText);
  // Between the socket's connected and disconnected events.
  bool isConnected() const { return connected_; }
  // The IRC server of the current or last connection.
  const web::IrcServer& server() const { return server_; }
  // The protocol core of the current connection; null before the first.
  const irc::LobbyClient* client() const;

  // The lobby's buttons, for a list item of the player or offer lists.
  void challenge(std::string_view item);
  void takeBack(std::string_view item);
  void accept(std::string_view item) { accept(item, std::nullopt); }
  // `seed` replaces the drawn rack (a known rack, as the wire tests need).
  void accept(std::string_view item, std::optional<int> seed);
  void refuse(std::string_view item);
  // The observe button: asks the playing player of the item for its table.
  void observe(std::string_view item);

  // Typed lines: the lobby channel, a player's private tab (the tab's name),
  // the table window's chat.
  void sayInLobby(std::string_view text);
  void sayPrivately(std::string_view peer, std::string_view text);
  void sayInGame(std::string_view text);
  void queryVersions();
  // A line of the raw command box, through the socket's guard (never more
  // than the server takes).
  void sendRawLine(std::string_view text);
  // A line of the match or the account layer (a shot, the announcement of
  // a win), through the same guard.
  void sendLine(const std::string& line);

  // The own nick after a game or a bonus (nick text, free form); false when
  // there is no connection to tell.
  bool changeOwnNick(const std::string& nickText);

  // Quits with the reason's text (Close and Typed bring their own).
  void quit(irc::QuitReason reason, std::string_view text = {});

  // The lobby's one-second timer: the idle disconnect.
  void secondTick();
  // A line was typed in the lobby chat.
  void lobbyTyped() { idle_.reset(); }

  // The filters, ignore list and notices changed in the lobby or settings.
  void refreshOptions();
  // The table window was closed.
  void tableClosed();
  // A game's result was reported: checks held back during it run now.
  void gameEnded();
  // The running game ends as a draw (a required update).
  void endGameAsDraw();
  // Leaves the lobby with a reason of the program's own (the update's): a
  // quit when connected, else the connection attempt is dropped.
  void leaveWithReason(std::string_view reason);

  // The table window of online games: its match starts with it.
  void attachTable(render::TableWindow& table);

 private:
  irc::LobbyOptions currentOptions() const;
  void handle(const irc::Effect& effect);
  void onConnected();
  void onFailed();
  void onDisconnected();
  void appendRaw(const std::string& line);
  void leavePlayingNick();
  void showOffers();
  void logOff(const std::string& name);
  std::optional<irc::PlayerNick> playerOfItem(std::string_view item) const;

  LobbyWindow& lobby_;
  std::unique_ptr<irc::LobbyConnection> connection_;
  std::unique_ptr<MatchLink> match_;
  trn::TournamentLink* tournaments_ = nullptr;
  bool connected_ = false;
  web::IrcServer server_;
  IdleClock idle_;
};

}  // namespace qv::lobby
