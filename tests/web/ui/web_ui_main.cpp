#include "web_ui_fixture.h"

// Fontconfig keeps its configuration for the life of the process (the
// windows' labels load it); that is not a leak of ours.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
  qv::web::testing::testApp();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
