#pragma once
// Ratings and the result of a game: what ReportResult writes to the service
// and what it does with the pending-loss file, computed as data so that the
// window layer only performs the requests and the file changes.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "web/player_record.h"

namespace qv::web {

inline constexpr int MinRating = 1001;
inline constexpr int MaxRating = 3000;
// Where a rating that leaves the range starts again (not the bound it crossed).
inline constexpr int ResetRating = 1300;

// Fewer shots with power than this leave both ratings unchanged.
inline constexpr int MinRatedShots = 3;

inline constexpr int MsgResultNotScored = 75;  // warning dialog
inline constexpr int MsgTooFewTurns = 76;      // game chat, teal

// e = 1 / (10^((b - a) / 400) + 1); x = a + (w - e) * 30 in single precision;
// x below 1001 or above 3000 becomes 1300; the result is x truncated.
int newRating(int ownRating, int opponentRating, bool won);

// The rating carried in a nick (the four characters after "^"); nothing when
// the nick holds none.
std::optional<int> ratingInNick(std::string_view nick);

enum class ResultKind : int { Lost = 0, Won = 1, Draw = 2 };

// The balance change of one game (field 12).
// Eight-ball: balls of the opponent's group left minus balls of the own group
// left (an open table counts 7 for each, so it adds 0).
int eightBallBalanceChange(int ownGroupBallsLeft, int opponentGroupBallsLeft);
// Snooker: own score minus the opponent's.
int snookerBalanceChange(int ownScore, int opponentScore);

struct FinishedGame {
  ResultKind kind = ResultKind::Draw;
  int ownNickRating = 1500;   // the rating in the own nick before the game
  int opponentRating = 1500;  // from the opponent's nick
  int shotsWithPower = 0;     // by both players
  int ownBallsPotted = 0;     // this game's statistics of the local player
  int ownShots = 0;
  int balanceChange = 0;
  bool tournamentPairing = false;  // the game was the user's tournament pairing
};

struct ResultPlan {
  // The record to send with "a=w"; empty when nothing is written (a draw, or
  // too few shots).
  std::optional<PlayerRecord> recordToWrite;
  // The rating for the own nick after the game.
  int rating = 0;
  // Message 76 in the game chat when the game had too few shots.
  bool tooFewShots = false;
  // "ivykis:2|..." goes to the channel (a won game with enough shots).
  bool announceWin = false;
  // A tournament report is sent (a won tournament pairing with enough shots).
  bool reportToTournament = false;
};

// The plan for a finished game from the own record just read with "a=r".
// For a draw the record is not needed and may be empty.
ResultPlan planResult(const PlayerRecord& ownRecordAsRead, const FinishedGame& game);

// The own nick without the IRC suffix: name + "^" + rating.
std::string ownNickFor(std::string_view name, int rating);

// The channel line that announces a won game to the lobby:
// "privmsg " + channel + " :ivykis:2|" + own nick + "|" + opponent + "|",
// with one trailing "_" (the playing mark) removed from the opponent's name.
std::string winAnnouncementLine(std::string_view channel, std::string_view ownNick,
                                std::string_view opponentName);

// The tournament bonus for winning a tournament: the rating rises by
// truncate(amount * 0.4) and field 20 (tournaments won) by one.
struct BonusPlan {
  int gain = 0;
  int rating = 0;
  PlayerRecord recordToWrite;
};
BonusPlan planTournamentBonus(const PlayerRecord& ownRecordAsRead, int amount);

// Whether a finished game's win is reported to its tournament ("a=report"):
// a won tournament pairing with enough shots to be rated.
bool reportsTournamentWin(const FinishedGame& game);

// How the requests of a report ended.
enum class ReportOutcome {
  Written,         // "a=w" answered "PR0"
  NothingToWrite,  // draw or too few shots: nothing was sent
  ReadFailed,      // "a=r" failed or its reply was unreadable
  WriteFailed,     // "a=w" failed or was refused
};

// One GET to the service: the reply's body, or nothing when the request got
// no successful answer. The desktop supplies its dialog-showing serviceGet,
// the bot its plain HTTP client.
using ServiceGet = std::function<std::optional<std::string>(const std::string& url)>;

struct SubmittedResult {
  ReportOutcome outcome = ReportOutcome::NothingToWrite;
  // The plan made from the record read (the draw's plan when none was read).
  ResultPlan plan;
  // The rating for the own nick: the new one when the record was written,
  // else the one the nick carried before the game.
  int rating = 0;
};

// The read, plan and write of a finished game's result: "a=r" for the own
// record, planResult, then "a=w" with the password and requestCheck when
// the plan writes something. A draw sends nothing. A write counts only when
// the service answers "PR0".
SubmittedResult submitResult(const ServiceGet& get, std::string_view playerScript, std::string_view name,
                             std::string_view password, const FinishedGame& game);

// The tournament bonus as the desktop and the bot apply it: "a=r" for the own
// record, planTournamentBonus, "a=w". The plan once the service answered
// "PR0"; nothing when the read or the write did not succeed, so a rise is
// never told that did not happen.
std::optional<BonusPlan> submitTournamentBonus(const ServiceGet& get, std::string_view playerScript,
                                               std::string_view name, std::string_view password, int amount);

// Whether the opponent's entry leaves the pending-loss file. A lost game stays
// there until its loss is actually stored, so it is reported at the next login;
// a won or drawn game never becomes a loss later.
bool removePendingLossAfter(ResultKind kind, ReportOutcome outcome);

// The pending-loss entry is appended when the third shot with power of an
// online game is made (exactly once per game).
bool appendPendingLossOnShot(bool onlineGame, int shotsWithPowerSoFar);

// A word of the pending-loss file that counts as an entry to report.
bool isReportablePendingLoss(std::string_view entry);

// Whether the login's pending-loss reports go on after one that ended so. They
// stop at the first report that could not store its loss: that entry stays in
// the file, and reporting it again at once would repeat the same failure
// without end.
bool keepReportingPendingLosses(ReportOutcome outcome);

// Pending losses reported at one login at most. The loop reads the file's
// first entry again after each report: a file that cannot be changed (a
// folder turned read-only) would otherwise score the same loss for ever.
// What is left waits for the next login.
inline constexpr int MaxPendingLossReports = 100;

// The game reported for a leftover pending-loss entry at login: lost, against
// the rating in the entry's nick, counting 10 shots so that it is rated.
// Nothing when the entry carries no rating; the caller drops such an entry,
// since it can never be scored.
std::optional<FinishedGame> pendingLossGame(std::string_view entryNick, int ownNickRating);

}  // namespace qv::web
