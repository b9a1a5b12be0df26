#include "support/qt/test_application.h"

#include <QStandardPaths>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Read by LeakSanitizer in sanitizer builds, once for every program with
// windows: fontconfig keeps its configuration for the life of the process (the
// windows' labels load it), which is not a leak of ours.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace qv::test {
namespace {

pid_t g_xServer = -1;

void stopPrivateXServer() {
  if (g_xServer <= 0) return;
  ::kill(g_xServer, SIGTERM);
  ::waitpid(g_xServer, nullptr, 0);
  g_xServer = -1;
}

// An X server of this process's own, so that window tests may run side by
// side: on one shared display they move one pointer (QTest::mouseMove warps
// it, the table aims where QCursor::pos() is), and one program's windows lie
// over another's. Xvfb picks a free display itself (-displayfd), so parallel
// starts never race for a number. False when it did not start.
bool startPrivateXServer() {
  int ready[2];
  if (::pipe(ready) != 0) return false;
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    return false;
  }
  if (child == 0) {
    // Ends with the test program, however that ends.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(1);
    ::close(ready[0]);
    const std::string fd = std::to_string(ready[1]);
    // Quiet: it reports every display number it finds taken on its way.
    if (const int null = ::open("/dev/null", O_WRONLY); null >= 0) ::dup2(null, STDERR_FILENO);
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ready[1]);
  std::string display;
  for (char c = 0;;) {
    const ssize_t n = ::read(ready[0], &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n != 1 || c == '\n') break;
    display.push_back(c);
  }
  ::close(ready[0]);
  if (display.empty()) {
    ::kill(child, SIGTERM);
    ::waitpid(child, nullptr, 0);
    return false;
  }
  g_xServer = child;
  std::atexit(stopPrivateXServer);
  qputenv("DISPLAY", QByteArray(":") + QByteArray::fromStdString(display));
  return true;
}

}  // namespace

void prepareTestApplication() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // On X every test program gets a display of its own; QV_TEST_DISPLAY=shared
  // keeps the one given (to watch the tests on a real desktop, one at a time).
  if (qgetenv("QT_QPA_PLATFORM") == "xcb" && qgetenv("QV_TEST_DISPLAY") != "shared" && !startPrivateXServer())
    std::fprintf(stderr, "the private X server (Xvfb) did not start; the tests use DISPLAY=%s\n",
                 qgetenv("DISPLAY").constData());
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
  stopPrivateXServer();
}

}  // namespace qv::test
