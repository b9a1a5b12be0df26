// The determinism corpus: every build (compiler, optimisation level, machine)
// must reproduce the recorded positions bit for bit. data/corpus_expected.txt
// is the output of `quorvanta-sim corpus`; regenerate it only when a change to
// the simulation is meant to change results (and both clients update).
#include "sim/corpus.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace qv::sim {
namespace {

std::string line(const CorpusShotResult& r) {
  char hash[24];
  std::snprintf(hash, sizeof hash, "%016" PRIx64, r.positionHash);
  std::ostringstream o;
  o << r.caseName << " " << r.shotIndex << " " << r.checksum << " " << hash << " " << r.steps << " "
    << r.settlingSteps << " " << r.drops << " " << r.jawBounces;
  return o.str();
}

TEST(DeterminismCorpus, ReproducesTheRecordedPositions) {
  std::ifstream in(QV_SIM_TEST_DATA "/corpus_expected.txt");
  ASSERT_TRUE(in) << "missing corpus_expected.txt";
  std::vector<std::string> expected;
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) expected.push_back(l);

  std::vector<std::string> actual;
  int drops = 0, jaws = 0;
  runDeterminismCorpus([&](const CorpusShotResult& r) {
    actual.push_back(line(r));
    drops += r.drops;
    jaws += r.jawBounces;
  });
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_EQ(actual[i], expected[i]) << "shot line " << i + 1;
  // The corpus is only worth something if it exercises pots and jaws.
  EXPECT_GT(drops, 5);
  EXPECT_GT(jaws, 2);
}

// The output of a command run as its own process.
std::vector<std::string> outputLines(const std::string& command) {
  std::vector<std::string> lines;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return lines;
  std::string current;
  char buf[4096];
  while (std::fgets(buf, sizeof buf, pipe)) {
    current += buf;
    if (!current.empty() && current.back() == '\n') {
      current.pop_back();
      lines.push_back(current);
      current.clear();
    }
  }
  if (!current.empty()) lines.push_back(current);
  EXPECT_EQ(::pclose(pipe), 0) << command;
  return lines;
}

// The command-line tool is a program of its own (its own start-up, its own
// floating point mode): it must compute what this process computes, shot by
// shot, and the signature every build has printed so far.
TEST(DeterminismCorpus, TheCommandLineToolInAnotherProcessAgrees) {
  std::vector<std::string> here;
  runDeterminismCorpus([&](const CorpusShotResult& r) { here.push_back(line(r)); });
  const std::vector<std::string> there = outputLines(std::string("'") + QV_SIM_TOOL + "' corpus");
  ASSERT_EQ(there.size(), here.size());
  for (std::size_t i = 0; i < here.size(); ++i) EXPECT_EQ(there[i], here[i]) << "shot line " << i + 1;
  EXPECT_EQ(outputLines(std::string("'") + QV_SIM_TOOL + "' signature"),
            std::vector<std::string>{"5b8b07591984a2da (10 cases, 36 shots)"});
}

}  // namespace
}  // namespace qv::sim
