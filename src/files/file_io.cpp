/*
 * Reads a file whole into memory and replaces a file as a whole. Reading opens the file first and
 * then checks type and size on the open descriptor, so the checks and the reads concern the same
 * file. Writing fills a temporary file beside the target, and only a flushed and closed one is
 * renamed over it. Failures come back as a ReadError or a bool.
 */
#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

namespace qv::files {
namespace {

// Closes a descriptor on every path out of a function.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Gives up ownership, so the destructor does not close the descriptor a second time.
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// write() may take only part of the bytes, so the loop drops what was taken and offers the rest
// until none is left.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void syncFolder(const std::filesystem::path& dir) {
  // Makes the rename itself durable; best effort (some file systems refuse).
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

FileBytes readWholeFile(const std::filesystem::path& path, std::size_t maxBytes) {
  FileBytes out;
  // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before fstat could
  // refuse it.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    out.error = errno == ENOENT ? ReadError::Missing : ReadError::Failed;
    return out;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    // Not a regular file (a folder, a FIFO that would block, a device).
    out.error = ReadError::Failed;
    return out;
  }
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    out.error = ReadError::TooLarge;
    return out;
  }
  out.bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      out.error = ReadError::Failed;
      out.bytes.clear();
      return out;
    }
    if (n == 0) break;
    // Tested before appending, so `bytes` never grows past maxBytes; a file of exactly maxBytes
    // still passes.
    if (out.bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
      // The file grew while we read it.
      out.error = ReadError::TooLarge;
      out.bytes.clear();
      return out;
    }
    out.bytes.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  const std::filesystem::path dir = path.parent_path();
  std::string pattern = ((dir.empty() ? std::filesystem::path(".") : dir) /
                         ("." + path.filename().string() + ".XXXXXX"))
                            .string();
  // mkstemp overwrites the X's in place, so it needs a writable, null-terminated buffer.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  Fd fd(::mkstemp(name.data()));
  if (fd.get() < 0) return false;
  const std::string tempPath(name.data());

  // mkstemp creates 0600; give the file the usual permissions of user files.
  ::fchmod(fd.get(), 0644);
  bool ok = writeAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
  // close() can report a late write error, so its result counts. It stands left of && so that it
  // also runs after a failed write.
  ok = (::close(fd.release()) == 0) && ok;
  if (ok) ok = ::rename(tempPath.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(tempPath.c_str());
    return false;
  }
  syncFolder(dir);
  return true;
}

void removeFileQuietly(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

}  // namespace qv::files
