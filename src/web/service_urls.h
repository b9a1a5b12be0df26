#pragma once
// The URL table of the web service: one base per game, a common base for the
// program version and download, and the addresses derived from them. Rebuilt
// whenever the game choice changes, so every later request of a session goes
// to the chosen game's scripts while the version check keeps the common base.
#include <string>
#include <string_view>

namespace qv::web {

// The game choice of the connect dialog; the values are the stored ones.
enum class GameChoice : int { Pool = 1, Snooker = 2 };

// The lobby channel of each game.
std::string_view lobbyChannel(GameChoice game);

// The version this client reports to the version check (three digits; a
// build for a release sets it with the CMake option QV_OWN_VERSION).
extern const int OwnVersion;

// What users see for a version number: its first digit, a point and the rest
// (151 -> "1.51").
std::string displayVersion(int version);

struct ServiceUrls {
  std::string poolBase;     // root + "php-pool/"
  std::string snookerBase;  // root + "php-snooker/"
  std::string commonBase;   // root + "bendras/"
  std::string serviceBase;  // poolBase or snookerBase, by the game choice

  std::string playerScript;      // serviceBase + "php/pool.php?"
  std::string tournamentScript;  // serviceBase + "php/trn.php?"
  std::string archiveUpload;     // serviceBase + "upload.php?zaide="
  std::string photoScript;       // serviceBase + "foto/uploadfoto.php?"

  // serviceBase + "php/nustatymai" + language code (0 Lithuanian, 1 English) + ".php"
  std::string serverSettings(int languageCode) const;
  // serviceBase + "foto/" + name + ".jpg"; the name is percent-encoded.
  std::string photoFile(std::string_view name) const;
  // serviceBase + "php/zurnalas.php?a=t&l=" + name; the name is percent-encoded.
  std::string journal(std::string_view name) const;
  // commonBase + "versija.php?versija=" + version
  std::string versionCheck(int version = OwnVersion) const;
  // commonBase + "../html/exedydis.php?a=baitais"
  std::string programSize() const;
  // commonBase + "Quorvanta.exe"
  std::string programFile() const;
};

// The default service root when none is configured.
inline constexpr std::string_view DefaultServiceRoot = "http://127.0.0.1:8080/";

// The table for a service root (e.g. "http://127.0.0.1:8080/"; a missing
// trailing "/" is added) and a game choice.
ServiceUrls buildServiceUrls(std::string_view serviceRoot, GameChoice game = GameChoice::Pool);

// The root to use: the configured one ($QUORVANTA_SERVICE_URL, passed in by
// the caller) when it is not empty, else the default; always ending in "/".
std::string serviceRootOr(std::string_view configured);

}  // namespace qv::web
