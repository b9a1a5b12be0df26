// The scrambled storage form of game records: each byte is shifted by a
// keystream value that depends only on the byte's position and the file's
// length, so scrambling and restoring are exact inverses of each other.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace qv::files {

// Bytes taken per block while more than one block remains; the keystream
// restarts at every block. The last 1 ... ScrambleBlockLength bytes are taken
// one at a time with a counter that starts at 1.
inline constexpr std::size_t ScrambleBlockLength = 64;

enum class ScrambleDirection : int { Scramble = 1, Restore = -1 };

// The shift applied to a byte. `inBlock` true: `position` is the 0-based
// offset inside a block; false: the 1-based counter of the tail bytes.
unsigned char scrambleKey(std::size_t position, bool inBlock, std::size_t fileLength);

// Returns `data` with every byte b replaced by (b + direction * k) mod 256.
std::string scrambleBytes(std::string_view data, ScrambleDirection direction);

// Copies `source` to `destination` (created or replaced) byte for byte, with
// no line-end translation, scrambled or restored. False when the source cannot
// be read (or exceeds `maxBytes`) or the destination cannot be written.
bool scrambleCopy(const std::filesystem::path& source, const std::filesystem::path& destination,
                  ScrambleDirection direction, std::size_t maxBytes = 64u << 20);

}  // namespace qv::files
