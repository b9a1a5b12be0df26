/*
 * Reads and rewrites small text files, with no state kept in memory between calls. The flags and
 * the ignore list are read through readWholeFile with a size cap, and the ignore list is changed
 * by loading it, editing the vector and writing the whole file again. Pending losses are appended
 * one line at a time, while reading and removing go through readOwnFile, which checks the file's
 * type and owner first. Nicks there are matched only by the part namePart returns.
 */
#include "local_lists.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "file_io.h"
#include "home.h"

namespace qv::files {
namespace {

constexpr std::size_t MaxListFileBytes = 1u << 20;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::vector<std::string> wordsOf(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isSpace(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !isSpace(text[i])) ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

// The pending-loss files sit in a temporary folder that other users can
// write to: never follow a symlink there, and trust only our own regular files.
std::optional<std::string> readOwnFile(const std::filesystem::path& path) {
  // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before fstat could
  // reject it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<std::string> out;
  // The checks use the open descriptor, not the path, so they describe the very file that is read
  // below even if the name is replaced meanwhile.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
      static_cast<unsigned long long>(st.st_size) <= MaxListFileBytes) {
    std::string bytes;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0 && bytes.size() <= MaxListFileBytes)
      bytes.append(buf, static_cast<std::size_t>(n));
    // n is 0 only at the end of the file. A read error leaves it negative and a stop for size
    // leaves it positive, so neither returns partial text.
    if (n == 0) out = std::move(bytes);
  }
  ::close(fd);
  return out;
}

}  // namespace

DeveloperFlags parseDeveloperFlags(std::string_view text) {
  std::string joined;
  for (const std::string& w : wordsOf(text)) joined += w;
  DeveloperFlags f;
  // find looks anywhere in the joined text, so a flag also counts inside a longer word. The match
  // is case-sensitive.
  f.neverDisconnectIdle = joined.find("neatjungti") != std::string::npos;
  f.forceSoftDraw = joined.find("forcesoftdraw") != std::string::npos;
  f.organiseAll = joined.find("superrengejas") != std::string::npos;
  return f;
}

DeveloperFlags readDeveloperFlags(const std::filesystem::path& path) {
  FileBytes file = readWholeFile(path, MaxListFileBytes);
  return file.ok() ? parseDeveloperFlags(file.bytes) : DeveloperFlags{};
}

std::filesystem::path developerFlagsPath() { return homeDir() / "cheats.txt"; }

std::filesystem::path ignoreListPath() { return homeDir() / "ignorelist.txt"; }

std::vector<std::string> loadIgnoreList(const std::filesystem::path& path) {
  FileBytes file = readWholeFile(path, MaxListFileBytes);
  std::vector<std::string> names;
  if (!file.ok()) return names;
  std::string_view text = file.bytes;
  std::size_t start = 0;
  // The bound is <= because start becomes size + 1 after the last line. For "a\nb" (size 3) start
  // goes 0, 2, 4 and the loop ends after "b".
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    while (!line.empty() && isSpace(line.back())) line.remove_suffix(1);
    while (!line.empty() && isSpace(line.front())) line.remove_prefix(1);
    if (!line.empty()) names.emplace_back(line);
    start = end + 1;
  }
  return names;
}

bool saveIgnoreList(const std::filesystem::path& path, const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += n + "\r\n";
  return writeFileAtomically(path, text);
}

bool ensureIgnoreListFile(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) return true;
  return writeFileAtomically(path, "");
}

bool addToIgnoreList(const std::filesystem::path& path, const std::string& name) {
  std::vector<std::string> names = loadIgnoreList(path);
  // False covers an empty name and a name already listed; a failed save below gives false too.
  if (name.empty() || std::find(names.begin(), names.end(), name) != names.end()) return false;
  names.push_back(name);
  return saveIgnoreList(path, names);
}

bool removeFromIgnoreList(const std::filesystem::path& path, const std::string& name) {
  std::vector<std::string> names = loadIgnoreList(path);
  const auto removed = std::erase(names, name);
  // Without a match the file is not rewritten.
  if (removed == 0) return false;
  return saveIgnoreList(path, names);
}

std::filesystem::path pendingLossPath(const std::filesystem::path& folder, std::string_view loginName,
                                      int gameChoice) {
  std::string name(loginName);
  for (char& c : name)
    if (c == '/' || c == '\0') c = '_';
  // Runs after the loop above: "../x" becomes ".._x" there and "_._x" here, so with game choice 1
  // the file is "_._xrepun1.txt".
  if (!name.empty() && name[0] == '.') name[0] = '_';
  return folder / (name + "repun" + std::to_string(gameChoice) + ".txt");
}

std::filesystem::path userTempDir() {
  const char* t = std::getenv("TMPDIR");
  // A relative TMPDIR is ignored, as it would depend on the working directory.
  if (t && *t == '/') return t;
  return "/tmp";
}

// Without a "^" find gives npos and the whole nick is returned; "abc^1200" gives "abc".
std::string_view namePart(std::string_view nick) { return nick.substr(0, nick.find('^')); }

bool appendPendingLoss(const std::filesystem::path& file, std::string_view nick) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
  const std::string line = std::string(nick) + "\n";
  // The nick and its line feed go out in one write, which O_APPEND places at the end of the file.
  // A short write counts as failure.
  if (ok) ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  // close stands first so that the descriptor is released even when ok is already false.
  ok = (::close(fd) == 0) && ok;
  return ok;
}

bool removePendingLoss(const std::filesystem::path& file, std::string_view nick) {
  std::optional<std::string> text = readOwnFile(file);
  if (!text) return false;
  const std::string_view wanted = namePart(nick);
  std::string kept;
  bool removed = false;
  for (const std::string& w : wordsOf(*text)) {
    if (w.size() < 6) break;
    // Only the first match goes, so two games against one opponent need two removals. Removing
    // "abc^1300" from "abc^1200", "abc^1250", "def^900" keeps the last two.
    if (!removed && namePart(w) == wanted) {
      removed = true;
      continue;
    }
    kept += w + "\n";
  }
  if (kept.empty()) {
    removeFileQuietly(file);
    return true;
  }
  // The result tells whether the file was written, not whether the nick was found.
  return writeFileAtomically(file, kept);
}

std::optional<std::string> readFirstPendingLoss(const std::filesystem::path& file) {
  std::optional<std::string> text = readOwnFile(file);
  if (!text) return std::nullopt;
  std::vector<std::string> words = wordsOf(*text);
  if (words.empty()) {
    removeFileQuietly(file);
    return std::nullopt;
  }
  return words.front();
}

}  // namespace qv::files
