/*
 * Drives the simulator's command line in-process: each test hands runSimCli a list of arguments
 * and checks the exit status and the text written to out and err. Bad input gives status 2 and a
 * message on err; a run that works gives status 0 and its report on out. Most reports are checked
 * as fragments of JSON, so the order of the keys, the spacing and the number of decimals are part
 * of what is tested. Tests that need a table of their own write a positions file into the test
 * temp directory, pass its path and remove it at the end.
 */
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

// The list starts with the command itself, with no program name in front, so an empty list stands
// for a call without arguments.
Result run(const std::vector<std::string>& args) { return test::runCli(runSimCli, args); }

// The message need only occur somewhere in err, while out must stay empty, so that a reader of the
// output never takes an error for a result. Format and range are told apart: a seed of 12x is not
// a whole number, a seed of 0 is outside 1 to 1000. For the potted counter a minus sign already
// fails as format, and only 1001 reaches the range message.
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
      {{"signature", "--physics", "0.001,0.001,5.5"}, "signature takes no options"},
      {{"rack", "--game", "pool", "--seed", "3", "--physics", "0.001,0.001,5.5"}, "rack takes no --physics"},
      {{"shots", "--game", "pool", "--seed", "3", "--potted-counter", "2", "1.1.1.1.1."},
       "--potted-counter goes with --positions"},
      {{"shots", "--game", "pool", "--seed", "3", "--potted-counter", "-1", "1.1.1.1.1."},
       "--potted-counter must be a whole number"},
      {{"shots", "--game", "pool", "--seed", "3", "--potted-counter", "1001", "1.1.1.1.1."},
       "--potted-counter must be between 0 and 1000"},
  };
  for (const Case& c : cases) {
    const Result r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
  }
}

// Values that do not read as three plain decimals share one message; those that do but lie out of
// range get a message naming the number. So 2 as rolling decay is a range error, while 1e-3, a
// leading space, a sign or a decimal comma (0,001 makes a fourth field) are malformed. The last
// value, a 1 with a long run of zeros, counts as malformed too and not as a spin gain above 100.
TEST(SimCli, MalformedPhysicsNumbersExitWithStatusTwo) {
  const char* const malformed = "--physics must be three numbers ROLLING,SLIDING,SPINGAIN";
  struct Case {
    const char* value;
    const char* message;
  } cases[] = {
      {"", malformed},
      {"0.001,0.001", malformed},
      {"0.001,0.001,5.5,1", malformed},
      {"0.001,,5.5", malformed},
      {"0.001;0.001;5.5", malformed},
      {"0,001,0.001,5.5", malformed},
      {"-0.001,0.001,5.5", malformed},
      {"0.001,0.001,nan", malformed},
      {"0.001,0.001,inf", malformed},
      {"1e-3,0.001,5.5", malformed},
      {"0.001,0.001,5.5x", malformed},
      {" 0.001,0.001,5.5", malformed},
      {"2,0.001,5.5", "--physics: rolling decay must be a number from 0 to 1"},
      {"0.001,1.5,5.5", "--physics: sliding step must be a number from 0 to 1"},
      {"0.001,0.001,100.5", "--physics: spin gain must be a number from 0 to 100"},
      {"0.001,0.001,1" "000000000000000000000000000000000000000000", malformed},
  };
  for (const Case& c : cases) {
    // Both commands take --physics, so both must refuse each value with the same message.
    for (const char* command : {"shots", "game"}) {
      std::vector<std::string> args = {command, "--game", "pool", "--seed", "3", "--physics", c.value};
      // The game command gets a --view as well, so that the physics value is the only thing wrong
      // with the line.
      if (std::string(command) == "game") args.insert(args.end(), {"--view", "1"});
      args.push_back("651.232.95.490.485.");
      const Result r = run(args);
      EXPECT_EQ(r.status, 2) << command << " " << c.value;
      EXPECT_NE(r.err.find(c.message), std::string::npos) << c.value << ": " << r.err;
      EXPECT_TRUE(r.out.empty());
    }
  }
}

TEST(SimCli, PhysicsNumbersChangeTheShotAndTheDefaultsAreTheBuiltInOnes) {
  const std::vector<std::string> shot = {"shots", "--game", "snooker", "--seed", "42", "--json"};
  // Puts the extra options between the fixed ones and the shot text, so the runs differ in nothing
  // else and their whole output can be compared.
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = shot;
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("659.231.80.500.485.");
    const Result r = run(args);
    // An ASSERT cannot be used here: it returns without a value, and this lambda returns a string.
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  };
  const std::string builtIn = with({});
  EXPECT_EQ(with({"--physics", "0.001,0.001,5.5"}), builtIn);
  // Trailing zeros and a missing leading zero are other spellings of the same three numbers and
  // must not change a single character.
  EXPECT_EQ(with({"--physics", "0.0010,.001,5.50"}), builtIn);
  // Each entry changes one number only, which shows that all three reach the simulation.
  for (const char* other : {"0.002,0.001,5.5", "0.001,0.002,5.5", "0.001,0.001,2.5"})
    EXPECT_NE(with({"--physics", other}), builtIn) << other;
  // No friction at all: a ball running between the end cushions is stopped
  // at the step cap, not run forever.
  const std::string path = testing::TempDir() + "lonely_cue_ball.txt";
  {
    std::ofstream f(path);
    // Line order is ball number, cue ball first. The 15 object balls go to x = 15, off the table,
    // at y = 70 to 350, so nothing can stop the cue ball.
    f << "100 231\n";
    for (int i = 1; i < 16; ++i) f << "15 " << 50 + 20 * i << "\n";
  }
  // Ball and aim point share y = 231, so the cue ball runs level and keeps clear of the pockets.
  const Result stuck =
      run({"shots", "--game", "pool", "--positions", path, "--physics", "0,0,0", "--json", "831.231.60.490.485."});
  ASSERT_EQ(stuck.status, 0) << stuck.err;
  // The comma and space after the 1 keep a longer number such as 10 from matching. Reaching the
  // cap is reported in the result and leaves the exit status at 0.
  EXPECT_NE(stuck.out.find("\"steps\": 400000, \"settlingSteps\": 1, "), std::string::npos) << stuck.out;
  EXPECT_NE(stuck.out.find("\"aborted\": true"), std::string::npos) << stuck.out;
  std::remove(path.c_str());
}

TEST(SimCli, HelpListsTheCommands) {
  // Help that is asked for goes to out with status 0, unlike a missing command, which is an error.
  const Result r = run({"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* word : {"rack", "shots", "signature", "--positions", "--json", "--physics ROLLING,SLIDING,SPINGAIN",
                           "--potted-counter N"})
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
}

TEST(SimCli, RackAsJson) {
  const Result r = run({"rack", "--game", "pool", "--seed", "1", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  // rfind from position 0 can match only at the very start, so this is a starts-with check.
  EXPECT_EQ(r.out.rfind("{\"game\": \"pool\", \"seed\": 1, \"balls\": [[130.00, 230.00], [731.00, 182.00], ", 0), 0u)
      << r.out;
  // The closing brace in the fragment pins the checksum as the last key of its object.
  EXPECT_NE(r.out.find("\"checksum\": \"14375.00\"}"), std::string::npos) << r.out;
}

TEST(SimCli, ShotsFromAPositionsFileAsJson) {
  const std::string path = testing::TempDir() + "positions.txt";
  {
    std::ofstream f(path);
    f << "100 231\n";
    // Writes a decimal comma, which a positions file accepts as a decimal point: ball 1 is "15,1
    // 70" and ball 15 is "15,15 350".
    for (int i = 1; i < 16; ++i) f << "15," << i << " " << 50 + 20 * i << "\n";
  }
  // Two shots in one run: a stroke, then a text with zero power and spin, which places the cue
  // ball.
  const Result r = run({"shots", "--game", "pool", "--positions", path, "--json", "831.231.20.490.485.", "25.25.0.0.0."});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("{\"game\": \"pool\", \"shots\": [{\"shot\": \"831.231.20.490.485.\", \"balls\": [[", 0), 0u)
      << r.out;
  // Balls at x = 15.1 ... 15.15 are (just) on the table: nothing potted yet.
  EXPECT_NE(r.out.find("\"potted\": [], \"firstTouched\": 0, \"cushionOrPocket\": true, \"pottedCounter\": 0, "),
            std::string::npos)
      << r.out;
  // The cue ball placed into the top-left pocket is potted and re-spotted.
  EXPECT_NE(r.out.find("{\"shot\": \"25.25.0.0.0.\", \"balls\": [[131.00, 231.00]"), std::string::npos) << r.out;
  // A dropped cue ball is reported but is no pocket for the rules.
  EXPECT_NE(r.out.find("\"potted\": [0], \"firstTouched\": 0, \"cushionOrPocket\": false, \"pottedCounter\": 0, "),
            std::string::npos)
      << r.out;
  std::remove(path.c_str());
}

TEST(SimCli, BadPositionsFilesAreReportedNotCrashed) {
  const std::string path = testing::TempDir() + "bad_positions.txt";
  {
    std::ofstream f(path);
    // The first line is good, so the report must count lines from 1 and name the second.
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
  // The report repeats the shot text, so equal output also means that it shows the shot as it was
  // read, not as it was typed.
  EXPECT_EQ(a.out, b.out);
}

TEST(SimCli, SignatureIsTheOneEveryBuildPrints) {
  const Result r = run({"signature"});
  ASSERT_EQ(r.status, 0);
  // Compared whole, so a different number of cases or shots fails here just as a different digest
  // does.
  EXPECT_EQ(r.out, "5b8b07591984a2da (10 cases, 36 shots)\n");
}

// What the rules read of each shot, reported shot by shot, from a position
// given with the number of balls potted so far in the game.
TEST(SimCli, ShotsReportWhatTheRulesRead) {
  const std::string path = testing::TempDir() + "rules_positions.txt";
  {
    // Cue ball above ball 5, which sits in front of the bottom-middle
    // pocket; ball 9 to the right; the rest off the table.
    std::ofstream f(path);
    // Thirteen of the 16 balls go to x = 15, which is off the table, whereas 15.1 in the test
    // above is still on it.
    for (int i = 0; i < 16; ++i) {
      if (i == 0) f << "431 300\n";
      else if (i == 5) f << "431 400\n";
      else if (i == 9) f << "700 231\n";
      else f << "15 " << 60 + i << "\n";
    }
  }
  // The expected counter is the starting count plus the object balls potted: 4 + 1 = 5, or 13 + 1
  // = 14 when the count is taken from the table. A cue ball that drops adds nothing, so the follow
  // shot also ends at 5.
  struct Case {
    const char* what;
    std::vector<std::string> extra;
    const char* shot;
    // One unbroken fragment, so that all four values must come from the same shot.
    const char* expected;
  } cases[] = {
      {"ball 5 straight into the pocket", {"--potted-counter", "4"}, "431.440.60.490.485.",
       "\"potted\": [5], \"firstTouched\": 5, \"cushionOrPocket\": true, \"pottedCounter\": 5, "},
      {"with follow the cue ball drops after it", {"--potted-counter", "4"}, "431.440.60.490.471.",
       "\"potted\": [5, 0], \"firstTouched\": 5, \"cushionOrPocket\": true, \"pottedCounter\": 5, "},
      {"the counter defaults to the object balls off the table", {}, "431.440.60.490.485.",
       "\"potted\": [5], \"firstTouched\": 5, \"cushionOrPocket\": true, \"pottedCounter\": 14, "},
      {"a miss that reaches no cushion", {"--potted-counter", "7"}, "431.100.1.490.485.",
       "\"potted\": [], \"firstTouched\": 0, \"cushionOrPocket\": false, \"pottedCounter\": 7, "},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"shots", "--game", "pool", "--positions", path, "--json"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    args.push_back(c.shot);
    const Result r = run(args);
    ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
    EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.what << ": " << r.out;
  }
  // The potted counter places the dropped ball in the potted column.
  const Result counted = run({"shots", "--game", "pool", "--positions", path, "--potted-counter", "4",
                              "431.440.60.490.485."});
  ASSERT_EQ(counted.status, 0) << counted.err;
  // This run has no --json and checks the plain text report.
  EXPECT_NE(counted.out.find("cushion or pocket: yes, potted counter: 5"), std::string::npos) << counted.out;
  EXPECT_NE(counted.out.find("   5  15.00 163.50"), std::string::npos) << counted.out;  // 31 + 22.5 * 5 + 20
  std::remove(path.c_str());
}

}  // namespace
}  // namespace qv::cli
