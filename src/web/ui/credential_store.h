// The remembered password's home: the desktop's per-user protected credential
// storage (the Secret Service on Linux, through QtKeychain), one entry per
// login name. The settings file never holds the password.
//
// Every call is synchronous and bounded: it waits for the keyring in a local
// event loop (user input held back) for at most the store's timeout, so a
// missing session bus, a keyring that wants an unlock prompt nobody can
// answer, or a daemon that never replies costs the caller a short wait, never
// a frozen window. All of those read as Unavailable; the password is then
// simply not remembered and nothing is written anywhere else.
//
// Needs a QCoreApplication (or QApplication) on the calling thread.
#pragma once

#include <QString>
#include <chrono>
#include <string>
#include <string_view>

namespace qv::web {

enum class KeyringResult { Ok, NotFound, Unavailable };

class CredentialStore {
 public:
  static constexpr std::chrono::milliseconds DefaultTimeout{5000};

  explicit CredentialStore(QString serviceName = QStringLiteral("Quorvanta"),
                           std::chrono::milliseconds timeout = DefaultTimeout);

  // Names and passwords are Windows-1257 bytes; a password comes back exactly
  // as it was stored, every byte value included.
  KeyringResult storePassword(std::string_view loginName, std::string_view password);
  // On anything but Ok, `password` is left empty.
  KeyringResult readPassword(std::string_view loginName, std::string& password);
  // Ok also when there was nothing to remove.
  KeyringResult removePassword(std::string_view loginName);

  // Why the last call gave Unavailable, in the keyring's own words (for a
  // detail line under the user's message); empty after Ok and NotFound.
  // Never contains the password.
  const QString& lastProblem() const { return lastProblem_; }

  const QString& serviceName() const { return serviceName_; }

 private:
  QString serviceName_;
  std::chrono::milliseconds timeout_;
  QString lastProblem_;
};

// The keyring entry's name for a login name: the name as the user reads it.
// The twelve bytes that Windows-1257 leaves unassigned become private-use
// characters, so two different names never share one entry.
QString keyringEntryName(std::string_view loginName);

}  // namespace qv::web
