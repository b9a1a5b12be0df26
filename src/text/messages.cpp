/*
 * Looks up a numbered text in one of two Windows-1257 tables and fills in its arguments. message()
 * reads the active language and calls messageIn(), which passes the row from messageTemplate() to
 * fillPlaceholders(). Threads share the atomic language and the tables, which the first in-range
 * lookup builds.
 */
#include "text/messages.h"

#include <array>
#include <atomic>
#include <cctype>

#include "text/cp1257.h"
#include "text/message_table.h"

namespace qv::text {
namespace {

std::atomic<Language> activeLanguage{Language::Lithuanian};

using EncodedTable = std::array<std::string, MessageCount>;

struct EncodedTables {
  EncodedTable lithuanian;
  EncodedTable english;
};

// Converted once; a function-local static so the first lookup from any
// thread builds it safely and later lookups share it read-only.
const EncodedTables& encodedTables() {
  static const EncodedTables tables = [] {
    EncodedTables t;
    for (int i = 0; i < MessageCount; ++i) {
      const auto& row = detail::MessageTableUtf8[static_cast<std::size_t>(i)];
      // A character Windows-1257 lacks turns into "?" here, so one bad row cannot stop the build.
      t.lithuanian[static_cast<std::size_t>(i)] = utf8ToCp1257(row.lithuanian);
      t.english[static_cast<std::size_t>(i)] = utf8ToCp1257(row.english);
    }
    return t;
  }();
  return tables;
}

constexpr std::string_view Placeholder = "%s";

}  // namespace

// Relaxed order is enough: the value stands alone and guards no other data.
Language language() { return activeLanguage.load(std::memory_order_relaxed); }

void setLanguage(Language lang) { activeLanguage.store(lang, std::memory_order_relaxed); }

std::optional<Language> languageFromCode(int code) {
  switch (code) {
    case static_cast<int>(Language::Lithuanian):
      return Language::Lithuanian;
    case static_cast<int>(Language::English):
      return Language::English;
    default:
      return std::nullopt;
  }
}

Language languageForCountry(std::string_view englishCountryName) {
  constexpr std::string_view Lithuania = "lithuania";
  // Equal lengths keep the index below in range and reject longer names such as "Lithuanian".
  if (englishCountryName.size() != Lithuania.size()) return Language::English;
  for (std::size_t i = 0; i < Lithuania.size(); ++i) {
    // std::tolower is undefined for negative values, which a plain char above 0x7F may have.
    const auto c = static_cast<unsigned char>(englishCountryName[i]);
    if (std::tolower(c) != Lithuania[i]) return Language::English;
  }
  return Language::Lithuanian;
}

std::string_view messageTemplate(Language lang, int index) {
  if (index < 0 || index >= MessageCount) return {};
  const auto& tables = encodedTables();
  const auto& table = lang == Language::English ? tables.english : tables.lithuanian;
  // The view points into the static tables, so nothing may modify them once built.
  return table[static_cast<std::size_t>(index)];
}

std::string fillPlaceholders(std::string_view text, std::span<const std::string_view> args) {
  std::string out;
  out.reserve(text.size() + 16 * args.size());
  std::size_t nextArg = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t found = text.find(Placeholder, pos);
    if (found == std::string_view::npos) {
      out.append(text.substr(pos));
      break;
    }
    out.append(text.substr(pos, found - pos));
    if (nextArg < args.size()) out.append(args[nextArg]);
    ++nextArg;
    // The search moves on in `text`, not in `out`: "%s-%s" with "%s" and "b" gives "%s-b".
    pos = found + Placeholder.size();
  }
  return out;
}

std::string fillPlaceholders(std::string_view text, std::initializer_list<std::string_view> args) {
  // The span borrows the list's array, which outlives this call; the result owns its bytes.
  return fillPlaceholders(text, std::span<const std::string_view>(args.begin(), args.size()));
}

int placeholderCount(std::string_view text) {
  int count = 0;
  // Steps exactly as fillPlaceholders does, so the count equals the arguments it can use; "%%s"
  // counts as one.
  for (std::size_t pos = text.find(Placeholder); pos != std::string_view::npos;
       pos = text.find(Placeholder, pos + Placeholder.size())) {
    ++count;
  }
  return count;
}

std::string messageIn(Language lang, int index, std::initializer_list<std::string_view> args) {
  return fillPlaceholders(messageTemplate(lang, index), args);
}

std::string message(int index, std::initializer_list<std::string_view> args) {
  return messageIn(language(), index, args);
}

}  // namespace qv::text
