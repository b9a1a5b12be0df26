// Whole-file reads and crash-safe whole-file writes. Every file of this
// library is read or written whole through these two functions.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qv::files {

enum class ReadError { None, Missing, TooLarge, Failed };

struct FileBytes {
  std::string bytes;
  ReadError error = ReadError::None;
  bool ok() const { return error == ReadError::None; }
};

// Reads a regular file whole. A file larger than `maxBytes` is refused
// without reading it, so a hostile file cannot make us allocate without bound.
FileBytes readWholeFile(const std::filesystem::path& path, std::size_t maxBytes);

// Replaces `path` with `bytes` so that a crash or a full disk leaves either the
// old file or the new one, never a half-written file: the bytes go to a fresh
// temporary file in the same folder, are flushed to the disk, and the
// temporary file is renamed over the old one. On failure the temporary file is
// removed and the old file is untouched. A symlink at `path` is replaced, never
// followed.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Removes a file; a missing file is not an error.
void removeFileQuietly(const std::filesystem::path& path);

}  // namespace qv::files
