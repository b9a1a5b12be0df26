// Runs a command-line tool's entry (args, out, err) -> status in-process and
// keeps what it printed.
#pragma once

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace qv::test {

struct CliResult {
  int status = 0;
  std::string out, err;
};

template <class Entry>
CliResult runCli(Entry&& entry, const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = std::forward<Entry>(entry)(args, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace qv::test
