#include <QApplication>
#include <cstdio>

#include "lobby/ui/startup.h"
#include "sim/strict_float.h"
#include "text/ui/message_dialog.h"

int main(int argc, char** argv) {
  qv::lobby::ExceptionSafeApplication app(argc, argv);
  // After the toolkit and its plugins are loaded: a library built with
  // fast-math may have switched flush-to-zero on for the process, and shots
  // would then differ from the opponent's.
  const qv::sim::FloatEnvironmentCheck fp = qv::sim::enforceStrictFloatEnvironment();
  if (fp.changed() || !fp.strict) std::fprintf(stderr, "quorvanta: %s\n", qv::sim::describe(fp).c_str());
  if (!fp.strict) {
    qv::ui::showMessageDialog(qv::sim::describe(fp), "Quorvanta", qv::ui::DialogIcon::Error, qv::ui::DialogButtons::Ok);
    return 1;
  }
  return qv::lobby::runProgram(app);
}
