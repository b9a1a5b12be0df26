/*
 * Reads and writes the player record as separated text and checks the entries of the connect
 * dialog. parsePlayerRecord admits a reply only when its shape and rating are right, and
 * formatPlayerRecord turns the fields back into the same layout. Streaks and count pairs have
 * their own readers, which turn odd text into bounded numbers instead of failing. The entry checks
 * return a message number, or nothing when the entry passes, and stop at the first rule broken, so
 * their order decides which message is shown.
 */
#include "web/player_record.h"

#include <charconv>

#include "web/reply_text.h"

namespace qv::web {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isDecimal(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (!isDigit(c)) return false;
  return true;
}

// Leading decimal digits of text as a non-negative count; 0 when there are
// none. Counts are capped so that adding a game's figures to a record of any
// content cannot overflow.
std::int64_t leadingCount(std::string_view text) {
  std::int64_t value = 0;
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  (void)ptr;
  // A number too long for 64 bits is treated as a very large count, not as unreadable text.
  if (ec == std::errc::result_out_of_range) return MaxRecordCount;
  // std::from_chars accepts a minus sign, so "-5" has to be turned into 0 here. Trailing text does
  // no harm: "12x" counts as 12.
  if (ec != std::errc{} || value < 0) return 0;
  return value < MaxRecordCount ? value : MaxRecordCount;
}

bool isNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '-' || c == '[' || c == ']' ||
         c == '\\' || c == '{' || c == '}' || c == '_';
}

}  // namespace

std::string playerRecordTemplate() {
  std::string text = "1500`0-0`------`[0`data_cia`0-0`-`-`-`-`0`0`";
  // The literal holds the first twelve fields with their separators; twelve more separators add
  // the empty ones and make up RecordFieldCount.
  text.append(12, FieldSeparator);
  return text;
}

RecordRead parsePlayerRecord(std::string_view reply) {
  if (reply == ReplyNoRecord) return {std::nullopt, RecordReadError::NoSuchPlayer};
  const RecordRead malformed{std::nullopt, RecordReadError::Malformed};
  // Both tests are needed: the count alone would let through a reply with extra text after its
  // last separator, and that text would be lost when the record is written again.
  if (reply.empty() || reply.back() != FieldSeparator ||
      countOf(reply, FieldSeparator) != static_cast<std::size_t>(RecordFieldCount))
    return malformed;

  PlayerRecord record;
  for (int k = 1; k <= RecordFieldCount; ++k) record.at(k) = std::string(fieldOf(reply, FieldSeparator, k));
  // Ratings are at most four digits; five leaves room without risking overflow.
  if (!isDecimal(record.at(field::Rating)) || record.at(field::Rating).size() > 5) return malformed;
  return {std::move(record), RecordReadError::None};
}

std::string formatPlayerRecord(const PlayerRecord& record) {
  std::string text;
  for (const auto& value : record.fields) {
    text += value;
    text += FieldSeparator;
  }
  return text;
}

int parseStreak(std::string_view text) {
  bool negative = false;
  // The sign is taken off by hand because std::from_chars knows neither "[" nor "+": "[4" gives 4
  // and "-3" gives -3.
  if (!text.empty() && (text.front() == '[' || text.front() == '+')) {
    text.remove_prefix(1);
  } else if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  int value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Unlike leadingCount, the whole rest must be a number, so "4x" is 0. A number too big for an
  // int becomes MaxStreak if nothing follows its digits.
  if (ec == std::errc::result_out_of_range && ptr == text.data() + text.size()) value = MaxStreak;
  else if (ec != std::errc{} || ptr != text.data() + text.size() || value < 0) return 0;
  if (value > MaxStreak) value = MaxStreak;  // one more game still fits an int
  return negative ? -value : value;
}

std::string formatStreak(int streak) {
  // std::to_string already writes the "-" of a negative streak, so only the other branch adds a
  // sign.
  return streak < 0 ? std::to_string(streak) : "[" + std::to_string(streak);
}

std::pair<std::int64_t, std::int64_t> parseCountPair(std::string_view text) {
  // Splits at the first dash: "12-7" gives 12 and 7, "12" gives 12 and 0, and "-" gives 0 and 0.
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos) return {leadingCount(text), 0};
  return {leadingCount(text.substr(0, dash)), leadingCount(text.substr(dash + 1))};
}

std::string formatCountPair(std::int64_t first, std::int64_t second) {
  return std::to_string(first) + "-" + std::to_string(second);
}

std::optional<int> nameRuleMessage(std::string_view name) {
  // Must come first: it also guarantees that front() and back() below have a character to read.
  if (name.size() < 3) return MsgNameTooShort;
  if (name.size() > MaxNameLength) return MsgNameBadCharacters;
  for (const char c : name)
    if (!isNameCharacter(c)) return MsgNameBadCharacters;
  if (isDigit(name.front()) || name.front() == '-' || name.back() == '_') return MsgNameBadCharacters;
  return std::nullopt;
}

std::optional<int> passwordRuleMessage(std::string_view password) {
  // An empty password passes this loop; registrationCheckMessage has refused it before coming
  // here.
  for (const char c : password) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '*' || c == '|' || c == '#' || c == '+' || c == FieldSeparator || byte < 0x20 || byte == 0x7F)
      return MsgPasswordBadCharacters;
  }
  return std::nullopt;
}

std::optional<int> loginCheckMessage(std::string_view name, std::string_view password) {
  if (name.empty() || password.empty()) return MsgEmptyFields;
  return std::nullopt;
}

std::optional<int> registrationCheckMessage(std::string_view name, std::string_view password,
                                            std::string_view passwordAgain) {
  // Registration is the deletion check plus the password rule. Differing passwords are therefore
  // reported before a forbidden character, and deletion never applies the character rule to a
  // password.
  if (auto problem = deletionCheckMessage(name, password, passwordAgain)) return problem;
  return passwordRuleMessage(password);
}

std::optional<int> deletionCheckMessage(std::string_view name, std::string_view password,
                                        std::string_view passwordAgain) {
  if (name.empty() || password.empty() || passwordAgain.empty()) return MsgEmptyFields;
  if (auto problem = nameRuleMessage(name)) return problem;
  if (password != passwordAgain) return MsgPasswordsDiffer;
  return std::nullopt;
}

RegistrationReply classifyRegistrationReply(std::string_view reply) {
  if (reply == ReplySuccess) return RegistrationReply::Accepted;
  if (reply == ReplyHostKnown) return RegistrationReply::HostKnown;
  // Any reply that is not exactly one of the two known codes, an empty body or an error page
  // included, counts as a refusal, so only an exact success lets registerPlayer write the new
  // record.
  return RegistrationReply::Refused;
}

}  // namespace qv::web
