/*
 * Works out what a finished game or a tournament win changes in a player's record, and stores it
 * through the caller's ServiceGet. submitResult reads the record, lets planResult edit a copy and
 * writes the whole copy back; submitTournamentBonus goes the same way through planTournamentBonus.
 * The plan functions make no requests. The remaining functions form and read nicks, build the win
 * announcement, and decide when a pending loss is noted, rebuilt as a game or removed.
 */
#include "web/result_report.h"

#include <cmath>
#include <string>

#include "web/reply_text.h"
#include "web/request_forms.h"

namespace qv::web {

int newRating(int ownRating, int opponentRating, bool won) {
  const auto a = static_cast<float>(ownRating);
  const auto b = static_cast<float>(opponentRating);
  // This is the expected score of the Elo system, between 0 and 1. A 1500 player facing 1700 has
  // about 0.24, so a win adds about 22.8 and the cast at the end cuts 1522.8 to 1522.
  const float expected = 1.0f / (std::pow(10.0f, (b - a) / 400.0f) + 1.0f);
  const float w = won ? 1.0f : 0.0f;
  float x = a + (w - expected) * 30.0f;
  // "not at least 1001" also catches a NaN from absurd inputs.
  if (!(x >= static_cast<float>(MinRating)) || x > static_cast<float>(MaxRating))
    x = static_cast<float>(ResetRating);
  return static_cast<int>(x);
}

std::optional<int> ratingInNick(std::string_view nick) {
  const std::size_t caret = nick.find('^');
  // The caret and four digits must fit: "abc^1523" has its caret at 3 and needs 8 characters.
  // Anything after the four digits is ignored.
  if (caret == std::string_view::npos || nick.size() < caret + 5) return std::nullopt;
  int value = 0;
  for (const char c : nick.substr(caret + 1, 4)) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

int eightBallBalanceChange(int ownGroupBallsLeft, int opponentGroupBallsLeft) {
  // The change is positive for the side with fewer balls left: 0 against 3 gives 3.
  return opponentGroupBallsLeft - ownGroupBallsLeft;
}

int snookerBalanceChange(int ownScore, int opponentScore) { return ownScore - opponentScore; }

namespace {

void addToCountPair(std::string& text, bool toFirst, std::int64_t amount) {
  // Callers pass `won` as toFirst, so a win raises the first count and a loss the second.
  auto [first, second] = parseCountPair(text);
  (toFirst ? first : second) += amount;
  text = formatCountPair(first, second);
}

std::int64_t parseSigned(std::string_view text) {
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  std::int64_t value = 0;
  for (const char c : text) {
    // One wrong character makes the whole text 0, not a partial number: "12a" gives 0. The limit
    // is tested before each multiplication, so the value stays far below the 64-bit maximum.
    if (c < '0' || c > '9' || value > 1'000'000'000'000LL) return 0;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

}  // namespace

ResultPlan planResult(const PlayerRecord& ownRecordAsRead, const FinishedGame& game) {
  ResultPlan plan;
  plan.rating = game.ownNickRating;
  if (game.kind == ResultKind::Draw) return plan;

  const bool won = game.kind == ResultKind::Won;
  // This return comes before the announcement and tournament flags are set, so a short game
  // changes no record, is not announced and is not reported.
  if (game.shotsWithPower < MinRatedShots) {
    plan.tooFewShots = true;
    return plan;
  }
  plan.announceWin = won;
  plan.reportToTournament = reportsTournamentWin(game);

  // The edits go into a copy, so fields not touched below are written back as they were read.
  PlayerRecord record = ownRecordAsRead;
  const int readRating = static_cast<int>(parseSigned(record.at(field::Rating)));
  // The calculation starts from the rating in the record just read, not from the one in the nick.
  plan.rating = newRating(readRating, game.opponentRating, won);
  record.at(field::Rating) = std::to_string(plan.rating);

  addToCountPair(record.at(field::WonLost), won, 1);
  record.at(field::LastGameDate) = std::string(DatePlaceholder);

  const int streak = parseStreak(record.at(field::Streak));
  // Wins count upwards and losses downwards, and a change of result starts a new run: 3 becomes 4
  // after a win and -1 after a loss, while -2 becomes -3 after a loss and 1 after a win.
  const int newStreak = won ? (streak > 0 ? streak + 1 : 1) : (streak >= 0 ? -1 : streak - 1);
  record.at(field::Streak) = formatStreak(newStreak);

  {
    auto [potted, shots] = parseCountPair(record.at(field::PottedShots));
    record.at(field::PottedShots) = formatCountPair(potted + game.ownBallsPotted, shots + game.ownShots);
  }

  record.at(field::Balance) = std::to_string(parseSigned(record.at(field::Balance)) + game.balanceChange);

  if (game.tournamentPairing) {
    std::string& tournament = record.at(field::TournamentWonLost);
    // Fewer than three characters cannot hold two counts and a dash, so an empty field starts at
    // "0-0".
    if (tournament.size() < 3) tournament = "0-0";
    addToCountPair(tournament, won, 1);
  }

  // A filled recordToWrite is what tells submitResult to send a write.
  plan.recordToWrite = std::move(record);
  return plan;
}

SubmittedResult submitResult(const ServiceGet& get, std::string_view playerScript, std::string_view name,
                             std::string_view password, const FinishedGame& game) {
  SubmittedResult result;
  // The nick's rating is preset so that each early return and each failed write reports an
  // unchanged rating. A draw returns without any request.
  result.rating = game.ownNickRating;
  result.plan.rating = game.ownNickRating;
  if (game.kind == ResultKind::Draw) return result;

  const std::optional<std::string> reply = get(std::string(playerScript) + readQuery(name));
  // A damaged reply is never edited and written back.
  const std::optional<PlayerRecord> record = reply ? parsePlayerRecord(*reply).record : std::nullopt;
  if (!record) {
    result.outcome = ReportOutcome::ReadFailed;
    return result;
  }
  result.plan = planResult(*record, game);
  // Draws have already returned, so this is the case of too few shots.
  if (!result.plan.recordToWrite) {
    result.plan.rating = game.ownNickRating;
    return result;
  }
  const std::optional<std::string> written =
      get(std::string(playerScript) + writeQuery(name, password, formatPlayerRecord(*result.plan.recordToWrite)));
  // No reply and any text other than ReplySuccess both end as WriteFailed. result.rating then
  // keeps the nick's value, while the plan still holds the calculated one.
  if (written && *written == ReplySuccess) {
    result.outcome = ReportOutcome::Written;
    result.rating = result.plan.rating;
  } else {
    result.outcome = ReportOutcome::WriteFailed;
  }
  return result;
}

std::string ownNickFor(std::string_view name, int rating) {
  // ratingInNick reads this form back, provided the rating has four digits.
  return std::string(name) + "^" + std::to_string(rating);
}

std::string winAnnouncementLine(std::string_view channel, std::string_view ownNick, std::string_view opponentName) {
  // One trailing underscore is dropped, so "abc_" is announced as "abc".
  if (!opponentName.empty() && opponentName.back() == '_') opponentName.remove_suffix(1);
  std::string line = "privmsg ";
  line += channel;
  line += " :ivykis:2|";
  line += ownNick;
  line += '|';
  line += opponentName;
  line += '|';
  return line;
}

BonusPlan planTournamentBonus(const PlayerRecord& ownRecordAsRead, int amount) {
  BonusPlan plan;
  // The gain is 40 percent of the amount with the fraction cut off: 99 gives 39.
  plan.gain = static_cast<int>(static_cast<float>(amount) * 0.4f);
  plan.rating = static_cast<int>(parseSigned(ownRecordAsRead.at(field::Rating))) + plan.gain;
  plan.recordToWrite = ownRecordAsRead;
  plan.recordToWrite.at(field::Rating) = std::to_string(plan.rating);
  std::string& tournamentsWon = plan.recordToWrite.at(field::TournamentsWon);
  // An empty or unreadable count is taken as 0 and becomes 1.
  tournamentsWon = std::to_string(parseSigned(tournamentsWon) + 1);
  return plan;
}

bool reportsTournamentWin(const FinishedGame& game) {
  // The shot minimum is repeated here so that a caller asking without a plan gets the same answer
  // as planResult.
  return game.kind == ResultKind::Won && game.tournamentPairing && game.shotsWithPower >= MinRatedShots;
}

std::optional<BonusPlan> submitTournamentBonus(const ServiceGet& get, std::string_view playerScript,
                                               std::string_view name, std::string_view password, int amount) {
  const std::optional<std::string> reply = get(std::string(playerScript) + readQuery(name));
  // A damaged reply is never edited and written back.
  const std::optional<PlayerRecord> record = reply ? parsePlayerRecord(*reply).record : std::nullopt;
  if (!record) return std::nullopt;
  BonusPlan plan = planTournamentBonus(*record, amount);
  const std::optional<std::string> written =
      get(std::string(playerScript) + writeQuery(name, password, formatPlayerRecord(plan.recordToWrite)));
  // The plan is returned only after a confirmed write, so a failed read and a failed write look
  // alike to the caller.
  if (!written || *written != ReplySuccess) return std::nullopt;
  return plan;
}

bool removePendingLossAfter(ResultKind kind, ReportOutcome outcome) {
  switch (outcome) {
    case ReportOutcome::Written:
    case ReportOutcome::NothingToWrite:
      return true;
    case ReportOutcome::ReadFailed:
    case ReportOutcome::WriteFailed:
      // After a failed report a real loss keeps its entry, so it is not forgotten; for a win or a
      // draw the entry no longer applies and goes.
      return kind != ResultKind::Lost;
  }
  return false;
}

bool keepReportingPendingLosses(ReportOutcome outcome) {
  return outcome == ReportOutcome::Written || outcome == ReportOutcome::NothingToWrite;
}

bool appendPendingLossOnShot(bool onlineGame, int shotsWithPowerSoFar) {
  // Equality, not "at least", makes this true on the one shot that reaches the minimum, so a count
  // rising by one adds a single entry per game.
  return onlineGame && shotsWithPowerSoFar == MinRatedShots;
}

// A caret and four digits take five characters, so a sixth is needed for a name.
bool isReportablePendingLoss(std::string_view entry) { return entry.size() > 5; }

std::optional<FinishedGame> pendingLossGame(std::string_view entryNick, int ownNickRating) {
  if (!isReportablePendingLoss(entryNick)) return std::nullopt;
  const auto opponentRating = ratingInNick(entryNick);
  if (!opponentRating) return std::nullopt;
  FinishedGame game;
  game.kind = ResultKind::Lost;
  game.ownNickRating = ownNickRating;
  game.opponentRating = *opponentRating;
  // The entry holds no shot count, so a fixed one is used. It must not fall below MinRatedShots,
  // or planResult would drop the loss as too short.
  game.shotsWithPower = 10;
  return game;
}

}  // namespace qv::web
