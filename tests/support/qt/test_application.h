// The one QApplication of a widget test program: widgets, the raster engine
// on window surfaces and the multimedia devices all want one, and Qt allows
// only one per process. Qt's offscreen platform is used unless
// QT_QPA_PLATFORM chooses another (the CI runs the window tests once more on
// Xvfb), and desktop files the program writes go to Qt's test folders, not
// the user's.
#pragma once

#include <QApplication>

namespace qv::test {

// Sets the platform and the test folders; called before the application is made.
void prepareTestApplication();
// The arguments the application is made with; they must outlive it.
int& testArgc();
char** testArgv();
// The application of this process, made on first use, as `App` (a
// QApplication or a subclass; the first call decides).
QApplication*& testApplicationSlot();

template <class App = QApplication>
App& testApplication() {
  QApplication*& app = testApplicationSlot();
  if (!app) {
    prepareTestApplication();
    app = new App(testArgc(), testArgv());
  }
  App* typed = dynamic_cast<App*>(app);
  if (!typed) qFatal("the test application was made as another class");
  return *typed;
}

// Deletes the application after the last test.
void destroyTestApplication();

}  // namespace qv::test
