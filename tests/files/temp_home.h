// A fresh home folder per test: QUORVANTA_HOME points at a private temporary
// folder that is removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <cstdio>
#include <string>

#include "text/messages.h"

namespace qv::files::testing {

class TempHomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "qvfiles-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    home_ = pattern;
    ::setenv("QUORVANTA_HOME", home_.c_str(), 1);
    text::setLanguage(text::Language::English);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::permissions(home_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(home_, ec);
    ::unsetenv("QUORVANTA_HOME");
  }

  const std::filesystem::path& home() const { return home_; }

  // Raw file access for the tests, independent of the library's own I/O.
  static std::string slurp(const std::filesystem::path& p) {
    std::string out;
    if (std::FILE* f = std::fopen(p.c_str(), "rb")) {
      char buf[4096];
      std::size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
      std::fclose(f);
    }
    return out;
  }
  static void spit(const std::filesystem::path& p, const std::string& bytes) {
    std::FILE* f = std::fopen(p.c_str(), "wb");
    ASSERT_NE(f, nullptr) << p;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

 private:
  std::filesystem::path home_;
};

}  // namespace qv::files::testing
