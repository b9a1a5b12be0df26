// Any received shot text must parse within its bounds and run to rest.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sim/physics.h"
#include "sim/rack.h"
#include "sim/shot.h"

// The input's length also picks the table: an odd size racks snooker, an even one eight-ball, and
// size % 1000 + 1 keeps the last argument within 1 to 1000. A 1001-byte input gives snooker with
// 2.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const qv::sim::ShotParams p = qv::sim::parseShotText(text);
  if (p.power < 0 || p.power > 95 || p.aimX < 0 || p.aimY < 0 || p.spinX < 0 || p.spinY < 0) __builtin_trap();
  qv::sim::TableState s;
  newRack(s, size % 2 ? qv::sim::GameKind::Snooker : qv::sim::GameKind::EightBall, static_cast<int>(size % 1000) + 1);
  qv::sim::ShotRunner runner(s);
  runner.run(qv::sim::ShotOrigin::Other, p);
  // The rest test comes last, after the cue ball is respotted.
  qv::sim::respotCueBall(s);
  if (!qv::sim::restTest(s)) __builtin_trap();
  return 0;
}
