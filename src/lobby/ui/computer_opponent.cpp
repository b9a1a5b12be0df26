#include "lobby/ui/computer_opponent.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcessEnvironment>
#include <QRandomGenerator>

#include "files/home.h"
#include "irc/net/bind_address.h"
#include "web/ui/credential_store.h"

namespace qv::lobby {
namespace {

// The keyring entry that holds "name\npassword" of the computer's account:
// one per game, as each game has players of its own.
std::string keyringEntry(bool snooker) { return snooker ? "computer-opponent-snooker" : "computer-opponent"; }

std::string randomText(int length, std::string_view alphabet) {
  std::string s;
  for (int i = 0; i < length; ++i)
    s.push_back(alphabet[QRandomGenerator::system()->bounded(static_cast<int>(alphabet.size()))]);
  return s;
}

// A loopback address of its own, so that the lobby does not take the
// computer's challenge for one from this very computer.
QString botBindAddress() {
  const QHostAddress own(irc::ircBindAddress());
  const quint32 ownLast = own.isNull() ? 1 : (own.toIPv4Address() & 0xFF);
  return QStringLiteral("127.0.0.%1").arg(ownLast == 250 ? 251 : 250);
}

}  // namespace

ComputerOpponent::ComputerOpponent(QObject* parent) : QObject(parent) {
  connect(&process_, &QProcess::finished, this, [this](int status, QProcess::ExitStatus) {
    name_.clear();
    // Its account could not be used (gone with the service's data, or the
    // name taken meanwhile): the next game makes a new one.
    if (status == 1) web::CredentialStore(QStringLiteral("Quorvanta computer player")).removePassword(keyringEntry_);
    emit finished(status);
  });
}

ComputerOpponent::~ComputerOpponent() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();
  if (!process_.waitForFinished(2000)) process_.kill();
}

QString ComputerOpponent::botProgram() {
  const QString chosen = qEnvironmentVariable("QUORVANTA_BOT_PROGRAM");
  return chosen.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/quorvanta-bot") : chosen;
}

std::optional<std::string> ComputerOpponent::name() const {
  if (!running() || name_.empty()) return std::nullopt;
  return name_;
}

bool ComputerOpponent::start(const std::string& ownName, const std::string& serviceRoot, const QString& ircServer,
                             bool snooker, QString& why) {
  if (running()) {
    why = QStringLiteral("the computer player is still playing");
    return false;
  }
  const QString program = botProgram();
  if (!QFileInfo(program).isExecutable()) {
    why = program + QStringLiteral(" is missing");
    return false;
  }
  // The same account as last time when the keyring has it.
  web::CredentialStore keyring(QStringLiteral("Quorvanta computer player"));
  keyringEntry_ = keyringEntry(snooker);
  std::string stored, name, password;
  bool registerFirst = false;
  if (keyring.readPassword(keyringEntry_, stored) == web::KeyringResult::Ok && stored.find('\n') != std::string::npos) {
    name = stored.substr(0, stored.find('\n'));
    password = stored.substr(stored.find('\n') + 1);
  } else {
    name = "kompiuteris" + randomText(4, "0123456789");
    password = randomText(20, "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    registerFirst = true;
    keyring.storePassword(keyringEntry_, name + "\n" + password);
  }
  QStringList args{QStringLiteral("--game"), snooker ? QStringLiteral("snooker") : QStringLiteral("pool"),
                   QStringLiteral("--name"), QString::fromStdString(name),
                   QStringLiteral("--service"), QString::fromStdString(serviceRoot),
                   QStringLiteral("--irc"), ircServer,
                   QStringLiteral("--challenge"), QString::fromStdString(ownName),
                   QStringLiteral("--games"), QStringLiteral("1"),
                   QStringLiteral("--bind"), botBindAddress(),
                   QStringLiteral("--timeout"), QStringLiteral("3600"),
                   QStringLiteral("--log"), QString::fromStdString((files::homeDir() / "computer-player.log").string())};
  if (registerFirst) args << QStringLiteral("--register");
  // The password travels in the environment, never on a command line others can read.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QUORVANTA_BOT_PASSWORD"), QString::fromStdString(password));
  env.remove(QStringLiteral("QUORVANTA_HOME"));
  process_.setProcessEnvironment(env);
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.setStandardOutputFile(QProcess::nullDevice());
  name_ = name;
  process_.start(program, args);
  if (!process_.waitForStarted(5000)) {
    name_.clear();
    why = process_.errorString();
    return false;
  }
  return true;
}

}  // namespace qv::lobby
