/*
 * Calls testApp() before Google Test initialises, then runs the tests.
 */
#include "web_ui_fixture.h"

int main(int argc, char** argv) {
  qv::web::testing::testApp();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
