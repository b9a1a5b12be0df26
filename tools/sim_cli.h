// The headless command line over the simulation, the rules and the record
// files: racks, shots, the determinism signature, whole games from one
// client's view, record dumps. Kept apart from main() so tests can drive it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace qv::cli {

// Exit statuses: 0 success, 1 the command ran but found a problem, 2 usage.
int runSimCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace qv::cli
