// The reference service that the CTest fixture "qv_service" starts once for
// a test run (tests/service/service_fixture.sh). Test programs that use it
// are declared with qv_gtest(... SERVICE), which defines
// QV_SERVICE_STATE_DIR: the folder where the fixture leaves the base URL.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qv::test {

// The base URL left in `stateDir`/url, ending in "/"; empty when there is
// none (the fixture did not start).
std::string readServiceRoot(const std::filesystem::path& stateDir);

#ifdef QV_SERVICE_STATE_DIR
inline std::filesystem::path fixtureStateDir() { return QV_SERVICE_STATE_DIR; }
inline std::string fixtureServiceRoot() { return readServiceRoot(fixtureStateDir()); }
#endif

// A quorvanta-service process of a test's own (its own data and config), on
// a free loopback port.
class ServiceProcess {
 public:
  // `exe` is the service program; `extraArgs` are added to its command line
  // (e.g. "--config", FILE).
  ServiceProcess(std::string exe, std::string dataDir, std::vector<std::string> extraArgs = {});
  ~ServiceProcess();
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  // Starts it and waits until it accepts connections; false when it did not.
  bool start();
  void killHard();  // SIGKILL, as a crash would
  void stop();      // SIGTERM and wait
  // Its base URL, "http://127.0.0.1:PORT/".
  const std::string& url() const { return url_; }

 private:
  std::string exe_;
  std::string dataDir_;
  std::vector<std::string> extraArgs_;
  std::string url_;
  pid_t pid_ = -1;
};

// A root nobody listens on (port 9 of loopback, refused at once).
inline std::string unreachableServiceRoot() { return "http://127.0.0.1:9/"; }

}  // namespace qv::test
