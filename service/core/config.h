#pragma once
// Service configuration: the config file format, its defaults, and the texts
// built from it (the server-settings reply and the version reply).
//
// The file is UTF-8 text of "key = value" lines under "[section]" headers;
// "#" starts a comment line. Sections: [service], [version], [game] (applies to
// both games), [pool], [snooker]. Every key has a default, so a fresh start
// needs no file. See service/README.md for the full list.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::service {

enum class Game { pool = 0, snooker = 1 };

struct GameSettings {
  // Decimal texts sent as they are (validated as decimals when read).
  std::string rollingDecay = "0.001";
  std::string slidingStep = "0.001";
  std::string aimSpread = "0";
  std::string aimWobbleDivisor = "3000";
  std::string spinGain = "5.5";
  std::string ircHost = "127.0.0.1";
  int ircPort = 6667;
  int tournamentJoinGames = 5;       // games played before taking part
  int tournamentOrganiseGames = 20;  // games played before organising
  // News shown in the lobby after login, Windows-1257 bytes; [0] Lithuanian, [1] English.
  std::string news[2] = {"Sveiki atvyk\xE6 \xE1 Quorvanta!", "Welcome to Quorvanta!"};
};

struct ServiceConfig {
  std::string host = "127.0.0.1";
  int port = 8080;
  std::string dataDir;               // set from --data
  int threads = 16;                  // request workers (the core runs on these, never on the poll thread)
  int listenBacklog = 1024;
  // HTTP limits (see service/README.md, "HTTP layer").
  int maxConnections = 1000;            // open connections in total
  int maxConnectionsPerAddress = 64;    // per peer address; 0 = no limit (behind a proxy: 0)
  int requestDeadlineSeconds = 10;      // first byte of a request to its last (request line, headers, body)
  int keepAliveIdleSeconds = 5;         // a connection without traffic for this long is closed
  int keepAliveMaxRequests = 1000;      // the response to the last one carries "Connection: close"
  int maxHeaderBytes = 16384;           // request line and all header lines together
  int maxHeaderLines = 64;
  int requestQueue = 256;               // complete requests waiting for a worker before "klaida:perkrauta" (503)
  int registrationsPerAddress = 20;  // live accounts per client address and game
  std::string clientAddressHeader;   // e.g. "X-Real-IP" behind a trusted reverse proxy; empty = peer address
  bool synchronousFull = true;       // SQLite synchronous=FULL (else NORMAL)
  int passwordCacheSeconds = 600;
  std::size_t passwordCacheEntries = 100000;
  int hashMemoryMiB = 256;           // memory all password hashes at once may take (64 MiB each)
  int maxConcurrentHashes = 0;       // 0 = as many as hash_memory_mib allows, at most one per processor core
  int hashWaitSeconds = 10;          // longest wait for a hashing slot before "klaida:perkrauta"
  int failedLoginsPerAddress = 30;   // wrong passwords per address and window; 0 = no limit
  int failedLoginWindowSeconds = 600;  // the window of failed_logins_per_address
  std::size_t archiveMaxFiles = 100000;  // per game
  std::size_t journalMaxEntries = 100000;
  bool accessLog = false;
  // Hash flood and archive quotas.
  int maxHashWaiters = 0;               // requests waiting for a hashing slot; 0 = 4 per slot (see hashLimits)
  int archiveUploadsPerName = 50;       // archived games per winner and game within 24 h; 0 = no limit
  int archiveUploadsPerAddress = 200;   // archived games per client address and game within 24 h; 0 = no limit
  int photoUploadsPerName = 20;         // photos stored per player and game within 24 h; 0 = no limit
  int photoUploadsPerAddress = 100;     // photos stored per client address and game within 24 h; 0 = no limit

  int newestVersion = 151;
  int lowestVersion = 151;
  std::string whatsNew = "Naujausia versija|Newest version";  // Windows-1257; "|" is a line break
  std::string programFile;  // empty = <data>/bendras/Quorvanta.exe

  GameSettings games[2];
  GameSettings& game(Game g) { return games[static_cast<int>(g)]; }
  const GameSettings& game(Game g) const { return games[static_cast<int>(g)]; }
};

struct ConfigResult {
  ServiceConfig config;
  std::vector<std::string> errors;  // "line N: ..." for every line that was refused
};

// Reads a config text over the defaults. Unknown keys and bad values are
// errors (the service refuses to start on them rather than run half-configured).
ConfigResult parseConfig(std::string_view text);

// One Argon2id run at libsodium's interactive level holds this much memory.
inline constexpr int HashMemoryMiB = 64;
inline constexpr int MinHashMemoryMiB = HashMemoryMiB;
inline constexpr int MaxHashMemoryMiB = 64 * HashMemoryMiB;

// How many password hashes run at once, and how many requests may wait for
// one (more are refused at once).
struct HashLimits {
  int slots = 1;
  std::size_t waiters = 0;
};
// Slots: as many as hash_memory_mib holds, at most max_concurrent_hashes (0:
// one per processor core). Waiters: max_hash_waiters (0: four per slot).
// Hashing requests and their waiters together hold at most three quarters
// of the request workers, whatever the machine: a quarter (at least one)
// stays for the requests that do not hash. (With threads = 1 the one worker
// hashes too.)
HashLimits hashLimits(const ServiceConfig& config, unsigned processorCores);

// The server-settings reply: five numbers, "host port", "join-organise", each
// followed by a backquote, then "*" and the news of the language (0 Lithuanian,
// 1 English).
std::string settingsReply(const GameSettings& settings, int language);

// The version reply: "0" when the client's version is at least the newest,
// else what's-new "^" newest "^" lowest allowed. A missing client version is
// treated as the oldest possible.
std::string versionReply(const ServiceConfig& config, std::optional<int> clientVersion);

// A decimal number as the settings allow it: optional "-", digits, at most one
// "." or "," with digits on both sides.
bool isDecimalText(std::string_view text);

}  // namespace qv::service
