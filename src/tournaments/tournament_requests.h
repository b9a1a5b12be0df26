// The tournament script's requests (append to ServiceUrls::tournamentScript)
// and what each reply means. Every value travels percent-encoded; every write
// carries the acting player (web::actingPlayerPairs), reads carry nothing.
// Pure: no Qt, no I/O.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv::trn {

// The service's new-id script, relative to ServiceUrls::serviceBase.
inline constexpr std::string_view NewIdScript = "php/trnid.php";

// The player a write acts for: the logged-in user.
struct ActingPlayer {
  std::string_view name;
  std::string_view password;
};

// List search kinds ("nr1").
namespace search {
inline constexpr std::string_view All = "";
inline constexpr std::string_view ById = "1";
inline constexpr std::string_view ByOrganiser = "19";
inline constexpr std::string_view ByParticipant = "0";
}  // namespace search

// ---- reads ----
std::string listQuery(int maxCount, std::string_view phrase, std::string_view kind);  // a=pateikti
// The organiser's own tournaments: a search by organiser name, never a page of all.
std::string ownListQuery(std::string_view organiserName);  // a=pateikti&nr=100&i=NAME&nr1=19
std::string detailsQuery(std::string_view id);             // a=rd
std::string readRecordQuery(std::string_view id);          // a=rn
std::string serverTimeQuery();                             // a=laikas

// ---- writes ----
// `tournamentPassword` "a" for none.
std::string createQuery(const ActingPlayer& acting, std::string_view id, std::string_view tournamentPassword);  // a=n
std::string writeRecordQuery(const ActingPlayer& acting, std::string_view id, std::string_view record);  // a=w
// Empty team or tournament passwords travel as "a" (none).
std::string registerTeamQuery(const ActingPlayer& acting, std::string_view id, std::string_view teamPassword,
                              std::string_view nick, std::string_view teamName,
                              std::string_view tournamentPassword);  // a=reg
std::string joinTeamQuery(const ActingPlayer& acting, std::string_view id, std::string_view teamPassword,
                          std::string_view nick, std::string_view teamName,
                          std::string_view tournamentPassword);  // a=join
std::string deleteTeamQuery(const ActingPlayer& acting, std::string_view id, std::string_view teamId);  // a=delteam
// A player by its team id (the list window) or by its nick (the organising window).
std::string deletePlayerQuery(const ActingPlayer& acting, std::string_view id, std::string_view teamId);
std::string deletePlayerByNickQuery(const ActingPlayer& acting, std::string_view id, std::string_view nick);
std::string startQuery(const ActingPlayer& acting, std::string_view id);              // a=start
std::string deleteTournamentQuery(const ActingPlayer& acting, std::string_view id);  // a=t
std::string leadTeamQuery(const ActingPlayer& acting, std::string_view id, std::string_view teamId,
                          int round);  // a=pravesti
// `opponentPosition` is the opponent's place (from 1) among its team's players.
std::string changeScoreQuery(const ActingPlayer& acting, std::string_view id, std::string_view player,
                             int opponentPosition, int round, int playerWins, int opponentWins);  // a=rasytirez
std::string reportWinQuery(const ActingPlayer& acting, std::string_view id, std::string_view winner,
                           std::string_view opponent);  // a=report
std::string setParameterQuery(const ActingPlayer& acting, std::string_view id, int fieldNumber,
                              std::string_view value);  // a=rasytiparametra
std::string activityQuery(const ActingPlayer& acting, std::string_view id, std::string_view nick,
                          int points);  // a=keistakt

// ---- replies ----
enum class Operation {
  List,
  Details,
  ReadRecord,
  ServerTime,
  NewId,
  Create,
  CreateRecord,  // the whole-record write that follows a create
  EditRecord,    // the whole-record write of the edit dialog
  RegisterTeam,
  JoinTeam,
  DeleteTeam,
  DeletePlayer,
  Start,
  DeleteTournament,
  LeadTeam,
  ChangeScore,
  ReportWin,
  SetParameter,
  Activity,
};

enum class ReplyKind {
  Done,     // "PR0" of a write
  Refused,  // a code or refusal the operation knows; nothing changed
  Data,     // anything else: the data of a read, an unknown answer to a write
};

struct ReplyMeaning {
  ReplyKind kind = ReplyKind::Data;
  std::optional<int> message;  // what to tell the user, when anything
};

// Our refusals beyond the generic ones of web/reply_text.h.
inline constexpr std::string_view RefusalTournamentPassword = "klaida:turnyro_slaptazodis";
inline constexpr std::string_view RefusalNotAllowed = "klaida:teises";
inline constexpr std::string_view RefusalBadRecord = "klaida:irasas";

// The reply of `operation` (surrounding blanks and line ends ignored). Only
// "PR0" of a write is Done: an unknown answer never passes for success.
ReplyMeaning interpretReply(Operation operation, std::string_view reply);

}  // namespace qv::trn
