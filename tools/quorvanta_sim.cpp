#include <iostream>

#include "sim_cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return qv::cli::runSimCli(args, std::cout, std::cerr);
}
