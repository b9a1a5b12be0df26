// The game record file (".qvnt" in games/): writing it at the end of a game,
// reading it back for the browser (info) and the replay viewer (full), the
// file names and the statistics text.
//
// Plain form, lines ending in CR LF, text in Windows-1257:
//   checksum / player 1 / player 2 / player 1's group / game kind /
//   statistics and chat lines / "#####" /
//   every snapshot, newest first, on one line: 2N two-decimal numbers and six
//   integers, each followed by one space.
// On disk the file is stored scrambled (scramble.h).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "snapshot.h"

namespace qv::files {

// Records holding more snapshots than this are refused.
inline constexpr int MaxRecordSnapshots = 1000;
// Larger files are refused before they are read (a full record of 1000
// snapshots with a long chat is far below this).
inline constexpr std::size_t MaxRecordFileBytes = 8u << 20;
// The info box keeps at most this many lines; later lines are still searched
// for the separator but not kept (a hostile file of empty lines would
// otherwise cost far more memory than its size).
inline constexpr std::size_t MaxInfoLines = 20000;
// Statistics lines are read and shown in pieces of at most this many bytes.
inline constexpr std::size_t RecordPieceLength = 99;

inline constexpr int MessageCorruptedFile = 72;  // "Corrupted data file"
inline constexpr int MessageReadError = 182;     // "Data reading error. ..."
inline constexpr int MessageUploading = 70;      // "uploading game..."
inline constexpr int MessageStatisticsCaption = 71;

// Local wall-clock time, supplied by the caller so the core never reads a clock.
struct LocalDateTime {
  int year = 2000, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
};

// The settings value `recordKeeping`.
enum class RecordKeeping : int { Nothing = 0, GamesAndChat = 1, Games = 2 };

// Everything besides the snapshots that a record is written from. Player 1 is
// the local player.
struct GameRecordInfo {
  std::string player1;
  std::string player2;
  int group = 0;     // player 1's eight-ball group (0 open, 1, 2); 0 in snooker
  int gameKind = 1;  // 1 eight-ball, 2 snooker
  int winner = 0;    // endResult: 0 unfinished, 1 player 1, 2 player 2, 3 draw
  std::array<sim::PlayerStats, 2> stats{};  // [0] player 1, [1] player 2
  std::int64_t gameStartTime = 0;           // seconds since the epoch
  std::string chatText;                     // the game window's chat
};

// Fills kind, group, winner, statistics and start time from the table.
GameRecordInfo recordInfoFrom(const sim::TableState& s, std::string player1, std::string player2,
                              std::string chatText = {});

// A nick in a game carries one trailing "_"; the record stores the name
// without it (a name ending in two keeps one).
std::string withoutTrailingUnderscore(std::string_view name);

// "yyyy-mm-dd_hh-nn-ss_<opponent>.qvnt"; an empty opponent gives "_NIEKAS".
// The opponent's name (Windows-1257) is turned into UTF-8, the encoding of
// file names here; characters a file name may not hold on common systems
// (/ \ : * ? " < > |, control characters) become "_"; the name part is cut to
// 64 bytes at a character boundary.
std::string recordFileName(const LocalDateTime& now, std::string_view opponent);
// gamesDir() / recordFileName(...), creating games/ when missing.
std::filesystem::path makeRecordFileName(const LocalDateTime& now, std::string_view opponent);

// "yyyy.mm.dd;hh:nn:ss".
std::string formatRecordTime(const LocalDateTime& t);
// "hh:nn:ss" of the part below one day; negative spans count as zero.
std::string formatDuration(std::int64_t seconds);

// The statistics block in the active language, '\n' line ends, no chat.
// `turnsDone` is the index of the newest snapshot minus one.
std::string statisticsBlock(const GameRecordInfo& info, int turnsDone, const LocalDateTime& now,
                            std::int64_t nowEpochSeconds, char decimalSeparator = '.');
// The chat block in the active language.
std::string chatBlock(std::string_view chatText);

// The plain record text. `block` is the statistics (and chat) text with '\n'
// line ends; its lines are stored so that none can be taken for the separator
// (see the .cpp). Positions are written with two decimals and
// `decimalSeparator`; the checksum is computed over the written values.
std::string formatPlainRecord(const SnapshotList& list, const GameRecordInfo& info, std::string_view block,
                              char decimalSeparator = '.');

// Sends the upload copy to the archive; filled in by the web layer. Showing
// the wait box is the implementation's business.
class RecordUploader {
 public:
  virtual ~RecordUploader() = default;
  // `scrambledCopy` is "inttemp.qvnt" in the home folder; `archiveName` is
  // player 1 + "-" + player 2. True when the service took it.
  virtual bool uploadRecord(const std::filesystem::path& scrambledCopy, const std::string& archiveName) = 0;
};

struct RecordWriteOptions {
  RecordKeeping keeping = RecordKeeping::GamesAndChat;
  bool showStatistics = false;
  bool upload = false;                  // this client uploads the record
  RecordUploader* uploader = nullptr;   // used when `upload`
  char decimalSeparator = '.';
  LocalDateTime now;                    // local time of writing
  std::int64_t nowEpochSeconds = 0;     // same moment, for the duration
};

struct RecordWriteResult {
  bool kept = false;             // the target file holds the record
  bool uploadAttempted = false;
  bool uploaded = false;
  // The statistics without chat; show it (caption: message 71) when
  // `showStatistics` is set.
  std::string statistics;
  bool showStatistics = false;
};

// Writes the record to `target` (unless keeping is Nothing), with the chat
// unless keeping is Games; writes the chat-free upload copy and hands it to the
// uploader when `upload` is set, then deletes the copy. Failures to create a
// file leave no kept file and are reported in the result, never thrown.
RecordWriteResult writeGameRecord(const SnapshotList& list, const std::filesystem::path& target,
                                  const GameRecordInfo& info, const RecordWriteOptions& options);

enum class ReadMode : int { Full = 0, Info = 1 };

enum class RecordStatus {
  Ok,
  Corrupted,   // no separator or a broken header: show message 72, View stays disabled
  DataError,   // full read failed (checksum, too many snapshots, bad number): message 182
  Unreadable,  // the file could not be opened or is too large
};

struct RecordReadResult {
  // The value the browser acts on: info mode is true unless the file cannot be
  // read; full mode is true only with a complete, checked list.
  bool ok = false;
  RecordStatus status = RecordStatus::Unreadable;
  std::string detail;  // what went wrong, in English, for tools and logs

  std::string replayName1, replayName2;
  int replayGroup = 0;
  int gameKind = 0;

  std::vector<std::string> infoLines;  // the statistics (and chat) pieces
  std::string infoText;  // text of the info box: the lines, or message 72
  bool viewEnabled = false;

  std::int32_t storedChecksum = 0;
  std::int32_t computedChecksum = 0;
  SnapshotList snapshots;  // full mode: head = oldest position, highest index
};

// Parses a plain (restored) record text.
RecordReadResult parseGameRecord(std::string_view plain, ReadMode mode);
// Reads a scrambled record file.
RecordReadResult readGameRecord(const std::filesystem::path& path, ReadMode mode);

// Everything a command-line dump shows about a record file.
struct RecordDump {
  bool readable = false;   // the file could be opened and restored
  bool hasSeparator = false;
  bool checksumOk = false;  // full read succeeded
  std::string error;
  std::string player1, player2;
  int group = 0;
  int gameKind = 0;
  std::string statistics;  // the info lines joined with '\n'
  std::int32_t storedChecksum = 0;
  std::int32_t computedChecksum = 0;
  std::vector<PositionSnapshot> snapshots;  // file order: index 1 (newest) first
};
RecordDump dumpRecord(const std::filesystem::path& path);

}  // namespace qv::files
