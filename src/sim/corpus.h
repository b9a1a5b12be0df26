// The built-in determinism corpus: racks and shot sequences of both games
// whose positions every build must reproduce bit for bit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shot.h"

namespace qv::sim {

struct CorpusCase {
  std::string name;
  GameKind kind;
  int seed;               // rack seed, used when positions is empty
  std::string positions;  // positions text ("x y" lines), or empty for the rack
  std::vector<std::string> shots;
};

const std::vector<CorpusCase>& determinismCorpus();

// Sets up the table of a case (rack or given positions).
void setUpCase(TableState& s, const CorpusCase& c);

struct CorpusShotResult {
  std::string caseName;
  int shotIndex = 0;  // 1-based within the case
  std::string checksum;
  std::uint64_t positionHash = 0;  // FNV-1a of the bits of every x and y
  int steps = 0;
  int settlingSteps = 0;
  int drops = 0;
  int jawBounces = 0;
};

// Runs every case as received shots of a practice table (cue ball re-spotted
// after each shot) and reports each shot. Returns the hash over all shots.
std::uint64_t runDeterminismCorpus(const std::function<void(const CorpusShotResult&)>& onShot = {});

// FNV-1a over the bit patterns of the positions of the balls in play.
std::uint64_t hashPositions(const TableState& s, std::uint64_t seed = 14695981039346656037ull);

}  // namespace qv::sim
