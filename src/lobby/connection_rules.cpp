/*
 * Text and timing helpers for the lobby connection. Operator nicks are split at commas first and
 * get their suffix afterwards. IdleClock keeps its count between calls, while the other functions
 * work on their arguments alone.
 */
#include "lobby/connection_rules.h"

#include <algorithm>

#include "irc/nick.h"

namespace qv::lobby {
namespace {

std::string_view trimmed(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::vector<std::string> operatorNicksFromText(std::string_view text) {
  std::vector<std::string> nicks;
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view piece = trimmed(text.substr(0, comma));
    if (!piece.empty() && std::find(nicks.begin(), nicks.end(), piece) == nicks.end()) nicks.emplace_back(piece);
    // Without a comma left, substr took the whole rest, so the last piece is handled before the
    // loop ends: "a, b,,a" gives "a" and "b".
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return nicks;
}

std::vector<std::string> operatorIrcNicksFromText(std::string_view text) {
  std::vector<std::string> nicks = operatorNicksFromText(text);
  for (std::string& nick : nicks)
    if (!nick.ends_with(irc::NickSuffix)) nick += irc::NickSuffix;
  return nicks;
}

bool IdleClock::tick(bool counting, bool keepConnected) {
  if (!counting) {
    seconds_ = 0;
    return false;
  }
  ++seconds_;
  // keepConnected holds back the result but not the count: after 2000 idle seconds, the first tick
  // without it returns true.
  if (seconds_ < IdleDisconnectSeconds || keepConnected) return false;
  seconds_ = 0;
  return true;
}

std::vector<std::string> rawLogEntry(std::string_view line) { return {std::string(RawLogSeparator), std::string(line)}; }

std::string rawLogPing(std::string_view token) { return "### PING :" + std::string(token); }

bool isSendableRawCommand(std::string_view text) { return !trimmed(text).empty(); }

}  // namespace qv::lobby
