// "settings.cfg": the user's settings as one 848-byte record of little-endian
// 32-bit integers and NUL-terminated Windows-1257 texts at fixed offsets.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace qv::files {

inline constexpr std::size_t SettingsSize = 848;
inline constexpr std::int32_t SettingsValidMarker = 56789;
inline constexpr int MessageSettingsDamaged = 101;
inline constexpr int MessageOpenGlUsed = 98;
inline constexpr int MessageSimpleDrawingUsed = 99;
inline constexpr int MessageDefaultQuitReason = 100;

using SettingsBytes = std::array<unsigned char, SettingsSize>;

// Byte offsets and widths of the fields in the file.
namespace settings_layout {
inline constexpr std::size_t RememberLogin = 0;
inline constexpr std::size_t LobbyListOrder = 4;
inline constexpr std::size_t TournamentWindowListOrder = 8;
inline constexpr std::size_t OrganiserListOrder = 12;
inline constexpr std::size_t TournamentListSort = 16;
inline constexpr std::size_t TournamentListRect = 20;      // left, top, width, height
inline constexpr std::size_t TournamentListMaximized = 36;
inline constexpr std::size_t TournamentColumnWidths = 40;  // 13 values
inline constexpr std::size_t RecordKeeping = 92;
inline constexpr std::size_t TurnNotify = 96;
inline constexpr std::size_t ActivateOnTurn = 100;
inline constexpr std::size_t ShowStatistics = 104;
inline constexpr std::size_t ObserverKickSeconds = 108;
inline constexpr std::size_t NoObservers = 112;
inline constexpr std::size_t ConnectAtStart = 116;
inline constexpr std::size_t VersionDialog = 120;
inline constexpr std::size_t FastDrawing = 124;
inline constexpr std::size_t UseOpenGL = 128;
inline constexpr std::size_t Language = 132;
inline constexpr std::size_t PauseMs = 136;
inline constexpr std::size_t StepsPerFrame = 140;
inline constexpr std::size_t GlReflections = 144;
inline constexpr std::size_t NotifyJoins = 148;
inline constexpr std::size_t NotifyGames = 152;
inline constexpr std::size_t NotifyOffers = 156;
inline constexpr std::size_t ShowHints = 160;
inline constexpr std::size_t Reserved = 164;  // 4 values, written, never read
inline constexpr std::size_t LobbyRect = 180;  // left, top, width, height
inline constexpr std::size_t LobbyMaximized = 196;
inline constexpr std::size_t LoginName = 200;
inline constexpr std::size_t LoginNameWidth = 50;
inline constexpr std::size_t Password = 250;
inline constexpr std::size_t PasswordWidth = 50;
inline constexpr std::size_t AlternativeIrcServer = 300;
inline constexpr std::size_t AlternativeIrcServerWidth = 100;
inline constexpr std::size_t QuitReason = 400;
inline constexpr std::size_t QuitReasonWidth = 100;
inline constexpr std::size_t RecordFolder = 500;
inline constexpr std::size_t RecordFolderWidth = 200;
inline constexpr std::size_t ProxyHost = 700;
inline constexpr std::size_t ProxyHostWidth = 100;
inline constexpr std::size_t UseProxy = 800;
inline constexpr std::size_t ProxyPort = 804;
inline constexpr std::size_t GameChoice = 808;
inline constexpr std::size_t TournamentNotices = 812;
inline constexpr std::size_t TournamentRefreshSeconds = 816;
inline constexpr std::size_t RatingFilterFrom = 820;
inline constexpr std::size_t RatingFilterTo = 824;
inline constexpr std::size_t RatingFilterOn = 828;
inline constexpr std::size_t IgnoreListOn = 832;
inline constexpr std::size_t SoundOn = 836;
inline constexpr std::size_t AimSpread = 840;
inline constexpr std::size_t Marker = 844;
}  // namespace settings_layout

struct WindowRect {
  std::int32_t left = 0, top = 0, width = 0, height = 0;
  bool operator==(const WindowRect&) const = default;
};

// The in-memory settings record. Values are kept as stored; only the dialogs
// check ranges. Texts hold Windows-1257 bytes and are cut to their areas
// (width - 1 bytes and a NUL) when written.
struct Settings {
  std::int32_t rememberLogin = 1;
  std::int32_t lobbyListOrder = 1;
  std::int32_t tournamentWindowListOrder = 1;
  std::int32_t organiserListOrder = 1;
  std::int32_t tournamentListSort = -1;  // |value| = column, sign = direction
  WindowRect tournamentListRect{100, 50, 779, 599};
  std::int32_t tournamentListMaximized = 0;
  std::array<std::int32_t, 13> tournamentColumnWidths{50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50};
  std::int32_t recordKeeping = 1;  // 0 nothing, 1 games and chat, 2 games
  std::int32_t turnNotify = 0;     // 1 beep and flash, 2 beep, 3 flash, 0 none
  std::int32_t activateOnTurn = 0;
  std::int32_t showStatistics = 0;
  std::int32_t observerKickSeconds = 30;
  std::int32_t noObservers = 0;
  std::int32_t connectAtStart = 0;
  std::int32_t versionDialog = 1;
  std::int32_t fastDrawing = 0;
  std::int32_t useOpenGL = 0;
  std::int32_t language = 1;  // 0 Lithuanian, 1 English
  std::int32_t pauseMsSetting = 0;
  std::int32_t stepsPerFrameSetting = 12;
  std::int32_t glReflections = 1;
  std::int32_t notifyJoins = 1;
  std::int32_t notifyGames = 0;
  std::int32_t notifyOffers = 1;
  std::int32_t showHints = 1;
  WindowRect lobbyRect{50, 100, 840, 500};
  std::int32_t lobbyMaximized = 0;
  std::string loginName;
  // No password area in memory: the remembered password lives in the
  // keyring, and its 50 bytes in the file are always written as zeros.
  std::string alternativeIrcServer;
  std::string quitReason;
  std::string recordFolder;
  std::string proxyHost;
  std::int32_t useProxy = 0;
  std::int32_t proxyPort = 0;
  std::int32_t gameChoice = 1;  // 1 eight-ball, 2 snooker
  std::int32_t tournamentNotices = 1;
  std::int32_t tournamentRefreshSeconds = 120;
  std::int32_t ratingFilterFrom = 1000;
  std::int32_t ratingFilterTo = 3000;
  std::int32_t ratingFilterOn = 0;
  std::int32_t ignoreListOn = 0;
  std::int32_t soundOn = 1;
  float aimSpread = 0.0f;
  std::int32_t marker = SettingsValidMarker;

  bool operator==(const Settings&) const = default;
};

// The 848 bytes of a record (reserved fields with their fixed values, the
// password area zero-filled).
SettingsBytes serializeSettings(const Settings& s);

struct DecodedSettings {
  Settings settings;
  bool markerValid = false;
  // A password found in the file's password area (written by an old version).
  // It is taken once into the keyring by the caller; the next save empties
  // the area.
  std::string legacyPassword;
};
DecodedSettings deserializeSettings(const SettingsBytes& bytes);

// What a new settings file is made from; supplied by the program's shell.
struct SettingsEnvironment {
  std::string englishCountryName;  // QLocale's country, in English
  std::string computerName;        // the default login name
  bool forceSoftDraw = false;      // the "forcesoftdraw" flag
  // The OpenGL capability test, run only when a new file is created and
  // "forcesoftdraw" is not set.
  std::function<bool()> openGlTest;
};

// The defaults of a new file (also selects the message language, so the quit
// reason is message 100 in that language).
Settings defaultSettings(const SettingsEnvironment& env, const std::filesystem::path& home);

struct SettingsLoadResult {
  Settings settings;
  bool firstRun = false;   // a new file was made; show the drawing message:
  // 98 (OpenGL) or 99 (simple drawing) after the OpenGL test of a first run;
  // 0 when no test ran ("forcesoftdraw") or the file was loaded.
  int drawingMessage = 0;
  bool wasDamaged = false;  // show message 101 (in the locale's language) first
  bool saveFailed = false;  // the new file could not be written
  std::string legacyPassword;
};

// The record folder is a text of the record like the others (Windows-1257
// bytes); the file system names folders in UTF-8. These two are the only
// conversions between them.
std::filesystem::path recordFolderPath(const Settings& s);
// Stores `dir`; false (nothing stored) when the folder's name has a letter
// Windows-1257 lacks or does not fit the field, since it could not be found
// again from what would be stored.
bool storeRecordFolder(Settings& s, const std::filesystem::path& dir);

// homeDir() / "settings.cfg".
std::filesystem::path settingsPath();

// Loads the settings file, making it from the defaults when it is missing and
// replacing it when damaged (wrong marker or wrong size). Sets the message
// language on a first run or a damaged file.
SettingsLoadResult loadSettings(const std::filesystem::path& path, const SettingsEnvironment& env);

// Raises a tournament refresh of 1..29 seconds to 30, sets the marker and
// replaces the file atomically. False when it could not be written (the old
// file is then unchanged).
bool saveSettings(const std::filesystem::path& path, Settings& s);

}  // namespace qv::files
