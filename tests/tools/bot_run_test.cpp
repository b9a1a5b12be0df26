// quorvanta-bot as users run it: the real executable against the reference
// service of the CTest fixture and a real ngircd. Each test waits for exits
// and log events, never for a fixed time.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>
#include <string>
#include <vector>

#include "irc/commands.h"
#include "irc/message.h"
#include "irc/net/irc_socket.h"
#include "support/ngircd_server.h"
#include "irc/nick.h"
#include "support/files.h"
#include "support/service_fixture.h"
#include "support/unique_names.h"

namespace {

using qv::test::fixtureServiceRoot;
using qv::test::uniqueName;

constexpr int ExitWaitMs = 45000;  // only reached when a bot hangs

// One bot process and its log.
class BotProcess {
 public:
  BotProcess(const std::filesystem::path& log, const QStringList& args, const QString& tempDir = {}) : log_(log) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!tempDir.isEmpty()) env.insert("TMPDIR", tempDir);
    // The service counts registrations per client address: each test is a
    // client of its own.
    env.insert("QUORVANTA_SERVICE_CLIENT", QString::fromStdString("bot-" + qv::test::uniqueLetters(12)));
    process_.setProcessEnvironment(env);
    process_.setProgram(QV_BOT_EXE);
    process_.setArguments(args + QStringList{"--log", QString::fromStdString(log.string())});
    process_.start();
  }
  ~BotProcess() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  // The exit status, or -1 when it did not end in time or crashed.
  int waitForExit() {
    if (!process_.waitForFinished(ExitWaitMs) || process_.exitStatus() != QProcess::NormalExit) return -1;
    return process_.exitCode();
  }
  std::string errors() { return process_.readAllStandardError().toStdString(); }

  // Every line of the log, each of which must be a JSON object with
  // "event" and an ISO 8601 UTC "time" with milliseconds.
  std::vector<QJsonObject> events() const {
    static const QRegularExpression isoTime(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)");
    std::vector<QJsonObject> out;
    const QList<QByteArray> lines = QByteArray::fromStdString(qv::test::slurp(log_)).split('\n');
    for (const QByteArray& line : lines) {
      if (line.isEmpty()) continue;
      QJsonParseError error{};
      const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
      EXPECT_TRUE(doc.isObject()) << line.toStdString() << ": " << error.errorString().toStdString();
      const QJsonObject object = doc.object();
      EXPECT_TRUE(object.value("event").isString()) << line.toStdString();
      EXPECT_TRUE(isoTime.match(object.value("time").toString()).hasMatch()) << line.toStdString();
      out.push_back(object);
    }
    return out;
  }
  std::vector<QJsonObject> events(const char* name) const {
    std::vector<QJsonObject> out;
    for (const QJsonObject& e : events())
      if (e.value("event").toString() == name) out.push_back(e);
    return out;
  }

 private:
  std::filesystem::path log_;
  QProcess process_;
};

class BotRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(irc_.running()) << "ngircd did not start";
    root_ = fixtureServiceRoot();
    ASSERT_FALSE(root_.empty()) << "the service fixture left no URL";
  }
  QStringList common(const std::string& name, const char* bind) const {
    return {"--game", "pool", "--name", QString::fromStdString(name), "--password", "pw-" + QString::fromStdString(name),
            "--service", QString::fromStdString(root_), "--irc", "127.0.0.1:" + QString::number(irc_.port()),
            "--bind", bind, "--timeout", "40"};
  }
  std::filesystem::path logFile(const char* name) const { return dir_.path() / name; }
  std::uint16_t ircPort() const { return irc_.port(); }

 private:
  qv::test::NgircdServer irc_;
  qv::test::TempDir dir_{"qv-bot-run"};
  std::string root_;
};

// The base name of a nick text ("bob^1500_" -> "bob").
QString baseName(const QJsonValue& nick) { return nick.toString().section('^', 0, 0); }

TEST_F(BotRun, TwoBotsOnOneMachineMeetAndStartTheSameRack) {
  const std::string acceptor = uniqueName("acc");
  const std::string challenger = uniqueName("chl");
  BotProcess a(logFile("a.log"), common(acceptor, "127.0.0.2") + QStringList{"--register", "--accept", "--seed", "77"});
  BotProcess b(logFile("b.log"), common(challenger, "127.0.0.3") +
                                     QStringList{"--register", "--challenge", QString::fromStdString(acceptor)});
  const int aStatus = a.waitForExit();
  const int bStatus = b.waitForExit();
  EXPECT_EQ(aStatus, 0) << a.errors();
  EXPECT_EQ(bStatus, 0) << b.errors();

  for (BotProcess* bot : {&a, &b}) {
    EXPECT_EQ(bot->events("connected").size(), 1u);
    ASSERT_EQ(bot->events("joined").size(), 1u);
    EXPECT_EQ(bot->events("joined")[0].value("channel").toString(), "#qvrtpl");
    EXPECT_TRUE(bot->events("error").empty());
  }
  const auto received = a.events("challenge-received");
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(baseName(received[0].value("from")).toStdString(), challenger);
  const auto sent = b.events("challenge-sent");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(baseName(sent[0].value("to")).toStdString(), acceptor);

  const auto aStart = a.events("game-start");
  const auto bStart = b.events("game-start");
  ASSERT_EQ(aStart.size(), 1u);
  ASSERT_EQ(bStart.size(), 1u);
  EXPECT_EQ(aStart[0].value("seed").toInt(), 77);
  EXPECT_EQ(bStart[0].value("seed").toInt(), 77);
  EXPECT_EQ(baseName(aStart[0].value("opponent")).toStdString(), challenger);
  EXPECT_EQ(baseName(bStart[0].value("opponent")).toStdString(), acceptor);
  ASSERT_TRUE(aStart[0].value("breaks").isBool());
  EXPECT_FALSE(aStart[0].value("breaks").toBool()) << "the challenger breaks";
  EXPECT_TRUE(bStart[0].value("breaks").toBool());
  // game-start is the last word of each: the bots stop there.
  EXPECT_EQ(a.events().back().value("event").toString(), "game-start");
  EXPECT_EQ(b.events().back().value("event").toString(), "game-start");
}

TEST_F(BotRun, TimeoutEndsWithThreeAfterJoining) {
  const std::string name = uniqueName("lone");
  QStringList args = common(name, "127.0.0.2");
  // Long enough to join on a loaded machine (registration, login, IRC),
  // short enough to end before anyone challenges.
  args.replace(args.indexOf("40"), "6");
  BotProcess bot(logFile("lone.log"), args + QStringList{"--register", "--accept"});
  EXPECT_EQ(bot.waitForExit(), 3) << bot.errors();
  EXPECT_EQ(bot.events("joined").size(), 1u);
  EXPECT_EQ(bot.events().back().value("event").toString(), "timeout");
}

TEST_F(BotRun, AFailedLoginIsAnErrorWithStatusOne) {
  // Never registered.
  BotProcess bot(logFile("stranger.log"), common(uniqueName("nobody"), "127.0.0.2") + QStringList{"--accept"});
  EXPECT_EQ(bot.waitForExit(), 1);
  const auto errors = bot.events("error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].value("what").toString().startsWith("login: ")) << errors[0].value("what").toString().toStdString();
  EXPECT_TRUE(bot.events("connected").empty());
}

TEST_F(BotRun, WithNothingToPlayItLeavesOnceInTheLobbyAndRemovesItsTemporaryHome) {
  qv::test::TempDir temp("qv-bot-tmp");
  BotProcess bot(logFile("idle.log"), common(uniqueName("idle"), "127.0.0.2") + QStringList{"--register"},
                 QString::fromStdString(temp.path().string()));
  EXPECT_EQ(bot.waitForExit(), 0) << bot.errors();
  EXPECT_EQ(bot.events().back().value("event").toString(), "joined");
  EXPECT_TRUE(std::filesystem::is_empty(temp.path())) << "the default home is removed at exit";

  // A home given is made and kept.
  const std::filesystem::path home = temp.path() / "home" / "of-bot";
  BotProcess kept(logFile("kept.log"),
                  common(uniqueName("kept"), "127.0.0.3") +
                      QStringList{"--register", "--home", QString::fromStdString(home.string())});
  EXPECT_EQ(kept.waitForExit(), 0) << kept.errors();
  EXPECT_TRUE(std::filesystem::is_directory(home));
}

TEST_F(BotRun, AnIrcServerThatCannotBeReachedIsAnErrorWithStatusOne) {
  QStringList args = common(uniqueName("lost"), "127.0.0.2");
  // Port 9 of loopback: nobody listens there.
  args.replace(args.indexOf("127.0.0.1:" + QString::number(ircPort())), "127.0.0.1:9");
  BotProcess bot(logFile("lost.log"), args + QStringList{"--register", "--accept"});
  EXPECT_EQ(bot.waitForExit(), 1);
  const auto errors = bot.events("error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].value("what").toString().startsWith("connection: ")) << errors[0].value("what").toString().toStdString();
  EXPECT_TRUE(bot.events("joined").empty());
}

TEST_F(BotRun, HostileLinesStartNothingAndAreLoggedAsIgnored) {
  using namespace qv::irc;
  const std::string name = uniqueName("calm");
  QStringList args = common(name, "127.0.0.2");
  args.replace(args.indexOf("40"), "6");
  BotProcess bot(logFile("calm.log"), args + QStringList{"--register", "--accept"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !bot.events("joined").empty(); }, ExitWaitMs));

  // A raw client under a player's nick, on another address.
  IrcSocket raw;
  std::vector<std::string> lines;
  QObject::connect(&raw, &IrcSocket::lineReceived, [&](const std::string& l) { lines.push_back(l); });
  auto seen = [&](const std::function<bool(const Message&)>& wanted) {
    return QTest::qWaitFor(
        [&] {
          for (const std::string& l : lines)
            if (const auto m = parseLine(l); m && wanted(*m)) return true;
          return false;
        },
        ExitWaitMs);
  };
  raw.connectTo("127.0.0.1", ircPort(), "127.0.0.4");
  ASSERT_TRUE(QTest::qWaitFor([&] { return raw.isConnected(); }, ExitWaitMs));
  const PlayerNick mallory{"mallory", 1500, false};
  const std::string botNick = name + "^1500fdsa";
  raw.send(userLine("evil"));
  raw.send(*nickLine(mallory.ircNick()));
  raw.send(*joinLine("#qvrtpl"));
  ASSERT_TRUE(seen([](const Message& m) { return m.numeric() == 366; }));
  // An acceptance nobody asked for, to the channel and to the bot.
  raw.send(*privmsgLine("#qvrtpl", "sutikimas:5"));
  raw.send(*privmsgLine(botNick, "sutikimas:5"));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (const QJsonObject& e : bot.events("ignored"))
          if (e.value("line").toString().endsWith(QString::fromStdString(botNick + " :sutikimas:5"))) return true;
        return false;
      },
      ExitWaitMs));
  EXPECT_EQ(bot.waitForExit(), 3) << "no game: the bot waits until its timeout";
  EXPECT_TRUE(bot.events("game-start").empty());
  EXPECT_TRUE(bot.events("error").empty());
  for (const QJsonObject& e : bot.events("ignored")) EXPECT_FALSE(e.value("why").toString().isEmpty());
}

TEST(BotCommandLineRun, ABadCommandLineExitsWithTwoAndSaysWhy) {
  struct Case {
    QStringList args;
    const char* mentions;
  };
  const std::vector<Case> cases = {
      {{"--frobnicate"}, "unknown option --frobnicate"},
      {{"--game", "pool", "--name", "alice", "--password", "pw", "--seed", "5000", "--accept"}, "--seed"},
  };
  for (const Case& c : cases) {
    QProcess bot;
    bot.start(QV_BOT_EXE, c.args);
    ASSERT_TRUE(bot.waitForFinished(ExitWaitMs));
    EXPECT_EQ(bot.exitCode(), 2);
    const std::string err = bot.readAllStandardError().toStdString();
    EXPECT_NE(err.find(c.mentions), std::string::npos) << err;
    EXPECT_NE(err.find("--help"), std::string::npos) << err;
  }
  QProcess help;
  help.start(QV_BOT_EXE, {"--help"});
  ASSERT_TRUE(help.waitForFinished(ExitWaitMs));
  EXPECT_EQ(help.exitCode(), 0);
  EXPECT_TRUE(help.readAllStandardOutput().startsWith("usage: quorvanta-bot"));
}

}  // namespace
