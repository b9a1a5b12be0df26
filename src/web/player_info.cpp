/*
 * Turns a player record into the texts of the information window and holds the rules for the
 * editable personal fields. playerInfoView copies some fields as they are, computes the ratios
 * from the count pairs and passes the personal texts through displayPersonalText. The other
 * functions work on single texts, convert between typed, stored and shown forms, or test what was
 * typed; none of them changes a record.
 */
#include "web/player_info.h"

#include <charconv>
#include <cstdint>

#include "web/reply_text.h"

namespace qv::web {
namespace {

// A signed decimal (the balance field); unreadable text counts as 0.
std::int64_t signedCount(std::string_view text) {
  std::int64_t value = 0;
  // std::from_chars takes a leading "-" but no "+", and stops at the first byte that is not a
  // digit: "-12x" reads as -12.
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{}) return 0;
  (void)ptr;
  return value;
}

std::string orDash(std::string_view text) { return text.empty() ? std::string("-") : std::string(text); }

}  // namespace

bool photoSizeAccepted(std::uintmax_t bytes) { return bytes >= PhotoMinBytes && bytes <= PhotoMaxBytes; }

std::string fixedThreeDecimals(double value) {
  char text[64];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3);
  // Fixed notation of a very large double can need more than 64 characters; the placeholder is
  // returned then.
  if (ec != std::errc{}) return std::string(NoGamesText);
  return std::string(text, end);
}

PlayerInfoView playerInfoView(const PlayerRecord& record) {
  PlayerInfoView view;
  view.rating = record.at(field::Rating);
  view.wonLost = record.at(field::WonLost);
  view.pottedShots = record.at(field::PottedShots);
  view.lastGame = record.at(field::LastGameDate);
  view.registration = record.at(field::RegistrationDate);

  const auto [wins, losses] = parseCountPair(record.at(field::WonLost));
  // Each count is capped at MaxRecordCount by parseCountPair, so the sum fits 64 bits.
  const std::int64_t games = wins + losses;
  if (games > 0) {
    const double gamesPlayed = static_cast<double>(games);
    // With "2-1" and a balance of -3 this gives 200 / 3 = "66.667%", and the next line gives -3 /
    // 3 = "-1.000".
    view.winPercent = fixedThreeDecimals(static_cast<double>(wins) * 100.0 / gamesPlayed) + "%";
    view.balancePerGame = fixedThreeDecimals(static_cast<double>(signedCount(record.at(field::Balance))) / gamesPlayed);
  } else {
    view.winPercent = std::string(NoGamesText);
    view.balancePerGame = std::string(NoGamesText);
  }

  const auto [potted, shots] = parseCountPair(record.at(field::PottedShots));
  // Dividing by 1 when there are no shots avoids a division by zero: "0-0" shows "0.000", while
  // "1-4" shows "0.250".
  view.accuracy = fixedThreeDecimals(static_cast<double>(potted) / static_cast<double>(shots > 0 ? shots : 1));

  view.streak = record.at(field::Streak);
  if (!view.streak.empty() && view.streak.front() == '[') view.streak.front() = '+';

  view.tournamentWonLost = orDash(record.at(field::TournamentWonLost));
  view.tournamentsWon = orDash(record.at(field::TournamentsWon));

  view.personName = displayPersonalText(record.at(field::PersonName));
  view.age = displayPersonalText(record.at(field::Age));
  view.place = displayPersonalText(record.at(field::Place));
  view.comment = displayPersonalText(record.at(field::Comment));
  view.photoPresent = record.at(field::PhotoFlag) == "1";
  return view;
}

std::string playerNameOf(std::string_view nameOrNick) {
  // Without a "^" find gives npos and substr keeps the whole text. The cut comes before the
  // trimming, so "Ann_^1500" loses its rating first and then the "_", leaving "Ann".
  std::string_view name = nameOrNick.substr(0, nameOrNick.find('^'));
  while (!name.empty() && (name.back() == '_' || name.back() == ' ')) name.remove_suffix(1);
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  return std::string(name);
}

std::string encodePersonalText(std::string_view typed) {
  if (typed.empty()) return "-";
  std::string stored(typed);
  // Replaced byte for byte, so a CR LF pair becomes two "_". The step cannot be undone exactly: a
  // typed "_" is also shown as a space later.
  for (char& c : stored)
    if (c == ' ' || c == '\r' || c == '\n') c = '_';
  return stored;
}

std::string displayPersonalText(std::string_view stored) {
  std::string shown(stored);
  for (char& c : shown)
    if (c == '_') c = ' ';
  return shown;
}

std::string editablePersonalText(std::string_view stored) {
  // Only a text that is exactly "-" counts as empty; "-a" is displayed as usual.
  return stored == "-" ? std::string() : displayPersonalText(stored);
}

bool hasForbiddenPersonalCharacter(std::string_view text) {
  for (const char c : text) {
    // The unsigned value keeps bytes above 0x7F out of the control-byte test; as signed chars they
    // would be negative and so below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if (c == SubFieldSeparator || c == ListSeparator || c == FieldSeparator || c == '&' || c == '#' ||
        c == '+' || c == '<' || c == '>' || byte < 0x20 || byte == 0x7F)
      return true;
  }
  return false;
}

bool ageAccepted(std::string_view typed) {
  if (typed.empty()) return true;
  // Three digits at most keep the sum below at 999 or less, so it cannot overflow however long the
  // typed text is.
  if (typed.size() > static_cast<std::size_t>(AgeMaxDigits)) return false;
  int age = 0;
  for (const char c : typed) {
    if (c < '0' || c > '9') return false;
    age = age * 10 + (c - '0');
  }
  // Leading zeros are allowed: "007" is 7 and passes, "004" is 4 and is refused.
  return age >= MinAge && age <= MaxAge;
}

}  // namespace qv::web
