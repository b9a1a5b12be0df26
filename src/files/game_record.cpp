/*
 * Turns a finished game into a record file and back. Writing builds the statistics text, puts it
 * between a short header and the snapshot numbers, scrambles the whole and stores it, with a
 * second, temporary copy for an upload. Reading restores the bytes and parses the same sequence:
 * header lines, text up to the separator, then numbers. The format functions and parseGameRecord
 * must therefore change together. Info mode stops at the separator, while full mode goes on to the
 * snapshots and accepts them only if their checksum equals the stored one.
 */
#include "game_record.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <system_error>

#include "file_io.h"
#include "home.h"
#include "scramble.h"
#include "sim/shot.h"
#include "text/cp1257.h"
#include "text/messages.h"

namespace qv::files {
namespace {

constexpr std::string_view Dashes = "-----------------------------";  // 29
constexpr std::string_view Separator = "#####";
constexpr std::string_view UploadCopyName = "inttemp.qvnt";
// Keeps file names well below the 255-byte limit of common file systems.
constexpr std::size_t MaxNameBytes = 64;
// Positions beyond this are no table coordinates; refusing them keeps the
// checksum arithmetic far from any overflow.
constexpr double MaxAbsPosition = 1.0e6;

std::string twoDigits(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// A name is stored as one word on its own line.
std::string oneWord(std::string_view name) {
  // The reader takes only the first word of a name line, so "Al Bo" must be stored as "Al_Bo". The
  // unsigned comparison keeps letters above 0x7F, which would be negative as signed chars and be
  // replaced too.
  std::string out(name);
  for (char& c : out)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) c = '_';
  return out;
}

bool hashInFirstThree(std::string_view piece) {
  return piece.substr(0, 3).find('#') != std::string_view::npos;
}

// Splits the block into the lines the reader will see: none longer than a
// reading piece, none with "#" among its first three characters (that would
// end the block early, e.g. a chat line "#1 shot"). Long lines are cut where the
// reader would cut them anyway, so the info box shows the same text; a piece
// with "#" among its first three characters gets three leading spaces.
std::vector<std::string> storedBlockLines(std::string_view block) {
  std::vector<std::string> lines;
  // Drops one final line end, which would otherwise add an empty line. A block that is empty still
  // gives one empty line.
  if (!block.empty() && block.back() == '\n') block.remove_suffix(1);
  std::size_t start = 0;
  while (true) {
    std::size_t end = block.find('\n', start);
    std::string_view line = block.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) lines.emplace_back();
    while (!line.empty()) {
      if (hashInFirstThree(line)) {
        // Three spaces plus 96 bytes make exactly one 99-byte piece, so the reader does not cut it
        // again. A 200-byte line starting with "#1" is stored as 3+96 bytes, and the remaining 104
        // are tested afresh, giving 99 and 5 if no "#" comes early in them.
        const std::size_t take = std::min(line.size(), RecordPieceLength - 3);
        lines.push_back("   " + std::string(line.substr(0, take)));
        line.remove_prefix(take);
      } else {
        const std::size_t take = std::min(line.size(), RecordPieceLength);
        lines.emplace_back(line.substr(0, take));
        line.remove_prefix(take);
      }
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

// Strict decimal number: [+-]digits[(.|,)digits]. Either separator is taken,
// whatever machine wrote the file.
bool parseDecimal(std::string_view token, float& out) {
  if (token.empty() || token.size() > 40) return false;
  std::string t(token);
  std::size_t i = (t[0] == '+' || t[0] == '-') ? 1 : 0;
  const bool negative = t[0] == '-';
  std::string digits = t.substr(i);
  std::size_t intDigits = 0, fracDigits = 0;
  bool sep = false;
  // Checks each character before from_chars sees the text, so a second sign, an exponent, "inf" or
  // "nan" is refused. The comma is changed to a dot because from_chars knows no other separator.
  for (char& c : digits) {
    if (c >= '0' && c <= '9') {
      (sep ? fracDigits : intDigits)++;
    } else if ((c == '.' || c == ',') && !sep) {
      sep = true;
      c = '.';
    } else {
      return false;
    }
  }
  // One digit on either side of the separator is enough: ".5" passes, "-" and "." do not.
  if (intDigits + fracDigits == 0) return false;
  double v = 0.0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, std::chars_format::fixed);
  if (ec != std::errc() || ptr != digits.data() + digits.size()) return false;
  if (negative) v = -v;
  if (!(v >= -MaxAbsPosition && v <= MaxAbsPosition)) return false;
  out = static_cast<float>(v);
  return true;
}

// from_chars accepts a minus but no plus, so a leading plus is removed first. The whole token must
// be used up and fit 32 bits: "12a" and 3000000000 both fail. `out` may already have changed when
// this returns false.
bool parseInt(std::string_view token, std::int32_t& out) {
  if (!token.empty() && token[0] == '+') token.remove_prefix(1);
  if (token.empty()) return false;
  auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), out);
  return ec == std::errc() && ptr == token.data() + token.size();
}

// The value a position has once written with two decimals and read back.
float asWritten(float v, char separator, std::string& text) {
  text = sim::formatHundredths(sim::toHundredths(v), separator);
  float back = 0.0f;
  parseDecimal(text, back);
  return back;
}

std::string ratioText(int part, int whole, char separator) {
  // Nearest hundredth, ties away from zero, in integers.
  const std::int64_t p = part, w = whole;
  // part/whole in hundredths is 200p / 2w, and adding or subtracting w before the division rounds
  // to the nearest. For 2 of 3 this is (400 + 3) / 6 = 67; for 1 of 8, (200 + 8) / 16 = 13, the
  // tie at 12.5 going up. `whole` must not be zero.
  const std::int64_t num = p * 200, den = 2 * w;
  std::int64_t h = (num >= 0 ? num + w : num - w) / den;
  return sim::formatHundredths(h, separator);
}

// Walks a text line by line; line ends are LF with an optional CR before it.
class LineCursor {
 public:
  explicit LineCursor(std::string_view text) : text_(text) {}
  bool atEnd() const { return pos_ >= text_.size(); }
  std::string_view next() {
    std::size_t end = text_.find('\n', pos_);
    std::string_view line = text_.substr(pos_, end == std::string_view::npos ? std::string_view::npos : end - pos_);
    pos_ = end == std::string_view::npos ? text_.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }
  std::string_view rest() const { return text_.substr(std::min(pos_, text_.size())); }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view firstWord(std::string_view s) {
  s = trimmed(s);
  std::size_t i = 0;
  while (i < s.size() && !isSpace(s[i])) ++i;
  return s.substr(0, i);
}

// Whitespace-delimited tokens of the snapshot line.
class TokenCursor {
 public:
  explicit TokenCursor(std::string_view text) : text_(text) {}
  // Empty at the end of the text.
  std::string_view next() {
    while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
    std::size_t start = pos_;
    while (pos_ < text_.size() && !isSpace(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }
  // Skips white space before answering, since the writer leaves a space and a line end after the
  // last number. Without this they would start one more snapshot, full of zeros.
  bool atEnd() {
    while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
    return pos_ >= text_.size();
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// For records whose header or separator is broken. Drops the text collected so far, so the info
// box shows only the message.
void markCorrupted(RecordReadResult& r, ReadMode mode, std::string detail) {
  r.status = RecordStatus::Corrupted;
  r.detail = std::move(detail);
  r.infoLines.clear();
  r.infoText = text::message(MessageCorruptedFile);
  r.viewEnabled = false;
  // The browser shows the message and carries on; a replay cannot start.
  r.ok = mode == ReadMode::Info;
}

// For failures after the separator was found. The info lines stay as read, but the snapshots go,
// so that no caller can replay part of a game.
void markDataError(RecordReadResult& r, std::string detail) {
  r.status = RecordStatus::DataError;
  r.detail = std::move(detail);
  r.ok = false;
  r.snapshots.clear();
}

}  // namespace

GameRecordInfo recordInfoFrom(const sim::TableState& s, std::string player1, std::string player2,
                              std::string chatText) {
  GameRecordInfo info;
  info.player1 = std::move(player1);
  info.player2 = std::move(player2);
  // This number goes into the file and is compared with 1 and 2 further down, so the enum's values
  // are part of the file format.
  info.gameKind = static_cast<int>(s.kind());
  info.group = s.kind() == sim::GameKind::EightBall ? s.myGroup : 0;
  info.winner = s.endResult;
  info.stats = s.stats;
  info.gameStartTime = s.gameStartTime;
  info.chatText = std::move(chatText);
  return info;
}

std::string withoutTrailingUnderscore(std::string_view name) {
  if (!name.empty() && name.back() == '_') name.remove_suffix(1);
  return std::string(name);
}

std::string recordFileName(const LocalDateTime& now, std::string_view opponent) {
  std::string name = std::to_string(now.year) + "-" + twoDigits(now.month) + "-" + twoDigits(now.day) + "_" +
                     twoDigits(now.hour) + "-" + twoDigits(now.minute) + "-" + twoDigits(now.second) + "_";
  // Names are Windows-1257 bytes; file names on this platform are UTF-8.
  std::string who = text::cp1257ToUtf8(withoutTrailingUnderscore(opponent));
  // Tested after the underscore is removed, so a bare "_" gets the fallback name too.
  if (who.empty()) who = "NIEKAS";
  if (who.size() > MaxNameBytes) {
    // who[cut] is the first byte to be dropped. If it continues a character, the cut moves back to
    // where that character starts: a two-byte letter at bytes 63 and 64 moves it from 64 to 63,
    // and the letter goes as a whole.
    std::size_t cut = MaxNameBytes;
    while (cut > 0 && (static_cast<unsigned char>(who[cut]) & 0xC0u) == 0x80u) --cut;  // not inside a character
    who.resize(cut);
  }
  // Works on single bytes without harm to UTF-8, whose multi-byte characters contain only bytes
  // from 0x80 up. One byte replaces one byte, so the length limit still holds.
  for (char& c : who) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos) c = '_';
  }
  return name + who + ".qvnt";
}

std::filesystem::path makeRecordFileName(const LocalDateTime& now, std::string_view opponent) {
  return gamesDir() / recordFileName(now, opponent);
}

std::string formatRecordTime(const LocalDateTime& t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d.%02d.%02d;%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return buf;
}

std::string formatDuration(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  // Whole days are dropped: 90061 seconds leave 3661, shown as "01:01:01".
  seconds %= 86400;
  return twoDigits(static_cast<int>(seconds / 3600)) + ":" + twoDigits(static_cast<int>(seconds / 60 % 60)) + ":" +
         twoDigits(static_cast<int>(seconds % 60));
}

std::string statisticsBlock(const GameRecordInfo& info, int turnsDone, const LocalDateTime& now,
                            std::int64_t nowEpochSeconds, char decimalSeparator) {
  // The names are prepared just as in the header lines of formatPlainRecord, so the text and the
  // header show the same spelling.
  const std::string name1 = oneWord(info.player1);
  const std::string name2 = oneWord(withoutTrailingUnderscore(info.player2));
  const sim::PlayerStats& a = info.stats[0];
  const sim::PlayerStats& b = info.stats[1];
  std::string s;
  if (info.gameKind == 1) s += text::message(54);
  if (info.gameKind == 2) s += text::message(55);
  s += name1 + " - " + name2 + "\n";
  s += std::string(Dashes) + "\n";
  switch (info.winner) {
    case 1: s += text::message(56) + name1 + "\n"; break;
    case 2: s += text::message(56) + name2 + "\n"; break;
    case 3: s += text::message(57); break;
    default: s += text::message(58); break;
  }
  s += text::message(59) + formatRecordTime(now) + "\n";
  s += text::message(60) + formatDuration(nowEpochSeconds - info.gameStartTime) + "\n";
  // An empty snapshot list gives 0 turns, and a newest index below 1 must not show as a negative
  // count.
  s += text::message(61) + std::to_string(std::max(turnsDone, 0)) + "\n";
  s += std::string(Dashes) + "\n";

  auto both = [&](int label, int v1, int v2) {
    s += text::message(label);
    s += name1 + ": " + std::to_string(v1) + "\n";
    s += name2 + ": " + std::to_string(v2) + "\n";
  };
  // Writes an average per shot. A player without shots gets no line, which also keeps a zero
  // divisor away from ratioText.
  auto perHit = [&](int label, int v1, int v2) {
    s += text::message(label);
    if (a.shots != 0) s += name1 + ": " + ratioText(v1, a.shots, decimalSeparator) + "\n";
    if (b.shots != 0) s += name2 + ": " + ratioText(v2, b.shots, decimalSeparator) + "\n";
  };
  both(62, a.shots, b.shots);
  both(63, a.potted, b.potted);
  perHit(64, a.potted, b.potted);
  both(65, a.fouls, b.fouls);
  perHit(66, a.fouls, b.fouls);
  both(67, a.cushionTouches, b.cushionTouches);
  both(68, a.ballContacts, b.ballContacts);
  return s;
}

std::string chatBlock(std::string_view chatText) { return text::message(69) + std::string(chatText); }

std::string formatPlainRecord(const SnapshotList& list, const GameRecordInfo& info, std::string_view block,
                              char decimalSeparator) {
  const int balls = ballsOfKind(info.gameKind);
  // The checksum covers the values as the reader will parse them.
  std::string snapshots;
  std::vector<PositionSnapshot> written;
  written.reserve(list.size());
  std::string text;
  // Runs from the newest snapshot to the oldest. Each one is copied, because its positions are
  // replaced by their written values while the caller's list stays as it is.
  for (const PositionSnapshot& e : list.fromHead()) {
    PositionSnapshot w = e;
    // Only the balls of this game kind are written. Nothing marks where one snapshot ends, so the
    // reader finds the border by counting: two numbers per ball, then six integers.
    for (int i = 0; i < balls; ++i) {
      BallPosition& p = w.positions[static_cast<std::size_t>(i)];
      p.x = asWritten(p.x, decimalSeparator, text);
      snapshots += text + " ";
      p.y = asWritten(p.y, decimalSeparator, text);
      snapshots += text + " ";
    }
    // The reader fills these six fields by position, so their order must match the list in
    // parseGameRecord.
    for (int v : {w.shot.aimX, w.shot.aimY, w.shot.power, w.shot.spinX, w.shot.spinY, w.statusCode})
      snapshots += std::to_string(v) + " ";
    written.push_back(w);
  }
  // The pointers are collected once `written` is complete, because an element added later could
  // move the others.
  std::vector<const PositionSnapshot*> order;
  for (const PositionSnapshot& w : written) order.push_back(&w);

  std::string out;
  // The header order is fixed by the reader: checksum, both names, group, kind. The checksum comes
  // first although it depends on the numbers at the end, so those are formatted before any output.
  out += std::to_string(checksumOf(order, balls)) + "\r\n";
  out += oneWord(info.player1) + "\r\n";
  out += oneWord(withoutTrailingUnderscore(info.player2)) + "\r\n";
  out += std::to_string(info.group) + "\r\n";
  out += std::to_string(info.gameKind) + "\r\n";
  for (const std::string& line : storedBlockLines(block)) out += line + "\r\n";
  out += std::string(Separator) + "\r\n";
  out += snapshots + "\r\n";
  return out;
}

RecordWriteResult writeGameRecord(const SnapshotList& list, const std::filesystem::path& target,
                                  const GameRecordInfo& info, const RecordWriteOptions& options) {
  RecordWriteResult result;
  // An empty list has no head and counts as no turns.
  const PositionSnapshot* newest = list.head();
  const int turnsDone = newest ? newest->index - 1 : 0;
  result.statistics =
      statisticsBlock(info, turnsDone, options.now, options.nowEpochSeconds, options.decimalSeparator);
  result.showStatistics = options.showStatistics;

  // The archive never receives the chat.
  if (options.upload) {
    const std::filesystem::path copy = homeDir() / UploadCopyName;
    const std::string plain = formatPlainRecord(list, info, result.statistics, options.decimalSeparator);
    // Without an uploader the copy is still written and then deleted, and uploadAttempted stays
    // false.
    if (writeFileAtomically(copy, scrambleBytes(plain, ScrambleDirection::Scramble)) && options.uploader) {
      result.uploadAttempted = true;
      result.uploaded = options.uploader->uploadRecord(
          copy, oneWord(info.player1) + "-" + oneWord(withoutTrailingUnderscore(info.player2)));
    }
    // Runs whatever the outcome was, even if the write failed and there is no copy. The uploader
    // must be done with the file when uploadRecord returns.
    removeFileQuietly(copy);
  }

  if (options.keeping != RecordKeeping::Nothing) {
    std::string block = result.statistics;
    // Only the kept record gets the chat. The checksum is computed from the snapshots alone, so
    // both copies carry the same one.
    if (options.keeping != RecordKeeping::Games) block += chatBlock(info.chatText);
    const std::string plain = formatPlainRecord(list, info, block, options.decimalSeparator);
    if (!target.parent_path().empty()) ensureDir(target.parent_path());
    result.kept = writeFileAtomically(target, scrambleBytes(plain, ScrambleDirection::Scramble));
  }
  return result;
}

// Works through the text once, front to back. The header and separator are checked in both modes,
// the numbers only in full mode.
RecordReadResult parseGameRecord(std::string_view plain, ReadMode mode) {
  RecordReadResult r;
  LineCursor lines(plain);

  // Header: one value per line.
  std::int32_t checksum = 0, group = 0, kind = 0;
  if (!parseInt(trimmed(lines.next()), checksum)) {
    markCorrupted(r, mode, "checksum line is not an integer");
    return r;
  }
  r.replayName1 = std::string(firstWord(lines.next()));
  r.replayName2 = std::string(firstWord(lines.next()));
  if (!parseInt(trimmed(lines.next()), group) || !parseInt(trimmed(lines.next()), kind)) {
    markCorrupted(r, mode, "group or game kind line is not an integer");
    return r;
  }
  // Stored only after the whole header was read, so a record with a broken header reports zeros
  // here.
  r.storedChecksum = checksum;
  r.replayGroup = group;
  r.gameKind = kind;

  // Statistics and chat up to the separator, in pieces of at most 99 bytes.
  bool separator = false;
  while (!separator && !lines.atEnd()) {
    std::string_view line = lines.next();
    // Runs at least once, so an empty line is kept as an empty piece. A line of 250 bytes gives
    // pieces of 99, 99 and 52, and each is tested for "#", not only the first.
    do {
      std::string_view piece = line.substr(0, RecordPieceLength);
      line.remove_prefix(piece.size());
      if (hashInFirstThree(piece)) {
        separator = true;
        break;
      }
      if (r.infoLines.size() < MaxInfoLines) r.infoLines.emplace_back(piece);
    } while (!line.empty());
  }
  if (!separator) {
    markCorrupted(r, mode, "no separator line");
    return r;
  }
  // Stays true even if the full read fails later, since it says only that the record has a
  // separator.
  r.viewEnabled = true;
  r.status = RecordStatus::Ok;
  if (mode == ReadMode::Info) {
    for (std::size_t i = 0; i < r.infoLines.size(); ++i) {
      if (i) r.infoText += '\n';
      r.infoText += r.infoLines[i];
    }
    r.ok = true;
    return r;
  }

  const int balls = ballsOfKind(kind);
  // Without a ball count the numbers cannot be divided into snapshots. Info mode has returned by
  // now, so it still shows the text of a record of unknown kind.
  if (balls == 0) {
    markDataError(r, "unknown game kind " + std::to_string(kind));
    return r;
  }
  TokenCursor tokens(lines.rest());
  // atEnd() was false, so each round takes at least one token and the loop comes to an end.
  while (!tokens.atEnd()) {
    // Tested before a further snapshot is read: exactly 1000 pass, and any token after them
    // refuses the record.
    if (r.snapshots.size() >= static_cast<std::size_t>(MaxRecordSnapshots)) {
      markDataError(r, "more than " + std::to_string(MaxRecordSnapshots) + " snapshots");
      return r;
    }
    // A snapshot cut short by the end of the file keeps zeros where values
    // are missing; the checksum decides whether the record is whole.
    PositionSnapshot e;
    // Cleared when the text ends among the positions, so that the integers are not looked for
    // either.
    bool more = true;
    for (int i = 0; more && i < balls; ++i) {
      for (float* v : {&e.positions[static_cast<std::size_t>(i)].x, &e.positions[static_cast<std::size_t>(i)].y}) {
        std::string_view t = tokens.next();
        if (t.empty()) {
          more = false;
          break;
        }
        if (!parseDecimal(t, *v)) {
          // Quotes at most 40 bytes, as a damaged file can hold a token of any length.
          markDataError(r, "bad position \"" + std::string(t.substr(0, 40)) + "\"");
          return r;
        }
      }
    }
    for (std::int32_t* v : {&e.shot.aimX, &e.shot.aimY, &e.shot.power, &e.shot.spinX, &e.shot.spinY, &e.statusCode}) {
      if (!more) break;
      std::string_view t = tokens.next();
      if (t.empty()) break;
      if (!parseInt(t, *v)) {
        markDataError(r, "bad integer \"" + std::string(t.substr(0, 40)) + "\"");
        return r;
      }
    }
    // The file starts with the newest position, so the oldest is linked last and becomes the head.
    r.snapshots.link(e);
  }

  // File order is the order the entries were linked.
  std::vector<const PositionSnapshot*> order;
  order.reserve(r.snapshots.size());
  for (const PositionSnapshot& e : r.snapshots.inLinkOrder()) order.push_back(&e);
  r.computedChecksum = checksumOf(order, balls);
  // The computed value stays in the result after a mismatch, so dumpRecord can show both numbers.
  if (r.computedChecksum != r.storedChecksum) {
    markDataError(r, "checksum " + std::to_string(r.computedChecksum) + " differs from stored " +
                         std::to_string(r.storedChecksum));
    return r;
  }
  r.ok = true;
  return r;
}

RecordReadResult readGameRecord(const std::filesystem::path& path, ReadMode mode) {
  FileBytes file = readWholeFile(path, MaxRecordFileBytes);
  if (!file.ok()) {
    RecordReadResult r;
    // `ok` keeps its default of false in both modes, unlike a corrupted file, for which info mode
    // reports true.
    r.status = RecordStatus::Unreadable;
    r.detail = file.error == ReadError::TooLarge ? "file too large"
               : file.error == ReadError::Missing ? "file not found"
                                                   : "file cannot be read";
    // The browser treats an unreadable file like a corrupted one.
    r.infoText = text::message(MessageCorruptedFile);
    return r;
  }
  // The restored text is a temporary that lives until the call returns, which is enough because
  // the result holds its own strings.
  return parseGameRecord(scrambleBytes(file.bytes, ScrambleDirection::Restore), mode);
}

RecordDump dumpRecord(const std::filesystem::path& path) {
  RecordDump d;
  FileBytes file = readWholeFile(path, MaxRecordFileBytes);
  if (!file.ok()) {
    d.error = file.error == ReadError::TooLarge ? "file too large"
              : file.error == ReadError::Missing ? "file not found"
                                                  : "file cannot be read";
    return d;
  }
  d.readable = true;
  const std::string plain = scrambleBytes(file.bytes, ScrambleDirection::Restore);
  // Info mode runs first, so names, kind and text are available even for a record whose numbers
  // are bad.
  RecordReadResult info = parseGameRecord(plain, ReadMode::Info);
  // In info mode the status is Ok only if the separator was found.
  d.hasSeparator = info.status == RecordStatus::Ok;
  d.player1 = info.replayName1;
  d.player2 = info.replayName2;
  d.group = info.replayGroup;
  d.gameKind = info.gameKind;
  d.storedChecksum = info.storedChecksum;
  for (std::size_t i = 0; i < info.infoLines.size(); ++i) {
    if (i) d.statistics += '\n';
    d.statistics += info.infoLines[i];
  }
  if (!d.hasSeparator) {
    d.error = info.detail;
    return d;
  }
  RecordReadResult full = parseGameRecord(plain, ReadMode::Full);
  // Stays 0 when the full read stopped before the checksum was computed, for example at a bad
  // number.
  d.computedChecksum = full.computedChecksum;
  d.checksumOk = full.ok;
  if (!full.ok) d.error = full.detail;
  // A failed full read has cleared its list, so nothing is copied then.
  for (const PositionSnapshot& e : full.snapshots.inLinkOrder()) d.snapshots.push_back(e);
  return d;
}

}  // namespace qv::files
