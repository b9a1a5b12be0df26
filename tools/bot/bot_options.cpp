/*
 * Turns the argument list into filled options, a help request or the first error found, and
 * supplies the usage text. The parser walks the arguments once, checking every option by itself
 * and storing its value, with the helpers above it reading numbers, addresses and the server text.
 * Rules between options come after that loop, so the order in which they are typed does not
 * matter. Nothing is printed or connected here, and no state but two constant tables outlives a
 * call.
 */
#include "bot_options.h"

#include <arpa/inet.h>

#include <charconv>
#include <cmath>
#include <set>
#include <string_view>

#include "irc/message.h"
#include "irc/nick.h"
#include "irc/session.h"
#include "web/player_record.h"

namespace qv::bot {
namespace {

// The number has to fill the whole text: "12x", " 5" and "+5" give nothing, and so does a value
// too large for long long. "-3" does parse, so callers check the range themselves.
std::optional<long long> wholeNumber(std::string_view text) {
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// inet_pton reads numeric addresses and does no name lookup, so a host name fails here. An IPv6
// address is expected without brackets.
bool isIpAddress(const std::string& text) {
  in_addr v4{};
  in6_addr v6{};
  return ::inet_pton(AF_INET, text.c_str(), &v4) == 1 || ::inet_pton(AF_INET6, text.c_str(), &v6) == 1;
}

// HOST or HOST:PORT (an IPv6 address in brackets when it has a port).
std::optional<std::string> readIrcServer(const std::string& text, BotOptions& o) {
  // An error comes back as text, and an empty optional means that the options were filled.
  std::string host = text;
  std::optional<std::string> port;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string::npos) return "--irc: no closing ] in " + text;
    // In "[::1]:6668" the bracket closes at index 4, so the host is the three characters "::1" and
    // the port text starts at index 6. For "[::1]" nothing follows the bracket and port stays
    // unset.
    host = text.substr(1, close - 1);
    if (close + 1 < text.size()) {
      if (text[close + 1] != ':') return "--irc: expected HOST[:PORT], got " + text;
      port = text.substr(close + 2);
    }
  } else if (const std::size_t colon = text.find(':'); colon != std::string::npos) {
    if (text.find(':', colon + 1) != std::string::npos) return "--irc: an IPv6 address with a port goes in brackets";
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  // Catches the empty host that ":6667" or "[]" leaves after the split.
  if (host.empty() || host.find_first_of(" \t\r\n") != std::string::npos) return "--irc: expected HOST[:PORT], got " + text;
  // The options are written before the port is checked. That is harmless because the caller drops
  // them when it gets an error.
  o.ircHost = host;
  o.ircPort = 6667;
  // Port is set but empty for "host:", which then fails as a number instead of falling back to
  // 6667.
  if (port) {
    const std::optional<long long> n = wholeNumber(*port);
    // The range check has to precede the cast, which would silently wrap a value above 65535.
    if (!n || *n < 1 || *n > 65535) return "--irc: the port must be a number from 1 to 65535, got " + *port;
    o.ircPort = static_cast<std::uint16_t>(*n);
  }
  return std::nullopt;
}

}  // namespace

// Returns at the first problem in argument order, so the checks after the loop see only options
// that passed on their own. A help request wins over whatever follows it, but not over a mistake
// before it.
ParsedCommandLine parseBotCommandLine(const std::vector<std::string>& args) {
  // A name added here also needs a branch in the chain below, or it would be accepted and its
  // value dropped.
  static const std::set<std::string, std::less<>> valued = {
      "--game", "--name", "--password", "--service", "--irc",  "--home", "--challenge",
      "--games", "--seed", "--bind",    "--log",     "--timeout", "--pause", "--strength", "--observe",
      "--observer-kick",
      "--tournament", "--team", "--team-password", "--tournament-password"};
  static const std::set<std::string, std::less<>> flags = {"--register", "--accept", "--help", "--join"};

  BotOptions o;
  // Holds the names without their values, so "--games=2" and "--games 2" count as the same option.
  // It also tells after the loop whether an option was typed, which a field with a default cannot
  // show.
  std::set<std::string, std::less<>> seen;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string option = args[i];
    std::optional<std::string> value;
    // Splits at the first '=', so "--password=a=b" gives the value "a=b". Text that does not start
    // with "--" is left whole.
    if (const std::size_t eq = option.find('='); option.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = option.substr(eq + 1);
      option = option.substr(0, eq);
    }
    if (option == "-h" || option == "--help") return HelpRequested{};
    if (!valued.count(option) && !flags.count(option)) {
      if (option.rfind("-", 0) == 0) return UsageError{"unknown option " + option};
      return UsageError{"unexpected argument " + option};
    }
    if (!seen.insert(option).second) return UsageError{option + " given twice"};
    if (flags.count(option)) {
      // Tests for presence, not content: "--accept=" carries an empty value and is refused too.
      if (value) return UsageError{option + " takes no value"};
      if (option == "--register") o.registerFirst = true;
      if (option == "--accept") o.accept = true;
      if (option == "--join") o.joinTeam = true;
      continue;
    }
    // The next argument is taken as it stands, even when it begins with a dash, and ++i keeps the
    // loop from reading it again as an option. "--home=" has a value already, an empty one, so it
    // does not reach for the next argument.
    if (!value) {
      if (i + 1 >= args.size()) return UsageError{option + " needs a value"};
      value = args[++i];
    }
    const std::string& v = *value;
    if (option == "--game") {
      if (v == "pool") o.game = BotGame::Pool;
      else if (v == "snooker") o.game = BotGame::Snooker;
      else return UsageError{"--game must be pool or snooker, got " + v};
    } else if (option == "--name") {
      if (web::nameRuleMessage(v)) return UsageError{"--name: not a valid player name: " + v};
      o.name = v;
    } else if (option == "--password") {
      // The message leaves the value out, so the password is not repeated wherever the error is
      // shown.
      if (v.empty() || web::passwordRuleMessage(v)) return UsageError{"--password: empty or holds a character the service refuses"};
      o.password = v;
    } else if (option == "--service") {
      // rfind with position 0 is a prefix test. It is case-sensitive, and the rest of the address
      // is not examined here.
      if (v.rfind("http://", 0) != 0 && v.rfind("https://", 0) != 0)
        return UsageError{"--service must be an http:// or https:// address, got " + v};
      o.service = v;
    } else if (option == "--irc") {
      if (std::optional<std::string> error = readIrcServer(v, o)) return UsageError{*error};
    } else if (option == "--home") {
      if (v.empty()) return UsageError{"--home needs a folder"};
      o.home = v;
    } else if (option == "--challenge") {
      if (!irc::isValidPlayerName(v)) return UsageError{"--challenge: not a valid player name: " + v};
      o.challenge = v;
    } else if (option == "--observe") {
      if (!irc::isValidPlayerName(v)) return UsageError{"--observe: not a valid player name: " + v};
      o.observe = v;
    } else if (option == "--games") {
      const std::optional<long long> n = wholeNumber(v);
      if (!n || *n < 1 || *n > 1000) return UsageError{"--games must be a number from 1 to 1000, got " + v};
      o.games = static_cast<int>(*n);
    } else if (option == "--seed") {
      const std::optional<long long> n = wholeNumber(v);
      if (!n || *n < 1 || *n > 1000) return UsageError{"--seed must be a number from 1 to 1000, got " + v};
      o.seed = static_cast<int>(*n);
    } else if (option == "--pause") {
      const std::optional<long long> n = wholeNumber(v);
      if (!n || *n < 0 || *n > 10000) return UsageError{"--pause must be a number of milliseconds from 0 to 10000, got " + v};
      o.pauseMs = static_cast<int>(*n);
    } else if (option == "--observer-kick") {
      const std::optional<long long> n = wholeNumber(v);
      if (!n || *n < 1 || *n > 60)
        return UsageError{"--observer-kick must be a number of seconds from 1 to 60, got " + v};
      o.observerKickSeconds = static_cast<int>(*n);
    } else if (option == "--bind") {
      if (!isIpAddress(v)) return UsageError{"--bind must be an IP address, got " + v};
      o.bind = v;
    } else if (option == "--log") {
      if (v.empty()) return UsageError{"--log needs a file"};
      o.logFile = v;
    } else if (option == "--timeout") {
      double seconds = 0;
      const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), seconds);
      // from_chars also reads "inf" and "nan". A NaN would slip through both comparisons, hence
      // the isfinite test. Fractions such as 0.5 pass, and the upper limit is 604800 seconds, one
      // week.
      if (ec != std::errc() || end != v.data() + v.size() || !std::isfinite(seconds) || seconds <= 0 ||
          seconds > 86400 * 7)
        return UsageError{"--timeout must be a positive number of seconds, got " + v};
      o.timeoutSeconds = seconds;
    } else if (option == "--tournament") {
      if (!irc::isTournamentId(v)) return UsageError{"--tournament: not a tournament id: " + v};
      o.tournament = v;
    } else if (option == "--team" || option == "--team-password" || option == "--tournament-password") {
      // The forbidden characters of tournament texts (and the blank, which
      // no name holds); a team name refuses the marks of nicks too.
      const bool badCharacter = v.find_first_of("*|`#+,; ") != std::string::npos ||
                                (option == "--team" && v.find_first_of("():!$@") != std::string::npos);
      // size() counts bytes, so letters that take several bytes in UTF-8 use up the 20 sooner.
      if (v.empty() || v.size() > 20 || badCharacter)
        return UsageError{option + ": empty, too long or holds a character the service refuses"};
      if (option == "--team") o.team = v;
      else if (option == "--team-password") o.teamPassword = v;
      else o.tournamentPassword = v;
    } else if (option == "--strength") {
      if (v != "0" && v != "1" && v != "2") return UsageError{"--strength must be 0, 1 or 2, got " + v};
      // The exact comparison above leaves a single digit, so "2" becomes '2' - '0' = 2, while "02"
      // has been refused already.
      o.strength = v[0] - '0';
    }
  }
  // Asks whether the option was typed, since the game field holds Pool by default and would look
  // filled in.
  for (const char* required : {"--game", "--name", "--password"})
    if (!seen.count(required)) return UsageError{std::string(required) + " is required"};
  // --games is looked up in seen because its field is 1 both by default and after "--games 1".
  if (o.tournament && (o.challenge || o.accept || o.observe || seen.count("--games")))
    return UsageError{
        "--tournament plays its own pairings: it excludes --challenge, --accept, --observe and --games"};
  if (o.challenge && o.accept) return UsageError{"--challenge and --accept exclude each other"};
  if (o.observe && (o.challenge || o.accept || seen.count("--games")))
    return UsageError{"--observe watches one game: it excludes --challenge, --accept and --games"};
  // Names are compared by the rules for IRC nicks instead of as plain strings, because that is how
  // the lobby tells players apart.
  if (o.observe && irc::sameNick(*o.observe, o.name)) return UsageError{"--observe: a player cannot watch itself"};
  if (o.challenge && irc::sameNick(*o.challenge, o.name))
    return UsageError{"--challenge: a player cannot challenge itself"};
  // This also rules out --seed with --tournament: a tournament excludes --accept, and without
  // --accept the seed is refused here.
  if (o.seed && !o.accept) return UsageError{"--seed is the seed sent when accepting: it needs --accept"};
  // --games with --observe or --tournament has been turned away above with a message of its own.
  if (seen.count("--games") && !o.accept && !o.challenge)
    return UsageError{"--games needs --accept or --challenge"};
  if (!o.tournament && (o.team || o.teamPassword || o.tournamentPassword || o.joinTeam))
    return UsageError{"--team, --team-password, --tournament-password and --join need --tournament"};
  if (o.joinTeam && !o.team) return UsageError{"--join needs --team"};
  return o;
}

// The defaults and ranges below are plain text, not taken from BotOptions or the parser. Changing
// one, such as the 300 ms pause or the kick range of 1 to 60, means changing it here as well.
std::string botUsage() {
  return "usage: quorvanta-bot --game pool|snooker --name NAME --password PASSWORD [--register]\n"
         "                     [--service URL] [--irc HOST[:PORT]] [--home DIR]\n"
         "                     [--challenge NAME | --accept | --observe NAME]\n"
         "                     [--games N] [--seed N]\n"
         "                     [--bind ADDRESS] [--log FILE] [--timeout SECONDS]\n"
         "                     [--pause MS] [--strength 0|1|2] [--observer-kick SECONDS]\n"
         "                     [--tournament ID [--team NAME [--join]] [--team-password P]\n"
         "                      [--tournament-password P]]\n"
         "\n"
         "A headless player: logs in to the web service (--register registers the\n"
         "name first), joins the game's lobby on IRC and, with --accept, accepts the\n"
         "first challenge (N times with --games) or, with --challenge, challenges the\n"
         "named player as soon as it is listed (again after each game). It plays each\n"
         "game to its end, reports the result to the web service, writes the game\n"
         "record (uploading a won one) and stops after the games asked for (with\n"
         "neither option, once it is in the lobby). With --observe it watches the\n"
         "eight-ball game the named player is in (or starts next): it asks for the\n"
         "table, runs every shot of both players, confirms each and compares its\n"
         "table with theirs, and stops when the game ends, the players kick it or\n"
         "leave (a player that does not answer leaves it waiting for --timeout).\n"
         "With --tournament it registers for that tournament (its team --team, or\n"
         "joins it with --join; an individual tournament registers the own name)\n"
         "unless registered already, follows its rounds, offers and accepts the games\n"
         "of its round opponents, reports its wins and stops once it is finished.\n"
         "\n"
         "  --service URL      the web service (default $QUORVANTA_SERVICE_URL, else\n"
         "                     http://127.0.0.1:8080/)\n"
         "  --irc HOST[:PORT]  the IRC server instead of the service's settings\n"
         "  --home DIR         its data folder (default a fresh temporary one)\n"
         "  --seed N           the rack seed (1-1000) it sends when accepting; each\n"
         "                     further game takes the next one\n"
         "  --pause MS         wait this long before each own shot (default 300)\n"
         "  --observer-kick SECONDS\n"
         "                     kick the observers of its game when one has not\n"
         "                     confirmed a shot for this long on its turn (1-60,\n"
         "                     default 30)\n"
         "  --bind ADDRESS     connect to IRC from this local address\n"
         "  --log FILE         one JSON object per line for each event\n"
         "  --timeout SECONDS  give up after this long\n"
         "  --strength 0|1|2   how hard it looks for a shot: 0 the first sensible\n"
         "                     one, 1 a club player's search (default), 2 the\n"
         "                     widest search, about a second a shot\n"
         "\n"
         "Exit status: 0 done, 1 login or connection failed, 2 bad command line,\n"
         "3 timed out.\n";
}

}  // namespace qv::bot
