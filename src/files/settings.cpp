/*
 * Converts the settings between a struct and a fixed-size byte record, and loads, creates and
 * saves the file holding it. forEachInt and forEachText list the offsets once, and both directions
 * run through them with different callbacks; rectangles, the float and the reserved values are
 * handled separately. loadSettings accepts a record only if its size and marker are right, and
 * otherwise builds defaults and saves them at once. saveSettings sets the marker just before
 * serialising, so each record it writes passes that check.
 */
#include "settings.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "file_io.h"
#include "home.h"
#include "text/cp1257.h"
#include "text/messages.h"

namespace qv::files {
namespace {

namespace L = settings_layout;

constexpr std::array<std::int32_t, 4> ReservedValues{30, 10, 914, 722};

void putInt(SettingsBytes& b, std::size_t at, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  // Shifting out the lowest byte first makes the file independent of the machine's byte order: 848
  // is stored as the bytes 80, 3, 0, 0.
  for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>((u >> (8 * i)) & 0xFFu);
}

std::int32_t getInt(const SettingsBytes& b, std::size_t at) {
  std::uint32_t u = 0;
  for (std::size_t i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(b[at + i]) << (8 * i);
  return static_cast<std::int32_t>(u);
}

// At most width - 1 bytes, then NUL padding to the end of the area.
void putText(SettingsBytes& b, std::size_t at, std::size_t width, const std::string& s) {
  // strlen stops at a NUL inside the string, where getText would stop as well. The smaller of the
  // two lengths keeps the last byte of the area free for the terminator.
  const std::size_t n = std::min(std::strlen(s.c_str()), width - 1);
  std::memcpy(b.data() + at, s.data(), n);
  std::fill(b.begin() + static_cast<std::ptrdiff_t>(at + n), b.begin() + static_cast<std::ptrdiff_t>(at + width), 0);
}

// Up to the first NUL; an area without one (written by something else) is
// taken whole rather than read past.
std::string getText(const SettingsBytes& b, std::size_t at, std::size_t width) {
  const unsigned char* p = b.data() + at;
  const std::size_t n = static_cast<std::size_t>(std::find(p, p + width, 0) - p);
  return std::string(reinterpret_cast<const char*>(p), n);
}

void putRect(SettingsBytes& b, std::size_t at, const WindowRect& r) {
  putInt(b, at, r.left);
  putInt(b, at + 4, r.top);
  putInt(b, at + 8, r.width);
  putInt(b, at + 12, r.height);
}

WindowRect getRect(const SettingsBytes& b, std::size_t at) {
  // Braced initialisers are evaluated left to right and fill left, top, width and height in the
  // order putRect writes them.
  return {getInt(b, at), getInt(b, at + 4), getInt(b, at + 8), getInt(b, at + 12)};
}

// Every 32-bit field with its offset, so serialising and reading cannot drift apart.
template <typename S, typename F>
void forEachInt(S& s, F&& f) {
  // S is const Settings when writing and plain Settings when reading. A new 32-bit field needs a
  // line here: without one its bytes are written as zero and loading leaves the member at its
  // default.
  f(L::RememberLogin, s.rememberLogin);
  f(L::LobbyListOrder, s.lobbyListOrder);
  f(L::TournamentWindowListOrder, s.tournamentWindowListOrder);
  f(L::OrganiserListOrder, s.organiserListOrder);
  f(L::TournamentListSort, s.tournamentListSort);
  f(L::TournamentListMaximized, s.tournamentListMaximized);
  // The 13 widths take offsets 40 to 88 in steps of 4 and end at 92, where RecordKeeping begins.
  for (std::size_t i = 0; i < s.tournamentColumnWidths.size(); ++i)
    f(L::TournamentColumnWidths + 4 * i, s.tournamentColumnWidths[i]);
  f(L::RecordKeeping, s.recordKeeping);
  f(L::TurnNotify, s.turnNotify);
  f(L::ActivateOnTurn, s.activateOnTurn);
  f(L::ShowStatistics, s.showStatistics);
  f(L::ObserverKickSeconds, s.observerKickSeconds);
  f(L::NoObservers, s.noObservers);
  f(L::ConnectAtStart, s.connectAtStart);
  f(L::VersionDialog, s.versionDialog);
  f(L::FastDrawing, s.fastDrawing);
  f(L::UseOpenGL, s.useOpenGL);
  f(L::Language, s.language);
  f(L::PauseMs, s.pauseMsSetting);
  f(L::StepsPerFrame, s.stepsPerFrameSetting);
  f(L::GlReflections, s.glReflections);
  f(L::NotifyJoins, s.notifyJoins);
  f(L::NotifyGames, s.notifyGames);
  f(L::NotifyOffers, s.notifyOffers);
  f(L::ShowHints, s.showHints);
  f(L::LobbyMaximized, s.lobbyMaximized);
  f(L::UseProxy, s.useProxy);
  f(L::ProxyPort, s.proxyPort);
  f(L::GameChoice, s.gameChoice);
  f(L::TournamentNotices, s.tournamentNotices);
  f(L::TournamentRefreshSeconds, s.tournamentRefreshSeconds);
  f(L::RatingFilterFrom, s.ratingFilterFrom);
  f(L::RatingFilterTo, s.ratingFilterTo);
  f(L::RatingFilterOn, s.ratingFilterOn);
  f(L::IgnoreListOn, s.ignoreListOn);
  f(L::SoundOn, s.soundOn);
  f(L::Marker, s.marker);
}

template <typename S, typename F>
void forEachText(S& s, F&& f) {
  // The password area is absent from this list on purpose: writing must leave it zero, and reading
  // sends it to a separate field.
  f(L::LoginName, L::LoginNameWidth, s.loginName);
  f(L::AlternativeIrcServer, L::AlternativeIrcServerWidth, s.alternativeIrcServer);
  f(L::QuitReason, L::QuitReasonWidth, s.quitReason);
  f(L::RecordFolder, L::RecordFolderWidth, s.recordFolder);
  f(L::ProxyHost, L::ProxyHostWidth, s.proxyHost);
}

}  // namespace

SettingsBytes serializeSettings(const Settings& s) {
  SettingsBytes b{};
  forEachInt(s, [&](std::size_t at, std::int32_t v) { putInt(b, at, v); });
  forEachText(s, [&](std::size_t at, std::size_t width, const std::string& t) { putText(b, at, width, t); });
  putRect(b, L::TournamentListRect, s.tournamentListRect);
  putRect(b, L::LobbyRect, s.lobbyRect);
  for (std::size_t i = 0; i < ReservedValues.size(); ++i) putInt(b, L::Reserved + 4 * i, ReservedValues[i]);
  // Stores the float's bit pattern, not a rounded number, so it survives a save and load exactly;
  // 1.0f is written as 0x3F800000.
  putInt(b, L::AimSpread, static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(s.aimSpread)));
  // The password area stays zero: b was value-initialised.
  return b;
}

// Decodes every field even when the marker is wrong, so the caller must check markerValid before
// using the settings.
DecodedSettings deserializeSettings(const SettingsBytes& b) {
  DecodedSettings d;
  Settings& s = d.settings;
  forEachInt(s, [&](std::size_t at, std::int32_t& v) { v = getInt(b, at); });
  forEachText(s, [&](std::size_t at, std::size_t width, std::string& t) { t = getText(b, at, width); });
  s.tournamentListRect = getRect(b, L::TournamentListRect);
  s.lobbyRect = getRect(b, L::LobbyRect);
  s.aimSpread = std::bit_cast<float>(static_cast<std::uint32_t>(getInt(b, L::AimSpread)));
  // Kept outside Settings, so a later serializeSettings cannot write it back.
  d.legacyPassword = getText(b, L::Password, L::PasswordWidth);
  d.markerValid = s.marker == SettingsValidMarker;
  return d;
}

Settings defaultSettings(const SettingsEnvironment& env, const std::filesystem::path& home) {
  Settings s;
  const text::Language lang = text::languageForCountry(env.englishCountryName);
  // Must come before the text::message call below, which would otherwise use the previously
  // selected language.
  text::setLanguage(lang);
  s.language = static_cast<std::int32_t>(lang);
  // The order matters: the flag suppresses the test altogether, and an empty std::function is
  // never called, which would throw.
  s.useOpenGL = (!env.forceSoftDraw && env.openGlTest && env.openGlTest()) ? 1 : 0;
  s.loginName = env.computerName;
  s.quitReason = text::message(MessageDefaultQuitReason);
  // Appending an empty component gives the path a trailing slash.
  if (!storeRecordFolder(s, home / "games" / "")) s.recordFolder.clear();  // the browser then uses games/
  s.marker = SettingsValidMarker;
  return s;
}

std::filesystem::path recordFolderPath(const Settings& s) {
  return std::filesystem::path(text::cp1257ToUtf8(s.recordFolder));
}

bool storeRecordFolder(Settings& s, const std::filesystem::path& dir) {
  const std::optional<std::string> bytes = text::utf8ToCp1257Exact(dir.string());
  // A name of 199 bytes still fits the 200-byte area. One of 200 is refused, because putText would
  // cut off its last byte and the stored path would name another folder.
  if (!bytes || bytes->empty() || bytes->size() >= settings_layout::RecordFolderWidth) return false;
  s.recordFolder = *bytes;
  return true;
}

std::filesystem::path settingsPath() { return homeDir() / "settings.cfg"; }

SettingsLoadResult loadSettings(const std::filesystem::path& path, const SettingsEnvironment& env) {
  SettingsLoadResult r;
  // Read one byte more than a record so a longer file is seen as damaged.
  FileBytes file = readWholeFile(path, SettingsSize + 1);
  if (file.error == ReadError::Missing) {
    r.firstRun = true;
  } else if (!file.ok() || file.bytes.size() != SettingsSize) {
    r.wasDamaged = true;
  } else {
    SettingsBytes bytes{};
    std::memcpy(bytes.data(), file.bytes.data(), SettingsSize);
    DecodedSettings d = deserializeSettings(bytes);
    if (d.markerValid) {
      r.settings = std::move(d.settings);
      r.legacyPassword = std::move(d.legacyPassword);
      // This path leaves the message language alone, so applying settings.language is up to the
      // caller.
      return r;
    }
    r.wasDamaged = true;
  }
  if (r.wasDamaged) {
    // Message 101 is shown in the locale's language before the new file is made.
    text::setLanguage(text::languageForCountry(env.englishCountryName));
    // The new file replaces the damaged one atomically below.
    r.firstRun = true;
  }
  // The folder holding the settings file serves as home, so the default record folder lies beside
  // that file whatever path was passed in.
  r.settings = defaultSettings(env, path.parent_path());
  if (!env.forceSoftDraw) r.drawingMessage = r.settings.useOpenGL ? MessageOpenGlUsed : MessageSimpleDrawingUsed;
  // A failed save is only reported; the defaults in r.settings remain usable for this run.
  r.saveFailed = !saveSettings(path, r.settings);
  return r;
}

bool saveSettings(const std::filesystem::path& path, Settings& s) {
  // Changes the caller's object too, so memory and file agree: 15 becomes 30, while 0, negative
  // values and 30 or more stay as they are.
  if (s.tournamentRefreshSeconds >= 1 && s.tournamentRefreshSeconds <= 29) s.tournamentRefreshSeconds = 30;
  s.marker = SettingsValidMarker;
  const SettingsBytes b = serializeSettings(s);
  return writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

}  // namespace qv::files
