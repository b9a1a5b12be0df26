#pragma once
// The program update without any I/O: the version reply and what it asks of
// the user, the size reply, the texts of the offer and the download, the
// hand-over script that replaces the program after it ends, the note left for
// the user, and what the next start makes of a hand-over script it finds.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/messages.h"

namespace qv::web::update {

// Versions are three decimal digits, shown as "1.51".
inline constexpr int LowestVersion = 100;
inline constexpr int HighestVersion = 999;

// The largest program file the client accepts: it is held in memory whole
// until its signature has been checked.
inline constexpr std::uint64_t MaxProgramBytes = 256ull * 1024 * 1024;

// The files next to the running executable during an update: the downloaded
// program and the script that moves it over the program once it has ended.
inline constexpr std::string_view NewProgramName = "quorvanta.update";
inline constexpr std::string_view HandOverScriptName = "quorvanta-update.sh";
// The note for the user, in the program's home folder.
inline constexpr std::string_view LoginNoteName = "login.txt";

// Messages of the update.
inline constexpr int MsgStartedAsUpdate = 4;
inline constexpr int MsgUpdated = 5;
inline constexpr int MsgReceivingProgram = 102;
inline constexpr int MsgCheckingVersion = 103;
inline constexpr int MsgDrawTooOld = 104;
inline constexpr int MsgUpdateRequired = 105;
inline constexpr int MsgUpdateWarning = 106;
inline constexpr int MsgQuitUpdating = 107;
inline constexpr int MsgQuitTooOld = 108;
inline constexpr int MsgNewVersionLine = 109;
inline constexpr int MsgUpdateOptional = 110;
inline constexpr int MsgLoginNoteHead = 111;
inline constexpr int MsgLoginNoteName = 112;
inline constexpr int MsgVerificationFailed = 281;
inline constexpr int MsgDownloadIncomplete = 282;
inline constexpr int MsgBadSizeReply = 283;
inline constexpr int MsgUpdateNotWritten = 284;
inline constexpr int MsgUpdateDidNotInstall = 285;

// The service's offer: what's new ("|" already turned into line breaks), the
// newest version and the lowest one still allowed to play.
struct VersionOffer {
  std::string whatsNew;
  int newest = 0;
  int lowest = 0;
  bool operator==(const VersionOffer&) const = default;
};

// "0" or anything that is not what's-new "^" newest "^" lowest with both
// versions plain decimals in range and newest >= lowest: no offer.
std::optional<VersionOffer> parseVersionReply(std::string_view reply);

enum class UpdateNeed { None, Optional, Required };
UpdateNeed updateNeed(const VersionOffer& offer, int ownVersion);

// Message 105, 109 or 110 for the offer: newest, own and what's new.
std::string offerText(int messageIndex, const VersionOffer& offer, int ownVersion);

// The size reply: a positive decimal of at most MaxProgramBytes, nothing else.
std::optional<std::uint64_t> parseProgramSize(std::string_view reply);

// The wait box's text during the download: message 102, the size in
// megabytes with two decimals and "MB):".
std::string downloadText(std::uint64_t bytes);
// The gauge: bytes received of the expected size, as a whole percentage
// (0 ... 100).
int downloadPercent(std::uint64_t received, std::uint64_t expected);

// A text as one POSIX shell word: single quotes, a quote inside written as '\''.
std::string shellQuote(std::string_view text);

// The hand-over script: waits (bounded) until process `pid` has ended, moves
// `newProgram` over `program` (same folder, so a rename) and starts
// `program`. It names the version it installs on a line of its own, which
// the next start reads back (handOverTarget).
std::string handOverScript(long pid, std::string_view newProgram, std::string_view program, int targetVersion);
// The version a hand-over script installs; nothing when the text is not one.
std::optional<int> handOverTarget(std::string_view scriptText);

// What a start makes of a hand-over script next to it (it is removed in any
// case): the update took when this program is the version it installed;
// otherwise message 285 tells the two versions.
bool updateInstalled(std::optional<int> target, int ownVersion);
std::string updateFailedText(std::optional<int> target, int ownVersion);

// "login.txt": message 111 with the local time (yyyy.mm.dd;hh:nn:ss), then
// message 112 with the login name. The password is never written.
std::string loginNote(std::string_view localTime, std::string_view loginName);

}  // namespace qv::web::update
