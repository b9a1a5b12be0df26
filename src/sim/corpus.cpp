/*
 * Plays a fixed set of shots and reduces the resting positions to one 64-bit hash, so that two
 * builds can be compared for bit-identical simulation. runDeterminismCorpus gives each case a
 * fresh table through setUpCase, then plays its shots in order on that table, so a shot starts
 * from what the previous one left. After a shot the cue ball is put back and the positions are
 * folded into the running hash; the optional callback gets figures per shot that help find where
 * two builds part.
 */
#include "corpus.h"

#include <cstring>

#include "rack.h"

namespace qv::sim {

namespace {

// Eight-ball balls off the table unless listed: the cue ball near the top
// rail heading for the top-left corner mouth at a shallow angle, two object
// balls near the jaws.
const char* const JawPositions =
    "300 44\n"
    "60 48\n90 420\n15 73.5\n15 96\n15 118.5\n15 141\n15 163.5\n15 186\n"
    "15 208.5\n15 231\n700 231\n15 253.5\n15 276\n15 298.5\n15 321\n";

// A ball at rest inside the top-left capture radius: it drops in the first
// step that runs, without moving.
const char* const RestingInPocketPositions =
    "131 231\n"
    "25 26\n731 182\n731 206\n731 230\n731 254\n711 196\n711 220\n711 244\n"
    "711 268\n691 206\n691 230\n691 254\n671 220\n671 244\n651 232\n";

// Snooker: a red close to the top middle pocket, the colours on their spots,
// the other reds potted.
const char* const SnookerMiddlePositions =
    "431 150\n"
    "420 48\n-15 47.36\n-15 63.73\n-15 80.09\n-15 96.45\n-15 112.82\n-15 129.18\n-15 145.55\n"
    "-15 161.91\n-15 178.27\n-15 194.64\n-15 211\n-15 227.36\n-15 243.73\n-15 260.09\n"
    "231 297.67\n231 164.33\n231 231\n431 231\n637.4 231\n758 231\n";

// A long slow roll along the table and back.
const char* const LongRollPositions =
    "100 231\n"
    "15 73.5\n15 96\n15 118.5\n15 141\n15 163.5\n15 186\n15 208.5\n15 231\n"
    "15 253.5\n15 276\n15 298.5\n15 321\n15 343.5\n15 366\n15 388.5\n";

}  // namespace

const std::vector<CorpusCase>& determinismCorpus() {
  // Built on the first call and kept for the rest of the program, so the returned reference stays
  // valid. Changing, adding or reordering cases changes the combined hash.
  static const std::vector<CorpusCase> corpus = {
      {"pool-break-seed1", GameKind::EightBall, 1, "",
       {"651.232.95.490.485.", "400.100.60.490.485.", "800.400.80.490.470.", "100.100.40.505.485.",
        "431.20.70.490.500."}},
      {"pool-break-spin-seed500", GameKind::EightBall, 500, "",
       {"651.230.95.490.468.", "700.300.95.475.485.", "200.300.30.490.485.", "831.231.90.490.502."}},
      {"pool-corners-seed1000", GameKind::EightBall, 1000, "",
       {"651.234.90.500.480.", "0.0.95.490.485.", "841.441.95.490.485.", "431.441.85.483.492."}},
      {"pool-placements-seed3", GameKind::EightBall, 3, "",
       {"200.150.0.0.0.", "651.232.95.490.485.", "300.300.0.0.0.", "731.182.60.490.485."}},
      {"snooker-break-seed42", GameKind::Snooker, 42, "",
       {"659.231.95.490.485.", "758.231.50.490.485.", "231.164.40.490.470.", "637.231.80.490.500.",
        "21.441.95.480.485."}},
      {"snooker-break-seed999", GameKind::Snooker, 999, "",
       {"659.229.95.495.475.", "431.231.60.490.485.", "800.50.95.490.485."}},
      {"pool-jaws", GameKind::EightBall, 1, JawPositions,
       {"0.30.60.490.485.", "0.400.70.490.485.", "831.20.95.490.485.", "431.0.50.490.485."}},
      {"pool-resting-in-pocket", GameKind::EightBall, 1, RestingInPocketPositions,
       {"30.30.0.0.0.", "651.232.40.490.485."}},
      {"snooker-middle-pocket", GameKind::Snooker, 1, SnookerMiddlePositions,
       {"431.0.50.490.485.", "420.20.70.490.485.", "431.441.95.490.505."}},
      {"pool-long-roll", GameKind::EightBall, 1, LongRollPositions,
       {"831.231.20.490.485.", "31.231.12.490.475."}},
  };
  return corpus;
}

void setUpCase(TableState& s, const CorpusCase& c) {
  // The rack comes first even for cases with their own positions; these replace it only when
  // parsePositions returns an empty result, otherwise the rack stays.
  newRack(s, c.kind, c.seed);
  if (!c.positions.empty()) {
    Point positions[MaxBalls];
    if (parsePositions(c.positions, s.ballCount(), positions).empty()) placeBalls(s, positions, s.ballCount());
  }
}

// FNV-1a continued from h, so a caller can chain several tables into one value. With 16 balls it
// takes 16 x 2 x 4 = 128 bytes.
std::uint64_t hashPositions(const TableState& s, std::uint64_t h) {
  for (int i = 0; i < s.ballCount(); ++i) {
    for (const float v : {s.balls[i].x, s.balls[i].y}) {
      std::uint32_t bits;
      // The exact float bits are hashed without rounding, so a difference in the last bit counts,
      // and so does 0.0 against -0.0.
      std::memcpy(&bits, &v, sizeof bits);
      for (int k = 0; k < 4; ++k) {
        // Shifting takes the low byte first whatever the byte order of the machine.
        h ^= (bits >> (8 * k)) & 0xFFu;
        h *= 1099511628211ull;
      }
    }
  }
  return h;
}

namespace {

class CountingListener final : public ShotListener {
 public:
  int drops = 0;
  int jawBounces = 0;
  void pocketDrop(int) override { ++drops; }
  void jawBounce(int) override { ++jawBounces; }
};

}  // namespace

std::uint64_t runDeterminismCorpus(const std::function<void(const CorpusShotResult&)>& onShot) {
  std::uint64_t all = 14695981039346656037ull;
  for (const CorpusCase& c : determinismCorpus()) {
    TableState s;
    setUpCase(s, c);
    int index = 0;
    for (const std::string& text : c.shots) {
      CountingListener counter;
      // Only the counter listens, not the rules, so potted snooker colours are not re-spotted
      // between the shots of a case.
      ShotRunner runner(s, &counter);
      const ShotSummary summary = runner.run(ShotOrigin::Other, parseShotText(text));
      // Done before hashing, so the hash covers the position from which the next shot starts.
      respotCueBall(s);
      all = hashPositions(s, all);
      if (onShot) {
        CorpusShotResult r;
        r.caseName = c.name;
        r.shotIndex = ++index;
        r.checksum = positionChecksum(s);
        // Called without the running value, so this hash does not carry over earlier shots' hashes
        // as the combined one does.
        r.positionHash = hashPositions(s);
        r.steps = summary.steps;
        r.settlingSteps = summary.settlingSteps;
        r.drops = counter.drops;
        r.jawBounces = counter.jawBounces;
        onShot(r);
      }
    }
  }
  return all;
}

}  // namespace qv::sim
