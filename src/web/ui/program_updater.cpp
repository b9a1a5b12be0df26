/*
 * Asks the service whether a newer program exists and, when the player agrees, fetches it and
 * hands over to a shell script. checkVersion() decides by the reply; an accepted offer passes
 * through acceptUpdate() to downloadAndInstall(), which requests the size, the program and its
 * signature in that order. The program stays in memory until length and signature match, and only
 * then does writeUpdateFiles() put it and the script into the program directory. UpdateHost
 * carries out what touches the running program, such as leaving the lobby and ending the process.
 */
#include "web/ui/program_updater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "files/home.h"
#include "text/messages.h"
#include "text/ui/message_dialog.h"
#include "text/ui/qt_text.h"
#include "web/ui/service_link.h"
#include "web/ui/wait_box.h"

namespace qv::web {
namespace {

using namespace update;

// Update messages are plain question and error boxes.
ui::DialogResult ask(int index, const VersionOffer& offer, int ownVersion) {
  const std::string newest = displayVersion(offer.newest);
  const std::string own = displayVersion(ownVersion);
  return ui::showMessage(index, ui::DialogIcon::Information, ui::DialogButtons::YesNo,
                         {newest, own, offer.whatsNew});
}

// Reads at most 64 KiB and ignores the rest. A missing file gives an empty text. For a file of 300
// bytes the read stops early, gcount() reports 300 and the buffer is cut to that.
std::string readSmallFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string text(64 * 1024, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

}  // namespace

long UpdateHost::processToAwait() { return static_cast<long>(QCoreApplication::applicationPid()); }

// The shell is detached because it has to go on after this program ends. The path is passed as an
// argument of its own, so spaces in it need no quoting. True means that the shell started, not
// that the script succeeded.
bool UpdateHost::startHandOver(const std::filesystem::path& script) {
  return QProcess::startDetached(QStringLiteral("/bin/sh"), {QString::fromStdString(script.string())});
}

UpdatePaths currentUpdatePaths() {
  const QFileInfo program(QCoreApplication::applicationFilePath());
  UpdatePaths paths;
  // Replaces only the directory; the file name still comes from the running program. With /opt/qv
  // set and /usr/bin/game running, the target is /opt/qv/game. An empty value counts as unset.
  const QString override = qEnvironmentVariable("QUORVANTA_PROGRAM_DIR");
  paths.programDir = (override.isEmpty() ? program.absolutePath() : override).toStdString();
  paths.programName = program.fileName().toStdString();
  paths.homeDir = files::homeDir();
  return paths;
}

// Keys from the environment and from the file in the home directory are added to the built-in one
// and do not replace it. A signature by a single key of the list is enough in
// downloadAndInstall().
std::vector<signing::PublicKey> trustedBuildKeys(const std::filesystem::path& homeDir) {
  std::vector<signing::PublicKey> keys{signing::builtInPublicKey()};
  const std::string fromEnvironment = qEnvironmentVariable("QUORVANTA_UPDATE_KEYS").toStdString();
  for (const signing::PublicKey& key : signing::parseKeyList(fromEnvironment).keys) keys.push_back(key);
  for (const signing::PublicKey& key : signing::parseKeyList(readSmallFile(homeDir / "update_keys.txt")).keys)
    keys.push_back(key);
  return keys;
}

// Returns nothing on success, otherwise the path and the reason. O_EXCL makes the call fail when
// the name already exists, even as a link, so callers must remove a leftover first.
std::optional<std::string> writeNewFile(const std::filesystem::path& path, std::string_view bytes, unsigned mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return path.string() + ": " + std::strerror(errno);
  // open() reduces the mode by the umask: 0755 under umask 077 would come out as 0700. Setting it
  // again gives the file the mode asked for.
  bool ok = ::fchmod(fd, mode) == 0;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    // A write may take only part of the bytes, so the loop goes on from the count done. An
    // interrupted call is repeated; a result of 0 ends the loop as a failure, since it might
    // otherwise spin forever.
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) ok = false;
    else done += static_cast<std::size_t>(put);
  }
  ok = ok && ::fsync(fd) == 0;
  // Kept now, because close() may change errno before the message is built.
  const int savedErrno = errno;
  // close() stands first in the condition so that the descriptor is released even after an earlier
  // failure.
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    ::unlink(path.c_str());
    return path.string() + ": " + std::strerror(savedErrno != 0 ? savedErrno : EIO);
  }
  return std::nullopt;
}

ProgramUpdater::ProgramUpdater(ServiceLink& link, UpdateHost& host, UpdatePaths paths,
                               std::vector<signing::PublicKey> keys, int ownVersion)
    : link_(link), host_(host), paths_(std::move(paths)), keys_(std::move(keys)), ownVersion_(ownVersion) {
  // Must run before signatures are verified, as libsodium needs initialising before use.
  signing::startSodium();
}

UpdateOutcome ProgramUpdater::checkVersion() {
  showWaitBoxMessage(MsgCheckingVersion, WaitBoxWidthPhoto);
  const std::string reply = link_.serviceGet(link_.urls().versionCheck(ownVersion_));
  closeWaitBox();
  // A failed request or an unreadable reply counts as no update, so the player can carry on with
  // the present program.
  if (link_.serviceFailed()) return UpdateOutcome::NoUpdate;
  const std::optional<VersionOffer> offer = parseVersionReply(reply);
  if (!offer) return UpdateOutcome::NoUpdate;

  switch (updateNeed(*offer, ownVersion_)) {
    case UpdateNeed::None:
      return UpdateOutcome::NoUpdate;
    case UpdateNeed::Required:
      // A running game is reported as a draw before the question is asked, so this happens
      // whichever answer follows.
      if (host_.gameInProgress()) {
        host_.reportGameAsDraw();
        if (host_.gameTableVisible()) host_.appendGameChat(ui::messageText(MsgDrawTooOld), Qt::red);
      }
      if (ask(MsgUpdateRequired, *offer, ownVersion_) == ui::DialogResult::Yes) return acceptUpdate(*offer);
      // Refusing a required update costs the player the lobby, while refusing an optional one
      // changes nothing.
      host_.quitLobby(text::message(MsgQuitTooOld));
      return UpdateOutcome::Declined;
    case UpdateNeed::Optional:
      // The chat line appears even when the version dialog is switched off; in that case the offer
      // counts as declined without a question.
      host_.appendLobbyChat(ui::toQString(offerText(MsgNewVersionLine, *offer, ownVersion_)), Qt::red);
      if (!host_.versionDialogOn()) return UpdateOutcome::Declined;
      if (ask(MsgUpdateOptional, *offer, ownVersion_) == ui::DialogResult::Yes) return acceptUpdate(*offer);
      return UpdateOutcome::Declined;
  }
  return UpdateOutcome::NoUpdate;
}

// The login note is written before the download starts, so it exists even when the update is
// refused later.
UpdateOutcome ProgramUpdater::acceptUpdate(const VersionOffer& offer) {
  writeLoginNote();
  ui::showMessage(MsgUpdateWarning, ui::DialogIcon::Warning, ui::DialogButtons::Ok, {link_.serviceRoot()});
  // The lobby is left once the new program is in place (below): a refused
  // download leaves the player where they were.
  return downloadAndInstall(offer.newest);
}

void ProgramUpdater::writeLoginNote() {
  const std::string time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd;hh:mm:ss")).toStdString();
  std::ofstream out(paths_.homeDir / LoginNoteName, std::ios::binary | std::ios::trunc);
  out << loginNote(time, host_.loginName());
}

UpdateOutcome ProgramUpdater::downloadAndInstall(int version) {
  const std::string sizeReply = link_.serviceGet(link_.urls().programSize());
  if (link_.serviceFailed()) return UpdateOutcome::Failed;
  const std::optional<std::uint64_t> size = parseProgramSize(sizeReply);
  if (!size) {
    ui::showMessage(MsgBadSizeReply, ui::DialogIcon::Error);
    return UpdateOutcome::Refused;
  }

  showWaitBox(ui::toQString(downloadText(*size)), WaitBoxWidthLong, true);
  host_.downloadStarting(*size);
  const std::uint64_t expected = *size;
  // The program stays in memory until its signature has been checked.
  const std::string program = link_.serviceDownload(link_.urls().programFile(), MaxProgramBytes,
                                                    [expected](std::uint64_t received) {
                                                      setWaitBoxGauge(downloadPercent(received, expected));
                                                    });
  // Checked before the signature is requested, since serviceFailed() would then speak of that
  // request instead.
  if (link_.serviceFailed()) {
    closeWaitBox();
    return UpdateOutcome::Failed;
  }
  const std::string signatureText = link_.serviceGet(link_.urls().programFile() + ".sig");
  closeWaitBox();
  if (link_.serviceFailed()) return UpdateOutcome::Failed;

  // Compared before the signature so that a cut-off download gets its own message with both byte
  // counts.
  if (program.size() != expected) {
    ui::showMessage(MsgDownloadIncomplete, ui::DialogIcon::Error, ui::DialogButtons::Ok,
                    {std::to_string(program.size()), std::to_string(expected)});
    return UpdateOutcome::Refused;
  }
  // Signed for exactly the version offered: an older signed build does not pass.
  const std::optional<signing::Signature> signature = signing::parseSignatureFile(signatureText);
  // A signature that cannot be parsed is treated like one that does not match. Nothing has been
  // written to disk up to here.
  if (!signature || !signing::verifyAny(keys_, *signature, version, signing::digestOf(program))) {
    ui::showMessage(MsgVerificationFailed, ui::DialogIcon::Error);
    return UpdateOutcome::Refused;
  }

  if (const std::optional<std::string> error = writeUpdateFiles(program, version)) {
    ui::showMessage(MsgUpdateNotWritten, ui::DialogIcon::Error, ui::DialogButtons::Ok, {*error});
    return UpdateOutcome::Failed;
  }
  const std::filesystem::path script = paths_.programDir / std::string(HandOverScriptName);
  // The lobby is left only after both files are in place, but before the script starts, since that
  // script is followed at once by the end of the program.
  host_.quitLobby(text::message(MsgQuitUpdating));
  if (!host_.startHandOver(script)) {
    // Without the script running, the new program would lie unused, so both files are removed. The
    // player has already left the lobby by now.
    std::error_code ignored;
    std::filesystem::remove(paths_.programDir / std::string(NewProgramName), ignored);
    std::filesystem::remove(script, ignored);
    ui::showMessage(MsgUpdateNotWritten, ui::DialogIcon::Error, ui::DialogButtons::Ok, {script.string()});
    return UpdateOutcome::Failed;
  }
  host_.endProgram();
  return UpdateOutcome::HandedOver;
}

// The script is written last, so it exists only beside a completely written program; if it fails,
// the program file is removed too.
std::optional<std::string> ProgramUpdater::writeUpdateFiles(const std::string& program, int version) {
  const std::filesystem::path newProgram = paths_.programDir / std::string(NewProgramName);
  const std::filesystem::path script = paths_.programDir / std::string(HandOverScriptName);
  const std::filesystem::path target = paths_.programDir / paths_.programName;
  // A leftover of an update that never ran is replaced (a link is removed
  // itself, never followed).
  std::error_code ignored;
  // Needed because writeNewFile() refuses an existing name. A missing file is no error here, hence
  // the ignored code.
  std::filesystem::remove(newProgram, ignored);
  std::filesystem::remove(script, ignored);
  if (std::optional<std::string> error = writeNewFile(newProgram, program, 0755)) return error;
  // The script receives the process id to wait for and full paths, so it does not depend on the
  // directory it is started in.
  const std::string scriptText = handOverScript(host_.processToAwait(), newProgram.string(), target.string(), version);
  if (std::optional<std::string> error = writeNewFile(script, scriptText, 0700)) {
    std::filesystem::remove(newProgram, ignored);
    return error;
  }
  return std::nullopt;
}

}  // namespace qv::web
