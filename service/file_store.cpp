#include "file_store.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace qv::service {
namespace {

std::string hexOf(std::string_view bytes) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    hex.push_back(Digits[byte >> 4]);
    hex.push_back(Digits[byte & 15]);
  }
  return hex;
}

[[noreturn]] void failErrno(const std::string& what) {
  throw StorageError(what + ": " + std::strerror(errno));
}

void syncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) failErrno("open " + folder);
  const int rc = ::fsync(fd);
  ::close(fd);
  if (rc != 0) failErrno("fsync " + folder);
}

// The whole file, or nothing when it does not exist; at most maxBytes.
std::optional<std::string> readWhole(const std::string& path, std::uint64_t maxBytes) {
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

constexpr std::uint64_t MaxProgramBytes = 512ull * 1024 * 1024;

}  // namespace

void writeFileDurably(const std::string& folder, const std::string& name, std::string_view bytes) {
  unsigned char random[8];
  randombytes_buf(random, sizeof random);
  const std::string temporary =
      folder + "/." + name + ".tmp-" + hexOf(std::string_view(reinterpret_cast<const char*>(random), sizeof random));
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
  ok = ok && ::fsync(fd) == 0;
  const int savedErrno = errno;
  ok = (::close(fd) == 0) && ok;
  if (!ok) {
    ::unlink(temporary.c_str());
    errno = savedErrno;
    failErrno("write " + temporary);
  }
  const std::string target = folder + "/" + name;
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int renameErrno = errno;
    ::unlink(temporary.c_str());
    errno = renameErrno;
    failErrno("rename to " + target);
  }
  syncFolder(folder);
}

DiskFileStore::DiskFileStore(const std::string& dataDir, const std::string& programFile)
    : dataDir_(dataDir),
      programFile_(programFile.empty() ? dataDir + "/bendras/Quorvanta.exe" : programFile) {
  for (const Game game : {Game::pool, Game::snooker}) {
    std::filesystem::create_directories(folder(game, "photos"));
    std::filesystem::create_directories(folder(game, "archive"));
  }
}

std::string DiskFileStore::folder(Game game, const char* kind) const {
  return dataDir_ + (game == Game::pool ? "/pool/" : "/snooker/") + kind;
}

std::string DiskFileStore::photoPath(Game game, std::string_view key) const {
  return folder(game, "photos") + "/" + hexOf(key) + ".jpg";
}

void DiskFileStore::storePhoto(Game game, std::string_view key, std::string_view jpeg) {
  writeFileDurably(folder(game, "photos"), hexOf(key) + ".jpg", jpeg);
}

void DiskFileStore::deletePhoto(Game game, std::string_view key) {
  if (::unlink(photoPath(game, key).c_str()) != 0) {
    if (errno == ENOENT) return;
    failErrno("delete photo");
  }
  syncFolder(folder(game, "photos"));
}

std::optional<std::string> DiskFileStore::readPhoto(Game game, std::string_view key) {
  return readWhole(photoPath(game, key), 1024 * 1024);
}

std::string DiskFileStore::storeArchive(Game game, std::string_view bytes) {
  unsigned char random[8];
  randombytes_buf(random, sizeof random);
  const std::string name = std::to_string(std::time(nullptr)) + "-" +
                           hexOf(std::string_view(reinterpret_cast<const char*>(random), sizeof random)) + ".qvnt";
  writeFileDurably(folder(game, "archive"), name, bytes);
  return name;
}

std::optional<std::string> DiskFileStore::readProgramFile(bool signature) {
  return readWhole(signature ? programFile_ + ".sig" : programFile_, MaxProgramBytes);
}

std::optional<std::uint64_t> DiskFileStore::programSize() {
  struct stat info {};
  if (::stat(programFile_.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace qv::service
