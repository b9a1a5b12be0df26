#include "lobby/ui/startup.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QLocale>
#include <QScreen>
#include <QSysInfo>
#include <algorithm>
#include <cctype>
#include <exception>
#include <fstream>
#include <system_error>

#include "files/file_type.h"
#include "files/home.h"
#include "files/ui/saved_games_browser.h"
#include "files/local_lists.h"
#include "files/settings.h"
#include "text/ui/message_dialog.h"
#include "text/ui/qt_text.h"
#include "lobby/ui/ignore_list_dialog.h"
#include "lobby/ui/lobby_window.h"
#include "lobby/ui/settings_dialog.h"
#include "lobby/ui/about_box.h"
#include "lobby/ui/web_session.h"
#include "web/ui/connect_dialog.h"
#include "render/gl_support.h"
#include "render/ui/gl_table_view.h"
#include "render/ui/table_window.h"
#include "text/cp1257.h"
#include "text/messages.h"

namespace qv::lobby {
namespace {

constexpr int MsgScreenTooSmall = 3;
constexpr int MsgCalibrationNotice = 6;

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The hand-over script's text (it is small; more is not read).
std::string readScript(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text(16 * 1024, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return text;
}

// The first start's test: a driver that draws in hardware. A software
// rasteriser is slower than simple drawing, so it counts as none.
bool openGlAvailable() {
  const render::GlProbe probe = render::GlTableView::probe();
  return probe.contextCreated && render::hardwareOpenGl(probe.vendor, probe.renderer);
}

}  // namespace

StartupChecks checkStartup(const StartupInputs& in) {
  StartupChecks out;
  if (in.screenWidth < MinScreenWidth) {
    out.fatalMessage = MsgScreenTooSmall;
    return out;
  }
  // The updater starts the new program under this name; running it as such
  // would replace the program with itself.
  if (equalsIgnoringCase(in.programFileName, UpdateProgramName)) {
    out.fatalMessage = web::update::MsgStartedAsUpdate;
    return out;
  }
  out.removeUpdateScript = in.updateScriptPresent;
  if (in.updateScriptPresent)
    out.updateMessage = web::update::updateInstalled(in.updateTarget, in.ownVersion) ? web::update::MsgUpdated
                                                                                       : web::update::MsgUpdateDidNotInstall;
  return out;
}

namespace {

// Where the desktop looks for the user's mime packages and desktop entries.
std::filesystem::path desktopDataHome() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
}

// Lets the desktop learn a newly registered file type. The commands are fixed;
// when the tools are missing nothing happens.
void refreshDesktopDatabases() {
  const QString data = QString::fromStdString(desktopDataHome().string());
  QProcess::startDetached(QStringLiteral("update-mime-database"), {data + QStringLiteral("/mime")});
  QProcess::startDetached(QStringLiteral("update-desktop-database"), {data + QStringLiteral("/applications")});
}

}  // namespace

ProgramEnvironment currentProgramEnvironment() {
  ProgramEnvironment env;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) env.screenWidth = screen->geometry().width();
  env.programFile = QCoreApplication::applicationFilePath().toStdString();
  if (const QString dir = qEnvironmentVariable("QUORVANTA_PROGRAM_DIR"); !dir.isEmpty())
    env.programFile = std::filesystem::path(dir.toStdString()) / env.programFile.filename();
  env.englishCountryName = QLocale::territoryToString(QLocale::system().territory()).toStdString();
  env.computerName = ui::fromQString(QSysInfo::machineHostName());
  const QStringList args = QCoreApplication::arguments();
  if (args.size() > 1) env.recordToOpen = args.at(1).toStdString();
  return env;
}

StartedProgram startProgram(const ProgramEnvironment& env) {
  StartedProgram started;
  // The application's name only: a display name would be appended to every
  // window title ("Nustatymai — Quorvanta").
  QCoreApplication::setApplicationName(QStringLiteral("Quorvanta"));

  // 1. The lobby: flags, settings (a first run makes them), language.
  const files::DeveloperFlags flags = files::readDeveloperFlags(files::developerFlagsPath());
  files::SettingsEnvironment settingsEnv;
  settingsEnv.englishCountryName = env.englishCountryName;
  settingsEnv.computerName = env.computerName;
  settingsEnv.forceSoftDraw = flags.forceSoftDraw;
  settingsEnv.openGlTest = openGlAvailable;
  files::SettingsLoadResult loaded = files::loadSettings(files::settingsPath(), settingsEnv);
  if (loaded.wasDamaged) ui::showMessage(files::MessageSettingsDamaged, ui::DialogIcon::Error);
  if (loaded.drawingMessage != 0) ui::showMessage(loaded.drawingMessage, ui::DialogIcon::Information);
  started.firstRun = loaded.firstRun;
  // A stored language outside 0/1 falls back to the locale's choice.
  const text::Language lang = text::languageFromCode(loaded.settings.language)
                                  .value_or(text::languageForCountry(env.englishCountryName));
  loaded.settings.language = static_cast<std::int32_t>(lang);
  text::setLanguage(lang);
  auto lobby = std::make_unique<LobbyWindow>(std::move(loaded.settings), flags);
  lobby->show();

  // 2. The game table window, and the checks that can end the program.
  lobby->setTableWindow(std::make_unique<render::TableWindow>(lobby->settings()));
  lobby->tableWindow()->setOpenGlDrawing(lobby->settings().useOpenGL != 0 && !flags.forceSoftDraw);
  const std::filesystem::path updateScript = env.programFile.parent_path() / std::string(UpdateScriptName);
  std::error_code ec;
  StartupInputs inputs;
  inputs.screenWidth = env.screenWidth;
  inputs.programFileName = env.programFile.filename().string();
  inputs.updateScriptPresent = std::filesystem::is_regular_file(updateScript, ec);
  if (inputs.updateScriptPresent) inputs.updateTarget = web::update::handOverTarget(readScript(updateScript));
  const StartupChecks checks = checkStartup(inputs);
  if (checks.fatalMessage != 0) {
    ui::showMessage(checks.fatalMessage, ui::DialogIcon::Error);
    started.exitCode = 1;
    return started;  // the lobby is destroyed without saving anything more
  }
  if (checks.removeUpdateScript) {
    std::filesystem::remove(updateScript, ec);
    if (checks.updateMessage == web::update::MsgUpdated) {
      ui::showMessage(web::update::MsgUpdated, ui::DialogIcon::Information);
    } else {
      // The new program never took the old one's place: what is left of it goes.
      std::filesystem::remove(env.programFile.parent_path() / std::string(UpdateProgramName), ec);
      const std::string wanted =
          inputs.updateTarget ? web::displayVersion(*inputs.updateTarget) : std::string("?");
      ui::showMessage(web::update::MsgUpdateDidNotInstall, ui::DialogIcon::Error, ui::DialogButtons::Ok,
                      {wanted, web::displayVersion(inputs.ownVersion)});
    }
  }
  render::TableWindow& table = *lobby->tableWindow();
  if (started.firstRun) {
    ui::showMessage(MsgCalibrationNotice, ui::DialogIcon::Information);
    table.runSpeedCalibration();
    lobby->saveSettings();
  }
  table.tableState().pauseMs = lobby->settings().pauseMsSetting;
  table.tableState().stepsPerFrame = lobby->settings().stepsPerFrameSetting;

  // 3. Connect dialog: made now; with "connect at start" it logs in at once
  // (after the remaining windows exist, below).
  lobby->web().setLegacyPassword(std::move(loaded.legacyPassword));
  lobby->web().connectDialog();
  // 4. Saved-games browser; the record file type is registered as it is made,
  // and a record given on the command line opens at once (below).
  auto* browser = new files::SavedGamesBrowser(lobby->settings(), lobby->replayTarget(), lobby.get());
  lobby->setSavedGamesBrowser(browser);
  const files::FileTypeRegistration type = files::registerRecordFileType(desktopDataHome(), env.programFile);
  if (type.newlyRegistered && type.written) refreshDesktopDatabases();
  // 5. Settings dialog.
  lobby->setSettingsDialog(new SettingsDialog(*lobby));
  // 6-7. Player information and the personal information editor.
  lobby->web().playerInformation();
  lobby->web().personalEditor();
  // 8. About box.
  lobby->setAboutBox(new AboutBox(lobby.get()));
  // 15. Ignore-list dialog.
  lobby->setIgnoreListDialog(new IgnoreListDialog(lobby.get()));

  // Hints stay up for 6 seconds.
  for (QWidget* w : lobby->findChildren<QWidget*>()) w->setToolTipDuration(6000);

  if (!env.recordToOpen.empty()) browser->openFromCommandLine(env.recordToOpen);
  if (lobby->settings().connectAtStart != 0) lobby->web().connectDialog().connectAtStart();

  started.lobby = std::move(lobby);
  return started;
}

void showExceptionBox(const char* what) {
  const std::string message = what && *what ? what : "Unknown error";
  ui::showMessageDialog(text::utf8ToCp1257(message), "Quorvanta", ui::DialogIcon::Error, ui::DialogButtons::Ok);
}

ExceptionSafeApplication::ExceptionSafeApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool ExceptionSafeApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    showExceptionBox(e.what());
  } catch (...) {
    showExceptionBox(nullptr);
  }
  return false;
}

int runProgram(QApplication& app) {
  app.setQuitOnLastWindowClosed(false);  // the lobby alone decides when the program ends
  StartedProgram started = startProgram(currentProgramEnvironment());
  if (!started.lobby) return started.exitCode;
  QObject::connect(started.lobby.get(), &LobbyWindow::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
  if (dynamic_cast<ExceptionSafeApplication*>(&app)) return app.exec();
  // A plain QApplication cannot catch inside its dispatch; an exception that
  // escapes the event loop is shown and the loop is entered again.
  for (;;) {
    try {
      return app.exec();
    } catch (const std::exception& e) {
      showExceptionBox(e.what());
    } catch (...) {
      showExceptionBox(nullptr);
    }
  }
}

}  // namespace qv::lobby
