// The main of widget test programs that need the application before any
// test runs (qv_gtest(... QT_APPLICATION)).
#include <gtest/gtest.h>

#include "support/qt/test_application.h"

// Fontconfig keeps its configuration for the life of the process (the
// windows' labels load it); that is not a leak of ours.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
  qv::test::testApplication();
  ::testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  qv::test::destroyTestApplication();
  return status;
}
