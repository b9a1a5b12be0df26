/*
 * Builds the query strings for the tournament script and turns the script's short answers into
 * Done, Refused or Data, with a message number where there is one. The write builders list their
 * own pairs and hand them to write, which appends the acting player's; reportWinQuery goes through
 * web::tournamentReportQuery instead. On the way back interpretReply trims the text, takes the
 * operation's table from codesOf and tests from the particular codes down to the general fallback.
 * Nothing is kept between calls, so the caller must name the operation the reply belongs to: PR2
 * means different things for different operations.
 */
#include "tournaments/tournament_requests.h"

#include <initializer_list>

#include "web/reply_text.h"
#include "web/request_forms.h"

namespace qv::trn {

namespace {

using web::operationQuery;

// An empty password travels as "a", so the pair is sent with a value even when there is no
// password.
std::string orNone(std::string_view password) { return password.empty() ? "a" : std::string(password); }

// Puts the operation's own pairs first and the acting player's after them. The record stays empty
// except in writeRecordQuery, which also passes the record on to actingPlayerPairs.
std::string write(const ActingPlayer& acting, std::string_view operation, std::initializer_list<web::QueryPair> pairs,
                  std::string_view record = {}) {
  return operationQuery(operation, pairs) + web::actingPlayerPairs(acting.name, acting.password, record);
}

// The result is a view into the caller's buffer and is good only while that buffer lives. Text
// made of blanks alone comes out empty.
std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Messages.
constexpr int MsgNotAllowedToCreate = 166;
constexpr int MsgNoSuchPlayer = 222;
constexpr int MsgOnlyCaptainDeletes = 223;
constexpr int MsgDeleted = 224;
constexpr int MsgNoSuchTournament = 225;
constexpr int MsgCannotDeleteNow = 227;
constexpr int MsgCreated = 235;
constexpr int MsgAlreadyExists = 236;
constexpr int MsgEditSaved = 239;
constexpr int MsgEditNotSaved = 240;
constexpr int MsgHalfTeamsNeeded = 243;
constexpr int MsgStarted = 244;
constexpr int MsgLed = 248;
constexpr int MsgRoundFinished = 249;
constexpr int MsgNotRunning = 250;
constexpr int MsgWrongTournamentPassword = 259;
constexpr int MsgRegistered = 260;
constexpr int MsgAlreadyRegistered = 261;
constexpr int MsgJoined = 262;
constexpr int MsgCannotJoin = 263;
constexpr int MsgTeamFull = 264;
constexpr int MsgAlreadyStarted = 265;
constexpr int MsgScoreChanged = 266;
constexpr int MsgWinWritten = 267;
constexpr int MsgPlayerMissing = 268;

// Marks "no message" inside this file; messageOrNothing turns it into an empty optional before it
// can leave as a message number.
constexpr int None = 0;

// What an operation makes of its codes: the messages of "PR0" ... "PR4"
// (None: the code is not one of the operation's), of "klaida:teises", and of
// any other answer a write does not know (None: left as data).
struct Codes {
  // False for reads: their PR0 is not a success, and the fallback to otherwise does not apply to
  // them.
  bool write = true;
  int pr[5] = {None, None, None, None, None};
  // Kept apart from pr because a code can be known and still have no message: PR0 of Create is
  // Done with nothing to tell the user.
  bool knowsPr[5] = {false, false, false, false, false};
  // The message for "klaida:teises". Reads keep this default; several writes replace it with a
  // more exact one.
  int notAllowed = web::MsgRequestRefused;
  int otherwise = None;
};

// Starts from the defaults in Codes and changes what differs for the operation. The switch has no
// default case: an operation without a case here would count as a write that knows no codes, and
// its PR0 would not come out as Done.
Codes codesOf(Operation operation) {
  Codes c;
  // The place in the list is the digit of the code: for Start the list 244, 225, 243, 265 makes
  // PR2 mean message 243. The arrays hold five entries, so a list must not have more than five.
  auto set = [&c](std::initializer_list<int> messages) {
    int k = 0;
    for (int m : messages) {
      c.pr[k] = m;
      c.knowsPr[k] = true;
      ++k;
    }
  };
  switch (operation) {
    case Operation::List:
    case Operation::ServerTime:
    case Operation::NewId:
      c.write = false;
      break;
    case Operation::Details:
    case Operation::ReadRecord:
      c.write = false;
      // Filled in by hand because set starts at index 0 and would mark PR0 as known too; for a
      // read, a known PR0 is reported as Refused.
      c.pr[1] = MsgNoSuchTournament;
      c.knowsPr[1] = true;
      break;
    // Success is silent here, since the record write that follows a create reports it with message
    // 235.
    case Operation::Create:
      set({None});
      c.notAllowed = MsgNotAllowedToCreate;
      // An answer that matches no other rule is told to the user as "already exists", so a create
      // ends as Done or Refused and not as Data.
      c.otherwise = MsgAlreadyExists;
      break;
    // Differs from EditRecord in the PR0 message alone: 235 after a create, 239 after an edit.
    // Missing rights, a bad record and unknown answers all give 240.
    case Operation::CreateRecord:
      set({MsgCreated, MsgNoSuchTournament});
      c.notAllowed = MsgEditNotSaved;
      c.otherwise = MsgEditNotSaved;
      break;
    case Operation::EditRecord:
      set({MsgEditSaved, MsgNoSuchTournament});
      c.notAllowed = MsgEditNotSaved;
      c.otherwise = MsgEditNotSaved;
      break;
    case Operation::RegisterTeam:
      set({MsgRegistered, MsgNoSuchTournament, MsgAlreadyRegistered, MsgAlreadyStarted});
      break;
    case Operation::JoinTeam:
      set({MsgJoined, MsgNoSuchTournament, MsgCannotJoin, MsgTeamFull, MsgAlreadyStarted});
      break;
    case Operation::DeleteTeam:
      set({MsgDeleted, MsgNoSuchTournament, MsgNoSuchPlayer, MsgCannotDeleteNow});
      // The codes are those of DeletePlayer; only the message for missing rights differs.
      c.notAllowed = MsgOnlyCaptainDeletes;
      break;
    case Operation::DeletePlayer:
      set({MsgDeleted, MsgNoSuchTournament, MsgNoSuchPlayer, MsgCannotDeleteNow});
      break;
    case Operation::Start:
      set({MsgStarted, MsgNoSuchTournament, MsgHalfTeamsNeeded, MsgAlreadyStarted});
      break;
    case Operation::DeleteTournament:
      set({MsgDeleted, MsgNoSuchTournament});
      break;
    case Operation::LeadTeam:
      set({MsgLed, MsgNoSuchTournament, MsgRoundFinished, MsgNotRunning});
      break;
    case Operation::ChangeScore:
      set({MsgScoreChanged, MsgNoSuchTournament, MsgRoundFinished, MsgNotRunning});
      break;
    case Operation::ReportWin:
      set({MsgWinWritten, MsgNoSuchTournament, MsgPlayerMissing, MsgNotRunning});
      break;
    case Operation::SetParameter:
      set({None, MsgNoSuchTournament});
      break;
    case Operation::Activity:
      set({None});
      // Missing rights are still Refused, but without a message, just as PR0 is Done without one.
      c.notAllowed = None;
      break;
  }
  return c;
}

// Callers can show whatever number they get without having to know that 0 means none.
std::optional<int> messageOrNothing(int message) {
  return message == None ? std::nullopt : std::optional<int>(message);
}

}  // namespace

std::string listQuery(int maxCount, std::string_view phrase, std::string_view kind) {
  const std::string count = std::to_string(maxCount);
  return operationQuery("pateikti", {{"nr", count}, {"i", phrase}, {"nr1", kind}});
}

std::string ownListQuery(std::string_view organiserName) { return listQuery(100, organiserName, search::ByOrganiser); }

std::string detailsQuery(std::string_view id) { return operationQuery("rd", {{"l", id}}); }

std::string readRecordQuery(std::string_view id) { return operationQuery("rn", {{"l", id}}); }

std::string serverTimeQuery() { return operationQuery("laikas", {}); }

std::string createQuery(const ActingPlayer& acting, std::string_view id, std::string_view tournamentPassword) {
  return write(acting, "n", {{"l", id}, {"p", orNone(tournamentPassword)}});
}

// The record goes out as the "i" pair and is also handed to the acting player's pairs, so both
// must be given the same text. The reply is read as CreateRecord or EditRecord, depending on what
// led to the write.
std::string writeRecordQuery(const ActingPlayer& acting, std::string_view id, std::string_view record) {
  return write(acting, "w", {{"l", id}, {"i", record}}, record);
}

// "kom" holds the team's name here and in joinTeamQuery, but the team's id in the delete and lead
// requests.
std::string registerTeamQuery(const ActingPlayer& acting, std::string_view id, std::string_view teamPassword,
                              std::string_view nick, std::string_view teamName, std::string_view tournamentPassword) {
  return write(acting, "reg",
               {{"l", id},
                {"pass", orNone(teamPassword)},
                {"zaid", nick},
                {"kom", teamName},
                {"tp", orNone(tournamentPassword)}});
}

std::string joinTeamQuery(const ActingPlayer& acting, std::string_view id, std::string_view teamPassword,
                          std::string_view nick, std::string_view teamName, std::string_view tournamentPassword) {
  return write(acting, "join",
               {{"l", id},
                {"pass", orNone(teamPassword)},
                {"zaid", nick},
                {"kom", teamName},
                {"tp", orNone(tournamentPassword)}});
}

std::string deleteTeamQuery(const ActingPlayer& acting, std::string_view id, std::string_view teamId) {
  return write(acting, "delteam", {{"l", id}, {"kom", teamId}});
}

std::string deletePlayerQuery(const ActingPlayer& acting, std::string_view id, std::string_view teamId) {
  return write(acting, "delplayer", {{"l", id}, {"kom", teamId}});
}

// Sends the same operation as deletePlayerQuery with "zaid" in place of "kom", so the reply to
// either is read as Operation::DeletePlayer.
std::string deletePlayerByNickQuery(const ActingPlayer& acting, std::string_view id, std::string_view nick) {
  return write(acting, "delplayer", {{"l", id}, {"zaid", nick}});
}

std::string startQuery(const ActingPlayer& acting, std::string_view id) { return write(acting, "start", {{"l", id}}); }

std::string deleteTournamentQuery(const ActingPlayer& acting, std::string_view id) {
  return write(acting, "t", {{"l", id}});
}

// "nr" is the round here and in changeScoreQuery, while it is the row limit in listQuery and the
// field number in setParameterQuery.
std::string leadTeamQuery(const ActingPlayer& acting, std::string_view id, std::string_view teamId, int round) {
  const std::string roundText = std::to_string(round);
  return write(acting, "pravesti", {{"l", id}, {"kom", teamId}, {"nr", roundText}});
}

// The score is written from the player's side: 2 wins against 1 gives "2-1", so swapping the two
// counts would turn the result round.
std::string changeScoreQuery(const ActingPlayer& acting, std::string_view id, std::string_view player,
                             int opponentPosition, int round, int playerWins, int opponentWins) {
  const std::string position = std::to_string(opponentPosition);
  const std::string roundText = std::to_string(round);
  const std::string score = std::to_string(playerWins) + "-" + std::to_string(opponentWins);
  return write(acting, "rasytirez",
               {{"l", id}, {"zaid", player}, {"priesas", position}, {"nr", roundText}, {"i", score}});
}

// Does not go through write: the web helper takes the name and password itself and builds the
// whole query.
std::string reportWinQuery(const ActingPlayer& acting, std::string_view id, std::string_view winner,
                           std::string_view opponent) {
  return web::tournamentReportQuery(id, winner, opponent, acting.name, acting.password);
}

std::string setParameterQuery(const ActingPlayer& acting, std::string_view id, int fieldNumber,
                              std::string_view value) {
  const std::string number = std::to_string(fieldNumber);
  return write(acting, "rasytiparametra", {{"i", value}, {"nr", number}, {"l", id}});
}

std::string activityQuery(const ActingPlayer& acting, std::string_view id, std::string_view nick, int points) {
  const std::string pointsText = std::to_string(points);
  return write(acting, "keistakt", {{"l", id}, {"zaid", nick}, {"papakt", pointsText}});
}

// The order of the tests decides the message, as a reply may fit more than one of them. For
// example, "PR3" and a line end, for Start, is trimmed to "PR3", gives k = 3 and returns Refused
// with 265.
ReplyMeaning interpretReply(Operation operation, std::string_view reply) {
  const std::string_view text = trimmed(reply);
  const Codes codes = codesOf(operation);
  // The exact length keeps a longer text such as "PR10" from being read as PR1, and the digit
  // range keeps k inside the five-entry arrays.
  if (text.size() == 3 && text.starts_with("PR") && text[2] >= '0' && text[2] <= '4') {
    const int k = text[2] - '0';
    // A digit the operation does not list is not an answer yet; it goes on to the tests below. PR2
    // for DeleteTournament takes that way.
    if (codes.knowsPr[k]) {
      return {k == 0 && codes.write ? ReplyKind::Done : ReplyKind::Refused, messageOrNothing(codes.pr[k])};
    }
  }
  if (text == RefusalTournamentPassword) return {ReplyKind::Refused, MsgWrongTournamentPassword};
  if (text == RefusalNotAllowed) return {ReplyKind::Refused, messageOrNothing(codes.notAllowed)};
  // Comes before the generic refusals so that the operation's own message wins. Operations without
  // one leave the bad record to the generic test.
  if (text == RefusalBadRecord && codes.otherwise != None) return {ReplyKind::Refused, codes.otherwise};
  // Must stay above the fallback below, or a generic refusal of a create would be shown as
  // "already exists".
  if (web::isRefusal(text)) return {ReplyKind::Refused, web::refusalMessage(text)};
  if (codes.write && codes.otherwise != None) return {ReplyKind::Refused, codes.otherwise};
  return {ReplyKind::Data, std::nullopt};
}

}  // namespace qv::trn
