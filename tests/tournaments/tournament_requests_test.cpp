// The tournament script's queries (values, encoding, the acting player) and
// what each reply means to the operation that sent it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tournaments/tournament_requests.h"
#include "web/percent_codec.h"
#include "web/reply_text.h"
#include "web/request_check.h"

namespace qv::trn {
namespace {

// The decoded value of `key`, or "<missing>".
std::string valueOf(std::string_view query, std::string_view key) {
  // Pairs count from 1, and the loop has no bound of its own: it ends when fieldOf returns an
  // empty text. An empty pair in the middle, as in a=1&&b=2, would end it too, and b would be
  // reported missing.
  for (int k = 1;; ++k) {
    const std::string_view pair = web::fieldOf(query, '&', k);
    if (pair.empty()) return "<missing>";
    if (pair.substr(0, pair.find('=')) == key) {
      // Decoding follows the split, so an encoded "&" inside a value cannot cut it. For a pair
      // without "=", npos + 1 wraps to 0 and the whole pair is returned as its value.
      return web::percentDecode(pair.substr(pair.find('=') + 1), web::PlusSign::Space).value_or("<bad>");
    }
  }
}

std::string operationOf(std::string_view query) { return valueOf(query, "a"); }

// The password holds "&" and "+", which have a meaning in a query, so it comes back intact only if
// the builders encode it.
const ActingPlayer Ann{"ann", "s3cr&t+"};

TEST(TournamentQueries, ReadsCarryNoPlayer) {
  // Comparing whole texts fixes the order of the pairs and shows that reads add no user, pw or
  // crc. An empty phrase still sends i and nr1, both empty.
  EXPECT_EQ(listQuery(10, "", search::All), "a=pateikti&nr=10&i=&nr1=");
  EXPECT_EQ(listQuery(30, "big_cup", search::ByParticipant), "a=pateikti&nr=30&i=big_cup&nr1=0");
  // The own list is an ordinary search with code 19, the organiser, and the highest count that
  // searchRequest lets through.
  EXPECT_EQ(ownListQuery("ann"), "a=pateikti&nr=100&i=ann&nr1=19");
  EXPECT_EQ(detailsQuery("12"), "a=rd&l=12");
  EXPECT_EQ(readRecordQuery("12"), "a=rn&l=12");
  EXPECT_EQ(serverTimeQuery(), "a=laikas");
  // A phrase is data, never more pairs.
  EXPECT_EQ(valueOf(listQuery(10, "a&nr1=1", search::ById), "i"), "a&nr1=1");
  EXPECT_EQ(valueOf(listQuery(10, "a&nr1=1", search::ById), "nr1"), "1");
}

TEST(TournamentQueries, WritesCarryTheActingPlayerAndTheirCheck) {
  const std::string record = "Cup`-`4`1`a`2`1`2026-12-17-21-0-0`1`1`1000-3000`2`1`4`0`720`3`ann^1500`0`x";
  const struct {
    std::string query;
    const char* operation;
    // The text that enters the check beside the player's name and password. writeRecordQuery
    // includes the record it sends; the other writes use an empty text.
    std::string checkedRecord;
  } writes[] = {
      {createQuery(Ann, "12", ""), "n", ""},
      {writeRecordQuery(Ann, "12", record), "w", record},
      {registerTeamQuery(Ann, "12", "", "ann^1500", "Team", ""), "reg", ""},
      {joinTeamQuery(Ann, "12", "tpw", "ann^1500", "Team", "p"), "join", ""},
      {deleteTeamQuery(Ann, "12", "3"), "delteam", ""},
      {deletePlayerQuery(Ann, "12", "3"), "delplayer", ""},
      {deletePlayerByNickQuery(Ann, "12", "bob^1400"), "delplayer", ""},
      {startQuery(Ann, "12"), "start", ""},
      {deleteTournamentQuery(Ann, "12"), "t", ""},
      {leadTeamQuery(Ann, "12", "3", 2), "pravesti", ""},
      {changeScoreQuery(Ann, "12", "bob^1400", 2, 1, 2, 1), "rasytirez", ""},
      {reportWinQuery(Ann, "12", "bob^1400", "cid^1600"), "report", ""},
      {setParameterQuery(Ann, "12", 16, "60"), "rasytiparametra", ""},
      {activityQuery(Ann, "12", "ann^1500", 7), "keistakt", ""},
  };
  for (const auto& w : writes) {
    EXPECT_EQ(operationOf(w.query), w.operation) << w.query;
    EXPECT_EQ(valueOf(w.query, "l"), "12") << w.query;
    EXPECT_EQ(valueOf(w.query, "user"), "ann") << w.query;
    EXPECT_EQ(valueOf(w.query, "pw"), "s3cr&t+") << w.query;
    // The check is computed from the raw password. A builder that encoded it first would give a
    // different crc here because of "&" and "+".
    EXPECT_EQ(valueOf(w.query, "crc"), web::requestCheckText(web::requestCheck("ann", "s3cr&t+", w.checkedRecord)))
        << w.query;
  }
}

TEST(TournamentQueries, WritesCarryTheirValues) {
  // In a URL an unencoded "#" ends the query, so the record would arrive without its last part.
  const std::string record = "Cup`a#b`4";
  EXPECT_EQ(valueOf(writeRecordQuery(Ann, "12", record), "i"), record);
  // An empty password goes out as "a", the same value the record stores for none. Registration
  // does this for both of its passwords.
  EXPECT_EQ(valueOf(createQuery(Ann, "12", ""), "p"), "a");
  EXPECT_EQ(valueOf(createQuery(Ann, "12", "x y"), "p"), "x y");

  const std::string reg = registerTeamQuery(Ann, "12", "", "ann^1500", "kmdann^1500", "");
  EXPECT_EQ(valueOf(reg, "pass"), "a");
  EXPECT_EQ(valueOf(reg, "tp"), "a");
  EXPECT_EQ(valueOf(reg, "zaid"), "ann^1500");
  EXPECT_EQ(valueOf(reg, "kom"), "kmdann^1500");
  // hasForbiddenTeamNameCharacters lets "&" pass, so a team name may hold one, and encoding must
  // keep it from starting a new pair.
  const std::string join = joinTeamQuery(Ann, "12", "team pw", "ann^1500", "Blue&Red", "trn");
  EXPECT_EQ(valueOf(join, "pass"), "team pw");
  EXPECT_EQ(valueOf(join, "kom"), "Blue&Red");
  EXPECT_EQ(valueOf(join, "tp"), "trn");

  // Both ways of deleting a player send the operation delplayer, and the key tells them apart:
  // zaid carries a nick, kom an id.
  EXPECT_EQ(valueOf(deletePlayerByNickQuery(Ann, "12", "bob^1400"), "zaid"), "bob^1400");
  EXPECT_EQ(valueOf(deletePlayerQuery(Ann, "12", "3"), "kom"), "3");
  EXPECT_EQ(valueOf(leadTeamQuery(Ann, "12", "3", 2), "nr"), "2");

  // The four numbers go to priesas, nr and the two halves of i. They are plain integers, so a swap
  // would compile; giving nr the 3 makes a swap with either neighbour visible.
  const std::string score = changeScoreQuery(Ann, "12", "bob^1400", 2, 3, 2, 1);
  EXPECT_EQ(valueOf(score, "zaid"), "bob^1400");
  EXPECT_EQ(valueOf(score, "priesas"), "2");
  EXPECT_EQ(valueOf(score, "nr"), "3");
  EXPECT_EQ(valueOf(score, "i"), "2-1");

  const std::string report = reportWinQuery(Ann, "12", "bob^1400", "cid^1600");
  EXPECT_EQ(valueOf(report, "zaid1"), "bob^1400");
  EXPECT_EQ(valueOf(report, "zaid2"), "cid^1600");

  const std::string parameter = setParameterQuery(Ann, "12", 16, "60");
  EXPECT_EQ(valueOf(parameter, "i"), "60");
  EXPECT_EQ(valueOf(parameter, "nr"), "16");
  EXPECT_EQ(valueOf(activityQuery(Ann, "12", "ann^1500", 7), "papakt"), "7");
}

TEST(TournamentReplies, EachOperationMapsItsCodes) {
  // The same code differs by operation: PR2 gives 261 for RegisterTeam, 263 for JoinTeam and 222
  // for DeleteTeam. Blanks and line ends around a reply are ignored, but the rest must match in
  // full, so PR00 is not PR0. Unknown text counts as Refused for Create, with 236, but as Data for
  // RegisterTeam.
  const struct {
    Operation operation;
    const char* reply;
    // Data means that the reply was not recognised as an outcome. For a read this is the normal
    // result and the text is the answer; after a write it must not be taken for success.
    ReplyKind kind;
    // A missing message does not tell success from failure: Create is Done without one, and
    // LeadTeam is Refused without one on klaida:vidine. Callers must decide by the kind.
    std::optional<int> message;
  } cases[] = {
      {Operation::Create, "PR0", ReplyKind::Done, std::nullopt},
      {Operation::Create, "PR1", ReplyKind::Refused, 236},
      {Operation::Create, "whatever", ReplyKind::Refused, 236},
      {Operation::Create, "klaida:teises", ReplyKind::Refused, 166},
      {Operation::CreateRecord, "PR0\r\n", ReplyKind::Done, 235},
      {Operation::CreateRecord, "klaida:irasas", ReplyKind::Refused, 240},
      {Operation::EditRecord, "PR0", ReplyKind::Done, 239},
      {Operation::EditRecord, "PR1", ReplyKind::Refused, 225},
      {Operation::EditRecord, "PR7", ReplyKind::Refused, 240},
      {Operation::EditRecord, "klaida:teises", ReplyKind::Refused, 240},
      {Operation::RegisterTeam, "PR0", ReplyKind::Done, 260},
      {Operation::RegisterTeam, "PR1", ReplyKind::Refused, 225},
      {Operation::RegisterTeam, "PR2", ReplyKind::Refused, 261},
      {Operation::RegisterTeam, "PR3", ReplyKind::Refused, 265},
      {Operation::RegisterTeam, "klaida:turnyro_slaptazodis", ReplyKind::Refused, 259},
      {Operation::JoinTeam, "PR0", ReplyKind::Done, 262},
      {Operation::JoinTeam, "PR2", ReplyKind::Refused, 263},
      {Operation::JoinTeam, "PR3", ReplyKind::Refused, 264},
      {Operation::JoinTeam, "PR4", ReplyKind::Refused, 265},
      {Operation::JoinTeam, " klaida:turnyro_slaptazodis\n", ReplyKind::Refused, 259},
      {Operation::DeleteTeam, "PR0", ReplyKind::Done, 224},
      {Operation::DeleteTeam, "PR2", ReplyKind::Refused, 222},
      {Operation::DeleteTeam, "PR3", ReplyKind::Refused, 227},
      {Operation::DeleteTeam, "klaida:teises", ReplyKind::Refused, 223},
      {Operation::DeletePlayer, "klaida:teises", ReplyKind::Refused, web::MsgRequestRefused},
      {Operation::Start, "PR0", ReplyKind::Done, 244},
      {Operation::Start, "PR2", ReplyKind::Refused, 243},
      {Operation::Start, "PR3", ReplyKind::Refused, 265},
      {Operation::DeleteTournament, "PR0", ReplyKind::Done, 224},
      {Operation::DeleteTournament, "PR1", ReplyKind::Refused, 225},
      {Operation::LeadTeam, "PR0", ReplyKind::Done, 248},
      {Operation::LeadTeam, "PR2", ReplyKind::Refused, 249},
      {Operation::LeadTeam, "PR3", ReplyKind::Refused, 250},
      {Operation::ChangeScore, "PR0", ReplyKind::Done, 266},
      {Operation::ChangeScore, "PR2", ReplyKind::Refused, 249},
      {Operation::ReportWin, "PR0", ReplyKind::Done, 267},
      {Operation::ReportWin, "PR2", ReplyKind::Refused, 268},
      {Operation::ReportWin, "PR3", ReplyKind::Refused, 250},
      {Operation::SetParameter, "PR0", ReplyKind::Done, std::nullopt},
      {Operation::SetParameter, "PR1", ReplyKind::Refused, 225},
      // The generic refusals: a wrong account password, the lockout.
      {Operation::Start, "klaida:slaptazodis", ReplyKind::Refused, web::refusalMessage("klaida:slaptazodis")},
      {Operation::Start, "klaida:crc", ReplyKind::Refused, web::MsgRequestRefused},
      {Operation::LeadTeam, "klaida:per_daug", ReplyKind::Refused, web::MsgTooManyFailures},
      {Operation::LeadTeam, "klaida:vidine", ReplyKind::Refused, std::nullopt},
      // Codes an operation does not know are no success.
      {Operation::Start, "PR4", ReplyKind::Data, std::nullopt},
      {Operation::DeleteTournament, "PR2", ReplyKind::Data, std::nullopt},
      {Operation::RegisterTeam, "PR00", ReplyKind::Data, std::nullopt},
      {Operation::RegisterTeam, "", ReplyKind::Data, std::nullopt},
      // Reads: data unless the tournament is gone or the service refused.
      {Operation::Details, "PR1", ReplyKind::Refused, 225},
      {Operation::Details, ",???|Cup`", ReplyKind::Data, std::nullopt},
      {Operation::Details, "PR0", ReplyKind::Data, std::nullopt},
      {Operation::ReadRecord, "PR1", ReplyKind::Refused, 225},
      {Operation::List, "PR1", ReplyKind::Data, std::nullopt},
      {Operation::List, "klaida:perkrauta", ReplyKind::Refused, web::MsgServiceBusy},
      {Operation::ServerTime, "2026-12-17-21-5-0", ReplyKind::Data, std::nullopt},
      {Operation::NewId, "17", ReplyKind::Data, std::nullopt},
      {Operation::Activity, "PR0", ReplyKind::Done, std::nullopt},
      {Operation::Activity, "klaida:teises", ReplyKind::Refused, std::nullopt},
  };
  for (const auto& c : cases) {
    // PR1 is a refusal for Details and ReadRecord but plain data for List, where parseListReply
    // then turns it into no entries.
    const ReplyMeaning meaning = interpretReply(c.operation, c.reply);
    EXPECT_EQ(meaning.kind, c.kind) << static_cast<int>(c.operation) << " " << c.reply;
    EXPECT_EQ(meaning.message, c.message) << static_cast<int>(c.operation) << " " << c.reply;
  }
}

}  // namespace
}  // namespace qv::trn
