// The small text files beside the settings: the developer flags, the ignore
// list and the pending-loss files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::files {

// "cheats.txt": its words are joined without separators before searching, so a
// flag word split by a space or a line break still counts.
struct DeveloperFlags {
  bool neverDisconnectIdle = false;  // "neatjungti"
  bool forceSoftDraw = false;        // "forcesoftdraw"
  bool organiseAll = false;          // "superrengejas"
  bool operator==(const DeveloperFlags&) const = default;
};
DeveloperFlags parseDeveloperFlags(std::string_view text);
// homeDir() / "cheats.txt"; a missing file means no flags.
DeveloperFlags readDeveloperFlags(const std::filesystem::path& path);
std::filesystem::path developerFlagsPath();

// "ignorelist.txt": one player name per line, CR LF line ends.
std::filesystem::path ignoreListPath();
// Names in file order; blank lines are skipped. A missing file is an empty list.
std::vector<std::string> loadIgnoreList(const std::filesystem::path& path);
bool saveIgnoreList(const std::filesystem::path& path, const std::vector<std::string>& names);
// Creates an empty file when none exists.
bool ensureIgnoreListFile(const std::filesystem::path& path);
// Adds `name` when not yet present and saves; true when it was added.
bool addToIgnoreList(const std::filesystem::path& path, const std::string& name);
// Removes every line equal to `name` and saves; true when one was removed.
bool removeFromIgnoreList(const std::filesystem::path& path, const std::string& name);

// Pending-loss file: the opponents of games whose result is not yet reported,
// one nick per line (LF). Named login name + "repun" + game choice + ".txt"
// in `folder`; characters of the login name that could leave the folder
// ("/", NUL, a leading ".") are replaced by "_".
std::filesystem::path pendingLossPath(const std::filesystem::path& folder, std::string_view loginName,
                                      int gameChoice);
// The user's temporary folder: $TMPDIR when set, else /tmp.
std::filesystem::path userTempDir();

// The nick's name part: the text before "^".
std::string_view namePart(std::string_view nick);

bool appendPendingLoss(const std::filesystem::path& file, std::string_view nick);
// Removes the first nick whose name part equals `nick`'s; the words after the
// first one shorter than 6 characters are dropped (they cannot be nicks with a
// rating). An emptied file is deleted.
bool removePendingLoss(const std::filesystem::path& file, std::string_view nick);
// The first nick; an empty file is deleted and gives nothing.
std::optional<std::string> readFirstPendingLoss(const std::filesystem::path& file);

}  // namespace qv::files
