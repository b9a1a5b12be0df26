// One real ngircd on a free loopback port for a test (scripts/ngircd.sh),
// stopped when the object goes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "support/files.h"

namespace qv::test {

class NgircdServer {
 public:
  // The server's IRC operator: a client that sends "oper " + name + " " +
  // password before joining a lobby channel is its channel operator, the
  // only one there is (nobody else can kick).
  static constexpr std::string_view OperatorName = "qvop";
  static constexpr std::string_view OperatorPassword = "qv-test-oper";

  struct Options {
    long logCapBytes = 0;  // 0: the script's own
  };

  NgircdServer() : NgircdServer(Options{}) {}
  explicit NgircdServer(const Options& options);
  ~NgircdServer();
  NgircdServer(const NgircdServer&) = delete;
  NgircdServer& operator=(const NgircdServer&) = delete;

  bool running() const { return pid_ > 0; }
  std::uint16_t port() const { return port_; }
  int pid() const { return pid_; }
  std::filesystem::path logPath() const { return state_.path() / "ngircd.log"; }

 private:
  TempDir state_{"qv-ngircd"};
  std::uint16_t port_ = 0;
  int pid_ = 0;
};

}  // namespace qv::test
