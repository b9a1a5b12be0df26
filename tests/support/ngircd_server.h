// One real ngircd on a free loopback port for a test (scripts/ngircd.sh),
// stopped when the object goes.
#pragma once

#include <cstdint>

#include "support/files.h"

namespace qv::test {

class NgircdServer {
 public:
  NgircdServer();
  ~NgircdServer();
  NgircdServer(const NgircdServer&) = delete;
  NgircdServer& operator=(const NgircdServer&) = delete;

  bool running() const { return pid_ > 0; }
  std::uint16_t port() const { return port_; }

 private:
  TempDir state_{"qv-ngircd"};
  std::uint16_t port_ = 0;
  int pid_ = 0;
};

}  // namespace qv::test
