// quorvanta-sim game and record: usage errors, whole games seen from both
// clients, the end of a game, record files.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "mirrored_result.h"
#include "sim_cli.h"
#include "support/cli_runner.h"
#include "two_clients.h"

namespace qv::cli {
namespace {

using rules::FoulAnswer;
using rules::test::TwoClients;
using sim::GameKind;

using Result = test::CliResult;

// The arguments start with the subcommand, or with an option such as --help, and no program name
// goes before them. The result carries the exit status and the captured standard output and error
// texts.
Result run(const std::vector<std::string>& args) { return test::runCli(runSimCli, args); }

// The values of one key of every shot object, in order.
std::vector<std::string> values(const std::string& json, const std::string& key) {
  // This is a plain text scan, not a JSON parse. The marker includes both quotes of the key, so
  // "foul" does not match "foulReason", and it includes the single space after the colon, so the
  // tool's spacing has to stay as it is for anything to be found.
  std::vector<std::string> out;
  const std::string marker = "\"" + key + "\": ";
  for (auto at = json.find(marker); at != std::string::npos; at = json.find(marker, at + 1)) {
    const auto from = at + marker.size();
    std::size_t to = from;
    // A string value keeps its surrounding quotes, and callers have to compare with them. Any
    // other value runs to the next comma or closing brace, so "shooter": 1, gives 1. That suits
    // numbers and true or false, but an array would be cut at its first comma.
    if (json[from] == '"') {
      to = json.find('"', from + 1) + 1;
    } else {
      while (to < json.size() && json[to] != ',' && json[to] != '}') ++to;
    }
    out.push_back(json.substr(from, to - from));
  }
  return out;
}

// std::stoi throws when a value does not start with a number, so this is only for keys with bare
// integers; a quoted value would throw because of its leading quote.
std::vector<int> ints(const std::string& json, const std::string& key) {
  std::vector<int> out;
  for (const std::string& v : values(json, key)) out.push_back(std::stoi(v));
  return out;
}

int mirroredTurn(int c) { return rules::mirroredTurnCode(c); }
using rules::test::mirroredResult;

// A whole game played with both clients in memory, and its shots.
struct PlayedGame {
  // Kept after the game so that a test can compare the clients' final state with what the tool
  // prints.
  std::unique_ptr<TwoClients> clients;
  std::vector<std::string> shots;
};

// Lets the two clients choose and play shots until the game ends. The cap of 3000 shots stops a
// game that never finishes from hanging the test, so a caller that needs a finished game has to
// check ended() itself.
PlayedGame wholeGame(GameKind kind, int seed, FoulAnswer answer) {
  PlayedGame g{std::make_unique<TwoClients>(kind, seed, answer), {}};
  while (!g.clients->ended() && g.shots.size() < 3000) {
    // Each shot is stored before it is played, so the list also holds the one that ends the game.
    // The next shot is asked for only after the previous one was played, because it depends on the
    // position that one left.
    g.shots.push_back(g.clients->nextShot());
    g.clients->play(g.shots.back());
  }
  return g;
}

// Builds a "game" command line with JSON output. Extra options go in after the fixed ones, and the
// shot texts come last as the positional arguments, in playing order.
std::vector<std::string> gameArgs(const char* game, int seed, int view, const std::vector<std::string>& shots,
                                  std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {"game", "--game", game, "--seed", std::to_string(seed), "--view",
                                   std::to_string(view), "--json"};
  args.insert(args.end(), extra.begin(), extra.end());
  args.insert(args.end(), shots.begin(), shots.end());
  return args;
}

// Each case makes one mistake in an otherwise acceptable command, so the expected message can only
// come from that mistake. Status 2 marks a wrong command line, while status 1 is for a command
// that was understood but failed, such as an illegal shot. Standard output has to stay empty.
TEST(GameCli, UsageErrorsExitWithStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"game", "--game", "pool", "--seed", "1", "651.232.95.490.485."}, "--view is required"},
      {{"game", "--game", "pool", "--seed", "1", "--view", "3", "1.1.1.1.1."}, "--view must be 1 or 2"},
      {{"game", "--game", "pool", "--seed", "1", "--view", "1"}, "game needs at least one shot text"},
      {{"game", "--seed", "1", "--view", "1", "1.1.1.1.1."}, "--game is required"},
      {{"game", "--game", "pool", "--view", "1", "1.1.1.1.1."}, "give exactly one of --seed N and --positions FILE"},
      {{"game", "--game", "snooker", "--seed", "1", "--view", "1", "--foul-choice", "maybe", "1.1.1.1.1."},
       "--foul-choice must be take or give"},
      {{"game", "--game", "pool", "--seed", "1", "--view", "1", "--foul-choice", "take", "1.1.1.1.1."},
       "--foul-choice is for snooker"},
      {{"game", "--game", "pool", "--seed", "1", "--view", "1", "--lang", "fr", "1.1.1.1.1."},
       "--lang must be en or lt"},
      {{"game", "--game", "pool", "--seed", "1", "--view"}, "--view needs a value"},
      {{"rack", "--game", "pool", "--seed", "1", "--view", "1"}, "rack takes no --view"},
      {{"record"}, "record needs exactly one record file"},
      {{"record", "a.qvnt", "--seed", "2"}, "record takes no options but --json"},
  };
  for (const Case& c : cases) {
    const Result r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
}

TEST(GameCli, HelpDescribesTheGameAndRecordCommands) {
  const Result r = run({"--help"});
  for (const char* word : {"game --game pool|snooker", "--view 1|2", "--foul-choice take|give", "record FILE",
                           "after the game has ended"})
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
}

// The same shot list is replayed once per view. Facts about the table (shooter, foul, reason,
// checksum, ball on) must be equal in both outputs, while values told from the viewer's side
// (score, turn, result, group) must be swapped.
TEST(GameCli, AWholeGameSeenFromBothClientsIsMirrored) {
  struct Game {
    const char* name;
    GameKind kind;
    int seed;
    FoulAnswer answer;
  } games[] = {{"pool", GameKind::EightBall, 77, FoulAnswer::TakeTurn},
               {"snooker", GameKind::Snooker, 9, FoulAnswer::GiveTurn}};
  for (const Game& game : games) {
    SCOPED_TRACE(game.name);
    const PlayedGame played = wholeGame(game.kind, game.seed, game.answer);
    const std::vector<std::string>& shots = played.shots;
    const TwoClients* clients = played.clients.get();
    ASSERT_TRUE(clients->ended());
    std::vector<std::string> extra;
    // Pool refuses --foul-choice as a usage error, so only snooker gets it. The value has to match
    // the answer the two clients played with, or the replay could part from their game.
    if (game.kind == GameKind::Snooker) extra = {"--foul-choice", game.answer == FoulAnswer::GiveTurn ? "give" : "take"};
    const Result one = run(gameArgs(game.name, game.seed, 1, shots, extra));
    const Result two = run(gameArgs(game.name, game.seed, 2, shots, extra));
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_EQ(two.status, 0) << two.err;
    // rfind with start position 0 can match only at the very beginning, so a result of 0 means the
    // output starts with this text.
    EXPECT_EQ(one.out.rfind(std::string("{\"game\": \"") + game.name + "\", \"view\": 1, \"shots\": [", 0), 0u);

    const auto shooters1 = ints(one.out, "shooter"), shooters2 = ints(two.out, "shooter");
    const auto turns1 = ints(one.out, "turnCode"), turns2 = ints(two.out, "turnCode");
    const auto results1 = ints(one.out, "endResult"), results2 = ints(two.out, "endResult");
    // One shooter per shot text shows that the tool reported the whole list, which the comparison
    // by index below relies on.
    ASSERT_EQ(shooters1.size(), shots.size());
    EXPECT_EQ(shooters1, shooters2);
    EXPECT_EQ(values(one.out, "foul"), values(two.out, "foul"));
    EXPECT_EQ(values(one.out, "foulReason"), values(two.out, "foulReason"));
    EXPECT_EQ(values(one.out, "checksum"), values(two.out, "checksum"));
    EXPECT_EQ(values(one.out, "ballOn"), values(two.out, "ballOn"));
    EXPECT_EQ(ints(one.out, "myScore"), ints(two.out, "opponentScore"));
    const auto groups1 = ints(one.out, "myGroup"), groups2 = ints(two.out, "myGroup");
    for (std::size_t k = 0; k < shots.size(); ++k) {
      SCOPED_TRACE("shot " + std::to_string(k + 1));
      EXPECT_EQ(results2[k], mirroredResult(results1[k]));
      // Turn codes are compared only while the result is 0, that is, while the game goes on.
      if (results1[k] == 0) {
        EXPECT_EQ(turns2[k], mirroredTurn(turns1[k]));
      }
      EXPECT_EQ(groups2[k], sim::oppositeGroup(groups1[k]));
    }
    // The tool plays the game exactly as the two clients did.
    EXPECT_EQ(results1.back(), clients->clients[0].s.endResult);
    EXPECT_NE(results1.back(), 0);
    // The quotes are added because values() leaves them on string values.
    EXPECT_EQ(values(one.out, "checksum").back(), "\"" + sim::positionChecksum(clients->clients[0].s) + "\"");
    // The breaker is player 1, then whoever the rules say.
    EXPECT_EQ(shooters1.front(), 1);
  }
}

// Shots are numbered from 1 in messages: after a game of n shots, the extra one is reported as
// shot n + 1, which is more.size().
TEST(GameCli, AShotAfterTheEndIsAnError) {
  const std::vector<std::string> shots = wholeGame(GameKind::EightBall, 1, FoulAnswer::TakeTurn).shots;
  std::vector<std::string> more = shots;
  more.push_back("651.232.95.490.485.");
  const Result r = run(gameArgs("pool", 1, 2, more));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("shot " + std::to_string(more.size()) + ": the game has already ended"), std::string::npos)
      << r.err;
  // The shots before it are all reported, as complete JSON.
  EXPECT_EQ(ints(r.out, "shooter").size(), shots.size());
  EXPECT_EQ(r.out.substr(r.out.size() - 3), "]}\n");
}

TEST(GameCli, APlacementWithoutTheBallInHandIsAnError) {
  // After a foul-free break nobody has the cue ball in hand.
  const Result r = run({"game", "--game", "pool", "--seed", "5", "--view", "1", "651.232.95.490.485.", "300.300.0.0.0."});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("shot 2: the cue ball is not in hand"), std::string::npos) << r.err;
  // At the break the cue ball may go only into the home zone.
  const Result far = run({"game", "--game", "pool", "--seed", "5", "--view", "2", "400.231.0.0.0."});
  EXPECT_EQ(far.status, 1);
  EXPECT_NE(far.err.find("shot 1: the cue ball may not be placed at 400, 231"), std::string::npos) << far.err;
  // A legal placement keeps the turn with player 1. Seen from view 2 that is code 4, the
  // opponent's turn with the cue ball in hand, and the cue ball is the first entry of "balls".
  const Result home = run({"game", "--game", "pool", "--seed", "5", "--view", "2", "--json", "200.200.0.0.0."});
  EXPECT_EQ(home.status, 0) << home.err;
  EXPECT_EQ(ints(home.out, "turnCode"), std::vector<int>{4});
  EXPECT_NE(home.out.find("\"balls\": [[200.00, 200.00]"), std::string::npos);
}

TEST(GameCli, PhysicsNumbersReachTheGamesShots) {
  // Plays a placement and then a break with the given extra options, and returns the two position
  // checksums in that order.
  auto checksums = [](std::vector<std::string> extra) {
    std::vector<std::string> args = {"game", "--game", "pool", "--seed", "5", "--view", "1", "--json"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {"200.200.0.0.0.", "651.232.95.490.485."});
    const Result r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return values(r.out, "checksum");
  };
  const std::vector<std::string> builtIn = checksums({});
  ASSERT_EQ(builtIn.size(), 2u);
  EXPECT_EQ(checksums({"--physics", "0.001,0.001,5.5"}), builtIn);
  // Only the first of the three numbers differs from the values shown above to equal the built-in
  // ones, so a changed break comes from that number alone.
  const std::vector<std::string> slower = checksums({"--physics", "0.003,0.001,5.5"});
  ASSERT_EQ(slower.size(), 2u);
  EXPECT_EQ(slower[0], builtIn[0]);  // the placement does not move
  EXPECT_NE(slower[1], builtIn[1]);
}

// Without --json the tool prints readable text. Player 1 shoots and view 1 watches, hence "own
// shot", and after the foul the turn passes to the opponent.
TEST(GameCli, PlainTextAndLithuanianFoulReasons) {
  // The break misses everything: a foul with the reason in the chosen language.
  const Result en = run({"game", "--game", "pool", "--seed", "5", "--view", "1", "131.31.30.490.485."});
  ASSERT_EQ(en.status, 0) << en.err;
  EXPECT_NE(en.out.find("shot 1: 131.31.30.490.485. by player 1 (own shot)"), std::string::npos) << en.out;
  EXPECT_NE(en.out.find("foul: yes (cue ball did not touch any other ball)"), std::string::npos) << en.out;
  EXPECT_NE(en.out.find("turn: 4 (opponent's turn, cue ball in hand)"), std::string::npos) << en.out;
  const Result lt = run({"game", "--game", "pool", "--seed", "5", "--view", "2", "--lang", "lt", "--json",
                         "131.31.30.490.485."});
  ASSERT_EQ(lt.status, 0) << lt.err;
  EXPECT_NE(lt.out.find("\"foulReason\": \"baltasis rutulys nepalietė jokio kito rutulio\""), std::string::npos)
      << lt.out;
}

#if QV_TEST_HAVE_RECORD
TEST(GameCli, TheGameRecordIsWrittenAndDumped) {
  const std::string path = testing::TempDir() + "cli_game.qvnt";
  // Removes a file left by an earlier run, so that the record read below is the one this run
  // wrote.
  std::remove(path.c_str());
  const std::vector<std::string> shots = wholeGame(GameKind::EightBall, 77, FoulAnswer::TakeTurn).shots;
  const Result g = run(gameArgs("pool", 77, 2, shots, {"--record", path}));
  ASSERT_EQ(g.status, 0) << g.err;
  const Result d = run({"record", path, "--json"});
  ASSERT_EQ(d.status, 0) << d.err;
  EXPECT_NE(d.out.find("\"readable\": true, \"checksumOk\": true"), std::string::npos) << d.out.substr(0, 300);
  // The record was made from view 2, so the recording client's own side, player2, is stored as the
  // record's player1.
  EXPECT_NE(d.out.find("\"player1\": \"player2\", \"player2\": \"player1\""), std::string::npos);
  EXPECT_NE(d.out.find("\"gameKind\": 1"), std::string::npos);
  // One snapshot before every shot and the final one.
  EXPECT_EQ(ints(d.out, "index").size(), shots.size() + 1);
  const Result text = run({"record", path});
  EXPECT_EQ(text.status, 0);
  // "holds" does not occur in "does not hold", so this cannot match the message for a damaged
  // record.
  EXPECT_NE(text.out.find("holds"), std::string::npos);

  // A damaged record is reported, not trusted.
  {
    // Opening with both in and out keeps the existing contents, where out alone would empty the
    // file. One byte, 20 before the end, is overwritten and the length stays the same. The block
    // closes the stream, so the change is on file before the record is read again.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(-20, std::ios::end);
    f.put('\x01');
  }
  const Result bad = run({"record", path});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.out.find("does not hold"), std::string::npos) << bad.out;
  const Result missing = run({"record", path + ".missing"});
  EXPECT_EQ(missing.status, 1);
  std::remove(path.c_str());
}
#endif

}  // namespace
}  // namespace qv::cli
