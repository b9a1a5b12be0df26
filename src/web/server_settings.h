#pragma once
// The server-settings reply: physics and aiming numbers, the IRC server and
// the tournament thresholds as backquote-ended fields, then optionally "*"
// and the news text.
#include <optional>
#include <string>
#include <string_view>

namespace qv::web {

struct ServerSettings {
  // Built-in values, used until a reply replaces them.
  float rollingDecay = 0.001f;
  float slidingStep = 0.001f;
  float aimSpread = 0.0f;
  float aimWobbleDivisor = 3000.0f;
  float spinGain = 5.5f;
  std::string ircHost = "127.0.0.1";
  int ircPort = 6667;
  int tournamentJoinGames = 0;
  int tournamentOrganiseGames = 0;
  std::string news;  // the text after the first "*"; empty when none

  bool operator==(const ServerSettings&) const = default;
};

// Reads the reply. Fields 1 to 5 are decimal numbers ("." or "," as the
// decimal point), field 6 "host port", field 7 "join-organise"; fields from 8
// on are ignored. A reply that does not have this form gives nothing, so the
// caller keeps what it had rather than half-applying a damaged reply.
std::optional<ServerSettings> parseServerSettings(std::string_view reply);

// The IRC server typed in the connect dialog's server field, used instead of
// the one in the settings reply.
struct IrcServer {
  std::string host;
  int port = 6667;
  bool operator==(const IrcServer&) const = default;
};
inline constexpr int DefaultIrcPort = 6667;

// A text of more than one character: "host port" (exactly one space; a port
// that is not a number from 1 to 65535 becomes 6667) or just "host" (port
// 6667). Nothing for a shorter text, an empty host or more than one space:
// the server of the settings reply is used then.
std::optional<IrcServer> parseAlternativeServer(std::string_view text);

// A decimal number with "." or "," as the decimal point; finite values only.
std::optional<float> parseDecimal(std::string_view text);

}  // namespace qv::web
