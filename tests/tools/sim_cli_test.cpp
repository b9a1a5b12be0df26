#include "sim_cli.h"
#include "support/cli_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace qv::cli {
namespace {

using Result = test::CliResult;

Result run(const std::vector<std::string>& args) { return test::runCli(runSimCli, args); }

TEST(SimCli, MalformedCommandLinesExitWithStatusTwoAndAMessage) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{}, "no command given"},
      {{"fly"}, "unknown command \"fly\""},
      {{"rack", "--game", "billiards", "--seed", "1"}, "--game must be pool or snooker"},
      {{"rack", "--game", "pool"}, "--seed is required"},
      {{"rack", "--game", "pool", "--seed", "0"}, "--seed must be between 1 and 1000"},
      {{"rack", "--game", "pool", "--seed", "12x"}, "--seed must be a whole number"},
      {{"rack", "--game", "pool", "--seed"}, "--seed needs a value"},
      {{"rack", "--game", "pool", "--seed", "3", "--frobnicate"}, "unknown option --frobnicate"},
      {{"shots", "--game", "pool", "--seed", "3"}, "shots needs at least one shot text"},
      {{"shots", "--game", "pool", "1.1.1.1.1."}, "give exactly one of --seed N and --positions FILE"},
      {{"signature", "--seed", "3"}, "signature takes no options"},
  };
  for (const Case& c : cases) {
    const Result r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
  }
}

TEST(SimCli, HelpListsTheCommands) {
  const Result r = run({"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* word : {"rack", "shots", "signature", "--positions", "--json"})
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
}

TEST(SimCli, RackAsJson) {
  const Result r = run({"rack", "--game", "pool", "--seed", "1", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("{\"game\": \"pool\", \"seed\": 1, \"balls\": [[130.00, 230.00], [731.00, 182.00], ", 0), 0u)
      << r.out;
  EXPECT_NE(r.out.find("\"checksum\": \"14375.00\"}"), std::string::npos) << r.out;
}

TEST(SimCli, ShotsFromAPositionsFileAsJson) {
  const std::string path = testing::TempDir() + "positions.txt";
  {
    std::ofstream f(path);
    f << "100 231\n";
    for (int i = 1; i < 16; ++i) f << "15," << i << " " << 50 + 20 * i << "\n";
  }
  const Result r = run({"shots", "--game", "pool", "--positions", path, "--json", "831.231.20.490.485.", "25.25.0.0.0."});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("{\"game\": \"pool\", \"shots\": [{\"shot\": \"831.231.20.490.485.\", \"balls\": [[", 0), 0u)
      << r.out;
  EXPECT_NE(r.out.find("\"firstTouched\": 0, \"cushionTouches\": "), std::string::npos);
  // The cue ball placed into the top-left pocket is potted and re-spotted.
  EXPECT_NE(r.out.find("{\"shot\": \"25.25.0.0.0.\", \"balls\": [[131.00, 231.00]"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"potted\": [0]"), std::string::npos) << r.out;
  std::remove(path.c_str());
}

TEST(SimCli, BadPositionsFilesAreReportedNotCrashed) {
  const std::string path = testing::TempDir() + "bad_positions.txt";
  {
    std::ofstream f(path);
    f << "100 231\nnonsense\n";
  }
  Result r = run({"shots", "--game", "snooker", "--positions", path, "1.1.1.1.1."});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("line 2: expected two numbers"), std::string::npos) << r.err;
  r = run({"shots", "--game", "snooker", "--positions", path + ".missing", "1.1.1.1.1."});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("cannot read positions file"), std::string::npos) << r.err;
  std::remove(path.c_str());
}

TEST(SimCli, MalformedShotTextsRunAsTheyRead) {
  const Result a = run({"shots", "--game", "pool", "--seed", "4", "--json", "651.x232.95.490.485"});
  const Result b = run({"shots", "--game", "pool", "--seed", "4", "--json", "651.232.95.490.485."});
  ASSERT_EQ(a.status, 0);
  EXPECT_EQ(a.out, b.out);
}

TEST(SimCli, SignatureIsOneLine) {
  const Result r = run({"signature"});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
  EXPECT_EQ(r.out.find(' '), 16u);
}

}  // namespace
}  // namespace qv::cli
