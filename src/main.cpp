#include <QApplication>

#include "lobby/startup.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return qv::lobby::runProgram(app);
}
