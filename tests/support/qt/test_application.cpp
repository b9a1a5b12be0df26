#include "support/qt/test_application.h"

#include <QStandardPaths>
#include <errno.h>

// Read by LeakSanitizer in sanitizer builds, once for every program with
// windows: fontconfig keeps its configuration for the life of the process (the
// windows' labels load it), which is not a leak of ours.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace qv::test {

void prepareTestApplication() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QStandardPaths::setTestModeEnabled(true);
}

int& testArgc() {
  static int argc = 1;
  return argc;
}

char** testArgv() {
  // The program's own name, so each test program keeps its own settings.
  static char* argv[] = {program_invocation_short_name, nullptr};
  return argv;
}

QApplication*& testApplicationSlot() {
  static QApplication* app = nullptr;
  return app;
}

void destroyTestApplication() {
  delete testApplicationSlot();
  testApplicationSlot() = nullptr;
}

}  // namespace qv::test
