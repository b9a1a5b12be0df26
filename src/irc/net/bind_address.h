// The local address the lobby's IRC connection leaves from, when the user
// chose one (`--bind ADDRESS` on the command line). Players on one machine
// bound to different loopback addresses look like different computers.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace qv::irc {

// Takes "--bind ADDRESS" or "--bind=ADDRESS" out of `args` (program name
// first, left alone). Returns the address; nothing when the option is absent.
// `error` is set, and nothing returned, for a missing or invalid address or a
// second --bind.
std::optional<std::string> takeBindOption(std::vector<std::string>& args, std::string& error);

// The address for every IRC connection of this run; empty for the system's choice.
void setIrcBindAddress(const QString& address);
QString ircBindAddress();

}  // namespace qv::irc
