/*
 * Checks the service's update replies, builds the texts shown for an offer, and writes and reads
 * the hand-over shell script, all as plain computation on the arguments. A version reply becomes a
 * VersionOffer, which updateNeed and offerText weigh against the running version. The size reply
 * gives the expected byte count that the progress figures are measured against. handOverScript
 * puts the target version into the script, and at the next start handOverTarget reads it back for
 * updateInstalled and updateFailedText.
 */
#include "web/program_update.h"

#include <cstdio>

#include "web/service_urls.h"

namespace qv::web::update {
namespace {

// A plain decimal of 1 ... 10 digits without sign, blanks or leading "+".
std::optional<std::uint64_t> plainDecimal(std::string_view text, std::size_t maxDigits) {
  // The length limit comes first so that the loop cannot overflow: ten digits reach at most
  // 9999999999, which fits in 64 bits. Leading zeros are accepted, so "007" gives 7.
  if (text.empty() || text.size() > maxDigits) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

std::optional<int> versionNumber(std::string_view text) {
  const std::optional<std::uint64_t> value = plainDecimal(text, 3);
  // Three digits cannot exceed 999, so it is the lower bound that refuses short or zero-led
  // numbers: "099" parses as 99 and gives nothing.
  if (!value || *value < LowestVersion || *value > HighestVersion) return std::nullopt;
  return static_cast<int>(*value);
}

// handOverScript writes this tag and handOverTarget looks for it, trailing space included. The
// leading "#" keeps the line a comment for the shell.
constexpr std::string_view TargetTag = "# installs version ";

}  // namespace

std::optional<VersionOffer> parseVersionReply(std::string_view reply) {
  // The first caret ends the what's-new text, so that text cannot hold one itself. A third caret
  // or a line end after the last number lands in the lowest version and fails its digit check.
  // "a|b^151^140" gives the lines a and b, newest 151 and lowest 140.
  const std::size_t first = reply.find('^');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = reply.find('^', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const std::optional<int> newest = versionNumber(reply.substr(first + 1, second - first - 1));
  const std::optional<int> lowest = versionNumber(reply.substr(second + 1));
  if (!newest || !lowest || *newest < *lowest) return std::nullopt;
  VersionOffer offer;
  offer.newest = *newest;
  offer.lowest = *lowest;
  for (const char c : reply.substr(0, first)) offer.whatsNew.push_back(c == '|' ? '\n' : c);
  return offer;
}

UpdateNeed updateNeed(const VersionOffer& offer, int ownVersion) {
  // The lower limit is tested first because a version below it is also below the newest. With
  // newest 151 and lowest 140, version 139 is Required, 140 is Optional and 151 is None.
  if (ownVersion < offer.lowest) return UpdateNeed::Required;
  if (ownVersion < offer.newest) return UpdateNeed::Optional;
  return UpdateNeed::None;
}

std::string offerText(int messageIndex, const VersionOffer& offer, int ownVersion) {
  const std::string newest = displayVersion(offer.newest);
  const std::string own = displayVersion(ownVersion);
  return text::message(messageIndex, {newest, own, offer.whatsNew});
}

std::optional<std::uint64_t> parseProgramSize(std::string_view reply) {
  // Ten digits leave room for the nine of MaxProgramBytes (268435456); the comparison below sets
  // the real limit.
  const std::optional<std::uint64_t> size = plainDecimal(reply, 10);
  if (!size || *size == 0 || *size > MaxProgramBytes) return std::nullopt;
  return size;
}

std::string downloadText(std::uint64_t bytes) {
  // Two decimals of bytes / 1048576, rounded as a fixed-point format does.
  char megabytes[32];
  // 1572864 bytes gives "1.50". The buffer holds the result for any 64-bit count.
  std::snprintf(megabytes, sizeof megabytes, "%.2f", static_cast<double>(bytes) / 1048576.0);
  return text::message(MsgReceivingProgram) + megabytes + "MB):";
}

int downloadPercent(std::uint64_t received, std::uint64_t expected) {
  if (expected == 0) return 0;
  // This cap also covers more bytes than expected. Below it the division rounds down, so 999 of
  // 1000 gives 99 and 100 appears only once the expected size is reached.
  if (received >= expected) return 100;
  return static_cast<int>(received * 100 / expected);
}

std::string shellQuote(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    // The sequence closes the quoted part, adds an escaped quote and opens a new part, so it's
    // becomes 'it'\''s'.
    if (c == '\'') quoted += "'\\''";
    else quoted.push_back(c);
  }
  quoted.push_back('\'');
  return quoted;
}

std::string handOverScript(long pid, std::string_view newProgram, std::string_view program, int targetVersion) {
  std::string script = "#!/bin/sh\n";
  script += "# Quorvanta update: moves the downloaded program over the old one once it has ended.\n";
  script += std::string(TargetTag) + std::to_string(targetVersion) + "\n";
  // The old program ends right after starting this; a minute is a generous
  // bound, and past it the rename is still safe (the old image stays open).
  script += "pid=" + std::to_string(pid) + "\n";
  script += "tries=0\n";
  // "kill -0" sends no signal and only tests whether the process can be reached. 600 rounds of 0.1
  // seconds make the minute.
  script += "while kill -0 \"$pid\" 2>/dev/null && [ \"$tries\" -lt 600 ]; do\n";
  script += "  sleep 0.1\n";
  script += "  tries=$((tries + 1))\n";
  script += "done\n";
  // A failed move still starts the program: the old one then finds this
  // script, sees its own version and tells the user the update did not take.
  script += "mv -f -- " + shellQuote(newProgram) + " " + shellQuote(program) + "\n";
  // exec replaces the shell with the program, so no shell is left waiting behind it.
  script += "exec " + shellQuote(program) + "\n";
  return script;
}

std::optional<int> handOverTarget(std::string_view scriptText) {
  std::size_t start = 0;
  while (start < scriptText.size()) {
    std::size_t end = scriptText.find('\n', start);
    if (end == std::string_view::npos) end = scriptText.size();
    const std::string_view line = scriptText.substr(start, end - start);
    // The first line that starts with the tag decides: if its version is malformed the result is
    // nothing, and later lines are not searched.
    if (line.substr(0, TargetTag.size()) == TargetTag) return versionNumber(line.substr(TargetTag.size()));
    start = end + 1;
  }
  return std::nullopt;
}

// A script without a readable target counts as not installed, and updateFailedText then shows "?"
// for the wanted version.
bool updateInstalled(std::optional<int> target, int ownVersion) { return target && *target == ownVersion; }

std::string updateFailedText(std::optional<int> target, int ownVersion) {
  const std::string wanted = target ? displayVersion(*target) : std::string("?");
  return text::message(MsgUpdateDidNotInstall, {wanted, displayVersion(ownVersion)});
}

std::string loginNote(std::string_view localTime, std::string_view loginName) {
  return text::message(MsgLoginNoteHead, {localTime}) + text::message(MsgLoginNoteName, {loginName});
}

}  // namespace qv::web::update
