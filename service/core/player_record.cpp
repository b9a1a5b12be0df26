/*
 * Builds, takes apart and checks the text records of players, and applies the rules for names and
 * passwords. The functions keep no state and share only the limits and the separator from the
 * header. recordProblem gets its fields from splitRecord, which tests the shape with countOf
 * before cutting. Field numbers start at 1 in fieldOf and tokenOf, but at 0 in the vector
 * splitRecord returns.
 */
#include "core/player_record.h"

namespace qv::service {

std::string playerRecordTemplate() {
  static constexpr std::string_view FirstFields[] = {"1500", "0-0", "------", "[0", "data_cia", "0-0",
                                                      "-",    "-",   "-",      "-",  "0",        "0"};
  std::string record;
  for (const auto field : FirstFields) {
    record += field;
    record.push_back(FieldSeparator);
  }
  // The 12 texts above leave fields 13 to 24; each becomes a lone separator, so the record has the
  // 24 backquotes splitRecord demands.
  for (std::size_t i = std::size(FirstFields); i < RecordFieldCount; ++i) {
    record.push_back(FieldSeparator);
  }
  return record;
}

std::string fieldOf(std::string_view text, char sep, std::size_t k) {
  // Without this test k = 0 would skip the loop and return field 1.
  if (k == 0) return {};
  std::size_t start = 0;
  for (std::size_t field = 1; field < k; ++field) {
    const std::size_t next = text.find(sep, start);
    if (next == std::string_view::npos) return {};
    // After a separator at the very end, start equals the text size; substr still accepts that and
    // gives an empty field.
    start = next + 1;
  }
  const std::size_t end = text.find(sep, start);
  return std::string(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

// Runs of separators count as one: token 2 of "a,,c" is "c", where fieldOf gives an empty text. k
// = 0 matches nothing, because seen is at least 1 when compared.
std::string tokenOf(std::string_view text, char sep, std::size_t k) {
  std::size_t seen = 0;
  while (!text.empty()) {
    const std::size_t next = text.find(sep);
    const std::string_view token = text.substr(0, next);
    text = next == std::string_view::npos ? std::string_view{} : text.substr(next + 1);
    if (token.empty()) continue;
    if (++seen == k) return std::string(token);
  }
  return {};
}

std::size_t countOf(std::string_view text, char c) {
  std::size_t count = 0;
  for (const char x : text) count += x == c ? 1 : 0;
  return count;
}

std::optional<std::vector<std::string>> splitRecord(std::string_view record) {
  if (record.empty() || record.back() != FieldSeparator) return std::nullopt;
  // With 24 separators, the last one ending the text, each find in the loop below succeeds, so end
  // is never npos.
  if (countOf(record, FieldSeparator) != RecordFieldCount) return std::nullopt;
  std::vector<std::string> fields;
  fields.reserve(RecordFieldCount);
  std::size_t start = 0;
  for (std::size_t i = 0; i < RecordFieldCount; ++i) {
    const std::size_t end = record.find(FieldSeparator, start);
    fields.emplace_back(record.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

std::string joinRecord(const std::vector<std::string>& fields) {
  std::string record;
  for (const auto& field : fields) {
    record += field;
    record.push_back(FieldSeparator);
  }
  return record;
}

std::optional<std::string> recordProblem(std::string_view record) {
  if (record.size() > MaxRecordBytes) return "record too long";
  const auto fields = splitRecord(record);
  if (!fields) return "record must be 24 fields each ended by a backquote";
  for (const auto& field : *fields) {
    if (field.size() > MaxRecordFieldBytes) return "field too long";
    for (const char c : field) {
      // Where char is signed, bytes from 0x80 up would be negative and be refused as control
      // characters.
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7F) return "control character in a field";
      if (std::string_view("*|<>&#+").find(c) != std::string_view::npos) return "forbidden character in a field";
    }
  }
  const std::string& rating = (*fields)[0];
  if (rating.empty() || rating.size() > 5) return "rating must be 1 to 5 digits";
  for (const char c : rating) {
    if (c < '0' || c > '9') return "rating must be 1 to 5 digits";
  }
  return std::nullopt;
}

bool isValidPlayerName(std::string_view name) {
  // Must come first: front() and back() below need a name that is not empty.
  if (name.size() < MinNameLength || name.size() > MaxNameLength) return false;
  for (const char c : name) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit && std::string_view("-[]\\{}_").find(c) == std::string_view::npos) return false;
  }
  const char first = name.front();
  if ((first >= '0' && first <= '9') || first == '-') return false;
  return name.back() != '_';
}

bool isValidPassword(std::string_view password) {
  if (password.empty() || password.size() > MaxPasswordLength) return false;
  for (const char c : password) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
    if (std::string_view("*|#+`").find(c) != std::string_view::npos) return false;
  }
  return true;
}

// "Jonas[1]" becomes "jonas{1}"; bytes outside ASCII stay as they are.
std::string nameKey(std::string_view name) {
  std::string key(name);
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // IRC's own case mapping: "[", "]" and "\" are the upper case of "{", "}" and "|".
    if (c == '[') c = '{';
    if (c == ']') c = '}';
    if (c == '\\') c = '|';
  }
  return key;
}

}  // namespace qv::service
