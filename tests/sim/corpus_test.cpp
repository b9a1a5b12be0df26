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
  int drops = 0, jaws = 0, cueDrops = 0;
  runDeterminismCorpus([&](const CorpusShotResult& r) {
    actual.push_back(line(r));
    drops += r.drops;
    jaws += r.jawBounces;
  });
  (void)cueDrops;
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_EQ(actual[i], expected[i]) << "shot line " << i + 1;
  // The corpus is only worth something if it exercises pots and jaws.
  EXPECT_GT(drops, 5);
  EXPECT_GT(jaws, 2);
}

TEST(DeterminismCorpus, RunningTwiceGivesTheSameHash) {
  EXPECT_EQ(runDeterminismCorpus(), runDeterminismCorpus());
}

}  // namespace
}  // namespace qv::sim
