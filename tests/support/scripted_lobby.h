// Lines as ngircd relays them to a lobby core under test: Alice is the client
// under test; Bob, Carol and the others are players on other computers.
#pragma once

#include <string>
#include <vector>

#include "irc/lobby_client.h"

namespace qv::test::lobby_script {

inline const irc::PlayerNick Alice{"alice", 1500, false};
inline const irc::PlayerNick Bob{"bob-b", 1480, false};
inline const irc::PlayerNick Carol{"carol", 1490, false};

inline const std::string Server = ":irc.quorvanta.local ";

// The prefix of a line from `nick`, on another computer.
inline std::string from(const irc::PlayerNick& nick) { return ":" + nick.ircNick() + "!~pc@127.0.0.3 "; }

// Lines as the core writes them, each ended by its CR.
inline std::vector<std::string> sent(std::vector<std::string> lines) {
  for (std::string& line : lines) line += '\r';
  return lines;
}

// Registers Alice and joins her to the lobby channel "#qvrtpl" listing
// `members` (IRC nicks, blank-separated, Alice's own among them).
inline void joinLobby(irc::LobbyClient& client, const std::string& members) {
  client.connected(0);
  for (const std::string& line :
       {Server + "001 alice^1500fdsa :Welcome", from(Alice) + "JOIN :#qvrtpl",
        Server + "353 alice^1500fdsa = #qvrtpl :" + members, Server + "366 alice^1500fdsa #qvrtpl :End of NAMES list"})
    client.handleLine(line, 0);
}

}  // namespace qv::test::lobby_script
