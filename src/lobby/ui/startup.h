// Program start-up: the checks that can stop the program, the first run, the
// windows in their creation order, and the application's exception box.
#pragma once

#include <QApplication>
#include <filesystem>
#include <memory>
#include <string>

namespace qv::lobby {

class LobbyWindow;

inline constexpr int MinScreenWidth = 1000;
inline constexpr const char* UpdateProgramName = "temp.exe";
inline constexpr const char* UpdateScriptName = "del.bat";

// What the start-up checks look at.
struct StartupInputs {
  int screenWidth = 0;
  std::string programFileName;  // the running program's file name, no folder
  bool updateScriptPresent = false;
};

// What they decide.
struct StartupChecks {
  int fatalMessage = 0;             // 3 screen too small, 4 started as "temp.exe"; 0 = go on
  bool removeUpdateScript = false;  // an update just finished: delete "del.bat", show message 5
};
StartupChecks checkStartup(const StartupInputs& in);

// The outside facts start-up needs; tests pass their own.
struct ProgramEnvironment {
  int screenWidth = 0;
  std::filesystem::path programFile;  // the running executable
  std::string englishCountryName;     // of the user's locale
  std::string computerName;           // the default login name
  std::filesystem::path recordToOpen;  // a game record given on the command line
};
ProgramEnvironment currentProgramEnvironment();

struct StartedProgram {
  std::unique_ptr<LobbyWindow> lobby;  // empty when a check ended the program
  int exitCode = 0;
  bool firstRun = false;
};

// Creates the windows in order and runs every start-up step up to the lobby
// waiting for the user. Message boxes go through ui::showMessageDialog.
StartedProgram startProgram(const ProgramEnvironment& env);

// The whole program: start-up, then the event loop until the lobby closes.
int runProgram(QApplication& app);

// An application whose event dispatch catches exceptions: the error is shown
// in a message box and the program goes on.
class ExceptionSafeApplication : public QApplication {
 public:
  ExceptionSafeApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// Shows the exception box for an exception that reached the event dispatch.
void showExceptionBox(const char* what);

}  // namespace qv::lobby
