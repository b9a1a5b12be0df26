// The rating formula and what a finished game writes to the service.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "web/player_record.h"
#include "web/request_forms.h"
#include "web/result_report.h"

namespace qv::web {
namespace {

// The change is 30 * (score - e), with score 1 or 0 and e = 1 / (1 + 10^((opponent - own) / 400)).
// Equal ratings give e = 0.5, so 15 points either way. The result x must lie in 1001..3000;
// outside it the rating restarts at 1300, even for a winner who passes the top.
TEST(NewRating, FormulaAndResetsAtTheBounds) {
  struct Case {
    int own, opponent;
    bool won;
    int expected;
  };
  const Case cases[] = {
      {1500, 1500, true, 1515},
      {1500, 1500, false, 1485},
      {1500, 1700, true, 1522},   // e = 0.2403: x = 1522.79, truncated
      {1700, 1500, false, 1677},  // x = 1677.2
      {2995, 1500, true, 2995},   // x just above 2995
      {1010, 1010, false, 1300},  // x = 995: below 1001 resets to 1300, not to the bound
      {1016, 1016, false, 1001},  // x = 1001 is still in range
      {1015, 1015, false, 1300},  // x = 1000
      {2985, 2985, true, 3000},   // x = 3000 is still in range
      {2986, 2986, true, 1300},   // x = 3001
      {2995, 2995, true, 1300},   // x = 3010
      {0, 1500, true, 1300},      // an unreadable rating (0) restarts at 1300
  };
  for (const auto& c : cases)
    EXPECT_EQ(newRating(c.own, c.opponent, c.won), c.expected) << c.own << " vs " << c.opponent << " won " << c.won;
}

// The rating is the four digits right after "^"; they end the nick or are followed by "_". Fewer
// digits, or a letter among them, give no rating at all, not a partial number such as 15.
TEST(NewRating, RatingInNick) {
  EXPECT_EQ(ratingInNick("Jonas^1523"), 1523);
  EXPECT_EQ(ratingInNick("Jonas^1523_"), 1523);
  EXPECT_EQ(ratingInNick("Jonas^1523_fdsa"), 1523);
  EXPECT_EQ(ratingInNick("Jonas"), std::nullopt);
  EXPECT_EQ(ratingInNick("Jonas^15"), std::nullopt);
  EXPECT_EQ(ratingInNick("Jonas^15x3"), std::nullopt);
}

// ASSERT_ macros need a void function, so a text that does not parse is noted with EXPECT_ and the
// test goes on with an empty record instead of reading an empty optional.
PlayerRecord recordOf(std::string_view text) {
  const RecordRead read = parsePlayerRecord(text);
  EXPECT_TRUE(read.record) << text;
  return read.record.value_or(PlayerRecord{});
}

// A record as the service returns it after some games: every field distinct so
// that a field copied from the wrong place shows.
constexpr std::string_view Played =
    "1500`12-7`2026.12.01`[3`2026.01.05`140-600`Jonas J`33`Vilnius`labas`1`-4`"
    "f13`f14`f15`f16`f17`f18`2-5`1`f21`f22`f23`f24`";

// Equal ratings keep the results easy to check: 1515 for a win, 1485 for a loss. The balance
// change is +5 for a lost game too unless the test sets it, and tournamentPairing keeps its
// default.
FinishedGame gameOf(ResultKind kind) {
  FinishedGame game;
  game.kind = kind;
  game.ownNickRating = 1500;
  game.opponentRating = 1500;
  game.shotsWithPower = 25;
  game.ownBallsPotted = 6;
  game.ownShots = 13;
  game.balanceChange = 5;
  return game;
}

// Against Played, 12-7 becomes 13-7, the streak [3 becomes [4, 140-600 grows by 6 and 13 to
// 146-613, and the balance goes from -4 by 5 to 1. The date field gets the fixed word data_cia,
// not a date. Field 19 stays 2-5, as this is no tournament pairing.
TEST(PlanResult, WonGameWritesEveryFieldItShould) {
  const ResultPlan plan = planResult(recordOf(Played), gameOf(ResultKind::Won));
  ASSERT_TRUE(plan.recordToWrite);
  EXPECT_EQ(formatPlayerRecord(*plan.recordToWrite),
            "1515`13-7`data_cia`[4`2026.01.05`146-613`Jonas J`33`Vilnius`labas`1`1`"
            "f13`f14`f15`f16`f17`f18`2-5`1`f21`f22`f23`f24`");
  EXPECT_EQ(plan.rating, 1515);
  EXPECT_FALSE(plan.tooFewShots);
  EXPECT_TRUE(plan.announceWin);
  EXPECT_FALSE(plan.reportToTournament);
}

// A loss ends the winning streak at once, [3 to -1, and the negative change is added to the
// balance: -4 - 7 = -11. Potted balls and shots grow as after a win.
TEST(PlanResult, LostGameWritesEveryFieldItShould) {
  FinishedGame game = gameOf(ResultKind::Lost);
  game.balanceChange = -7;
  const ResultPlan plan = planResult(recordOf(Played), game);
  ASSERT_TRUE(plan.recordToWrite);
  EXPECT_EQ(formatPlayerRecord(*plan.recordToWrite),
            "1485`12-8`data_cia`-1`2026.01.05`146-613`Jonas J`33`Vilnius`labas`1`-11`"
            "f13`f14`f15`f16`f17`f18`2-5`1`f21`f22`f23`f24`");
  EXPECT_EQ(plan.rating, 1485);
  EXPECT_FALSE(plan.announceWin);
}

TEST(PlanResult, RatingComesFromTheRecordNotTheNick) {
  FinishedGame game = gameOf(ResultKind::Won);
  game.ownNickRating = 1700;  // a stale nick must not overrule the stored rating
  // Scoring from the nick's 1700 would give 1707, so 1515 shows that the stored 1500 was used.
  EXPECT_EQ(planResult(recordOf(Played), game).rating, 1515);
}

// "[" marks wins in a row and "-" losses. A result in the same direction adds one, the opposite
// one starts again at 1, and empty or unreadable text counts as no streak.
TEST(PlanResult, StreakTransitions) {
  struct Case {
    std::string_view before;
    ResultKind kind;
    std::string_view after;
  };
  const Case cases[] = {
      {"[3", ResultKind::Won, "[4"},  {"[3", ResultKind::Lost, "-1"}, {"[0", ResultKind::Won, "[1"},
      {"[0", ResultKind::Lost, "-1"}, {"-2", ResultKind::Won, "[1"},  {"-2", ResultKind::Lost, "-3"},
      {"", ResultKind::Won, "[1"},    {"junk", ResultKind::Lost, "-1"},
  };
  for (const auto& c : cases) {
    PlayerRecord record = recordOf(playerRecordTemplate());
    record.at(field::Streak) = std::string(c.before);
    const ResultPlan plan = planResult(record, gameOf(c.kind));
    ASSERT_TRUE(plan.recordToWrite);
    EXPECT_EQ(plan.recordToWrite->at(field::Streak), c.after) << c.before;
  }
}

TEST(PlanResult, AbsurdFiguresInARecordStayWithinRange) {
  // Anyone may store such figures in their own record; updating or showing
  // them must not overflow (the figures stop at the cap instead).
  PlayerRecord record = recordOf(Played);
  // The first number is the largest signed 64-bit value and the second does not fit 64 bits at
  // all. Each is cut to 10^15 before the game is added, so the wins end at 10^15 + 1 and the
  // losses stay at 10^15.
  record.at(field::WonLost) = "9223372036854775807-99999999999999999999";
  record.at(field::Streak) = "[2147483647";
  record.at(field::PottedShots) = "9223372036854775807-5";
  record.at(field::TournamentWonLost) = "1000000000000000-7";
  FinishedGame game = gameOf(ResultKind::Won);
  game.tournamentPairing = true;
  const ResultPlan won = planResult(record, game);
  ASSERT_TRUE(won.recordToWrite);
  EXPECT_EQ(won.recordToWrite->at(field::WonLost), "1000000000000001-1000000000000000");
  EXPECT_EQ(won.recordToWrite->at(field::Streak), "[1000000001");
  EXPECT_EQ(won.recordToWrite->at(field::PottedShots), "1000000000000006-18");
  EXPECT_EQ(won.recordToWrite->at(field::TournamentWonLost), "1000000000000001-7");
  // The smallest 32-bit value has no positive counterpart, so negating it would overflow; the
  // streak is cut to 10^9 losses first and then this loss is added.
  record.at(field::Streak) = "-2147483648";
  const ResultPlan lost = planResult(record, gameOf(ResultKind::Lost));
  ASSERT_TRUE(lost.recordToWrite);
  EXPECT_EQ(lost.recordToWrite->at(field::Streak), "-1000000001");
}

TEST(PlanResult, FewerThanThreeShotsWriteNothing) {
  for (const ResultKind kind : {ResultKind::Won, ResultKind::Lost}) {
    for (const int shots : {0, 1, 2}) {
      FinishedGame game = gameOf(kind);
      game.shotsWithPower = shots;
      // Differs from the 1500 in Played, so the check below can tell the nick's rating from the
      // record's.
      game.ownNickRating = 1623;
      game.tournamentPairing = true;
      const ResultPlan plan = planResult(recordOf(Played), game);
      EXPECT_FALSE(plan.recordToWrite);
      EXPECT_TRUE(plan.tooFewShots);
      EXPECT_EQ(plan.rating, 1623);  // the rating in the own nick stays
      EXPECT_FALSE(plan.announceWin);
      EXPECT_FALSE(plan.reportToTournament);
    }
  }
  FinishedGame three = gameOf(ResultKind::Won);
  three.shotsWithPower = 3;
  EXPECT_TRUE(planResult(recordOf(Played), three).recordToWrite);
}

// A draw needs nothing from the record, so an empty one will do. The caller gets the nick's rating
// back, and tooFewShots stays false although nothing is written.
TEST(PlanResult, DrawChangesNothing) {
  FinishedGame game = gameOf(ResultKind::Draw);
  game.ownNickRating = 1640;
  const ResultPlan plan = planResult(PlayerRecord{}, game);
  EXPECT_FALSE(plan.recordToWrite);
  EXPECT_FALSE(plan.tooFewShots);
  EXPECT_FALSE(plan.announceWin);
  EXPECT_EQ(plan.rating, 1640);
}

// Both halves count like the general won-lost field. Text too short to hold two numbers and a dash
// starts from 0-0, so the lone "2" is dropped, not kept as two wins.
TEST(PlanResult, TournamentPairingCountsInField19) {
  struct Case {
    std::string_view before;
    ResultKind kind;
    std::string_view after;
  };
  const Case cases[] = {
      {"", ResultKind::Won, "1-0"},
      {"2", ResultKind::Lost, "0-1"},  // shorter than 3 characters: taken as 0-0
      {"2-5", ResultKind::Won, "3-5"},
      {"2-5", ResultKind::Lost, "2-6"},
  };
  for (const auto& c : cases) {
    PlayerRecord record = recordOf(Played);
    record.at(field::TournamentWonLost) = std::string(c.before);
    FinishedGame game = gameOf(c.kind);
    game.tournamentPairing = true;
    const ResultPlan plan = planResult(record, game);
    ASSERT_TRUE(plan.recordToWrite);
    EXPECT_EQ(plan.recordToWrite->at(field::TournamentWonLost), c.after) << c.before;
    EXPECT_EQ(plan.recordToWrite->at(field::TournamentsWon), "1");  // only the bonus changes it
    EXPECT_EQ(plan.reportToTournament, c.kind == ResultKind::Won);
  }
}

// The two functions subtract in opposite directions: eight-ball takes the first argument from the
// second (0, 4 gives 4), snooker the second from the first (72, 40 gives 32). Swapped arguments
// would flip the sign.
TEST(PlanResult, BalanceChangeOfEitherGame) {
  EXPECT_EQ(eightBallBalanceChange(7, 7), 0);  // an open table adds nothing
  EXPECT_EQ(eightBallBalanceChange(0, 4), 4);
  EXPECT_EQ(eightBallBalanceChange(3, 0), -3);
  EXPECT_EQ(snookerBalanceChange(72, 40), 32);
  EXPECT_EQ(snookerBalanceChange(10, 40), -30);
}

TEST(PlanResult, NickAndWinAnnouncement) {
  EXPECT_EQ(ownNickFor("Jonas", 1515), "Jonas^1515");
  EXPECT_EQ(winAnnouncementLine("#qvrtpl", "Jonas^1515", "Petras_"), "privmsg #qvrtpl :ivykis:2|Jonas^1515|Petras|");
  EXPECT_EQ(winAnnouncementLine("#qvrtsn", "Jonas^1515", "Pe_tras__"),
            "privmsg #qvrtsn :ivykis:2|Jonas^1515|Pe_tras_|");  // only one "_" goes
  EXPECT_EQ(winAnnouncementLine("#qvrtpl", "Jonas^1515", "Petras"), "privmsg #qvrtpl :ivykis:2|Jonas^1515|Petras|");
}

// The gain is 40% of the amount, cut to a whole number: 25 gives 10, and 2 gives 0.8, so 0. The
// victory is counted even then, 3 to 4, and an empty count becomes 1.
TEST(TournamentBonus, RaisesRatingAndCountsTheVictory) {
  struct Case {
    std::string_view tournamentsWon;
    int amount, gain;
    std::string_view tournamentsWonAfter;
  };
  const Case cases[] = {{"", 10, 4, "1"}, {"1", 25, 10, "2"}, {"3", 2, 0, "4"}, {"", 5, 2, "1"}};
  for (const auto& c : cases) {
    PlayerRecord record = recordOf(Played);
    record.at(field::TournamentsWon) = std::string(c.tournamentsWon);
    const BonusPlan plan = planTournamentBonus(record, c.amount);
    EXPECT_EQ(plan.gain, c.gain) << c.amount;
    EXPECT_EQ(plan.rating, 1500 + c.gain);
    EXPECT_EQ(plan.recordToWrite.at(field::Rating), std::to_string(1500 + c.gain));
    EXPECT_EQ(plan.recordToWrite.at(field::TournamentsWon), c.tournamentsWonAfter);
    // Everything else is written back as read.
    PlayerRecord rest = plan.recordToWrite;
    // With the two changed fields put back, one comparison of whole records covers all the others.
    rest.at(field::Rating) = record.at(field::Rating);
    rest.at(field::TournamentsWon) = record.at(field::TournamentsWon);
    EXPECT_EQ(rest, record);
  }
}

// The entry is removed unless the report of a loss failed; a won game drops it in any case, since
// a leftover entry would later count as a loss. Further entries are reported only after a report
// that did not fail, so a service that cannot be reached stops the run.
TEST(PendingLoss, Decisions) {
  struct Case {
    ResultKind kind;
    ReportOutcome outcome;
    bool remove;
    bool keepReporting;
  };
  const Case cases[] = {
      {ResultKind::Won, ReportOutcome::Written, true, true},
      {ResultKind::Lost, ReportOutcome::Written, true, true},
      {ResultKind::Lost, ReportOutcome::NothingToWrite, true, true},
      {ResultKind::Draw, ReportOutcome::NothingToWrite, true, true},
      {ResultKind::Won, ReportOutcome::ReadFailed, true, false},
      {ResultKind::Lost, ReportOutcome::ReadFailed, false, false},  // reported again at the next login
      {ResultKind::Won, ReportOutcome::WriteFailed, true, false},
      {ResultKind::Lost, ReportOutcome::WriteFailed, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(removePendingLossAfter(c.kind, c.outcome), c.remove)
        << static_cast<int>(c.kind) << "/" << static_cast<int>(c.outcome);
    EXPECT_EQ(keepReportingPendingLosses(c.outcome), c.keepReporting) << static_cast<int>(c.outcome);
  }

  // True at the count 3 alone, not from 3 on, so a long game does not add its entry again. Three
  // is also the smallest count that makes a game rated.
  EXPECT_FALSE(appendPendingLossOnShot(true, 2));
  EXPECT_TRUE(appendPendingLossOnShot(true, 3));
  EXPECT_FALSE(appendPendingLossOnShot(true, 4));
  EXPECT_FALSE(appendPendingLossOnShot(false, 3));
}

TEST(PendingLoss, LeftoverEntryIsReportedAsARatedLoss) {
  EXPECT_FALSE(isReportablePendingLoss("Jonas"));
  EXPECT_TRUE(isReportablePendingLoss("Jo^1600"));

  // An entry is just the opponent's nick: the opponent's rating is read from it, past the trailing
  // "_", and the own rating has to be passed in.
  const auto game = pendingLossGame("Petras^1700_", 1500);
  ASSERT_TRUE(game);
  EXPECT_EQ(game->kind, ResultKind::Lost);
  EXPECT_EQ(game->opponentRating, 1700);
  const ResultPlan plan = planResult(recordOf(playerRecordTemplate()), *game);
  ASSERT_TRUE(plan.recordToWrite);
  EXPECT_EQ(plan.rating, 1492);  // 1500 - 30 * 0.2403
  EXPECT_EQ(plan.recordToWrite->at(field::WonLost), "0-1");
  // The game adds no balls or shots to the record, yet it is written, so pendingLossGame has to
  // give it enough shotsWithPower to pass the minimum of three.
  EXPECT_EQ(plan.recordToWrite->at(field::PottedShots), "0-0");

  EXPECT_FALSE(pendingLossGame("Jonas", 1500));
  EXPECT_FALSE(pendingLossGame("Petras_nick", 1500));  // no rating to score against
}

}  // namespace
}  // namespace qv::web

namespace qv::web {
namespace {

// submitResult over a scripted service: the replies it gets, in order, and
// the requests it made. The real service is behind tests/web/net; this shows
// the replies that service never gives (a damaged record, a refusal text).
struct ScriptedService {
  // Used up one per request; nullopt plays a request that got no answer, and so does running past
  // the end.
  std::vector<std::optional<std::string>> replies;
  std::vector<std::string> requests;
  ServiceGet get() {
    // The function keeps a pointer to this object, so the service must outlive it and must not be
    // moved meanwhile.
    return [this](const std::string& url) -> std::optional<std::string> {
      // Noted before the reply is looked up, so a request too many is still counted and shows in
      // the size check.
      requests.push_back(url);
      if (requests.size() > replies.size()) return std::nullopt;
      return replies[requests.size() - 1];
    };
  }
};

TEST(SubmitResult, ReadsPlansAndWritesOnlyWhatItShould) {
  const std::string script = "http://svc/php-pool/php/pool.php?";
  // The expected record comes from planResult itself, whose arithmetic has its own tests; what
  // counts here is that this record is the one sent.
  const std::string written = formatPlayerRecord(*planResult(recordOf(Played), gameOf(ResultKind::Won)).recordToWrite);
  struct Case {
    const char* what;
    ResultKind kind;
    int shots;
    std::vector<std::optional<std::string>> replies;
    std::size_t requests;
    ReportOutcome outcome;
    int rating;
  };
  // The request count shows where each case stops: 0 for a draw, 1 when the read fails or there is
  // nothing to write, 2 once a write was tried. After a failure the rating is the nick's 1500,
  // even where the plan had reached 1515, because the service did not store the new one.
  const Case cases[] = {
      {"won and stored", ResultKind::Won, 25, {std::string(Played), std::string("PR0")}, 2, ReportOutcome::Written,
       1515},
      {"a draw asks nothing", ResultKind::Draw, 25, {}, 0, ReportOutcome::NothingToWrite, 1500},
      {"two shots: read, nothing written", ResultKind::Won, 2, {std::string(Played)}, 1,
       ReportOutcome::NothingToWrite, 1500},
      {"no answer to the read", ResultKind::Won, 25, {std::nullopt}, 1, ReportOutcome::ReadFailed, 1500},
      {"no such player", ResultKind::Won, 25, {std::string("PR1")}, 1, ReportOutcome::ReadFailed, 1500},
      {"a damaged record is never written back", ResultKind::Won, 25, {std::string("1500`12-7`")}, 1,
       ReportOutcome::ReadFailed, 1500},
      {"the write refused", ResultKind::Won, 25, {std::string(Played), std::string("klaida:slaptazodis")}, 2,
       ReportOutcome::WriteFailed, 1500},
      {"no answer to the write", ResultKind::Lost, 25, {std::string(Played), std::nullopt}, 2,
       ReportOutcome::WriteFailed, 1500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedService service{c.replies, {}};
    FinishedGame game = gameOf(c.kind);
    game.shotsWithPower = c.shots;
    const SubmittedResult result = submitResult(service.get(), script, "Jonas", "slap", game);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.rating, c.rating);
    ASSERT_EQ(service.requests.size(), c.requests);
    if (c.requests >= 1) {
      EXPECT_EQ(service.requests[0], script + readQuery("Jonas"));
    }
  }
  // The write carries the planned record, the password and its check.
  ScriptedService stored{{std::string(Played), std::string("PR0")}, {}};
  submitResult(stored.get(), script, "Jonas", "slap", gameOf(ResultKind::Won));
  ASSERT_EQ(stored.requests.size(), 2u);
  EXPECT_EQ(stored.requests[1], script + writeQuery("Jonas", "slap", written));
}

// Success needs the exact answer PR0; a text that merely begins with it does not count. In the
// other cases the caller gets no plan, so it has no new rating to show. An amount of 20 gives a
// gain of 8, so the stored case ends at 1508.
TEST(SubmitTournamentBonus, StoredOnlyWhenReadAndWriteSucceed) {
  const std::string script = "http://svc/php-pool/php/pool.php?";
  const BonusPlan planned = planTournamentBonus(recordOf(Played), 20);
  struct Case {
    const char* what;
    std::vector<std::optional<std::string>> replies;
    std::size_t requests;
    bool stored;
  };
  const Case cases[] = {
      {"stored", {std::string(Played), std::string("PR0")}, 2, true},
      {"no answer to the read: nothing written", {std::nullopt}, 1, false},
      {"a damaged record is never written back", {std::string("1500`12-7`")}, 1, false},
      {"the write refused", {std::string(Played), std::string("klaida:crc")}, 2, false},
      {"an unknown answer is no success", {std::string(Played), std::string("PR0 maybe")}, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedService service{c.replies, {}};
    const std::optional<BonusPlan> plan = submitTournamentBonus(service.get(), script, "Jonas", "slap", 20);
    EXPECT_EQ(plan.has_value(), c.stored);
    ASSERT_EQ(service.requests.size(), c.requests);
    EXPECT_EQ(service.requests[0], script + readQuery("Jonas"));
    if (c.requests == 2) {
      EXPECT_EQ(service.requests[1], script + writeQuery("Jonas", "slap", formatPlayerRecord(planned.recordToWrite)));
    }
    if (plan) {
      EXPECT_EQ(plan->rating, planned.rating);
    }
  }
}

TEST(TournamentReport, OnlyARatedWonPairingIsReported) {
  struct Case {
    ResultKind kind;
    bool pairing;
    int shots;
    bool reported;
  };
  // The first row meets all three conditions, and each row after it breaks just one: too few
  // shots, no pairing, or a game not won.
  const Case cases[] = {{ResultKind::Won, true, MinRatedShots, true},
                        {ResultKind::Won, true, MinRatedShots - 1, false},
                        {ResultKind::Won, false, 25, false},
                        {ResultKind::Lost, true, 25, false},
                        {ResultKind::Draw, true, 25, false}};
  for (const Case& c : cases) {
    FinishedGame game = gameOf(c.kind);
    game.tournamentPairing = c.pairing;
    game.shotsWithPower = c.shots;
    EXPECT_EQ(reportsTournamentWin(game), c.reported) << static_cast<int>(c.kind) << " " << c.pairing << " " << c.shots;
  }
}

}  // namespace
}  // namespace qv::web
