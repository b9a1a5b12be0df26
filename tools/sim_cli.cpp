/*
 * Turns the words of a command line into one run of the simulator and an exit status. runSimCli
 * parses them into an Options value, refuses options the chosen command does not take, and hands
 * over to the command's function. The commands for racks and shots, and the game command
 * elsewhere, work on a TableState that the caller owns and that carries over from shot to shot.
 * Malformed input is thrown as UsageError from any depth and becomes a message with status 2 in
 * runSimCli. The JSON and ball-printing helpers in the detail namespace are shared with the other
 * commands.
 */
#include "sim_cli.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>

#include "cli_common.h"
#include "sim/corpus.h"
#include "sim/physics.h"
#include "sim/rack.h"
#include "sim/shot.h"

namespace qv::cli {

namespace detail {
namespace {

using sim::GameKind;

// The limits named in this text are written by hand: a change to the seed range or to the accepted
// words in parseOptions has to be made here too.
constexpr const char* Usage =
    "usage: quorvanta-sim <command> [options]\n"
    "\n"
    "commands:\n"
    "  rack --game pool|snooker --seed N [--json]\n"
    "      print the rack of a game for a seed (1 ... 1000)\n"
    "  shots --game pool|snooker (--seed N | --positions FILE [--potted-counter N])\n"
    "        [--physics ROLLING,SLIDING,SPINGAIN] [--json] SHOT_TEXT...\n"
    "      run shots one after another as received shots of a practice table and\n"
    "      print positions, events, statistics and the checksum after each, with\n"
    "      what the rules read of a shot: the balls dropped in order (0 the cue\n"
    "      ball), the first ball the cue ball touched (0 none), whether a ball\n"
    "      dropped or touched a cushion or jaw, and the potted counter;\n"
    "      FILE holds one line \"x y\" per ball (16 or 22 lines), x <= 15 off the table;\n"
    "      --potted-counter: balls potted so far in the game (sets where the next\n"
    "      potted ball is parked; default: the object balls off the table in FILE);\n"
    "      --physics: rolling decay, sliding step and spin gain as the web service\n"
    "      sends them (default 0.001,0.001,5.5; \".\" as decimal point)\n"
    "  signature\n"
    "      run the built-in determinism corpus and print one hash of every position\n"
    "      after every shot, to compare builds at a glance\n"
    "  corpus\n"
    "      like signature, one line per shot: case, shot, checksum, position hash,\n"
    "      steps, settling steps, drops, jaw bounces\n"
    "\n"
    "A shot text is five numbers, each followed by \".\": aim x, aim y, power\n"
    "(0 ... 95; 0 places the cue ball at the aim point), spin point x, spin point y\n"
    "(490.485. is no spin), e.g. 651.232.95.490.485.\n"
    "\n"
    "  game --game pool|snooker (--seed N | --positions FILE [--potted-counter N]) --view 1|2\n"
    "       [--foul-choice take|give] [--record FILE] [--lang en|lt]\n"
    "       [--physics ROLLING,SLIDING,SPINGAIN] [--json] SHOT_TEXT...\n"
    "      play an online game between player 1 (the challenger, who breaks with\n"
    "      the cue ball in hand) and player 2, as seen by the client of player\n"
    "      --view: each shot is made by the player whose turn it is (an own or a\n"
    "      received shot on that client) and the rules of the game are applied;\n"
    "      after each shot print the shooter, the foul and its reason, the turn\n"
    "      code (1 own turn, 2 the opponent's, 3 and 4 the same with the cue ball\n"
    "      in hand), the group or the scores and ball on, and the result (0\n"
    "      running, 1 won, 2 lost). A zero-power shot places the cue ball in hand.\n"
    "      --foul-choice: after a snooker foul that leaves the cue ball on the table\n"
    "      the fouled player plays on himself (take, the default) or gives the\n"
    "      turn back (give). --record FILE writes the game record as this client\n"
    "      would (an unfinished game is written as it stands). Texts are English\n"
    "      unless --lang lt. A shot given after the game has ended, or a cue-ball\n"
    "      placement that the player may not make, is an error: the shots before\n"
    "      it are reported and the exit status is 1\n"
    "  record FILE [--json]\n"
    "      dump a game record file: names, group, game kind, statistics and every\n"
    "      snapshot, and whether its checksum holds; exit status 1 when the file\n"
    "      is unreadable or corrupted\n";


// Every ball of a snooker frame potted many times over; far beyond any game.
constexpr int MaxPottedCounter = 1000;

// Reads digits only, so a sign or a space is refused and the result is never negative. "42" goes
// 4, then 4 * 10 + 2. what is the option's name for the message.
int parseInt(const std::string& text, const std::string& what) {
  // Nine digits reach at most 999999999, which fits a 32-bit int, so the sum below cannot
  // overflow.
  if (text.empty() || text.size() > 9) throw UsageError{what + " must be a whole number: \"" + text + "\""};
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') throw UsageError{what + " must be a whole number: \"" + text + "\""};
    v = v * 10 + (c - '0');
  }
  return v;
}

// One number of --physics: digits with an optional "." (as the service's
// settings reply, read to the nearest float).
std::optional<float> parsePhysicsNumber(std::string_view text) {
  // nullopt stands for malformed text; parsePhysics turns it into the usage error that quotes the
  // whole argument.
  if (text.empty() || text.size() > 32) return std::nullopt;
  // from_chars alone would also take a minus sign, "inf" and "nan"; this check keeps them out
  // before it runs.
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || c == '.')) return std::nullopt;
  float value = 0.0f;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  // The whole text must be used up: in "1.2.3" reading stops at the second point, so ptr is not
  // end. A lone "." or a value outside the range of float sets ec.
  if (ec != std::errc{} || ptr != end) return std::nullopt;
  return value;
}

// Splits at the commas, reads the three parts in the order rolling, sliding, spin gain, and then
// has the simulation judge the values. Either a complete set is returned or UsageError is thrown.
sim::PhysicsSettings parsePhysics(const std::string& text) {
  const UsageError malformed{"--physics must be three numbers ROLLING,SLIDING,SPINGAIN such as 0.001,0.001,5.5, not \"" +
                             text + "\""};
  std::optional<float> numbers[3];
  std::string_view rest = text;
  for (int k = 0; k < 3; ++k) {
    const std::size_t comma = rest.find(',');
    // The first two numbers must be followed by a comma and the third must not. "1,2" fails at k =
    // 1, where no comma is left; "1,2,3,4" fails at k = 2, where one still is.
    if ((k < 2) == (comma == std::string_view::npos)) throw malformed;
    // For the last number comma is npos, and substr then takes all that remains.
    numbers[k] = parsePhysicsNumber(rest.substr(0, comma));
    if (!numbers[k]) throw malformed;
    rest = k < 2 ? rest.substr(comma + 1) : std::string_view{};
  }
  sim::PhysicsSettings p;
  p.rollingDecay = *numbers[0];
  p.slidingStep = *numbers[1];
  p.spinGain = *numbers[2];
  // Whether the numbers are usable is left to the simulation's own check; an empty text means it
  // has no objection.
  if (const std::string problem = sim::physicsProblem(p); !problem.empty()) throw UsageError{"--physics: " + problem};
  return p;
}

// Only the form of the words and the ranges of single values are checked here. Whether an option
// suits the command, or two options go together, is decided later by runSimCli and the commands.
// Options and plain words may be mixed in any order, and a repeated option keeps its last value.
Options parseOptions(const std::vector<std::string>& args) {
  Options o;
  if (args.empty()) throw UsageError{"no command given"};
  o.command = args[0];
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Steps i on to the value, so the loop does not meet that word again as an option or a shot
    // text. The reference stays valid because args outlives the parsing.
    auto value = [&](const char* name) -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError{std::string(name) + " needs a value"};
      return args[++i];
    };
    if (a == "--game") {
      const std::string& g = value("--game");
      if (g == "pool") o.game = GameKind::EightBall;
      else if (g == "snooker") o.game = GameKind::Snooker;
      else throw UsageError{"--game must be pool or snooker, not \"" + g + "\""};
    } else if (a == "--seed") {
      o.seed = parseInt(value("--seed"), "--seed");
      if (*o.seed < 1 || *o.seed > 1000) throw UsageError{"--seed must be between 1 and 1000"};
    } else if (a == "--positions") {
      o.positionsFile = value("--positions");
    } else if (a == "--potted-counter") {
      o.pottedCounter = parseInt(value("--potted-counter"), "--potted-counter");
      // parseInt gives no negative numbers, so only the upper bound needs a test.
      if (*o.pottedCounter > MaxPottedCounter)
        throw UsageError{"--potted-counter must be between 0 and " + std::to_string(MaxPottedCounter)};
    } else if (a == "--physics") {
      o.physics = parsePhysics(value("--physics"));
    } else if (a == "--json") {
      o.json = true;
    } else if (a == "--view") {
      const std::string& v = value("--view");
      if (v != "1" && v != "2") throw UsageError{"--view must be 1 or 2, not \"" + v + "\""};
      o.view = v == "1" ? 1 : 2;
    } else if (a == "--foul-choice") {
      const std::string& c = value("--foul-choice");
      if (c != "take" && c != "give") throw UsageError{"--foul-choice must be take or give, not \"" + c + "\""};
      o.foulChoice = c;
    } else if (a == "--record") {
      o.recordFile = value("--record");
    } else if (a == "--lang") {
      const std::string& l = value("--lang");
      if (l != "en" && l != "lt") throw UsageError{"--lang must be en or lt, not \"" + l + "\""};
      o.lang = l;
    } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
      // A word with a single dash does not come here: it is kept as a plain word and left to the
      // command.
      throw UsageError{"unknown option " + a};
    } else {
      // Kept as typed and in order: shot texts for shots and game, the file name for record.
      o.shots.push_back(a);
    }
  }
  return o;
}

}  // namespace

const char* gameName(GameKind k) { return k == GameKind::Snooker ? "snooker" : "pool"; }

std::string jsonString(const std::string& s) {
  std::string r = "\"";
  // Must be unsigned: where char is signed, the bytes of a non-ASCII letter would be negative and
  // fall under the control character test.
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      r += '\\';
      r += static_cast<char>(c);
    } else if (c < 0x20) {
      // The escape takes six characters and the closing zero, seven of the eight bytes.
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      r += buf;
    } else {
      r += static_cast<char>(c);
    }
  }
  return r + "\"";
}

// The place in the array is the ball number, so balls off the table are listed too and the
// numbering holds.
std::string jsonBalls(const sim::TableState& s) {
  std::string r = "[";
  for (int i = 0; i < s.ballCount(); ++i) {
    if (i) r += ", ";
    r += "[" + sim::formatTwoDecimals(s.balls[i].x) + ", " + sim::formatTwoDecimals(s.balls[i].y) + "]";
  }
  return r + "]";
}

// Lists the balls off the table as well, with their parked positions and a note. The extra space
// before numbers under 10 keeps the columns in line.
void printBalls(std::ostream& out, const sim::TableState& s) {
  for (int i = 0; i < s.ballCount(); ++i) {
    out << "  " << (i < 10 ? " " : "") << i << "  " << sim::formatTwoDecimals(s.balls[i].x) << " "
        << sim::formatTwoDecimals(s.balls[i].y) << (s.balls[i].onTable() ? "" : "  (off the table)") << "\n";
  }
}

namespace {

// ok tells an empty file, which is true with empty text, from one that cannot be opened or is too
// large.
std::string readFile(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = static_cast<bool>(in);
  if (!ok) return {};
  std::ostringstream ss;
  // A positions file is a few hundred bytes; refuse anything absurd.
  constexpr std::size_t Limit = 1 << 20;
  char buf[4096];
  std::string text;
  // The last block is usually short: read then fails, but gcount still counts its bytes. A file of
  // 5000 bytes gives 4096, then 904, and the third attempt gives 0 and ends the loop.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    text.append(buf, static_cast<std::size_t>(in.gcount()));
    // Tested after each block, so the text never grows more than one buffer past the limit before
    // the file is given up.
    if (text.size() > Limit) {
      ok = false;
      return {};
    }
  }
  return text;
}

// Sets up the table from --seed or --positions; returns false after printing
// an error for an unreadable or malformed positions file.
}  // namespace

// Two ways to fail: options that do not fit together throw UsageError, while a bad positions file
// is reported on err and returns false. On false the table may already be racked, so callers must
// drop it.
bool setUpTable(const Options& o, sim::TableState& s, std::ostream& err) {
  if (!o.game) throw UsageError{"--game is required"};
  // Equal means both given or neither given; both cases are refused.
  if (o.seed.has_value() == o.positionsFile.has_value())
    throw UsageError{"give exactly one of --seed N and --positions FILE"};
  if (o.pottedCounter && !o.positionsFile) throw UsageError{"--potted-counter goes with --positions"};
  // With --positions the seed is absent and 1 is used. The rack is still needed, as it sets up the
  // chosen game before ballCount() is asked; placeBalls then puts the balls where the file says.
  sim::newRack(s, *o.game, o.seed.value_or(1));
  s.physics = o.physics.value_or(sim::PhysicsSettings{});
  if (o.positionsFile) {
    bool ok = false;
    const std::string text = readFile(*o.positionsFile, ok);
    if (!ok) {
      err << "quorvanta-sim: cannot read positions file " << *o.positionsFile << "\n";
      return false;
    }
    sim::Point positions[sim::MaxBalls];
    // The text must suit the ball count of the chosen game, so a file for the other game is
    // reported as a problem. Nothing is placed until the whole text has been accepted.
    const std::string problem = sim::parsePositions(text, s.ballCount(), positions);
    if (!problem.empty()) {
      err << "quorvanta-sim: " << *o.positionsFile << ": " << problem << "\n";
      return false;
    }
    sim::placeBalls(s, positions, s.ballCount());
    // Set after placeBalls, so the number given on the command line is the one that stands.
    if (o.pottedCounter) s.pottedCounter = *o.pottedCounter;
  }
  return true;
}

namespace {

// Refuses the options it would not use instead of ignoring them. The options of the game command
// have been refused in runSimCli.
int commandRack(const Options& o, std::ostream& out) {
  if (!o.game) throw UsageError{"--game is required"};
  if (!o.seed) throw UsageError{"--seed is required"};
  if (o.positionsFile) throw UsageError{"rack takes no --positions"};
  if (o.physics || o.pottedCounter) throw UsageError{"rack takes no --physics or --potted-counter"};
  if (!o.shots.empty()) throw UsageError{"rack takes no shot texts"};
  sim::TableState s;
  sim::newRack(s, *o.game, *o.seed);
  if (o.json) {
    out << "{\"game\": \"" << gameName(*o.game) << "\", \"seed\": " << *o.seed << ", \"balls\": " << jsonBalls(s)
        << ", \"checksum\": \"" << sim::positionChecksum(s) << "\"}\n";
  } else {
    out << "rack: " << gameName(*o.game) << ", seed " << *o.seed << "\n";
    printBalls(out, s);
    out << "checksum: " << sim::positionChecksum(s) << "\n";
  }
  return 0;
}

// Collects the events of one shot for the report.
class ShotReport final : public sim::ShotListener {
 public:
  // Ball numbers in the order they dropped; 0 is the cue ball.
  std::vector<int> potted;
  int jawBounces = 0;
  void pocketDrop(int ball) override { potted.push_back(ball); }
  void jawBounce(int) override { ++jawBounces; }
};

// Runs the shots in order on one table, so each starts from the position the one before it left. A
// shot stopped at the step limit is marked in the report but does not change the exit status.
int commandShots(const Options& o, std::ostream& out, std::ostream& err) {
  if (o.shots.empty()) throw UsageError{"shots needs at least one shot text"};
  sim::TableState s;
  if (!setUpTable(o, s, err)) return 2;

  // Written only after the table is set up, so a refused positions file leaves no half-begun JSON
  // on out.
  if (o.json) out << "{\"game\": \"" << gameName(*o.game) << "\", \"shots\": [";
  int index = 0;
  for (const std::string& text : o.shots) {
    // New for each shot, so the drops and jaw bounces start from nothing while the table s carries
    // over.
    ShotReport report;
    sim::ShotRunner runner(s, &report);
    // A copy, not a reference: the counters run on over the shots, and the difference to this copy
    // is the share of one shot. With 7 cushion touches before and 10 after, the shot made 3.
    const sim::PlayerStats before = s.stats[1];
    const sim::ShotSummary summary = runner.run(sim::ShotOrigin::Other, sim::parseShotText(text));
    // Comes before any printing, so the balls and checksum reported are those the next shot starts
    // from.
    sim::respotCueBall(s);
    const sim::PlayerStats& after = s.stats[1];
    const int cushions = after.cushionTouches - before.cushionTouches;
    const int contacts = after.ballContacts - before.ballContacts;
    // Written from the parameters the run reports, not from the typed text.
    const std::string shotText = sim::formatShotText(summary.params);
    ++index;
    if (o.json) {
      out << (index > 1 ? ", " : "") << "{\"shot\": " << jsonString(shotText) << ", \"balls\": " << jsonBalls(s)
          << ", \"checksum\": \"" << sim::positionChecksum(s) << "\", \"steps\": " << summary.steps
          << ", \"settlingSteps\": " << summary.settlingSteps << ", \"potted\": [";
      for (std::size_t k = 0; k < report.potted.size(); ++k) out << (k ? ", " : "") << report.potted[k];
      out << "], \"firstTouched\": " << s.firstTouched
          << ", \"cushionOrPocket\": " << (s.cushionOrPocket ? "true" : "false")
          << ", \"pottedCounter\": " << s.pottedCounter << ", \"cushionTouches\": " << cushions
          << ", \"ballContacts\": " << contacts << ", \"jawBounces\": " << report.jawBounces
          << ", \"aborted\": " << (summary.aborted ? "true" : "false") << "}";
    } else {
      out << "shot " << index << ": " << shotText << "\n";
      out << "  steps: " << summary.steps << " (+" << summary.settlingSteps << " settling)"
          << (summary.aborted ? " stopped at the step limit" : "") << "\n";
      out << "  potted:";
      if (report.potted.empty()) out << " none";
      for (int b : report.potted) out << " " << b;
      out << "\n  first touched: " << s.firstTouched << "\n";
      out << "  cushion or pocket: " << (s.cushionOrPocket ? "yes" : "no") << ", potted counter: " << s.pottedCounter
          << "\n";
      out << "  cushion touches: " << cushions << " (jaws " << report.jawBounces << "), ball contacts: " << contacts
          << "\n";
      // These are running totals, unlike the touches and contacts above, which belong to this shot
      // alone.
      out << "  statistics so far: shots " << after.shots << ", cushion touches " << after.cushionTouches
          << ", ball contacts " << after.ballContacts << "\n";
      printBalls(out, s);
      out << "  checksum: " << sim::positionChecksum(s) << "\n";
    }
  }
  if (o.json) out << "]}\n";
  return 0;
}

// Pads to 16 digits so hashes line up and compare by eye: 255 gives 00000000000000ff.
std::string hex64(std::uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%016" PRIx64, v);
  return buf;
}

int commandSignature(const Options& o, std::ostream& out, bool perShot) {
  if (o.game || o.seed || o.positionsFile || o.pottedCounter || o.physics || !o.shots.empty())
    throw UsageError{o.command + " takes no options"};
  int shots = 0;
  // The callback runs during the corpus, so shots holds the full count only once this call has
  // returned.
  const std::uint64_t h = sim::runDeterminismCorpus([&](const sim::CorpusShotResult& r) {
    ++shots;
    if (perShot)
      out << r.caseName << " " << r.shotIndex << " " << r.checksum << " " << hex64(r.positionHash) << " " << r.steps
          << " " << r.settlingSteps << " " << r.drops << " " << r.jawBounces << "\n";
  });
  if (!perShot)
    out << hex64(h) << " (" << sim::determinismCorpus().size() << " cases, " << shots << " shots)\n";
  return 0;
}

}  // namespace
}  // namespace detail

// Returns the exit status for main. Only UsageError is caught here; any other exception passes on
// to the caller.
int runSimCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  using namespace detail;
  try {
    // Comes before parseOptions, which would throw on an empty command line or take "help" as the
    // name of a command.
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
      out << Usage;
      return 0;
    }
    const Options o = parseOptions(args);
    for (const std::string& a : args)
      if (a == "--help") {
        out << Usage;
        return 0;
      }
    if (o.command == "game") return commandGame(o, out, err);
    if (o.command == "record") {
      // These two are checked here because commandRecord's own list of refused options leaves them
      // out.
      if (o.physics || o.pottedCounter) throw UsageError{"record takes no --physics or --potted-counter"};
      return commandRecord(o, out, err);
    }
    // Tested before the options, so a mistyped command is reported as such and not as a wrong
    // option.
    if (o.command != "rack" && o.command != "shots" && o.command != "signature" && o.command != "corpus")
      throw UsageError{"unknown command \"" + o.command + "\""};
    // game and record have returned by now; for the four commands left, these options have no
    // meaning.
    if (o.view || o.foulChoice || o.recordFile || o.lang)
      throw UsageError{o.command + " takes no --view, --foul-choice, --record or --lang"};
    if (o.command == "rack") return commandRack(o, out);
    if (o.command == "shots") return commandShots(o, out, err);
    if (o.command == "signature") return commandSignature(o, out, false);
    if (o.command == "corpus") return commandSignature(o, out, true);
    throw UsageError{"unknown command \"" + o.command + "\""};
  } catch (const UsageError& e) {
    // The message goes to err, so out keeps to the results even when a script reads it.
    err << "quorvanta-sim: " << e.message << "\n" << "Try 'quorvanta-sim --help'.\n";
    return 2;
  }
}

}  // namespace qv::cli
