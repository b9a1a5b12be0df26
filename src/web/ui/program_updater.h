// ProgramUpdater: the version check and the program update. It asks the
// common service for the newest and the lowest allowed version, offers the
// update, downloads the new program into memory, checks its signature there
// and only then writes it next to the running executable, with the script
// that moves it over the program once the program has ended.
//
// Every refusal (a bad size reply, a short download, a signature that does
// not match) is told to the user, nothing is left where it could run, and
// the program goes on as before.
#pragma once

#include <QColor>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "web/build_signature.h"
#include "web/program_update.h"
#include "web/service_urls.h"

namespace qv::web {

class ServiceLink;

// What the update asks of the rest of the program. The defaults do nothing
// (or what the real program does, where a test has no reason to differ).
class UpdateHost {
 public:
  virtual ~UpdateHost() = default;
  // A rated game runs; it is reported as a draw before a required update.
  virtual bool gameInProgress() { return false; }
  virtual void reportGameAsDraw() {}
  virtual bool gameTableVisible() { return false; }
  virtual void appendGameChat(const QString& /*line*/, const QColor& /*colour*/) {}
  virtual void appendLobbyChat(const QString& /*line*/, const QColor& /*colour*/) {}
  // Leaves the lobby with this quit reason (Windows-1257).
  virtual void quitLobby(const std::string& /*reason*/) {}
  // The setting that asks about an update that is not required.
  virtual bool versionDialogOn() { return true; }
  // The login name written into "login.txt".
  virtual std::string loginName() { return {}; }
  // The program file is about to be requested (after the size reply).
  virtual void downloadStarting(std::uint64_t /*expectedBytes*/) {}
  // The process the hand-over script waits for: this program.
  virtual long processToAwait();
  // Runs the hand-over script in the background; false when it cannot start.
  virtual bool startHandOver(const std::filesystem::path& script);
  // The script runs: the program ends now.
  virtual void endProgram() {}
};

// Where the update puts its files.
struct UpdatePaths {
  std::filesystem::path programDir;  // the running executable's folder
  std::string programName;           // its file name
  std::filesystem::path homeDir;     // the program's home ("login.txt")
};
// The running executable's folder and name; $QUORVANTA_PROGRAM_DIR replaces
// the folder (tests never replace the build's own program).
UpdatePaths currentUpdatePaths();

// The keys a build may be signed with: the built-in one, plus the keys of
// $QUORVANTA_UPDATE_KEYS and of the file "update_keys.txt" in the program's
// home (hexadecimal public keys; see README). They only add keys.
std::vector<signing::PublicKey> trustedBuildKeys(const std::filesystem::path& homeDir);

enum class UpdateOutcome {
  NoUpdate,     // up to date, a failed request, or an unreadable reply
  Declined,     // the user said No
  Failed,       // a request failed, or the files could not be written
  Refused,      // the download was refused: size, length or signature
  HandedOver,   // the script runs and the program ends
};

class ProgramUpdater {
 public:
  ProgramUpdater(ServiceLink& link, UpdateHost& host, UpdatePaths paths, std::vector<signing::PublicKey> keys,
                 int ownVersion = OwnVersion);

  // After a login and when a deferred check falls due.
  UpdateOutcome checkVersion();
  // The user accepted `offer`: the login note, the warning, then the
  // download; the lobby is left (quit reason 107) only when the checked
  // program has been written and the hand-over starts.
  UpdateOutcome acceptUpdate(const update::VersionOffer& offer);
  // Size, program and signature fetched, checked, written and handed over.
  UpdateOutcome downloadAndInstall(int version);

 private:
  void writeLoginNote();
  // Writes the checked program and the script; an error text when it cannot.
  std::optional<std::string> writeUpdateFiles(const std::string& program, int version);

  ServiceLink& link_;
  UpdateHost& host_;
  UpdatePaths paths_;
  std::vector<signing::PublicKey> keys_;
  int ownVersion_;
};

// Writes `bytes` to a new file `path` that must not exist yet (O_EXCL, no
// symbolic link followed) with `mode`, synced. An error text on failure,
// after which no file of that name is left.
std::optional<std::string> writeNewFile(const std::filesystem::path& path, std::string_view bytes, unsigned mode);

}  // namespace qv::web
