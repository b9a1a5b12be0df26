/*
 * Splits the service's list reply into entries and each record into numbered text fields, and
 * joins the fields back into text. Fields stay as raw strings; numbers are parsed from them at
 * each read, so a malformed field survives a parse and write round trip unchanged. The remaining
 * functions are stateless helpers that format stored dates and reduce texts for comparison.
 */
#include "tournaments/tournament_record.h"

#include <charconv>
#include <cstdio>

#include "web/reply_text.h"

namespace qv::trn {

namespace {

// Gives a missing field something that outlives the call, since field() returns a reference.
const std::string& emptyText() {
  static const std::string empty;
  return empty;
}

// A whole decimal integer (optional leading "-"); nothing for any other text.
bool parseInt(std::string_view text, int& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // The end check refuses "12x", but value already holds 12 by then, so callers must use it only
  // on true.
  return ec == std::errc() && ptr == end;
}

}  // namespace

TournamentRecord TournamentRecord::parse(std::string_view text) {
  TournamentRecord record;
  if (text.empty()) return record;
  // Only one trailing separator goes: "x``" still yields two fields, "x" and an empty one.
  if (text.back() == web::FieldSeparator) text.remove_suffix(1);
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find(web::FieldSeparator, start);
    if (end == std::string_view::npos) {
      record.fields_.emplace_back(text.substr(start));
      break;
    }
    record.fields_.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return record;
}

std::string TournamentRecord::text() const {
  std::string out;
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (i > 0) out += web::FieldSeparator;
    out += fields_[i];
  }
  return out;
}

const std::string& TournamentRecord::field(int k) const {
  if (k < 1 || static_cast<std::size_t>(k) > fields_.size()) return emptyText();
  return fields_[static_cast<std::size_t>(k) - 1];
}

void TournamentRecord::setField(int k, std::string value) {
  if (k < 1) return;
  // Growing fills the gap with empty fields and may move the strings, so references obtained from
  // field() earlier must not be kept across this call.
  if (static_cast<std::size_t>(k) > fields_.size()) fields_.resize(static_cast<std::size_t>(k));
  fields_[static_cast<std::size_t>(k) - 1] = std::move(value);
}

int TournamentRecord::number(int k, int fallback) const {
  int value = 0;
  return parseInt(field(k), value) ? value : fallback;
}

std::vector<ListEntry> parseListReply(std::string_view reply) {
  std::vector<ListEntry> entries;
  const auto count = static_cast<int>(web::countOf(reply, web::ListSeparator));
  for (int k = 1; k <= count; ++k) {
    std::string_view entry = web::tokenOf(reply, web::ListSeparator, k);
    // Fewer non-empty tokens than separators: the rest are no entries.
    if (entry.empty()) break;
    ListEntry item;
    item.id = std::string(web::fieldOf(entry, web::SubFieldSeparator, 1));
    item.bracket = std::string(web::fieldOf(entry, web::SubFieldSeparator, 2));
    item.record = TournamentRecord::parse(web::fieldOf(entry, web::SubFieldSeparator, 3));
    entries.push_back(std::move(item));
  }
  return entries;
}

std::string displayDate(std::string_view stored) {
  if (stored.size() >= 5 && stored[4] == '-') {
    // Exactly six numbers, else the text is shown as stored.
    if (web::countOf(stored, '-') != 5) return std::string(stored);
    int values[6] = {};
    for (int i = 0; i < 6; ++i) {
      if (!parseInt(web::fieldOf(stored, '-', i + 1), values[i]) || values[i] < 0) return std::string(stored);
    }
    char buffer[64];
    // The buffer suffices: the dash at index 4 limits the first number to four digits, the other
    // five have at most ten each, and with six punctuation characters and the terminator that
    // makes 61 bytes. For example, "2024-3-5-9-7-0" becomes "2024.03.05; 09:07:00".
    std::snprintf(buffer, sizeof buffer, "%d.%02d.%02d; %02d:%02d:%02d", values[0], values[1], values[2], values[3],
                  values[4], values[5]);
    return buffer;
  }
  if (stored.size() >= 5 && stored[4] == '.') {
    std::size_t cut = stored.find('_');
    if (cut == std::string_view::npos) return std::string(stored);
    std::string out(stored.substr(0, cut));
    out += ' ';
    out += stored.substr(cut + 1);
    return out;
  }
  return std::string(stored);
}

long tournamentChecksum(std::string_view text) {
  long sum = 0;
  // The signed cast fixes the result for bytes above 127 on every platform: 0xE0 adds -32 + 3 =
  // -29.
  for (char c : text) sum += static_cast<signed char>(c) + 3;
  return sum;
}

std::string withoutBracketedParts(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  int depth = 0;
  for (char c : text) {
    if (c == '(') {
      ++depth;
    } else if (c == ')' && depth > 0) {
      --depth;
    } else if (depth == 0) {
      out += c;
    }
  }
  return out;
}

}  // namespace qv::trn
