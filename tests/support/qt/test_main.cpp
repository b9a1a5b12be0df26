// The main of widget test programs that need the application before any
// test runs (qv_gtest(... QT_APPLICATION)).
#include <gtest/gtest.h>

#include "support/qt/test_application.h"

int main(int argc, char** argv) {
  qv::test::testApplication();
  ::testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  qv::test::destroyTestApplication();
  return status;
}
