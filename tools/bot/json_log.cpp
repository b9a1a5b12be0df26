/*
 * Builds one log line as text: jsonEventLine writes the event name and time first, then appends
 * the fields, passing every string, keys included, through jsonString for quoting and escaping.
 */
#include "json_log.h"

#include <chrono>
#include <cstdio>

#include "text/cp1257.h"

namespace qv::bot {

std::string jsonString(std::string_view cp1257) {
  std::string out = "\"";
  char escaped[8];
  for (const char c : cp1257) {
    // Plain char may be signed: 0xE0 would then be -32, pass for less than 0x80 and skip the
    // table.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"') out += "\\\"";
    else if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (byte >= 0x20 && byte < 0x7F) out += c;
    else {
      const char32_t code = byte < 0x80 ? byte : text::cp1257ToCodePoint(byte).value_or(byte);
      // Four digits suffice, as Windows-1257 has no character above U+FFFF; six characters and the
      // terminator fit the buffer.
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(code));
      out += escaped;
    }
  }
  out += '"';
  return out;
}

std::string isoTimeUtc(std::int64_t msSinceEpoch) {
  using namespace std::chrono;
  const sys_time<milliseconds> time{milliseconds(msSinceEpoch)};
  // Rounds down, not towards zero, so the time of day stays non-negative before 1970: -1 ms gives
  // 1969-12-31T23:59:59.999Z.
  const sys_days day = floor<days>(time);
  const year_month_day date(day);
  const hh_mm_ss clock(time - day);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
  return text;
}

std::string jsonEventLine(std::string_view event, std::int64_t msSinceEpoch, const std::vector<JsonField>& fields) {
  std::string line = "{\"event\":" + jsonString(event) + ",\"time\":" + jsonString(isoTimeUtc(msSinceEpoch));
  // Keys are not checked for duplicates; a field named "time" would appear twice.
  for (const auto& [key, value] : fields) {
    line += "," + jsonString(key) + ":";
    if (const auto* s = std::get_if<std::string>(&value)) line += jsonString(*s);
    else if (const auto* n = std::get_if<long long>(&value)) line += std::to_string(*n);
    else line += std::get<bool>(value) ? "true" : "false";
  }
  line += "}";
  return line;
}

}  // namespace qv::bot
