// CredentialStore against a real Secret Service. Every test of this program
// runs inside keyring_session.sh (CMake: qv_keyring_session), which gives it a
// private session bus, an unlocked throw-away keyring and a temporary HOME.
// The probe program (keyring_probe.cpp) sees the store from a second process
// and from environments without a usable session bus.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "support/files.h"
#include "web/ui/credential_store.h"

namespace qv::web {
namespace {

namespace fs = std::filesystem;

QCoreApplication& testApp() {
  static int argc = 1;
  static char name[] = "web_keyring_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  return *app;
}

QString hexOf(const std::string& bytes) { return QString::fromLatin1(QByteArray::fromStdString(bytes).toHex()); }

std::string everyByteValue() {
  std::string bytes;
  for (int value = 1; value < 256; ++value) bytes.push_back(static_cast<char>(value));
  return bytes;
}

using test::TempDir;

// Every regular file under `root` whose bytes contain one of `needles`.
std::vector<std::string> filesContaining(const fs::path& root, const std::vector<std::string>& needles) {
  std::vector<std::string> hits;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string content = test::slurp(it->path());
    for (const std::string& needle : needles) {
      if (!needle.empty() && content.find(needle) != std::string::npos) {
        hits.push_back(it->path().string());
        break;
      }
    }
  }
  return hits;
}

// The forms in which a password could sit in a file in the clear.
std::vector<std::string> clearForms(const std::string& password) {
  const QByteArray raw = QByteArray::fromStdString(password);
  return {password, raw.toBase64().toStdString(), raw.toHex().toStdString()};
}

struct ProbeAnswer {
  std::string result;    // "Ok", "NotFound", "Unavailable", or "Ok <hex>" after a read
  std::string problem;   // the store's lastProblem()
};

// Runs one operation in the probe program; `environment` is its whole
// environment.
ProbeAnswer runProbe(const QStringList& arguments,
                     const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                     int timeoutMs = 5000) {
  QProcess probe;
  probe.setProcessEnvironment(environment);
  probe.start(QStringLiteral(QV_KEYRING_PROBE),
              QStringList{QStringLiteral("Quorvanta"), QString::number(timeoutMs)} + arguments);
  // Only a guard against a hang; the store bounds its own wait.
  if (!probe.waitForFinished(timeoutMs + 30000)) {
    probe.kill();
    probe.waitForFinished();
    return {"hung", ""};
  }
  // A crash or a sanitizer report counts, not only the printed answer.
  EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
  const QList<QByteArray> lines = probe.readAllStandardOutput().split('\n');
  return {lines.value(0).toStdString(), lines.value(1).toStdString()};
}

// ---------------------------------------------------------------------------
// Inside the private keyring session.

class KeyringSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testApp();
    // Run by hand without the wrapper, these tests would write into the
    // user's own keyring.
    ASSERT_NE(::getenv("QV_KEYRING_SESSION_ID"), nullptr)
        << "run this program through tests/web/keyring/keyring_session.sh (ctest does)";
  }
  void TearDown() override {
    for (const std::string& name : stored_) store_.removePassword(name);
  }

  KeyringResult store(const std::string& name, const std::string& password) {
    stored_.push_back(name);
    return store_.storePassword(name, password);
  }
  // Reads in this process and checks that a second process reads the same.
  void expectStored(const std::string& name, const std::string& password) {
    std::string read = "stale";
    EXPECT_EQ(store_.readPassword(name, read), KeyringResult::Ok) << store_.lastProblem().toStdString();
    EXPECT_EQ(read, password);
    const ProbeAnswer other = runProbe({QStringLiteral("read"), hexOf(name)});
    EXPECT_EQ(other.result, ("Ok " + hexOf(password)).toStdString()) << other.problem;
  }

  CredentialStore store_;
  std::vector<std::string> stored_;
};

struct RoundTripCase {
  const char* label;
  std::string name;
  std::string password;
};

// Test names and failure messages show the label, not the raw bytes.
void PrintTo(const RoundTripCase& c, std::ostream* out) { *out << c.label; }

class RoundTripTest : public KeyringSessionTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(RoundTripTest, StoredPasswordReadsBackByteForByte) {
  const RoundTripCase& c = GetParam();
  ASSERT_EQ(store(c.name, c.password), KeyringResult::Ok) << store_.lastProblem().toStdString();
  expectStored(c.name, c.password);
}

INSTANTIATE_TEST_SUITE_P(
    Passwords, RoundTripTest,
    ::testing::Values(RoundTripCase{"Plain", "jonas", "slaptas1"},
                      // "ąčę" / "šųūžŠ" in Windows-1257
                      RoundTripCase{"BalticLetters", "\xE0\xE8\xE6vardas", "\xF0\xF8\xFB\xFE\xD0"},
                      // Bytes the code page leaves unassigned, in name and password
                      RoundTripCase{"UnassignedBytes", "vardas\x81\xA5", "\x81\x83\x88\x8A\xA1\xA5"},
                      RoundTripCase{"EveryByteValue", "visi", everyByteValue()},
                      RoundTripCase{"WireSeparators", "skirtukai", "a*b|c#d+e`f g"},
                      RoundTripCase{"EmptyPassword", "tuscias", ""}),
    [](const ::testing::TestParamInfo<RoundTripCase>& param) { return std::string(param.param.label); });

TEST_F(KeyringSessionTest, StoringAgainReplacesThePassword) {
  ASSERT_EQ(store("jonas", "pirmas"), KeyringResult::Ok);
  ASSERT_EQ(store("jonas", "antras\xE0"), KeyringResult::Ok);
  expectStored("jonas", "antras\xE0");
}

TEST_F(KeyringSessionTest, RemovedPasswordIsGoneAndRemovingAgainIsFine) {
  ASSERT_EQ(store("jonas", "slaptas"), KeyringResult::Ok);
  EXPECT_EQ(store_.removePassword("jonas"), KeyringResult::Ok);
  std::string read = "stale";
  EXPECT_EQ(store_.readPassword("jonas", read), KeyringResult::NotFound);
  EXPECT_EQ(read, "");
  EXPECT_EQ(runProbe({QStringLiteral("read"), hexOf("jonas")}).result, "NotFound");
  EXPECT_EQ(store_.removePassword("jonas"), KeyringResult::Ok);
}

TEST_F(KeyringSessionTest, NameNeverStoredIsNotFound) {
  std::string read = "stale";
  EXPECT_EQ(store_.readPassword("niekada", read), KeyringResult::NotFound);
  EXPECT_EQ(read, "");
  EXPECT_TRUE(store_.lastProblem().isEmpty());
}

TEST_F(KeyringSessionTest, OneNameDoesNotSeeAnothersPassword) {
  // "a?" and "a" + an unassigned byte read alike as text; "Jonas" differs
  // from "jonas" only in case. Each keeps its own entry.
  ASSERT_EQ(store("a?", "klaustukas"), KeyringResult::Ok);
  ASSERT_EQ(store("a\x81", "neapibreztas"), KeyringResult::Ok);
  ASSERT_EQ(store("Jonas", "didzioji"), KeyringResult::Ok);
  ASSERT_EQ(store("jonas", "mazoji"), KeyringResult::Ok);
  expectStored("a?", "klaustukas");
  expectStored("a\x81", "neapibreztas");
  expectStored("Jonas", "didzioji");
  expectStored("jonas", "mazoji");
}

TEST_F(KeyringSessionTest, PasswordIsInNoFileUnderHomeInTheClear) {
  const std::string password = "Ne\xF0varus\xFE-slaptazodis-7261";
  ASSERT_EQ(store("jonas", password), KeyringResult::Ok);
  expectStored("jonas", password);
  const char* home = ::getenv("HOME");
  ASSERT_NE(home, nullptr);
  EXPECT_TRUE(fs::exists(fs::path(home) / ".local/share/keyrings")) << "not the keyring we think it is";
  EXPECT_EQ(filesContaining(home, clearForms(password)), std::vector<std::string>{});
}

TEST_F(KeyringSessionTest, LockedKeyringIsUnavailableNeverEmptyOrRemoved) {
  const std::string password = "u\xFErakintas-5120";
  ASSERT_EQ(store("jonas", password), KeyringResult::Ok);
  // Nobody can answer the unlock prompt here (no display): the store must
  // not mistake the locked entry for a missing one.
  QDBusMessage lock = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
      QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
  lock << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/collection/login"))});
  const QDBusMessage locked = QDBusConnection::sessionBus().call(lock);
  ASSERT_EQ(locked.type(), QDBusMessage::ReplyMessage) << locked.errorMessage().toStdString();

  std::string read = "stale";
  EXPECT_EQ(store_.readPassword("jonas", read), KeyringResult::Unavailable);
  EXPECT_EQ(read, "");
  EXPECT_FALSE(store_.lastProblem().isEmpty());
  EXPECT_EQ(store_.storePassword("jonas", "naujas"), KeyringResult::Unavailable);
  EXPECT_EQ(store_.removePassword("jonas"), KeyringResult::Unavailable);
  // Still locked away, and never spilled anywhere in the clear.
  EXPECT_EQ(store_.readPassword("jonas", read), KeyringResult::Unavailable);
  // A name with no entry at all is still just not found.
  EXPECT_EQ(store_.readPassword("niekada", read), KeyringResult::NotFound);
  EXPECT_EQ(filesContaining(::getenv("HOME"), clearForms(password)), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------
// Without a usable session bus: no keyring, an answer at once, nothing
// written anywhere.

class NoKeyringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(home_.path().empty());
    ASSERT_FALSE(runtime_.path().empty());
    fs::permissions(runtime_.path(), fs::perms::owner_all);
    environment_ = QProcessEnvironment::systemEnvironment();
    environment_.insert(QStringLiteral("HOME"), QString::fromStdString(home_.path().string()));
    environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime_.path().string()));
    // No display either: D-Bus must not try to reach a session through X11.
    environment_.remove(QStringLiteral("DISPLAY"));
    environment_.remove(QStringLiteral("WAYLAND_DISPLAY"));
  }

  TempDir home_{"qvkeyring-home"};
  TempDir runtime_{"qvkeyring-run"};
  QProcessEnvironment environment_;
};

TEST_F(NoKeyringTest, DeadSessionBusMakesEveryOperationUnavailable) {
  environment_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                      QStringLiteral("unix:path=%1/no-bus-here").arg(QString::fromStdString(runtime_.path().string())));
  const std::string password = "\xF0ios-nerasime-4417";
  // A long own timeout: the answer must come from the failed connection,
  // not from giving up waiting.
  const int timeoutMs = 60000;
  const std::vector<QStringList> operations = {{QStringLiteral("store"), hexOf("jonas"), hexOf(password)},
                                               {QStringLiteral("read"), hexOf("jonas")},
                                               {QStringLiteral("remove"), hexOf("jonas")}};
  for (const QStringList& operation : operations) {
    SCOPED_TRACE(operation.first().toStdString());
    const ProbeAnswer answer = runProbe(operation, environment_, timeoutMs);
    EXPECT_EQ(answer.result, "Unavailable");
    EXPECT_FALSE(answer.problem.empty());
    EXPECT_EQ(answer.problem.find("did not answer"), std::string::npos) << answer.problem;
  }
  EXPECT_EQ(filesContaining(home_.path(), clearForms(password)), std::vector<std::string>{});
}

TEST_F(NoKeyringTest, NoSessionBusAtAllIsUnavailableWithoutTryingOne) {
  environment_.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
  const std::string password = "be-magistrales-9931";
  const ProbeAnswer stored = runProbe({QStringLiteral("store"), hexOf("jonas"), hexOf(password)}, environment_, 60000);
  EXPECT_EQ(stored.result, "Unavailable");
  EXPECT_EQ(stored.problem, "no D-Bus session bus");
  EXPECT_EQ(runProbe({QStringLiteral("read"), hexOf("jonas")}, environment_, 60000).result, "Unavailable");
  EXPECT_EQ(filesContaining(home_.path(), clearForms(password)), std::vector<std::string>{});
}

// A Secret Service that takes every call and never answers, alone on a bus of
// its own (no activatable services, so nothing real can step in).
class SilentSecretService : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }
};

TEST_F(NoKeyringTest, SilentKeyringCostsOneBoundedWait) {
  testApp();
  const fs::path config = runtime_.path() / "bus.conf";
  std::ofstream(config) << "<busconfig><type>session</type><listen>unix:dir=" << runtime_.path().string()
                        << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                           "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                           "<allow own=\"*\"/></policy></busconfig>\n";
  QProcess bus;
  bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                                            QStringLiteral("--config-file=%1").arg(QString::fromStdString(config.string()))});
  ASSERT_TRUE(bus.waitForStarted());
  while (!bus.canReadLine() && bus.waitForReadyRead(10000)) {
  }
  const QString address = QString::fromUtf8(bus.readLine()).trimmed();
  ASSERT_FALSE(address.isEmpty()) << bus.readAllStandardError().toStdString();
  {
    QDBusConnection connection = QDBusConnection::connectToBus(address, QStringLiteral("silent-secrets"));
    ASSERT_TRUE(connection.isConnected());
    SilentSecretService service;
    ASSERT_TRUE(connection.registerVirtualObject(QStringLiteral("/org/freedesktop/secrets"), &service,
                                                 QDBusConnection::SubPath));
    ASSERT_TRUE(connection.registerService(QStringLiteral("org.freedesktop.secrets")));

    environment_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    const ProbeAnswer stored =
        runProbe({QStringLiteral("store"), hexOf("jonas"), hexOf("tylus")}, environment_, 1000);
    EXPECT_EQ(stored.result, "Unavailable");
    EXPECT_NE(stored.problem.find("did not answer"), std::string::npos) << stored.problem;
    const ProbeAnswer read = runProbe({QStringLiteral("read"), hexOf("jonas")}, environment_, 1000);
    EXPECT_EQ(read.result, "Unavailable");

    connection.unregisterObject(QStringLiteral("/org/freedesktop/secrets"), QDBusConnection::UnregisterTree);
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("silent-secrets"));
  bus.kill();
  bus.waitForFinished();
}

}  // namespace
}  // namespace qv::web
