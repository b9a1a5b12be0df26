/*
 * Reads and writes whole files through C stdio and manages a temporary folder whose path_ stays
 * empty unless it was created.
 */
#include "support/files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>

namespace qv::test {

std::string slurp(const std::filesystem::path& path) {
  std::string out;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

void spit(const std::filesystem::path& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  // ASSERT_NE returns from the function on failure, which compiles only because spit returns void;
  // nothing below runs with a null f.
  ASSERT_NE(f, nullptr) << path;
  const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), f);
  // fclose flushes what stdio still buffers, so a write error may show only here, after fwrite has
  // reported the full count.
  const bool closed = std::fclose(f) == 0;
  EXPECT_TRUE(written == bytes.size() && closed) << "short write to " << path;
}

TempDir::TempDir(const std::string& stem) {
  std::string pattern = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
  // mkdtemp replaces the X's inside pattern itself, so pattern holds the real folder name
  // afterwards.
  if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  // Tests may take rights away to provoke write errors: give them back first.
  std::error_code ec;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

}  // namespace qv::test
