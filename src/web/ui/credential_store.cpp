#include "web/ui/credential_store.h"

#include <qt6keychain/keychain.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#if defined(Q_OS_LINUX)
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QMap>
#endif
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "text/cp1257.h"

namespace qv::web {

namespace {

// Where unassigned Windows-1257 bytes go in an entry name (Unicode private use
// area, which no Windows-1257 text can produce).
constexpr char32_t UnassignedByteBase = 0xF700;

struct JobOutcome {
  bool finished = false;
  QKeychain::Error error = QKeychain::NoError;
  QString errorText;
  QByteArray data;
};

// Without a known session bus address, D-Bus would "autolaunch" a private bus
// through the X display (under Xvfb this is where a keyring write hangs); a
// keyring on such a bus could never be unlocked anyway.
bool sessionBusKnown() {
#if defined(Q_OS_LINUX)
  if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
  const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (runtimeDir.isEmpty()) return false;
  std::error_code ec;
  return std::filesystem::is_socket(std::filesystem::path(runtimeDir.toStdString()) / "bus", ec);
#else
  return true;
#endif
}

// Runs one keychain job and waits for it, at most `timeout`. A job that has
// not finished by then is left running: the library calls back into it later,
// so it must not be deleted here; it deletes itself when it ends. The
// connections die with the local loop, so a late end touches nothing of ours.
JobOutcome runJob(QKeychain::Job* job, std::chrono::milliseconds timeout) {
  JobOutcome outcome;
  job->setAutoDelete(true);
  // Never a plain-text copy in a settings file when the keyring fails.
  job->setInsecureFallback(false);

  QEventLoop loop;
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* done) {
    outcome.finished = true;
    outcome.error = done->error();
    outcome.errorText = done->errorString();
    if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done)) outcome.data = read->binaryData();
    loop.quit();
  });
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  job->start();  // queued: nothing finishes before the loop runs
  deadline.start(timeout);
  if (!outcome.finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
  return outcome;
}

// An entry in a locked collection whose unlock prompt fails or is dismissed
// reads back from the library as "not found", and deleting it reports success
// while it stays. Ask the Secret Service directly (a search never prompts), so
// that a locked keyring reads as Unavailable, not as a password that was never
// remembered or one that was removed.
bool entryIsLocked(const QString& service, const QString& key, std::chrono::milliseconds timeout) {
#if defined(Q_OS_LINUX)
  using Attributes = QMap<QString, QString>;
  qDBusRegisterMetaType<Attributes>();
  QDBusMessage search = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
      QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
  // The attributes QtKeychain files its entries under.
  search << QVariant::fromValue(Attributes{{QStringLiteral("user"), key}, {QStringLiteral("server"), service}});
  const QDBusMessage reply =
      QDBusConnection::sessionBus().call(search, QDBus::Block, static_cast<int>(timeout.count()));
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) return false;
  const auto locked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(1));
  return !locked.isEmpty();
#else
  Q_UNUSED(service);
  Q_UNUSED(key);
  Q_UNUSED(timeout);
  return false;
#endif
}

QByteArray bytesOf(std::string_view text) {
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Common gate and result mapping of the three operations. `notFound` is what
// a missing entry means for the operation.
template <typename MakeJob>
KeyringResult runOperation(MakeJob makeJob, std::chrono::milliseconds timeout, KeyringResult notFound,
                           QString& problem, QByteArray* data) {
  problem.clear();
  if (QCoreApplication::instance() == nullptr) {
    problem = QStringLiteral("no application event loop for the keyring");
    return KeyringResult::Unavailable;
  }
  if (!sessionBusKnown()) {
    problem = QStringLiteral("no D-Bus session bus");
    return KeyringResult::Unavailable;
  }
  JobOutcome outcome = runJob(makeJob(), timeout);
  if (!outcome.finished) {
    problem = QStringLiteral("the keyring did not answer within %1 ms").arg(timeout.count());
    return KeyringResult::Unavailable;
  }
  switch (outcome.error) {
    case QKeychain::NoError:
      if (data != nullptr) *data = outcome.data;
      return KeyringResult::Ok;
    case QKeychain::EntryNotFound:
      return notFound;
    default:
      problem = outcome.errorText.isEmpty() ? QStringLiteral("keyring error %1").arg(int(outcome.error))
                                            : outcome.errorText;
      return KeyringResult::Unavailable;
  }
}

}  // namespace

QString keyringEntryName(std::string_view loginName) {
  std::u32string codePoints;
  codePoints.reserve(loginName.size());
  for (const char c : loginName) {
    const auto byte = static_cast<unsigned char>(c);
    codePoints.push_back(text::cp1257ToCodePoint(byte).value_or(UnassignedByteBase + byte));
  }
  return QString::fromUcs4(codePoints.data(), static_cast<qsizetype>(codePoints.size()));
}

CredentialStore::CredentialStore(QString serviceName, std::chrono::milliseconds timeout)
    : serviceName_(std::move(serviceName)), timeout_(timeout) {}

KeyringResult CredentialStore::storePassword(std::string_view loginName, std::string_view password) {
  // Raw bytes, not text: every Windows-1257 byte comes back as it went in.
  return runOperation(
      [&] {
        auto* job = new QKeychain::WritePasswordJob(serviceName_);
        job->setKey(keyringEntryName(loginName));
        job->setBinaryData(bytesOf(password));
        return job;
      },
      timeout_, KeyringResult::Unavailable, lastProblem_, nullptr);
}

KeyringResult CredentialStore::readPassword(std::string_view loginName, std::string& password) {
  password.clear();
  QByteArray data;
  const KeyringResult result = runOperation(
      [&] {
        auto* job = new QKeychain::ReadPasswordJob(serviceName_);
        job->setKey(keyringEntryName(loginName));
        return job;
      },
      timeout_, KeyringResult::NotFound, lastProblem_, &data);
  if (result == KeyringResult::Ok) password.assign(data.constData(), static_cast<std::size_t>(data.size()));
  if (result == KeyringResult::NotFound && entryIsLocked(serviceName_, keyringEntryName(loginName), timeout_)) {
    lastProblem_ = QStringLiteral("the keyring is locked");
    return KeyringResult::Unavailable;
  }
  return result;
}

KeyringResult CredentialStore::removePassword(std::string_view loginName) {
  const KeyringResult result = runOperation(
      [&] {
        auto* job = new QKeychain::DeletePasswordJob(serviceName_);
        job->setKey(keyringEntryName(loginName));
        return job;
      },
      timeout_, KeyringResult::Ok, lastProblem_, nullptr);
  // A locked entry survives a "successful" delete.
  if (result == KeyringResult::Ok && entryIsLocked(serviceName_, keyringEntryName(loginName), timeout_)) {
    lastProblem_ = QStringLiteral("the keyring is locked");
    return KeyringResult::Unavailable;
  }
  return result;
}

}  // namespace qv::web
