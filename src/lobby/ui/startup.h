// Program start-up: the checks that can stop the program, the first run, the
// windows in their creation order, and the application's exception box.
#pragma once

#include <QApplication>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "web/program_update.h"
#include "web/service_urls.h"

namespace qv::lobby {

class LobbyWindow;

inline constexpr int MinScreenWidth = 1000;
// The update's files next to the executable (see web/program_update.h).
inline constexpr std::string_view UpdateProgramName = web::update::NewProgramName;
inline constexpr std::string_view UpdateScriptName = web::update::HandOverScriptName;

// What the start-up checks look at.
struct StartupInputs {
  int screenWidth = 0;
  std::string programFileName;  // the running program's file name, no folder
  bool updateScriptPresent = false;
  std::optional<int> updateTarget;  // the version the hand-over script installed
  int ownVersion = web::OwnVersion;
};

// What they decide.
struct StartupChecks {
  int fatalMessage = 0;             // 3 screen too small, 4 started as the downloaded update; 0 = go on
  bool removeUpdateScript = false;  // an update just ran: delete its script
  int updateMessage = 0;            // then 5 (updated) or 285 (this is not the version it installed)
};
StartupChecks checkStartup(const StartupInputs& in);

// The outside facts start-up needs; tests pass their own.
struct ProgramEnvironment {
  int screenWidth = 0;
  std::filesystem::path programFile;  // the running executable ($QUORVANTA_PROGRAM_DIR replaces its folder)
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
