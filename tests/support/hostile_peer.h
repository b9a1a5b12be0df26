// A player of the lobby that a test drives line by line against a real
// ngircd: it speaks the game's lines itself, so it can send, withhold or
// repeat any of them, and leave whenever the test says. It is a raw IRC
// user (support/raw_irc_client.h) under a player's nick.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "irc/message.h"
#include "irc/nick.h"
#include "support/raw_irc_client.h"

namespace qv::test {

class HostilePeer {
 public:
  HostilePeer(const char* bindAddress, irc::PlayerNick nick) : raw(bindAddress), nick_(std::move(nick)) {}

  // Registers under its lobby nick and joins `channel`.
  bool enter(int port, const std::string& channel = "#qvrtpl") {
    return raw.connectTo(port) && raw.registerAs(ircNick(), "peer") && raw.join(channel);
  }
  std::string ircNick() const { return lobbyNick().ircNick(); }
  std::string playingIrcNick() const {
    irc::PlayerNick p = nick_;
    p.playing = true;
    return p.ircNick();
  }
  void tell(const std::string& toIrcNick, const std::string& text) { raw.send("privmsg " + toIrcNick + " :" + text); }
  void takePlayingNick() { raw.send("nick " + playingIrcNick()); }
  void quit(const std::string& reason = "bye") { raw.send("quit :" + reason); }

  // The text after `keyword` of the next private line from `fromIrcNick`
  // that starts with it; nothing when none came in time. Lines before it
  // are passed over.
  std::optional<std::string> waitFor(const std::string& fromIrcNick, std::string_view keyword,
                                     int timeoutMs = WireWaitMs) {
    std::optional<std::string> found;
    raw.waitForLine(
        [&](const irc::Message& m) {
          if (!m.is("PRIVMSG") || !irc::sameNick(m.nick, fromIrcNick)) return false;
          const std::string_view text = m.trailing();
          if (text.substr(0, keyword.size()) != keyword) return false;
          found = std::string(text.substr(keyword.size()));
          return true;
        },
        timeoutMs);
    return found;
  }
  // Waits until `ircNick` is seen taking the nick `to`.
  bool waitForNickChange(const std::string& to, int timeoutMs = WireWaitMs) {
    return raw.waitForLine([&](const irc::Message& m) { return m.is("NICK") && irc::sameNick(m.trailing(), to); },
                           timeoutMs);
  }

  RawIrcClient raw;

 private:
  irc::PlayerNick lobbyNick() const {
    irc::PlayerNick p = nick_;
    p.playing = false;
    return p;
  }
  irc::PlayerNick nick_;
};

// Eight-ball rack 23, broken and cleared by its breaker: the cue ball put
// down, then seven of its group and the black in eight strokes. The last
// stroke wins the game.
inline const std::vector<std::string> BreakAndRunOfRack23 = {
    "44.81.0.0.0.",        "388.172.95.490.485.", "130.180.50.490.485.",  "623.348.35.490.497.",
    "804.295.35.490.501.", "772.257.35.480.485.", "794.23.50.490.501.",   "356.77.70.490.497.",
    "822.125.15.490.485."};

}  // namespace qv::test
