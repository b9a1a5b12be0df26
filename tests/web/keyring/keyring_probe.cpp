// One CredentialStore operation in a process of its own, for the tests that
// need a second process (is the password really in the keyring?) or a
// different environment (no session bus, a dead one).
//
//   web_keyring_probe SERVICE TIMEOUT_MS store NAME_HEX PASSWORD_HEX
//   web_keyring_probe SERVICE TIMEOUT_MS read NAME_HEX
//   web_keyring_probe SERVICE TIMEOUT_MS remove NAME_HEX
//
// Names and passwords travel as hex so that every byte survives the command
// line. Prints "Ok", "NotFound" or "Unavailable" on the first line (for read
// and Ok, followed by a space and the password in hex) and the store's
// lastProblem() on the second.
#include <QByteArray>
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "web/ui/credential_store.h"

namespace {

std::string fromHex(const char* hex) { return QByteArray::fromHex(QByteArray(hex)).toStdString(); }

const char* resultName(qv::web::KeyringResult result) {
  switch (result) {
    case qv::web::KeyringResult::Ok:
      return "Ok";
    case qv::web::KeyringResult::NotFound:
      return "NotFound";
    case qv::web::KeyringResult::Unavailable:
      return "Unavailable";
  }
  return "?";
}

int usage() {
  std::fputs("usage: web_keyring_probe SERVICE TIMEOUT_MS store|read|remove NAME_HEX [PASSWORD_HEX]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return usage();
  QCoreApplication app(argc, argv);
  const std::string operation = argv[3];
  const std::string name = fromHex(argv[4]);
  qv::web::CredentialStore store(QString::fromLocal8Bit(argv[1]),
                                 std::chrono::milliseconds(std::strtol(argv[2], nullptr, 10)));

  std::string output;
  if (operation == "store" && argc == 6) {
    output = resultName(store.storePassword(name, fromHex(argv[5])));
  } else if (operation == "read" && argc == 5) {
    std::string password;
    const qv::web::KeyringResult result = store.readPassword(name, password);
    output = resultName(result);
    if (result == qv::web::KeyringResult::Ok) {
      output += ' ';
      output += QByteArray::fromStdString(password).toHex().toStdString();
    }
  } else if (operation == "remove" && argc == 5) {
    output = resultName(store.removePassword(name));
  } else {
    return usage();
  }
  std::printf("%s\n%s\n", output.c_str(), store.lastProblem().toUtf8().constData());
  return 0;
}
