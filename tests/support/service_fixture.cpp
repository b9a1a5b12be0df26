#include "support/service_fixture.h"

#include <fstream>

namespace qv::test {

std::string readServiceRoot(const std::filesystem::path& stateDir) {
  std::ifstream in(stateDir / "url");
  std::string url;
  std::getline(in, url);
  if (!url.empty() && url.back() != '/') url += '/';
  return url;
}

}  // namespace qv::test
