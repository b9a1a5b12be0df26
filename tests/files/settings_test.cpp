/*
 * Drives the settings through their whole life: defaults on a first start, the fixed binary
 * layout, saving and loading, and recovery from damaged files or failed writes. Most tests build a
 * Settings value or raw bytes, pass them through saveSettings or spit, and compare what
 * loadSettings returns with the bytes on disk. The environment handed to loadSettings is faked, so
 * country, computer name and the OpenGL test are under the test's control. The message language is
 * global state that loading can change; the fixture's base sets it to English before each test.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>

#include "files/home.h"
#include "files/settings.h"
#include "text/cp1257.h"
#include "temp_home.h"

namespace qv::files {
namespace {

namespace L = settings_layout;

// Counts the runs of the OpenGL test, so that a test can tell a first start, which runs it, from a
// later one, which reads the saved answer.
class SettingsTest : public testing::TempHomeTest {
 protected:
  SettingsEnvironment env(std::string country = "Germany") {
    SettingsEnvironment e;
    e.englishCountryName = std::move(country);
    e.computerName = "kompas";
    // The lambda holds the fixture's this pointer, so an environment must not be used after its
    // test has ended.
    e.openGlTest = [this] {
      ++openGlTests;
      return true;
    };
    return e;
  }
  // Reads four bytes, lowest first, whatever the byte order of the machine. The step through
  // unsigned char stops bytes above 0x7F from being sign-extended: D5 DD 00 00 gives 0xDDD5 =
  // 56789.
  static std::int32_t intAt(const std::string& bytes, std::size_t at) {
    std::uint32_t u = 0;
    for (std::size_t i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return static_cast<std::int32_t>(u);
  }
  int openGlTests = 0;
};

// The record folder is stored as Windows-1257 bytes like every text of the
// file, and found again on the file system by its UTF-8 name.
TEST_F(SettingsTest, RecordFolderCrossesBetweenTheEncodings) {
  // The byte literal is split after \xDE because a hex escape takes as many hex digits as follow,
  // and the "a" of "aidimai" is one. A folder that is refused must leave the earlier "/before" in
  // place.
  const struct {
    const char* folder;  // UTF-8, as the file system names it
    bool stored;
    const char* bytes;   // what the settings field holds afterwards
  } cases[] = {
      {"/home/ona/\u017Daidimai/", true, "/home/ona/\xDE" "aidimai/"},
      {"/tmp/plain", true, "/tmp/plain"},
      {"/tmp/\u0418\u0433\u0440\u044B", false, "/before"},  // Cyrillic: not in the code page
      {"", false, "/before"},
  };
  for (const auto& c : cases) {
    Settings s;
    s.recordFolder = "/before";
    EXPECT_EQ(storeRecordFolder(s, c.folder), c.stored) << c.folder;
    EXPECT_EQ(s.recordFolder, c.bytes) << c.folder;
    if (c.stored) {
      EXPECT_EQ(recordFolderPath(s), std::filesystem::path(c.folder)) << c.folder;
    }
  }
  // Longer than the 200-byte field (with its NUL) would be cut and lost.
  Settings s;
  // The slash and 198 letters make 199 bytes, which with the NUL fill the 200-byte field. One
  // letter more leaves no room for the NUL and the folder is refused.
  EXPECT_TRUE(storeRecordFolder(s, "/" + std::string(198, 'x')));
  EXPECT_FALSE(storeRecordFolder(s, "/" + std::string(199, 'x')));

  // Saved and loaded, the folder comes back as the same name.
  ASSERT_TRUE(storeRecordFolder(s, home() / "\u017Daidimai"));
  ASSERT_TRUE(saveSettings(settingsPath(), s));
  const SettingsLoadResult r = loadSettings(settingsPath(), env());
  EXPECT_EQ(recordFolderPath(r.settings), home() / "\u017Daidimai");
}

TEST_F(SettingsTest, DefaultRecordFolderIsStoredInTheSettingsEncoding) {
  // The local name hides the fixture's home(), hence this->. Both accented letters exist in
  // Windows-1257, so this folder can be stored.
  const std::filesystem::path home = this->home() / "\u017Daid\u0117jas";
  const Settings s = defaultSettings(env(), home);
  EXPECT_EQ(s.recordFolder, text::utf8ToCp1257((home / "games").string() + "/"));
  EXPECT_NE(s.recordFolder.find('\xDE'), std::string::npos);
  // Paths compare element by element, and the stored text ends in a slash. The empty last
  // component gives the expected path the same trailing slash; without it the two would differ.
  EXPECT_EQ(recordFolderPath(s), home / "games" / "");
}

TEST_F(SettingsTest, FirstRunWritesTheDefaults) {
  const auto path = settingsPath();
  EXPECT_EQ(path, home() / "settings.cfg");
  SettingsLoadResult r = loadSettings(path, env());
  EXPECT_TRUE(r.firstRun);
  EXPECT_FALSE(r.wasDamaged);
  EXPECT_FALSE(r.saveFailed);
  EXPECT_EQ(openGlTests, 1);
  EXPECT_EQ(r.drawingMessage, MessageOpenGlUsed);

  const Settings& s = r.settings;
  EXPECT_EQ(s.language, 1);
  EXPECT_EQ(s.useOpenGL, 1);
  EXPECT_EQ(s.loginName, "kompas");
  EXPECT_EQ(s.quitReason, text::messageIn(text::Language::English, MessageDefaultQuitReason));
  EXPECT_EQ(s.recordFolder, (home() / "games").string() + "/");
  EXPECT_EQ(s.tournamentListSort, -1);
  EXPECT_EQ(s.tournamentListRect, (WindowRect{100, 50, 779, 599}));
  EXPECT_EQ(s.lobbyRect, (WindowRect{50, 100, 840, 500}));
  EXPECT_EQ(s.stepsPerFrameSetting, 12);
  EXPECT_EQ(s.observerKickSeconds, 30);
  EXPECT_EQ(s.tournamentRefreshSeconds, 120);
  EXPECT_EQ(s.ratingFilterTo, 3000);
  EXPECT_EQ(s.marker, SettingsValidMarker);

  const std::string raw = slurp(path);
  ASSERT_EQ(raw.size(), SettingsSize);
  EXPECT_EQ(intAt(raw, L::Marker), 56789);
  EXPECT_EQ(intAt(raw, 164), 30);
  EXPECT_EQ(intAt(raw, 168), 10);
  EXPECT_EQ(intAt(raw, 172), 914);
  EXPECT_EQ(intAt(raw, 176), 722);

  // The second start reads the file and runs no test.
  SettingsLoadResult again = loadSettings(path, env());
  // The file written by the first load must satisfy the second, so firstRun is off, no drawing
  // message is due and the counter stays at 1.
  EXPECT_FALSE(again.firstRun);
  EXPECT_EQ(again.drawingMessage, 0);
  EXPECT_EQ(again.settings, s);
  EXPECT_EQ(openGlTests, 1);
}

TEST_F(SettingsTest, LithuaniaAndForceSoftDraw) {
  SettingsEnvironment e = env("LITHUANIA");
  // With soft drawing forced the OpenGL test must not run at all, which the counter of 0 shows.
  // The country is spelt in capitals and still selects language 0.
  e.forceSoftDraw = true;
  SettingsLoadResult r = loadSettings(settingsPath(), e);
  EXPECT_EQ(r.settings.language, 0);
  EXPECT_EQ(text::language(), text::Language::Lithuanian);
  EXPECT_EQ(r.settings.quitReason, text::messageIn(text::Language::Lithuanian, MessageDefaultQuitReason));
  EXPECT_EQ(r.settings.useOpenGL, 0);
  EXPECT_EQ(openGlTests, 0);
}

TEST_F(SettingsTest, DamagedFileIsReplacedByDefaults) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The size is right here, so the marker alone gives the damage away: its bytes read 0x07070707
  // instead of 56789. The other cases fail by their length.
  std::string wrongMarker(SettingsSize, '\x07');
  const Case cases[] = {{"wrong marker", wrongMarker},
                        {"short", std::string(100, '\0')},
                        {"long", std::string(SettingsSize + 1, '\0')},
                        {"empty", ""}};
  for (const Case& c : cases) {
    spit(settingsPath(), c.bytes);
    // Starting from the wrong language shows that loading itself switches to the one for Poland,
    // and does so for each case.
    text::setLanguage(text::Language::Lithuanian);
    SettingsLoadResult r = loadSettings(settingsPath(), env("Poland"));
    EXPECT_TRUE(r.wasDamaged) << c.what;
    EXPECT_TRUE(r.firstRun) << c.what;
    EXPECT_EQ(text::language(), text::Language::English) << c.what;  // message 101 in the locale's language
    EXPECT_EQ(r.settings.loginName, "kompas") << c.what;
    const std::string raw = slurp(settingsPath());
    ASSERT_EQ(raw.size(), SettingsSize) << c.what;
    EXPECT_EQ(intAt(raw, L::Marker), SettingsValidMarker) << c.what;
  }
}

TEST_F(SettingsTest, FieldsSitAtTheirOffsets) {
  Settings s;
  s.rememberLogin = 0;
  // The widths are four bytes apart, so index 12 found at offset 88 puts index 0 at 88 - 48 = 40.
  // recordKeeping follows directly at 92.
  s.tournamentColumnWidths[12] = 77;
  s.recordKeeping = 2;
  s.language = 0;
  s.stepsPerFrameSetting = 499;
  s.lobbyRect = {-5, 6, 700, 400};
  s.loginName = "Jonas";
  s.proxyHost = "proxy.lt";
  s.proxyPort = 3128;
  s.gameChoice = 2;
  s.soundOn = 0;
  s.aimSpread = 1.5f;
  const SettingsBytes b = serializeSettings(s);
  const std::string raw(reinterpret_cast<const char*>(b.data()), b.size());
  EXPECT_EQ(intAt(raw, 0), 0);
  EXPECT_EQ(intAt(raw, 88), 77);
  EXPECT_EQ(intAt(raw, 92), 2);
  EXPECT_EQ(intAt(raw, 132), 0);
  EXPECT_EQ(intAt(raw, 140), 499);
  // The rectangle takes four integers from offset 180: -5, 6, 700 and 400 at 180, 184, 188 and
  // 192. The negative one also checks that the sign survives.
  EXPECT_EQ(intAt(raw, 180), -5);
  EXPECT_EQ(intAt(raw, 192), 400);
  EXPECT_EQ(raw.substr(200, 6), std::string("Jonas\0", 6));
  EXPECT_EQ(raw.substr(700, 9), std::string("proxy.lt\0", 9));
  EXPECT_EQ(intAt(raw, 804), 3128);
  EXPECT_EQ(intAt(raw, 808), 2);
  EXPECT_EQ(intAt(raw, 836), 0);
  EXPECT_EQ(intAt(raw, 840), 0x3FC00000);  // 1.5f
  EXPECT_EQ(raw.substr(844, 4), std::string("\xD5\xDD\x00\x00", 4));  // 56789 little-endian
  EXPECT_EQ(raw.substr(250, 50), std::string(50, '\0'));             // no password, ever

  const DecodedSettings d = deserializeSettings(b);
  EXPECT_TRUE(d.markerValid);
  EXPECT_EQ(d.settings, s);
}

TEST_F(SettingsTest, TextsAreCutToTheirAreas) {
  Settings s;
  // The login name has the 50 bytes from 200 to 249, so 49 letters stay and the NUL lands on 249.
  // The quit reason keeps 99 of its 100 letters in the same way, while 199 letters just fit the
  // record folder.
  s.loginName = std::string(80, 'L');
  s.quitReason = std::string(100, 'q');
  s.recordFolder = std::string(199, 'f');
  // The explicit length 10 keeps the NUL inside the string. What follows it is lost on the way
  // through the bytes, and "irc" comes back.
  s.alternativeIrcServer = std::string("irc\0hidden", 10);
  const SettingsBytes b = serializeSettings(s);
  EXPECT_EQ(b[200 + 48], 'L');
  EXPECT_EQ(b[200 + 49], 0);
  EXPECT_EQ(b[250], 0);  // the next area is untouched
  EXPECT_EQ(b[400 + 99], 0);
  EXPECT_EQ(b[500 + 198], 'f');
  EXPECT_EQ(b[500 + 199], 0);
  const Settings back = deserializeSettings(b).settings;
  EXPECT_EQ(back.loginName, std::string(49, 'L'));
  EXPECT_EQ(back.quitReason, std::string(99, 'q'));
  EXPECT_EQ(back.recordFolder, s.recordFolder);
  EXPECT_EQ(back.alternativeIrcServer, "irc");

  // An area with no NUL at all (not written by us) is read to its end only.
  SettingsBytes full = b;
  // Fills the login area to its last byte. Reading must stop after 50 letters by the size of the
  // area, as no NUL would stop it.
  std::memset(full.data() + 200, 'x', 50);
  EXPECT_EQ(deserializeSettings(full).settings.loginName, std::string(50, 'x'));
}

TEST_F(SettingsTest, OldPasswordIsHandedOverOnceAndNeverWrittenBack) {
  Settings s;
  SettingsBytes b = serializeSettings(s);
  // Settings has no field that writes this area, so the password is planted in the serialized
  // bytes. Seven bytes are copied without a NUL; the zeros already there end the text.
  std::memcpy(b.data() + 250, "slaptas", 7);
  spit(settingsPath(), std::string(reinterpret_cast<const char*>(b.data()), b.size()));
  SettingsLoadResult r = loadSettings(settingsPath(), env());
  EXPECT_EQ(r.legacyPassword, "slaptas");
  ASSERT_TRUE(saveSettings(settingsPath(), r.settings));
  EXPECT_EQ(slurp(settingsPath()).substr(250, 50), std::string(50, '\0'));
  EXPECT_EQ(loadSettings(settingsPath(), env()).legacyPassword, "");
}

TEST_F(SettingsTest, TournamentRefreshBelowThirtyIsRaisedWhenSaved) {
  // Zero is kept as it is, while 1 to 29 are raised to 30. The higher values pass unchanged.
  for (const auto& [given, saved] : {std::pair{10, 30}, std::pair{0, 0}, std::pair{1, 30}, std::pair{29, 30},
                                     std::pair{30, 30}, std::pair{3600, 3600}}) {
    Settings s;
    s.tournamentRefreshSeconds = given;
    ASSERT_TRUE(saveSettings(settingsPath(), s));
    EXPECT_EQ(loadSettings(settingsPath(), env()).settings.tournamentRefreshSeconds, saved) << given;
  }
}

TEST_F(SettingsTest, StaleTemporaryFileDoesNotDisturbASave) {
  Settings s;
  s.loginName = "first";
  ASSERT_TRUE(saveSettings(settingsPath(), s));
  // A leftover of an interrupted save, named like a temporary file beside the settings. The next
  // save must neither fail on it nor pick up its content.
  spit(home() / ".settings.cfg.AAAAAA", "half written");
  s.loginName = "second";
  ASSERT_TRUE(saveSettings(settingsPath(), s));
  EXPECT_EQ(loadSettings(settingsPath(), env()).settings.loginName, "second");
}

TEST_F(SettingsTest, FailedWriteKeepsThePreviousFileWhole) {
  Settings s;
  s.loginName = "kept";
  ASSERT_TRUE(saveSettings(settingsPath(), s));
  const std::string before = slurp(settingsPath());

  // The disk "fills up" in the middle of the write: the file size limit stops
  // the temporary file at 100 bytes (works for root too).
  struct sigaction ignore {}, old {};
  // Writing past the size limit raises SIGXFSZ, whose default action ends the process. When it is
  // ignored the write fails with an error instead, and saveSettings can report it.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &old);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // Lowering the soft limit alone lets an ordinary user raise it again afterwards. 100 bytes is
  // well below the settings size, so the write breaks off in the middle.
  small.rlim_cur = 100;
  ::setrlimit(RLIMIT_FSIZE, &small);
  s.loginName = "lost";
  // The result is kept and checked after both restores, so that the test framework never writes
  // its own output under the lowered limit.
  const bool ok = saveSettings(settingsPath(), s);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::sigaction(SIGXFSZ, &old, nullptr);

  EXPECT_FALSE(ok);
  EXPECT_EQ(slurp(settingsPath()), before);
  // No temporary file is left behind.
  int files = 0;
  // Counts what is in the home folder: one entry means that just the settings file is there.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(home())) ++files;
  EXPECT_EQ(files, 1);
}

TEST_F(SettingsTest, ReadOnlyFolderKeepsThePreviousFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  Settings s;
  ASSERT_TRUE(saveSettings(settingsPath(), s));
  const std::string before = slurp(settingsPath());
  std::filesystem::permissions(home(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  s.loginName = "lost";
  EXPECT_FALSE(saveSettings(settingsPath(), s));
  // Write permission has to come back before the temporary folder is removed, since its entries
  // cannot be deleted without it.
  std::filesystem::permissions(home(), std::filesystem::perms::owner_all);
  EXPECT_EQ(slurp(settingsPath()), before);
}

}  // namespace
}  // namespace qv::files
