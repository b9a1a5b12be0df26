// quorvanta-sim record: the dump of a game record file.
#include "cli_common.h"
#include "files/game_record.h"
#include "files/snapshot.h"
#include "sim/shot.h"
#include "text/cp1257.h"

namespace qv::cli::detail {

namespace {

// The names and statistics in a dump are code page 1257 text; converting them here keeps both
// output forms UTF-8.
std::string utf8(const std::string& cp1257) { return text::cp1257ToUtf8(cp1257); }

// The place in the array is the ball number. The caller keeps balls within the slots a snapshot
// stores.
std::string jsonPositions(const files::PositionSnapshot& e, int balls) {
  std::string r = "[";
  for (int i = 0; i < balls; ++i) {
    if (i) r += ", ";
    r += "[" + sim::formatTwoDecimals(e.positions[i].x) + ", " + sim::formatTwoDecimals(e.positions[i].y) + "]";
  }
  return r + "]";
}

}  // namespace

// Prints what could be read even when the checksum fails, and lets the exit status tell: 0 for a
// sound record, 1 otherwise.
int commandRecord(const Options& o, std::ostream& out, std::ostream&) {
  if (o.shots.size() != 1) throw UsageError{"record needs exactly one record file"};
  // --physics and --potted-counter are missing here because runSimCli refuses them before the
  // call.
  if (o.game || o.seed || o.positionsFile || o.view || o.foulChoice || o.recordFile || o.lang)
    throw UsageError{"record takes no options but --json"};
  const files::RecordDump d = files::dumpRecord(o.shots[0]);
  int balls = files::ballsOfKind(d.gameKind);
  // A count of 0 means a game kind without a known ball count; then all stored slots are printed.
  if (balls == 0) balls = files::SnapshotBalls;
  // Decides both the "holds" wording and the exit status, so the two cannot disagree.
  const bool sound = d.readable && d.hasSeparator && d.checksumOk;

  if (o.json) {
    out << "{\"file\": " << jsonString(o.shots[0]) << ", \"readable\": " << (d.readable ? "true" : "false")
        << ", \"checksumOk\": " << (d.checksumOk ? "true" : "false") << ", \"error\": " << jsonString(d.error)
        << ", \"player1\": " << jsonString(utf8(d.player1)) << ", \"player2\": " << jsonString(utf8(d.player2))
        << ", \"group\": " << d.group << ", \"gameKind\": " << d.gameKind
        << ", \"statistics\": " << jsonString(utf8(d.statistics)) << ", \"storedChecksum\": " << d.storedChecksum
        << ", \"computedChecksum\": " << d.computedChecksum << ", \"snapshots\": [";
    for (std::size_t k = 0; k < d.snapshots.size(); ++k) {
      const files::PositionSnapshot& e = d.snapshots[k];
      out << (k ? ", " : "") << "{\"index\": " << e.index << ", \"shot\": " << jsonString(sim::formatShotText(e.shot))
          << ", \"statusCode\": " << e.statusCode << ", \"balls\": " << jsonPositions(e, balls) << "}";
    }
    out << "]}\n";
  } else {
    out << "record: " << o.shots[0] << "\n";
    // Only the text form stops here; the JSON form writes its fields with "readable": false and
    // still ends with status 1.
    if (!d.readable) {
      out << "  unreadable: " << d.error << "\n";
      return 1;
    }
    out << "  player 1: " << utf8(d.player1) << "\n  player 2: " << utf8(d.player2) << "\n";
    out << "  group: " << d.group << "\n  game kind: " << d.gameKind << "\n";
    out << "  statistics:\n";
    std::string::size_type from = 0;
    const std::string stats = utf8(d.statistics);
    // Indents the statistics line by line. "a\nb\n" gives two lines, since from is then 4, the
    // size, and the loop ends without a blank third one.
    while (from < stats.size()) {
      const auto nl = stats.find('\n', from);
      out << "    " << stats.substr(from, nl == std::string::npos ? std::string::npos : nl - from) << "\n";
      if (nl == std::string::npos) break;
      from = nl + 1;
    }
    out << "  checksum: stored " << d.storedChecksum << ", computed " << d.computedChecksum << ", "
        << (sound ? "holds" : "does not hold") << "\n";
    if (!d.error.empty()) out << "  problem: " << d.error << "\n";
    for (const files::PositionSnapshot& e : d.snapshots) {
      out << "  snapshot " << e.index << ": shot " << sim::formatShotText(e.shot) << ", status " << e.statusCode
          << "\n";
      for (int i = 0; i < balls; ++i)
        out << "    " << (i < 10 ? " " : "") << i << "  " << sim::formatTwoDecimals(e.positions[i].x) << " "
            << sim::formatTwoDecimals(e.positions[i].y) << "\n";
    }
  }
  return sound ? 0 : 1;
}

}  // namespace qv::cli::detail
