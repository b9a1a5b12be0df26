#include <QApplication>

#include "lobby/ui/startup.h"

int main(int argc, char** argv) {
  qv::lobby::ExceptionSafeApplication app(argc, argv);
  return qv::lobby::runProgram(app);
}
