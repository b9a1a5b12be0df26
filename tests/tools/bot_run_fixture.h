// quorvanta-bot as users run it, for the tests that run the real executable
// against the service fixture and a real ngircd: one bot process and its
// JSON log, and the fixture that gives each test its own ngircd.
#pragma once

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/ngircd_server.h"
#include "support/service_fixture.h"
#include "support/unique_names.h"
#include "web/net/http_client.h"
#include "web/player_record.h"
#include "web/request_forms.h"
#include "web/service_urls.h"

namespace qv::test {

inline constexpr int ExitWaitMs = 45000;  // only reached when a bot hangs
inline constexpr int GameWaitMs = 170000;  // whole games: the bots' own --timeout ends them first

// One bot process and its log.
class BotProcess {
 public:
  BotProcess(const std::filesystem::path& log, const QStringList& args, const QString& tempDir = {},
             const QProcessEnvironment& extra = {})
      : log_(log) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!tempDir.isEmpty()) env.insert("TMPDIR", tempDir);
    env.insert(extra);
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
  int waitForExit(int ms = ExitWaitMs) {
    // It may have ended already, inside an event loop the test ran meanwhile;
    // waitForFinished() then says false.
    if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(ms)) return -1;
    if (process_.exitStatus() != QProcess::NormalExit) return -1;
    return process_.exitCode();
  }
  std::string errors() { return process_.readAllStandardError().toStdString(); }
  bool finished() const { return process_.state() == QProcess::NotRunning; }
  // Ends it at once, as a crash or a pulled cable would.
  void kill() {
    process_.kill();
    process_.waitForFinished(ExitWaitMs);
  }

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
    root_ = qv::test::fixtureServiceRoot();
    ASSERT_FALSE(root_.empty()) << "the service fixture left no URL";
  }
  QStringList common(const std::string& name, const char* bind, const char* game = "pool",
                     const char* timeout = "40") const {
    return {"--game", game, "--name", QString::fromStdString(name), "--password", "pw-" + QString::fromStdString(name),
            "--service", QString::fromStdString(root_), "--irc", "127.0.0.1:" + QString::number(irc_.port()),
            "--bind", bind, "--timeout", timeout};
  }
  std::filesystem::path logFile(const char* name) const { return dir_.path() / name; }
  std::filesystem::path folder(const char* name) const { return dir_.path() / name; }
  const std::string& root() const { return root_; }
  std::uint16_t ircPort() const { return irc_.port(); }

 private:
  qv::test::NgircdServer irc_;
  qv::test::TempDir dir_{"qv-bot-run"};
  std::string root_;
};

// The stored record of a player, read from the service.
inline qv::web::PlayerRecord storedRecord(const std::string& root, const std::string& name, qv::web::GameChoice game) {
  qv::web::HttpClient http;
  const qv::web::HttpClient::Result reply =
      http.get(qv::web::buildServiceUrls(root, game).playerScript + qv::web::readQuery(name));
  EXPECT_TRUE(reply.succeeded) << name;
  const qv::web::RecordRead read = qv::web::parsePlayerRecord(reply.body);
  EXPECT_TRUE(read.record.has_value()) << name << ": " << reply.body;
  return read.record.value_or(qv::web::PlayerRecord{});
}

}  // namespace qv::test
