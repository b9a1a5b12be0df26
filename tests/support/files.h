// Whole files and temporary folders for tests, independent of the program's
// own file code.
#pragma once

#include <filesystem>
#include <string>

namespace qv::test {

// The bytes of a file; empty when it cannot be read.
std::string slurp(const std::filesystem::path& path);
// Replaces a file with `bytes`; fails the running test when it cannot.
void spit(const std::filesystem::path& path, const std::string& bytes);

// A fresh private folder under the system's temporary folder, named
// `stem`-XXXXXX, removed with everything in it when the object goes. The
// path is empty when the folder could not be made.
class TempDir {
 public:
  explicit TempDir(const std::string& stem);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace qv::test
