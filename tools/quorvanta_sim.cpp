#include <iostream>

#include "sim/strict_float.h"
#include "sim_cli.h"

int main(int argc, char** argv) {
  // Flush-to-zero or another rounding mode would give other positions than
  // every client computes: put them right, or refuse.
  const qv::sim::FloatEnvironmentCheck fp = qv::sim::enforceStrictFloatEnvironment();
  if (fp.changed() || !fp.strict) std::cerr << "quorvanta-sim: " << qv::sim::describe(fp) << "\n";
  if (!fp.strict) return 1;
  std::vector<std::string> args(argv + 1, argv + argc);
  return qv::cli::runSimCli(args, std::cout, std::cerr);
}
