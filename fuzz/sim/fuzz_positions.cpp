// A positions file of any content is read or refused with a message.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sim/rack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  qv::sim::Point out[qv::sim::MaxBalls];
  for (int count : {16, 22}) {
    const std::string problem = qv::sim::parsePositions(text, count, out);
    if (problem.empty()) {
      for (int i = 0; i < count; ++i)
        if (!(out[i].x <= 100001.0f && out[i].x >= -100001.0f)) __builtin_trap();
    }
  }
  return 0;
}
