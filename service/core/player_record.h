#pragma once
// The player record and the rules for names and passwords.
//
// A record is 24 text fields, each followed by a backquote. Texts are
// Windows-1257 bytes; the service never interprets them beyond the checks here.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::service {

inline constexpr std::size_t RecordFieldCount = 24;
inline constexpr char FieldSeparator = '`';
inline constexpr std::size_t MaxRecordBytes = 1024;
inline constexpr std::size_t MaxRecordFieldBytes = 160;
inline constexpr std::size_t MinNameLength = 3;
inline constexpr std::size_t MaxNameLength = 16;
inline constexpr std::size_t MaxPasswordLength = 30;

// 1-based field numbers the service itself looks at.
inline constexpr std::size_t FieldLastGameDate = 3;
inline constexpr std::size_t FieldRegistrationDate = 5;
inline constexpr std::size_t FieldPhotoFlag = 11;
// "1" may organise tournaments without the games the settings ask for, "2"
// may not organise at all; set by the service's keeper, never by the client.
inline constexpr std::size_t FieldOrganiserPermission = 13;

// What the client writes where the service is to put today's date.
inline constexpr std::string_view DatePlaceholder = "data_cia";

// The record of a new player, with the date placeholder in field 5.
std::string playerRecordTemplate();

// Field k (1-based) of text split at sep; empty fields count, k past the end
// gives an empty text.
std::string fieldOf(std::string_view text, char sep, std::size_t k);
// The k-th (1-based) non-empty token of text split at sep.
std::string tokenOf(std::string_view text, char sep, std::size_t k);
// How many times c occurs in text.
std::size_t countOf(std::string_view text, char c);

// Splits a record into exactly RecordFieldCount fields; nothing when the text
// is not exactly that many fields each ended by the separator.
std::optional<std::vector<std::string>> splitRecord(std::string_view record);
std::string joinRecord(const std::vector<std::string>& fields);

// Why a record may not be stored, or nothing when it may: a wrong shape, an
// over-long text or field, a control byte, or one of the characters that the
// list replies and the web pages give a meaning ("*", "|", "<", ">", "&", "#",
// "+"); field 1 (the rating) must be 1 to 5 decimal digits.
std::optional<std::string> recordProblem(std::string_view record);

// 3 to 16 of "a"-"z", "A"-"Z", "0"-"9", "-", "[", "]", "\", "{", "}", "_";
// not starting with a digit or "-", not ending with "_".
bool isValidPlayerName(std::string_view name);

// 1 to 30 bytes, no control bytes, none of "*", "|", "#", "+" or a backquote.
bool isValidPassword(std::string_view password);

// Names are unique as IRC compares nicks (RFC 1459 case mapping: ASCII
// letters without regard to case, and "[", "]", "\" equal to "{", "}", "|"):
// the key under which a player is stored and found.
std::string nameKey(std::string_view name);

}  // namespace qv::service
