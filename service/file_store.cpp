/*
 * Keeps photos, archived games and the downloadable program as plain files under one data
 * directory. New content goes to a synced temporary file first, is renamed to its final name, and
 * then the folder is synced, so a reader finds the old file or the complete new one. Photos take
 * that path in two calls, staging and then placing or discarding. The cleanup pass compares file
 * names with what the caller's callbacks know, and publishing a build switches a link that the
 * default program path runs through. Unexpected system errors become StorageError, while a missing
 * file is usually an empty result.
 */
#include "file_store.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>

namespace qv::service {
namespace {

std::string hexOf(std::string_view bytes) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    // Without the unsigned cast a byte such as 0xC3 could be negative and index outside Digits;
    // with it the byte gives "c3".
    const auto byte = static_cast<unsigned char>(c);
    hex.push_back(Digits[byte >> 4]);
    hex.push_back(Digits[byte & 15]);
  }
  return hex;
}

// The bytes of a name hexOf made (lower-case digits), or nothing.
std::optional<std::string> unhex(std::string_view hex) {
  // Upper-case digits, odd lengths and empty names are refused, so removeOrphans leaves files
  // alone whose names hexOf could not have made. "4a" gives 4 * 16 + 10 = 74, the byte 'J'.
  if (hex.empty() || hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int value = 0;
    for (const char c : hex.substr(i, 2)) {
      value *= 16;
      if (c >= '0' && c <= '9') value += c - '0';
      else if (c >= 'a' && c <= 'f') value += c - 'a' + 10;
      else return std::nullopt;
    }
    bytes.push_back(static_cast<char>(value));
  }
  return bytes;
}

// Reads errno at the time of the call, which is why writeTemporary, putInPlace and publishBuild
// save it across their cleanup.
[[noreturn]] void failErrno(const std::string& what) {
  throw StorageError(what + ": " + std::strerror(errno));
}

// Syncing a file does not cover its entry in the folder; this makes a create, rename or delete
// there survive a crash.
void syncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) failErrno("open " + folder);
  const int rc = ::fsync(fd);
  ::close(fd);
  if (rc != 0) failErrno("fsync " + folder);
}

// Shared by publishing, opening and sizing the program, so a build that can be published is not
// refused later for its size.
constexpr std::uint64_t MaxProgramBytes = 512ull * 1024 * 1024;
constexpr std::uint64_t MaxSignatureBytes = 4096;

std::string randomHex() {
  unsigned char random[8];
  randombytes_buf(random, sizeof random);
  return hexOf(std::string_view(reinterpret_cast<const char*>(random), sizeof random));
}

}  // namespace

// Returns nothing for a missing file, for anything but a regular file and for one above maxBytes;
// a file of exactly maxBytes is read. Other open or read errors throw.
std::optional<std::string> readWholeFile(const std::string& path, std::uint64_t maxBytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    failErrno("open " + path);
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > maxBytes) {
    ::close(fd);
    return std::nullopt;
  }
  std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t done = 0;
  // One read may deliver fewer bytes than asked for or be interrupted by a signal, so it repeats
  // until the size taken from fstat is reached.
  while (done < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ::close(fd);
      failErrno("read " + path);
    }
    done += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return bytes;
}

namespace {

// Writes and syncs bytes to a new temporary file of the folder; returns its path.
std::string writeTemporary(const std::string& folder, const std::string& stem, std::string_view bytes) {
  // The leading dot marks the file as unfinished, which is how removeOrphans recognises leftovers.
  // It lies in the target's own folder because rename is atomic only within one file system.
  const std::string temporary = folder + "/." + stem + ".tmp-" + randomHex();
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0640);
  if (fd < 0) failErrno("create " + temporary);
  std::size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(put);
  }
  // The content must be on disk before the rename; otherwise a crash could leave the final name
  // pointing at incomplete data.
  ok = ok && ::fsync(fd) == 0;
  const int savedErrno = errno;
  ok = (::close(fd) == 0) && ok;
  if (!ok) {
    ::unlink(temporary.c_str());
    errno = savedErrno;
    failErrno("write " + temporary);
  }
  return temporary;
}

// Renames a synced temporary file into place and syncs the folder.
void putInPlace(const std::string& temporary, const std::string& folder, const std::string& name) {
  const std::string target = folder + "/" + name;
  // Replaces an existing target in one step. On failure the temporary file is removed, so the
  // caller has nothing left to clean up.
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int renameErrno = errno;
    ::unlink(temporary.c_str());
    errno = renameErrno;
    failErrno("rename to " + target);
  }
  syncFolder(folder);
}

}  // namespace

void writeFileDurably(const std::string& folder, const std::string& name, std::string_view bytes) {
  putInPlace(writeTemporary(folder, name, bytes), folder, name);
}

// An empty programFile selects the path through the "current" link that publishBuild switches, so
// later opens reach the new build without a restart.
DiskFileStore::DiskFileStore(const std::string& dataDir, const std::string& programFile)
    : dataDir_(dataDir),
      programFile_(programFile.empty() ? dataDir + "/bendras/current/Quorvanta.exe" : programFile) {
  for (const Game game : {Game::pool, Game::snooker}) {
    std::filesystem::create_directories(folder(game, "photos"));
    std::filesystem::create_directories(folder(game, "archive"));
  }
}

std::string DiskFileStore::folder(Game game, const char* kind) const {
  return dataDir_ + (game == Game::pool ? "/pool/" : "/snooker/") + kind;
}

// Hex turns any key, even one containing '/', into a plain file name that unhex can reverse. It
// doubles the length: a 125-byte key gives 250 digits plus ".jpg", 254 characters.
std::string DiskFileStore::photoPath(Game game, std::string_view key) const {
  return folder(game, "photos") + "/" + hexOf(key) + ".jpg";
}

// The returned path is not visible to readPhoto yet; hand it to placePhoto or discardPhoto with
// the same game.
std::string DiskFileStore::stagePhoto(Game game, std::string_view jpeg) {
  return writeTemporary(folder(game, "photos"), "photo", jpeg);
}

void DiskFileStore::placePhoto(Game game, std::string_view key, std::string_view staged) {
  putInPlace(std::string(staged), folder(game, "photos"), hexOf(key) + ".jpg");
}

void DiskFileStore::discardPhoto(Game, std::string_view staged) { ::unlink(std::string(staged).c_str()); }

// A photo that does not exist counts as deleted, so repeating the call is harmless.
void DiskFileStore::deletePhoto(Game game, std::string_view key) {
  if (::unlink(photoPath(game, key).c_str()) != 0) {
    if (errno == ENOENT) return;
    failErrno("delete photo");
  }
  syncFolder(folder(game, "photos"));
}

std::optional<std::string> DiskFileStore::readPhoto(Game game, std::string_view key) {
  // A photo above 1 MiB (1,048,576 bytes) reads as if there were none.
  return readWholeFile(photoPath(game, key), 1024 * 1024);
}

// Returns the bare file name, seconds plus 16 random hex digits. The caller has to index exactly
// this name, since removeOrphans deletes archives whose name is not indexed.
std::string DiskFileStore::storeArchive(Game game, std::string_view bytes) {
  unsigned char random[8];
  randombytes_buf(random, sizeof random);
  const std::string name = std::to_string(std::time(nullptr)) + "-" +
                           hexOf(std::string_view(reinterpret_cast<const char*>(random), sizeof random)) + ".qvnt";
  writeFileDurably(folder(game, "archive"), name, bytes);
  return name;
}

void DiskFileStore::removeArchive(Game game, std::string_view fileName) {
  const std::string path = folder(game, "archive") + "/" + std::string(fileName);
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) failErrno("delete " + path);
}

// Must not overlap with staging or storing: a photo staged but not placed, or a game stored but
// not yet indexed, looks like an orphan here and is deleted.
std::size_t DiskFileStore::removeOrphans(Game game, const IndexedArchive& indexed, const PhotoOwner& photoOwner) {
  std::size_t temporary = 0;
  std::size_t games = 0;
  std::size_t photos = 0;
  std::size_t moved = 0;
  // Counts only successful deletions; a file that cannot be deleted stays for a later pass.
  auto remove = [](const std::filesystem::path& path, std::size_t& count) {
    if (::unlink(path.c_str()) == 0) ++count;
  };
  const std::string archive = folder(game, "archive");
  for (const auto& entry : std::filesystem::directory_iterator(archive)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".")) {
      remove(entry.path(), temporary);
    } else if (name.ends_with(".qvnt") && !indexed(name)) {
      remove(entry.path(), games);
    }
  }
  const std::string photoFolder = folder(game, "photos");
  for (const auto& entry : std::filesystem::directory_iterator(photoFolder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".")) {
      remove(entry.path(), temporary);
      continue;
    }
    if (!name.ends_with(".jpg")) continue;
    const auto key = unhex(std::string_view(name).substr(0, name.size() - 4));
    if (!key) continue;
    const auto owner = photoOwner(*key);
    if (!owner) {
      remove(entry.path(), photos);
    } else if (*owner != *key) {
      // The player's key changed: the photo follows unless one is there already.
      const std::string target = photoPath(game, *owner);
      // rename would silently overwrite the photo under the current key, so that one is kept and
      // the one under the old key goes.
      if (::access(target.c_str(), F_OK) == 0) {
        remove(entry.path(), photos);
      } else if (::rename(entry.path().c_str(), target.c_str()) == 0) {
        ++moved;
      }
    }
  }
  // Moved photos are logged but not part of the returned count.
  const std::size_t removed = temporary + games + photos;
  if (removed + moved > 0) {
    syncFolder(archive);
    syncFolder(photoFolder);
    std::fprintf(stderr,
                 "quorvanta-service: %s: removed %zu temporary files, %zu archived games without an index row, "
                 "%zu photos without a player; moved %zu photos to their player's current key\n",
                 (dataDir_ + (game == Game::pool ? "/pool" : "/snooker")).c_str(), temporary, games, photos, moved);
  }
  return removed;
}

std::optional<FileStream> DiskFileStore::openProgramFile() {
  const int fd = ::open(programFile_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    failErrno("open program file");
  }
  // The descriptor lives as long as the last copy of the stream.
  auto owned = std::shared_ptr<int>(new int(fd), [](int* held) {
    ::close(*held);
    delete held;
  });
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > MaxProgramBytes)
    return std::nullopt;
  FileStream stream;
  stream.size = static_cast<std::uint64_t>(info.st_size);
  // Appends to out and returns true only if the full length arrived. With 100 bytes in the file,
  // offset 90 and length 20 append 10 bytes and return false. pread takes its own offset, so
  // copies of the stream share no read position.
  stream.read = [owned](std::uint64_t offset, std::size_t length, std::string& out) {
    const std::size_t start = out.size();
    out.resize(start + length);
    std::size_t done = 0;
    while (done < length) {
      const ssize_t got = ::pread(*owned, out.data() + start + done, length - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    out.resize(start + done);
    return done == length;
  };
  return stream;
}

std::optional<std::string> DiskFileStore::readProgramSignature() {
  return readWholeFile(programFile_ + ".sig", MaxSignatureBytes);
}

// Applies the same type and size conditions as openProgramFile, without opening the file.
std::optional<std::uint64_t> DiskFileStore::programSize() {
  struct stat info {};
  if (::stat(programFile_.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  if (static_cast<std::uint64_t>(info.st_size) > MaxProgramBytes) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

// Both files are read before anything is created, so a missing program or signature leaves the
// current build untouched. Returns the new build's folder.
std::string publishBuild(const std::string& dataDir, const std::string& program) {
  const std::string common = dataDir + "/bendras";
  const std::string builds = common + "/builds";
  std::filesystem::create_directories(builds);
  const auto bytes = readWholeFile(program, MaxProgramBytes);
  if (!bytes) throw StorageError("no program file (or larger than 512 MiB): " + program);
  const auto signature = readWholeFile(program + ".sig", MaxSignatureBytes);
  if (!signature) throw StorageError("no signature beside the program: " + program + ".sig");

  const std::string name = std::to_string(std::time(nullptr)) + "-" + randomHex();
  const std::string folder = builds + "/" + name;
  if (::mkdir(folder.c_str(), 0755) != 0) failErrno("create " + folder);
  writeFileDurably(folder, "Quorvanta.exe", *bytes);
  writeFileDurably(folder, "Quorvanta.exe.sig", *signature);
  // The build must be fully on disk before the link names it, or a crash could leave "current"
  // pointing at nothing.
  syncFolder(builds);

  // The switch: a new link beside the old one, renamed over it.
  const std::string link = common + "/.current-" + randomHex();
  // The target is relative to the link's own folder, so it stays valid if the data directory is
  // moved.
  if (::symlink(("builds/" + name).c_str(), link.c_str()) != 0) failErrno("link " + link);
  // rename acts on the link itself and replaces the old one in one step, so "current" is never
  // absent during a switch.
  if (::rename(link.c_str(), (common + "/current").c_str()) != 0) {
    const int renameErrno = errno;
    ::unlink(link.c_str());
    errno = renameErrno;
    failErrno("switch " + common + "/current");
  }
  syncFolder(common);

  // The switch is already done, so failing to delete older builds is ignored; the next publication
  // tries them again.
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(builds, ignored)) {
    if (entry.path().filename() != name) std::filesystem::remove_all(entry.path(), ignored);
  }
  return folder;
}

}  // namespace qv::service
