// The headless command line over the simulation: racks, shots, the
// determinism signature. Kept apart from main() so tests can drive it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace qv::cli {

// Exit statuses: 0 success, 1 the command ran but found a problem, 2 usage.
int runSimCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace qv::cli
