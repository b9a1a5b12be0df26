// The command line of quorvanta-bot, read by a pure function.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qv::bot {

enum class BotGame { Pool, Snooker };

struct BotOptions {
  BotGame game = BotGame::Pool;
  std::string name;
  std::string password;
  bool registerFirst = false;
  std::optional<std::string> service;  // the service root; $QUORVANTA_SERVICE_URL or the default when absent
  std::optional<std::string> ircHost;  // --irc overrides the settings reply
  std::optional<std::uint16_t> ircPort;  // with --irc; 6667 when the port is left out
  std::optional<std::string> home;     // a fresh temporary folder when absent
  std::optional<std::string> challenge;  // the player name to challenge
  std::optional<std::string> observe;    // the player name whose game to watch
  bool accept = false;
  int games = 1;
  std::optional<int> seed;  // 1 ... 1000, sent when accepting; each further game the next
  int pauseMs = 300;        // before each own shot
  int observerKickSeconds = 30;  // a silent observer holds up the own turn so long (1 ... 60)
  std::optional<std::string> bind;
  std::optional<std::string> logFile;
  std::optional<double> timeoutSeconds;
  int strength = 1;  // of the shot choice: 0, 1 or 2
  // Takes part in this tournament of the game until it is finished.
  std::optional<std::string> tournament;
  std::optional<std::string> team;              // the team to register or join; individual: own name
  std::optional<std::string> teamPassword;      // "a" (none) when absent
  std::optional<std::string> tournamentPassword;  // "a" (none) when absent
  bool joinTeam = false;                        // join --team instead of registering it

  bool operator==(const BotOptions&) const = default;
};

struct HelpRequested {};
struct UsageError {
  std::string message;
};

using ParsedCommandLine = std::variant<BotOptions, HelpRequested, UsageError>;

// `args` without the program name.
ParsedCommandLine parseBotCommandLine(const std::vector<std::string>& args);

std::string botUsage();

// Exit statuses.
inline constexpr int ExitDone = 0;
inline constexpr int ExitFailed = 1;      // login, connection or log file
inline constexpr int ExitBadCommandLine = 2;
inline constexpr int ExitTimedOut = 3;

}  // namespace qv::bot
