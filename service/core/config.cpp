/*
 * Turns the text of an INI-like configuration into a ServiceConfig and builds two client replies
 * and the hashing limits from it. The parser splits the text into lines, keeps the current section
 * and hands each key to the function for that section. Those functions return an error text, or
 * nullopt when the value was stored, and the parser adds the line number. Texts are checked on the
 * way in for the separators that would break a reply, so the reply builders join fields without
 * escaping.
 */
#include "core/config.h"

#include <algorithm>
#include <charconv>

#include "text/cp1257.h"

namespace qv::service {
namespace {

// Dropping '\r' lets files with Windows line ends parse the same. The result is a view into the
// caller's text and copies nothing.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Accepts a number only when it fills the whole text: "80x" stops before the end and is refused,
// as are an empty text, a leading '+' and a value too large for long long. Both bounds are
// inclusive.
std::optional<long long> parseInteger(std::string_view text, long long low, long long high) {
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
  return value;
}

// Spellings are matched exactly, so "True" is refused.
std::optional<bool> parseBool(std::string_view text) {
  if (text == "true" || text == "on" || text == "yes" || text == "1") return true;
  if (text == "false" || text == "off" || text == "no" || text == "0") return false;
  return std::nullopt;
}

// A text that goes out in a reply: must convert to Windows-1257 and may not
// carry the reply's own separators.
std::optional<std::string> replyText(std::string_view utf8, std::string_view forbidden) {
  // The checks below run on the converted bytes, since those are what the reply carries.
  auto bytes = text::utf8ToCp1257Exact(utf8);
  if (!bytes) return std::nullopt;
  for (const char c : *bytes) {
    // The cast matters where char is signed: Windows-1257 letters from 0x80 up would be negative
    // and be refused as control characters. A tab inside the text is refused too.
    if (static_cast<unsigned char>(c) < 0x20 || forbidden.find(c) != std::string_view::npos) return std::nullopt;
  }
  return bytes;
}

// The colon admits IPv6 addresses, written without brackets. 253 is the longest DNS name in text
// form.
bool isHostText(std::string_view text) {
  if (text.empty() || text.size() > 253) return false;
  for (const char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '-' || c == ':';
    if (!ok) return false;
  }
  return true;
}

// Applies one game key; an error text when the key or value is refused.
std::optional<std::string> applyGameKey(GameSettings& game, std::string_view key, std::string_view value) {
  // The number is kept as the text in the file and never converted, so "0,98" goes out with its
  // comma. A refused value leaves the target as it was.
  auto decimal = [&](std::string& target) -> std::optional<std::string> {
    if (!isDecimalText(value)) return "not a decimal number";
    target = std::string(value);
    return std::nullopt;
  };
  if (key == "rolling_decay") return decimal(game.rollingDecay);
  if (key == "sliding_step") return decimal(game.slidingStep);
  if (key == "aim_spread") return decimal(game.aimSpread);
  if (key == "aim_wobble_divisor") return decimal(game.aimWobbleDivisor);
  if (key == "spin_gain") return decimal(game.spinGain);
  if (key == "irc_host") {
    if (!isHostText(value)) return "not a host name or address";
    game.ircHost = std::string(value);
    return std::nullopt;
  }
  if (key == "irc_port") {
    const auto port = parseInteger(value, 1, 65535);
    if (!port) return "not a port number";
    game.ircPort = static_cast<int>(*port);
    return std::nullopt;
  }
  if (key == "tournament_join_games" || key == "tournament_organise_games") {
    const auto games = parseInteger(value, 0, 1000000);
    if (!games) return "not a number of games";
    (key == "tournament_join_games" ? game.tournamentJoinGames : game.tournamentOrganiseGames) =
        static_cast<int>(*games);
    return std::nullopt;
  }
  if (key == "news_lt" || key == "news_en") {
    // No separator is forbidden here because the news is the last part of the settings reply: a
    // '`' or '*' in it comes after all the other fields and can't shift them.
    auto text = replyText(value, "");
    if (!text) return "news must be one line of Windows-1257 characters";
    game.news[key == "news_lt" ? 0 : 1] = std::move(*text);
    return std::nullopt;
  }
  return "unknown key";
}

// The three helpers check a value and write the target only on success, so after an error the
// setting keeps its earlier value. The range check also makes the narrowing casts lossless.
std::optional<std::string> applyServiceKey(ServiceConfig& config, std::string_view key, std::string_view value) {
  auto integer = [&](int& target, long long low, long long high) -> std::optional<std::string> {
    const auto parsed = parseInteger(value, low, high);
    if (!parsed) return "not a number in range";
    target = static_cast<int>(*parsed);
    return std::nullopt;
  };
  // For size_t settings; the lower bound of 1 rules out zero and negative numbers before the cast
  // to an unsigned type.
  auto count = [&](std::size_t& target) -> std::optional<std::string> {
    const auto parsed = parseInteger(value, 1, 1000000000);
    if (!parsed) return "not a number in range";
    target = static_cast<std::size_t>(*parsed);
    return std::nullopt;
  };
  auto boolean = [&](bool& target) -> std::optional<std::string> {
    const auto parsed = parseBool(value);
    if (!parsed) return "not true or false";
    target = *parsed;
    return std::nullopt;
  };
  if (key == "host") {
    if (!isHostText(value)) return "not a host name or address";
    config.host = std::string(value);
    return std::nullopt;
  }
  if (key == "port") return integer(config.port, 0, 65535);
  if (key == "data") {
    config.dataDir = std::string(value);
    return std::nullopt;
  }
  if (key == "threads") return integer(config.threads, 1, 4096);
  if (key == "max_connections") return integer(config.maxConnections, 1, 1000000);
  if (key == "max_connections_per_address") return integer(config.maxConnectionsPerAddress, 0, 1000000);
  if (key == "request_deadline_seconds") return integer(config.requestDeadlineSeconds, 1, 3600);
  if (key == "keep_alive_idle_seconds") return integer(config.keepAliveIdleSeconds, 1, 3600);
  if (key == "keep_alive_max_requests") return integer(config.keepAliveMaxRequests, 1, 100000000);
  if (key == "max_header_bytes") return integer(config.maxHeaderBytes, 1024, 1048576);
  if (key == "max_header_lines") return integer(config.maxHeaderLines, 4, 10000);
  if (key == "request_queue") return integer(config.requestQueue, 1, 1000000);
  if (key == "listen_backlog") return integer(config.listenBacklog, 5, 65535);
  if (key == "registrations_per_address") return integer(config.registrationsPerAddress, 1, 1000000);
  if (key == "client_address_header") {
    config.clientAddressHeader = std::string(value);
    return std::nullopt;
  }
  if (key == "sqlite_synchronous") {
    if (value != "full" && value != "normal") return "must be full or normal";
    config.synchronousFull = value == "full";
    return std::nullopt;
  }
  if (key == "password_cache_seconds") return integer(config.passwordCacheSeconds, 0, 86400);
  if (key == "password_cache_entries") return count(config.passwordCacheEntries);
  if (key == "hash_memory_mib") return integer(config.hashMemoryMiB, MinHashMemoryMiB, MaxHashMemoryMiB);
  // 0 means one hash per processor core, worked out in hashLimits; max_hash_waiters likewise takes
  // 0 for a derived number.
  if (key == "max_concurrent_hashes") return integer(config.maxConcurrentHashes, 0, 64);
  if (key == "failed_logins_per_address") return integer(config.failedLoginsPerAddress, 0, 1000000);
  if (key == "failed_login_window_seconds") return integer(config.failedLoginWindowSeconds, 1, 86400);
  if (key == "hash_wait_seconds") return integer(config.hashWaitSeconds, 1, 600);
  if (key == "archive_max_files") return count(config.archiveMaxFiles);
  if (key == "journal_max_entries") return count(config.journalMaxEntries);
  if (key == "access_log") return boolean(config.accessLog);
  // Hash flood and archive quotas.
  if (key == "max_hash_waiters") return integer(config.maxHashWaiters, 0, 100000);
  if (key == "archive_uploads_per_name") return integer(config.archiveUploadsPerName, 0, 1000000);
  if (key == "archive_uploads_per_address") return integer(config.archiveUploadsPerAddress, 0, 1000000);
  if (key == "photo_uploads_per_name") return integer(config.photoUploadsPerName, 0, 1000000);
  if (key == "photo_uploads_per_address") return integer(config.photoUploadsPerAddress, 0, 1000000);
  return "unknown key";
}

std::optional<std::string> applyVersionKey(ServiceConfig& config, std::string_view key, std::string_view value) {
  if (key == "newest" || key == "lowest") {
    // Each version is checked alone; the two are not compared with each other, as the keys may
    // come in either order.
    const auto version = parseInteger(value, 100, 999);
    if (!version) return "not a three-digit version";
    (key == "newest" ? config.newestVersion : config.lowestVersion) = static_cast<int>(*version);
    return std::nullopt;
  }
  if (key == "whats_new") {
    // whats_new opens the version reply and '^' ends it, so a '^' inside would shift the two
    // version numbers after it.
    auto text = replyText(value, "^");
    if (!text) return "must be one line of Windows-1257 characters without \"^\"";
    config.whatsNew = std::move(*text);
    return std::nullopt;
  }
  if (key == "program_file") {
    config.programFile = std::string(value);
    return std::nullopt;
  }
  return "unknown key";
}

}  // namespace

// Splits the workers into those that may hash at once and those that may wait for a turn; the two
// together never exceed the share. For example, 16 threads give a share of 12. If memory allows 8
// hashes, there are 4 cores and both settings are 0, slots are 4, the room is 8, and the 16
// waiters wanted are cut to 8.
HashLimits hashLimits(const ServiceConfig& config, unsigned processorCores) {
  // A quarter of the workers (at least one) never hash; with one worker
  // there is none to keep, and it hashes too.
  const int share = std::max(1, config.threads - std::max(1, config.threads / 4));
  // A budget smaller than one hash still gives one slot, as otherwise no password could be hashed.
  int slots = std::max(1, config.hashMemoryMiB / HashMemoryMiB);
  // A core count of 0, which means unknown in the standard library, counts as one core.
  const int wanted = config.maxConcurrentHashes > 0 ? config.maxConcurrentHashes
                                                    : static_cast<int>(std::max(1u, processorCores));
  // All three values are at least 1, so the result is too, and it can't exceed the share, which
  // keeps the room below from going negative.
  slots = std::min({slots, wanted, share});
  const int room = share - slots;
  const int waiters = config.maxHashWaiters > 0 ? config.maxHashWaiters : 4 * slots;
  return HashLimits{slots, static_cast<std::size_t>(std::min(waiters, room))};
}

// Takes an optional minus, then at most 20 characters: digits with at most one point or comma,
// which needs a digit on both sides. "-0,98" passes; ".5", "5.", "1.2.3", "+1" and "1e3" don't.
bool isDecimalText(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  if (text.empty() || text.size() > 20) return false;
  bool seenPoint = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') continue;
    if ((c == '.' || c == ',') && !seenPoint && i > 0 && i + 1 < text.size()) {
      seenPoint = true;
      continue;
    }
    return false;
  }
  return true;
}

// Reads on after an error so that one pass reports every bad line. Valid keys are applied even
// then, so the caller must look at errors before using the configuration. A repeated key
// overwrites the earlier value.
ConfigResult parseConfig(std::string_view text) {
  ConfigResult result;
  // Keys before the first header belong to the service section.
  std::string section = "service";
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    const std::string_view line = trim(text.substr(0, newline));
    text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
    // Counted before blank lines and comments are skipped, so the numbers in errors match the
    // file.
    ++lineNumber;
    // '#' starts a comment only at the start of a line; further on it is part of the value.
    if (line.empty() || line.front() == '#') continue;
    auto fail = [&](std::string_view why) {
      result.errors.push_back("line " + std::to_string(lineNumber) + ": " + std::string(why));
    };
    if (line.front() == '[') {
      // This also catches a lone "[", so the line has at least two characters when size() - 2 is
      // taken below. After this error the previous section stays in force.
      if (line.back() != ']') {
        fail("section header without \"]\"");
        continue;
      }
      // The name is stored even when unknown: its keys then match no section and are skipped,
      // giving one error for the header instead of one for each key.
      section = std::string(trim(line.substr(1, line.size() - 2)));
      if (section != "service" && section != "version" && section != "game" && section != "pool" &&
          section != "snooker") {
        fail("unknown section \"" + section + "\"");
      }
      continue;
    }
    // Only the first '=' splits, so a value may contain more of them.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      fail("expected key = value");
      continue;
    }
    const std::string_view key = trim(line.substr(0, eq));
    const std::string_view value = trim(line.substr(eq + 1));
    std::optional<std::string> problem;
    if (section == "service") {
      problem = applyServiceKey(result.config, key, value);
    } else if (section == "version") {
      problem = applyVersionKey(result.config, key, value);
    } else if (section == "game") {
      // A game key goes to both games, and the second call is skipped after a refusal so the error
      // appears once. The last line wins: a [pool] value overrides [game] only when it stands
      // after it.
      problem = applyGameKey(result.config.game(Game::pool), key, value);
      if (!problem) problem = applyGameKey(result.config.game(Game::snooker), key, value);
    } else if (section == "pool" || section == "snooker") {
      problem = applyGameKey(result.config.game(section == "pool" ? Game::pool : Game::snooker), key, value);
    } else {
      continue;  // already reported
    }
    if (problem) fail(std::string(key) + ": " + *problem);
  }
  return result;
}

// Seven fields, each closed by '`', then '*' and the news. Join 10 and organise 40 make the
// seventh field "10-40". Language 1 picks the news_en text, any other number news_lt.
std::string settingsReply(const GameSettings& settings, int language) {
  std::string reply;
  for (const std::string* field : {&settings.rollingDecay, &settings.slidingStep, &settings.aimSpread,
                                   &settings.aimWobbleDivisor, &settings.spinGain}) {
    reply += *field;
    reply.push_back('`');
  }
  reply += settings.ircHost + " " + std::to_string(settings.ircPort) + "`";
  reply += std::to_string(settings.tournamentJoinGames) + "-" + std::to_string(settings.tournamentOrganiseGames) + "`";
  reply += "*";
  reply += settings.news[language == 1 ? 1 : 0];
  return reply;
}

// A client without a version counts as 0. With newest 152 and lowest 140, client 152 gets "0",
// while 151 gets the news text followed by "^152^140".
std::string versionReply(const ServiceConfig& config, std::optional<int> clientVersion) {
  const int own = clientVersion.value_or(0);
  // Both bounds are tested because lowest may be set above newest; a client between the two still
  // gets the full reply.
  if (own >= config.newestVersion && own >= config.lowestVersion) return "0";
  return config.whatsNew + "^" + std::to_string(config.newestVersion) + "^" + std::to_string(config.lowestVersion);
}

}  // namespace qv::service
