/*
 * Picks a loopback port, has a shell script start the server on it with state_ as its folder, and
 * takes the server's pid from the script's output. That pid is the sign of success: it stays 0
 * after a failed step, and the destructor then signals nothing.
 */
#include "support/ngircd_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace qv::test {
namespace {

std::uint16_t freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // sin_port is still 0 here, which lets the kernel choose a port at bind; getsockname then reads
  // the choice back.
  socklen_t size = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

}  // namespace

NgircdServer::NgircdServer(const Options& options) {
  if (state_.path().empty()) return;
  port_ = freePort();
  // Without the server's flood throttle: the tests wait for replies rather
  // than sleeping, and the throttle only stretched every exchange (a
  // QV_NGIRCD_MAX_PENALTY in the environment still wins).
  std::string command = std::string("QV_NGIRCD_MAX_PENALTY=\"${QV_NGIRCD_MAX_PENALTY-0}\" ") +
                        "QV_NGIRCD_OPERATOR='" + std::string(OperatorName) + " " + std::string(OperatorPassword) + "' ";
  if (options.logCapBytes > 0) command += "QV_NGIRCD_LOG_CAP=" + std::to_string(options.logCapBytes) + " ";
  command += "'" + std::string(QV_NGIRCD_SCRIPT) + "' " + std::to_string(port_) + " '" + state_.path().string() + "'";
  // popen hands the line to sh, which applies the default in it: an unset QV_NGIRCD_MAX_PENALTY
  // becomes 0, one set to empty stays empty.
  FILE* script = ::popen(command.c_str(), "r");
  if (!script) return;
  char pid[32] = {};
  const bool read = std::fgets(pid, sizeof pid, script) != nullptr;
  // pclose waits for the script to end; the pid counts only if the script also exited with 0.
  if (::pclose(script) == 0 && read) pid_ = std::stoi(pid);
}

NgircdServer::~NgircdServer() {
  if (pid_ > 0) ::kill(pid_, SIGTERM);
}

}  // namespace qv::test
