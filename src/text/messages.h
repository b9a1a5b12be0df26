// The numbered message table in both interface languages, and the active
// language. Texts are returned as Windows-1257 bytes, the encoding of every
// text on the wire, in files and in the service.
//
// The table itself is kept in UTF-8 in message_table.cpp (one row per index,
// Lithuanian beside English) and converted once, on first use, to
// Windows-1257; a lookup then only fills placeholders.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qv::text {

// The numeric values are the ones stored in the settings record.
enum class Language : int { Lithuanian = 0, English = 1 };

// The active interface language (process-wide; switched by the user).
// Lithuanian until set. Safe to read and switch from any thread.
Language language();
void setLanguage(Language lang);

// The stored language code 0 or 1 as a Language; empty for any other value,
// so a damaged settings field can be told apart from a real choice.
std::optional<Language> languageFromCode(int code);

// The language chosen on a first run: Lithuanian when the English name of the
// user's country is "Lithuania" (in any letter case), English otherwise.
Language languageForCountry(std::string_view englishCountryName);

inline constexpr int MessageCount = 288;  // indexes 0 ... 287

// No text of the table is longer than this many bytes, so callers with a
// fixed-size field (the settings' quit reason) can always hold one.
inline constexpr std::size_t MaxMessageBytes = 499;

// Message `index` in the active language with its "%s" placeholders filled
// from `args` in order. An argument is inserted as it stands: a "%" inside an
// argument is never read as a placeholder. Missing arguments leave their
// placeholders empty and surplus arguments are ignored; an index out of range
// gives an empty text. Arguments are expected in Windows-1257 like the result.
//
// Message 106 ends in "%s": the caller passes the address of the service's
// web site, which depends on the configured service.
std::string message(int index, std::initializer_list<std::string_view> args = {});
std::string messageIn(Language lang, int index, std::initializer_list<std::string_view> args = {});

// The unfilled text of a message in Windows-1257, placeholders and all;
// empty for an index out of range. Stays valid for the whole run.
std::string_view messageTemplate(Language lang, int index);

// Fills each "%s" of `text` with the next argument (empty when none is left).
// Only the exact pair "%s" is a placeholder; any other "%" is plain text, and
// nothing taken from an argument is ever scanned again.
std::string fillPlaceholders(std::string_view text, std::span<const std::string_view> args);
std::string fillPlaceholders(std::string_view text, std::initializer_list<std::string_view> args);

// Number of "%s" placeholders in `text`.
int placeholderCount(std::string_view text);

}  // namespace qv::text
