// A fresh home folder per test: QUORVANTA_HOME points at a private temporary
// folder that is removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "support/files.h"
#include "text/messages.h"

namespace qv::files::testing {

class TempHomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(home_.path().empty()) << "no temporary folder";
    ::setenv("QUORVANTA_HOME", home_.path().c_str(), 1);
    text::setLanguage(text::Language::English);
  }
  void TearDown() override { ::unsetenv("QUORVANTA_HOME"); }

  const std::filesystem::path& home() const { return home_.path(); }

  // Raw file access for the tests, independent of the library's own I/O.
  static std::string slurp(const std::filesystem::path& p) { return test::slurp(p); }
  static void spit(const std::filesystem::path& p, const std::string& bytes) { test::spit(p, bytes); }

 private:
  test::TempDir home_{"qvfiles"};
};

}  // namespace qv::files::testing
