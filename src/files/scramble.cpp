#include "scramble.h"

#include <cstdint>

#include "file_io.h"

namespace qv::files {

unsigned char scrambleKey(std::size_t position, bool inBlock, std::size_t fileLength) {
  // Small odd multipliers spread neighbouring positions over the byte range;
  // the length term makes files of different sizes use different streams.
  // These constants are part of the record format: changing them makes every
  // stored and archived record unreadable.
  const std::uint32_t pos = static_cast<std::uint32_t>(position);
  const std::uint32_t len = static_cast<std::uint32_t>(fileLength);
  const std::uint32_t lengthTerm = (len * 29u + (len >> 8) * 7u) & 0xFFu;
  const std::uint32_t k = inBlock ? (pos * 73u + 41u) ^ lengthTerm : (pos * 131u + 17u) ^ lengthTerm;
  return static_cast<unsigned char>(k & 0xFFu);
}

std::string scrambleBytes(std::string_view data, ScrambleDirection direction) {
  const std::size_t length = data.size();
  const int sign = static_cast<int>(direction);
  std::string out(data);
  auto shift = [&](std::size_t i, unsigned char k) {
    const int b = static_cast<unsigned char>(out[i]);
    out[i] = static_cast<char>(static_cast<unsigned char>((b + sign * k + 256) & 0xFF));
  };
  std::size_t i = 0;
  while (length - i > ScrambleBlockLength) {
    for (std::size_t p = 0; p < ScrambleBlockLength; ++p) shift(i + p, scrambleKey(p, true, length));
    i += ScrambleBlockLength;
  }
  for (std::size_t counter = 1; i < length; ++i, ++counter) shift(i, scrambleKey(counter, false, length));
  return out;
}

bool scrambleCopy(const std::filesystem::path& source, const std::filesystem::path& destination,
                  ScrambleDirection direction, std::size_t maxBytes) {
  FileBytes in = readWholeFile(source, maxBytes);
  if (!in.ok()) return false;
  return writeFileAtomically(destination, scrambleBytes(in.bytes, direction));
}

}  // namespace qv::files
