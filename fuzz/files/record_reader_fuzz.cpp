// Feeds arbitrary bytes to the record reader: first byte picks the path
// (plain text in both modes, or the bytes as a scrambled file restored first).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "files/game_record.h"
#include "files/scramble.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  using namespace qv::files;
  if (data[0] & 1) {
    const std::string plain = scrambleBytes(input, ScrambleDirection::Restore);
    parseGameRecord(plain, ReadMode::Full);
    // Scrambling must be exactly undone.
    if (scrambleBytes(plain, ScrambleDirection::Scramble) != input) __builtin_trap();
    return 0;
  }
  const RecordReadResult info = parseGameRecord(input, ReadMode::Info);
  const RecordReadResult full = parseGameRecord(input, ReadMode::Full);
  if (full.snapshots.size() > static_cast<std::size_t>(MaxRecordSnapshots)) __builtin_trap();
  if (full.ok && !info.ok) __builtin_trap();
  return 0;
}
