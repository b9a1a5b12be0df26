// Decisions of the lobby's network side that are more than a line: who counts
// as an operator, the idle disconnect, the raw log's form. No Qt, no I/O.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv::lobby {

// The operator nicks of QUORVANTA_OPERATORS: comma-separated nick texts,
// blanks around each trimmed, empty pieces dropped, each kept once.
std::vector<std::string> operatorNicksFromText(std::string_view text);
// The same nicks as the server shows them, the suffix added where it is
// missing: the operators of the lobby core (irc::LobbyOptions::operators).
std::vector<std::string> operatorIrcNicksFromText(std::string_view text);

// The lobby's idle disconnect: one call per second of the lobby timer.
inline constexpr int IdleDisconnectSeconds = 1800;
class IdleClock {
 public:
  // `counting`: connected and not in a game, not observing. Seconds outside
  // that count as activity. True once, at the 1800th idle second, when the
  // client is to disconnect; the count then starts again.
  bool tick(bool counting, bool keepConnected);
  // A line typed in the lobby chat.
  void reset() { seconds_ = 0; }
  int seconds() const { return seconds_; }

 private:
  int seconds_ = 0;
};

// The hidden raw log: each received line after a separator line, and a PING
// as "### PING :" + its token.
inline constexpr std::string_view RawLogSeparator = "---------------";
std::vector<std::string> rawLogEntry(std::string_view line);
std::string rawLogPing(std::string_view token);
// The raw log is bounded: past this many lines the oldest go.
inline constexpr int RawLogMaxLines = 20'000;

// The raw command line sends its text as it stands; a text with nothing but
// blanks sends nothing.
bool isSendableRawCommand(std::string_view text);

}  // namespace qv::lobby
