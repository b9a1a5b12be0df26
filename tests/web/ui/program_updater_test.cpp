// The program update against real reference services of the test's own
// (configured with a newer version), with builds signed and published by the
// service's command line: a signed build installs and starts; tampered,
// foreign-key, older and short downloads and a bad size reply are refused,
// told to the user, and leave nothing where it could run.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <QColor>
#include <cstdlib>
#include <fstream>

#include "web/build_signature.h"
#include "web/program_update.h"
#include "web/ui/program_updater.h"
#include "web_ui_fixture.h"

extern char** environ;

namespace qv::web::testing {
namespace {

using update::UpdateNeed;

// A process that has already ended, for the hand-over script to wait for.
long endedProcess() {
  pid_t pid = -1;
  char* argv[] = {const_cast<char*>("/bin/true"), nullptr};
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) return 999999999;
  waitpid(pid, nullptr, 0);
  return pid;
}

struct RecordingHost : UpdateHost {
  bool gameInProgress() override { return gameRunning; }
  void reportGameAsDraw() override {
    drawReported = true;
    gameRunning = false;
  }
  bool gameTableVisible() override { return tableVisible; }
  void appendGameChat(const QString& line, const QColor& colour) override {
    gameChat.push_back(line);
    gameChatRed = colour == QColor(Qt::red);
  }
  void appendLobbyChat(const QString& line, const QColor& colour) override {
    lobbyChat.push_back(line);
    lobbyChatRed = colour == QColor(Qt::red);
  }
  void quitLobby(const std::string& reason) override { quitReasons.push_back(reason); }
  bool versionDialogOn() override { return versionDialog; }
  std::string loginName() override { return "Jonas"; }
  void downloadStarting(std::uint64_t expectedBytes) override {
    if (beforeDownload) beforeDownload(expectedBytes);
  }
  long processToAwait() override { return awaited; }
  bool startHandOver(const std::filesystem::path& script) override {
    handOverScript = script;
    return true;
  }
  void endProgram() override { ended = true; }

  bool gameRunning = false;
  bool tableVisible = false;
  bool versionDialog = true;
  bool drawReported = false;
  bool ended = false;
  bool gameChatRed = false;
  bool lobbyChatRed = false;
  long awaited = endedProcess();
  std::vector<QString> gameChat, lobbyChat;
  std::vector<std::string> quitReasons;
  std::filesystem::path handOverScript;
  std::function<void(std::uint64_t)> beforeDownload;
};

constexpr const char* OldProgram = "#!/bin/sh\necho old > \"$(dirname \"$0\")/started-version\"\n";

// Public: the cases of a table make their builds through it.
class ProgramUpdateTest : public WebUiTest {
 public:
  void SetUp() override {
    WebUiTest::SetUp();
    ASSERT_TRUE(signing::startSodium());
    ASSERT_FALSE(work_.path().empty());
    signing::generateKeyPair(publicKey_, secretKey_);
    keyFile_ = work_.path() / "publisher.key";
    writeKey(keyFile_, secretKey_);
    programDir_ = work_.path() / "program";
    std::filesystem::create_directories(programDir_);
    test::spit(programDir_ / "quorvanta", OldProgram);
    std::filesystem::permissions(programDir_ / "quorvanta", std::filesystem::perms::owner_all);
    build_ = test::slurp(QV_FAKE_BUILD);
    ASSERT_FALSE(build_.empty());
  }
  void TearDown() override {
    // The link's keep-alive connection first, or a service waits it out.
    link_.reset();
    for (auto& service : services_) service->stop();
    WebUiTest::TearDown();
  }

  static void writeKey(const std::filesystem::path& path, const signing::SecretKey& key) {
    test::spit(path, signing::hexOf(key) + "\n");
    ::chmod(path.c_str(), 0600);
  }
  static int runService(const std::string& arguments) {
    const int status = std::system((std::string(QV_SERVICE_EXE) + " " + arguments + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // `bytes` written to `file` and signed there as `version` with `key`.
  void signedFile(const std::filesystem::path& file, const std::string& bytes, int version,
                  const std::filesystem::path& key) {
    test::spit(file, bytes);
    ASSERT_EQ(runService("--sign-build '" + file.string() + "' --key '" + key.string() + "' --build-version " +
                         std::to_string(version)),
              0);
  }
  void publish(const std::filesystem::path& file, const std::filesystem::path& data) {
    ASSERT_EQ(runService("--publish-build '" + file.string() + "' --data '" + data.string() + "'"), 0);
  }
  // A service offering `newest` (lowest allowed `lowest`) from `data`, or
  // from `programFile` when given; `link_` talks to it.
  void startService(int newest, int lowest, const std::filesystem::path& data,
                    const std::filesystem::path& programFile = {}) {
    const std::filesystem::path config = data.string() + ".conf";
    std::string text = "[version]\nnewest = " + std::to_string(newest) + "\nlowest = " + std::to_string(lowest) +
                       "\nwhats_new = Greitesnis|Faster\n";
    if (!programFile.empty()) text += "program_file = " + programFile.string() + "\n";
    test::spit(config, text);
    services_.push_back(
        std::make_unique<test::ServiceProcess>(QV_SERVICE_EXE, data.string(), std::vector<std::string>{"--config", config.string()}));
    ASSERT_TRUE(services_.back()->start());
    link_ = makeLink(services_.back()->url());
  }
  ProgramUpdater updater() {
    UpdatePaths paths{programDir_, "quorvanta", home_};
    return ProgramUpdater(*link_, host_, paths, {signing::builtInPublicKey(), publicKey_});
  }
  void expectNothingWritten(const char* why) {
    EXPECT_FALSE(std::filesystem::exists(programDir_ / "quorvanta.update")) << why;
    EXPECT_FALSE(std::filesystem::exists(programDir_ / "quorvanta-update.sh")) << why;
    EXPECT_EQ(test::slurp(programDir_ / "quorvanta"), OldProgram) << why;
    EXPECT_TRUE(host_.handOverScript.empty()) << why;
    EXPECT_FALSE(host_.ended) << why;
  }

  test::TempDir work_{"qvupdate"};
  signing::PublicKey publicKey_{};
  signing::SecretKey secretKey_{};
  std::filesystem::path keyFile_;
  std::filesystem::path programDir_;
  std::string build_;
  RecordingHost host_;
  std::vector<std::unique_ptr<test::ServiceProcess>> services_;
};

// The whole way: the offer in the chat and as a question, the login note,
// the warning, the lobby left, the download checked and written, and the
// script that puts the new build in place and starts it.
TEST_F(ProgramUpdateTest, SignedBuildInstallsAndStarts) {
  const std::filesystem::path data = work_.path() / "data";
  signedFile(work_.path() / "build", build_, 152, keyFile_);
  publish(work_.path() / "build", data);
  startService(152, 150, data);
  answer_ = ui::DialogResult::Yes;

  ProgramUpdater updates = updater();
  EXPECT_EQ(updates.checkVersion(), UpdateOutcome::HandedOver);
  ASSERT_EQ(host_.lobbyChat.size(), 1u);
  EXPECT_TRUE(host_.lobbyChat[0].startsWith("New version 1.52 of Quorvanta is available (current is 1.51)."));
  EXPECT_TRUE(host_.lobbyChat[0].endsWith("Greitesnis\nFaster"));
  EXPECT_TRUE(host_.lobbyChatRed);
  EXPECT_EQ(shownMessages(), (std::vector<int>{110, 106}));
  EXPECT_EQ(host_.quitReasons, std::vector<std::string>{"version update"});
  const std::string note = test::slurp(home_ / "login.txt");
  EXPECT_NE(note.find("user name: Jonas"), std::string::npos);
  EXPECT_EQ(note.find("password:"), std::string::npos);

  const std::filesystem::path update = programDir_ / "quorvanta.update";
  EXPECT_EQ(test::slurp(update), build_);
  EXPECT_EQ(std::filesystem::status(update).permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0755));
  ASSERT_EQ(host_.handOverScript, programDir_ / "quorvanta-update.sh");
  EXPECT_TRUE(host_.ended);

  // What the script does once this program has ended.
  const std::string run = "/bin/sh '" + host_.handOverScript.string() + "'";
  ASSERT_EQ(std::system(run.c_str()), 0);
  EXPECT_EQ(test::slurp(programDir_ / "quorvanta"), build_);
  EXPECT_FALSE(std::filesystem::exists(update));
  EXPECT_EQ(test::slurp(programDir_ / "started-version"), "152\n");
  // The new build's start-up finds the script and its version.
  const std::optional<int> target = update::handOverTarget(test::slurp(host_.handOverScript));
  EXPECT_TRUE(update::updateInstalled(target, 152));
  EXPECT_FALSE(update::updateInstalled(target, 151));
}

// Every kind of bad download is refused before anything is written.
TEST_F(ProgramUpdateTest, BadDownloadsAreRefusedAndTold) {
  signing::PublicKey strangerPublic{};
  signing::SecretKey strangerSecret{};
  signing::generateKeyPair(strangerPublic, strangerSecret);
  const std::filesystem::path strangerKey = work_.path() / "stranger.key";
  writeKey(strangerKey, strangerSecret);

  const struct Case {
    const char* name;
    // Makes the served program; returns the program_file to serve, or
    // nothing to publish into the data folder.
    std::function<std::filesystem::path(ProgramUpdateTest&, const std::filesystem::path& dir)> serve;
    int message;
  } cases[] = {
      {"a tampered byte",
       [](ProgramUpdateTest& t, const std::filesystem::path& dir) {
         t.signedFile(dir / "build", t.build_, 152, t.keyFile_);
         std::string tampered = t.build_;
         tampered[tampered.size() / 2] ^= 0x01;
         test::spit(dir / "build", tampered);
         t.publish(dir / "build", dir / "data");
         return std::filesystem::path();
       },
       update::MsgVerificationFailed},
      {"a key the client does not trust",
       [&strangerKey](ProgramUpdateTest& t, const std::filesystem::path& dir) {
         t.signedFile(dir / "build", t.build_, 152, strangerKey);
         t.publish(dir / "build", dir / "data");
         return std::filesystem::path();
       },
       update::MsgVerificationFailed},
      {"an older signed build",
       [](ProgramUpdateTest& t, const std::filesystem::path& dir) {
         t.signedFile(dir / "build", t.build_ + "older", 151, t.keyFile_);
         t.publish(dir / "build", dir / "data");
         return std::filesystem::path();
       },
       update::MsgVerificationFailed},
      {"a download shorter than the size reply",
       [](ProgramUpdateTest& t, const std::filesystem::path& dir) {
         t.signedFile(dir / "build", t.build_, 152, t.keyFile_);
         // The file shrinks between the size reply and the download.
         t.host_.beforeDownload = [&t, file = dir / "build"](std::uint64_t) {
           test::spit(file, t.build_.substr(0, t.build_.size() / 3));
         };
         return dir / "build";
       },
       update::MsgDownloadIncomplete},
      {"a size reply of nothing",
       [](ProgramUpdateTest& t, const std::filesystem::path& dir) {
         t.signedFile(dir / "build", "", 152, t.keyFile_);
         return dir / "build";
       },
       update::MsgBadSizeReply},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path dir = work_.path() / ("case" + std::to_string(n++));
    std::filesystem::create_directories(dir);
    host_ = RecordingHost{};
    requests_.clear();
    const std::filesystem::path programFile = c.serve(*this, dir);
    startService(152, 150, dir / "data", programFile);
    ProgramUpdater updates = updater();
    EXPECT_EQ(updates.downloadAndInstall(152), UpdateOutcome::Refused);
    EXPECT_EQ(shownMessages(), std::vector<int>{c.message});
    EXPECT_EQ(currentWaitBox(), nullptr);
    EXPECT_TRUE(host_.quitReasons.empty()) << "a refused update left the lobby";
    expectNothingWritten(c.name);
  }
}

// The questions and lines of each kind of offer, answered through recorded
// message boxes.
TEST_F(ProgramUpdateTest, OffersAndAnswers) {
  const struct Case {
    const char* name;
    int newest, lowest;
    bool versionDialog, gameRunning, tableVisible;
    ui::DialogResult answer;
    UpdateOutcome outcome;
    std::vector<int> messages;
    std::vector<std::string> quits;
    std::size_t lobbyLines, gameLines;
  } cases[] = {
      {"up to date", 151, 151, true, false, false, ui::DialogResult::Yes, UpdateOutcome::NoUpdate, {}, {}, 0, 0},
      {"optional, dialog off: only the line", 152, 150, false, false, false, ui::DialogResult::Yes,
       UpdateOutcome::Declined, {}, {}, 1, 0},
      {"optional, declined", 152, 151, true, false, false, ui::DialogResult::No, UpdateOutcome::Declined, {110}, {}, 1, 0},
      {"required, declined", 152, 152, true, false, false, ui::DialogResult::No, UpdateOutcome::Declined, {105},
       {"version too old"}, 0, 0},
      {"required during a game", 152, 152, false, true, true, ui::DialogResult::No, UpdateOutcome::Declined, {105},
       {"version too old"}, 0, 1},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_ = RecordingHost{};
    host_.versionDialog = c.versionDialog;
    host_.gameRunning = c.gameRunning;
    host_.tableVisible = c.tableVisible;
    requests_.clear();
    answer_ = c.answer;
    startService(c.newest, c.lowest, work_.path() / ("offer" + std::to_string(n++)));
    ProgramUpdater updates = updater();
    EXPECT_EQ(updates.checkVersion(), c.outcome);
    EXPECT_EQ(shownMessages(), c.messages);
    EXPECT_EQ(host_.quitReasons, c.quits);
    EXPECT_EQ(host_.lobbyChat.size(), c.lobbyLines);
    ASSERT_EQ(host_.gameChat.size(), c.gameLines);
    if (c.gameLines > 0) {
      EXPECT_EQ(host_.gameChat[0], QString("Game was finished draw(version is too old)"));
      EXPECT_TRUE(host_.gameChatRed);
    }
    EXPECT_EQ(host_.drawReported, c.gameRunning);
    EXPECT_EQ(currentWaitBox(), nullptr);
    expectNothingWritten(c.name);
  }
}

// An unreachable service: message 48 once and nothing else.
TEST_F(ProgramUpdateTest, UnreachableServiceShowsMessage48Once) {
  link_ = makeLink(unreachableServiceRoot());
  ProgramUpdater updates = updater();
  EXPECT_EQ(updates.checkVersion(), UpdateOutcome::NoUpdate);
  EXPECT_EQ(shownMessages(), std::vector<int>{48});
  expectNothingWritten("unreachable");
}

// Keys added through the environment or the home folder's list are trusted
// beside the built-in one; nothing removes the built-in key.
TEST_F(ProgramUpdateTest, TrustedKeysComeFromTheSettingOnlyAsAdditions) {
  EXPECT_EQ(trustedBuildKeys(home_), std::vector<signing::PublicKey>{signing::builtInPublicKey()});
  test::spit(home_ / "update_keys.txt", "# test key\n" + signing::hexOf(publicKey_) + "\nnot-a-key\n");
  ::setenv("QUORVANTA_UPDATE_KEYS", signing::hexOf(signing::builtInPublicKey()).c_str(), 1);
  const std::vector<signing::PublicKey> keys = trustedBuildKeys(home_);
  ::unsetenv("QUORVANTA_UPDATE_KEYS");
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0], signing::builtInPublicKey());
  EXPECT_EQ(keys[2], publicKey_);
}

// A new file is made only where none exists, and never through a link.
TEST_F(ProgramUpdateTest, NewFilesAreCreatedExclusively) {
  const std::filesystem::path target = work_.path() / "elsewhere";
  test::spit(target, "keep");
  const std::filesystem::path link = work_.path() / "linked";
  std::filesystem::create_symlink(target, link);
  EXPECT_TRUE(writeNewFile(link, "evil", 0755).has_value());
  EXPECT_EQ(test::slurp(target), "keep");
  EXPECT_FALSE(writeNewFile(work_.path() / "fresh", "ok", 0755).has_value());
  EXPECT_TRUE(writeNewFile(work_.path() / "fresh", "again", 0755).has_value());
  EXPECT_EQ(test::slurp(work_.path() / "fresh"), "ok");
}

}  // namespace
}  // namespace qv::web::testing
