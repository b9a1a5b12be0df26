#include "support/qt/test_application.h"

#include <QStandardPaths>
#include <errno.h>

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
