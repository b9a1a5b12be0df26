/*
 * Cuts service replies into fields and tokens, and tells refusals from other answers. The cutting
 * helpers return views into the caller's text, which must outlive them. refusalMessage relies on
 * isRefusal, and both compare the trimmed reply.
 */
#include "web/reply_text.h"

#include <algorithm>

#include "web/player_record.h"

namespace qv::web {

std::string_view fieldOf(std::string_view text, char separator, int k) {
  if (k < 1) return {};
  std::size_t start = 0;
  // Skips k - 1 separators. In "a``c" field 2 is empty and field 3 is "c"; field 4 is empty too,
  // so a caller cannot tell a missing field from an empty one.
  for (int field = 1; field < k; ++field) {
    const std::size_t next = text.find(separator, start);
    if (next == std::string_view::npos) return {};
    start = next + 1;
  }
  const std::size_t end = text.find(separator, start);
  return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

std::string_view tokenOf(std::string_view text, char separator, int k) {
  if (k < 1) return {};
  int seen = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    // An empty stretch is not counted, so in "**a*b" token 2 is "b".
    if (end > start && ++seen == k) return text.substr(start, end - start);
    start = end + 1;
  }
  return {};
}

std::string_view trimmedReply(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool isRefusal(std::string_view reply) {
  const std::string_view text = trimmedReply(reply);
  // JobFailed begins with the refusal prefix as well, so it has to be excluded by name.
  return text.starts_with(RefusalPrefix) && text != JobFailed;
}

std::optional<int> refusalMessage(std::string_view reply) {
  if (!isRefusal(reply)) return std::nullopt;
  const std::string_view text = trimmedReply(reply);
  if (text == RefusalNotFound || text == RefusalInternal) return std::nullopt;
  struct Known {
    std::string_view reply;
    int message;
  };
  static constexpr Known Table[] = {
      {RefusalTooManyFailures, MsgTooManyFailures}, {RefusalOverloaded, MsgServiceBusy},
      {RefusalWrongPassword, MsgWrongLogin},        {RefusalBadName, MsgNameBadCharacters},
      {RefusalBadPassword, MsgPasswordBadCharacters},         {RefusalNameTaken, MsgNameTaken},
  };
  // The whole trimmed text must match; a known word with anything after it gets the general
  // message.
  for (const Known& known : Table)
    if (text == known.reply) return known.message;
  return MsgRequestRefused;
}

std::size_t countOf(std::string_view text, char c) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), c));
}

}  // namespace qv::web
