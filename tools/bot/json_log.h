// The bot's event log: one JSON object per line, each with "event" and
// "time" (ISO 8601 UTC with milliseconds) first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace qv::bot {

// A JSON string literal of Windows-1257 text: quotes, backslashes and control
// characters escaped, every byte above 127 written as the \uXXXX of its
// Windows-1257 character (an unassigned byte as \u00XX), so the log is plain
// ASCII whatever arrived from the network.
std::string jsonString(std::string_view cp1257);

// "2026-12-15T12:34:56.789Z" for milliseconds since the Unix epoch.
std::string isoTimeUtc(std::int64_t msSinceEpoch);

using JsonValue = std::variant<std::string, long long, bool>;
using JsonField = std::pair<std::string, JsonValue>;

// {"event":..,"time":..,<fields in order>} without a line end.
std::string jsonEventLine(std::string_view event, std::int64_t msSinceEpoch, const std::vector<JsonField>& fields = {});

}  // namespace qv::bot
