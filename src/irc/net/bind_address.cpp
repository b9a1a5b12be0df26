/*
 * Takes the bind option out of the command line and holds one address for the whole process.
 * takeBindOption only checks and returns the value; it takes effect when a caller hands it to
 * setIrcBindAddress.
 */
#include "irc/net/bind_address.h"

#include <QHostAddress>

namespace qv::irc {
namespace {

QString& stored() {
  static QString address;
  return address;
}

}  // namespace

std::optional<std::string> takeBindOption(std::vector<std::string>& args, std::string& error) {
  std::optional<std::string> found;
  for (std::size_t i = 1; i < args.size();) {
    std::optional<std::string> value;
    std::size_t taken = 1;
    if (args[i] == "--bind") {
      if (i + 1 >= args.size()) {
        error = "--bind needs an address";
        return std::nullopt;
      }
      value = args[i + 1];
      taken = 2;
    } else if (args[i].rfind("--bind=", 0) == 0) {
      value = args[i].substr(7);
    }
    if (!value) {
      ++i;
      continue;
    }
    if (found) {
      error = "--bind given twice";
      return std::nullopt;
    }
    // Parsed only as a check: a host name or an empty value gives a null address and is refused.
    if (QHostAddress(QString::fromStdString(*value)).isNull()) {
      error = "--bind must be an IP address, got " + *value;
      return std::nullopt;
    }
    found = *value;
    // Erasing moves the next argument into place i, so i is not advanced.
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i + taken));
  }
  return found;
}

void setIrcBindAddress(const QString& address) { stored() = address; }
QString ircBindAddress() { return stored(); }

}  // namespace qv::irc
