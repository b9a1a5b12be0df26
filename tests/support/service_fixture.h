// The reference service that the CTest fixture "qv_service" starts once for
// a test run (tests/service/service_fixture.sh). Test programs that use it
// are declared with qv_gtest(... SERVICE), which defines
// QV_SERVICE_STATE_DIR: the folder where the fixture leaves the base URL.
#pragma once

#include <filesystem>
#include <string>

namespace qv::test {

// The base URL left in `stateDir`/url, ending in "/"; empty when there is
// none (the fixture did not start).
std::string readServiceRoot(const std::filesystem::path& stateDir);

#ifdef QV_SERVICE_STATE_DIR
inline std::filesystem::path fixtureStateDir() { return QV_SERVICE_STATE_DIR; }
inline std::string fixtureServiceRoot() { return readServiceRoot(fixtureStateDir()); }
#endif

// A root nobody listens on (port 9 of loopback, refused at once).
inline std::string unreachableServiceRoot() { return "http://127.0.0.1:9/"; }

}  // namespace qv::test
