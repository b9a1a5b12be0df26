#include <QApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "irc/net/bind_address.h"

#include "lobby/ui/startup.h"
#include "sim/strict_float.h"
#include "text/ui/message_dialog.h"

int main(int argc, char** argv) {
  // "--bind ADDRESS" is taken out before anything reads the arguments: the
  // first one left is a record to replay.
  std::vector<std::string> args(argv, argv + argc);
  std::string bindError;
  const auto bind = qv::irc::takeBindOption(args, bindError);
  if (!bindError.empty()) {
    std::fprintf(stderr, "quorvanta: %s\n", bindError.c_str());
    return 2;
  }
  std::vector<char*> kept;
  for (std::string& arg : args) kept.push_back(arg.data());
  kept.push_back(nullptr);
  int keptCount = static_cast<int>(args.size());
  qv::lobby::ExceptionSafeApplication app(keptCount, kept.data());
  if (bind) qv::irc::setIrcBindAddress(QString::fromStdString(*bind));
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
