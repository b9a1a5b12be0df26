// The program's home folder: settings, flags, lists, the upload copy of a
// record and the games/ folder all live here.
#pragma once

#include <filesystem>

namespace qv::files {

// $QUORVANTA_HOME when set and non-empty, else $XDG_DATA_HOME/quorvanta (when
// that is an absolute path), else ~/.local/share/quorvanta. The folder is
// created when missing; a folder that cannot be created is still returned, so
// the file operations that use it fail one by one with their own errors.
std::filesystem::path homeDir();

// homeDir() / "games", created when missing.
std::filesystem::path gamesDir();

// Creates `dir` (and its parents) when missing. False when it cannot.
bool ensureDir(const std::filesystem::path& dir);

}  // namespace qv::files
