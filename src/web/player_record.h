#pragma once
// The 24-field account record the service keeps per player, and the client's
// rules for new names and passwords.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace qv::web {

inline constexpr int RecordFieldCount = 24;

// 1-based numbers of the fields the client reads or writes.
namespace field {
inline constexpr int Rating = 1;
inline constexpr int WonLost = 2;
inline constexpr int LastGameDate = 3;
inline constexpr int Streak = 4;
inline constexpr int RegistrationDate = 5;
inline constexpr int PottedShots = 6;
inline constexpr int PersonName = 7;
inline constexpr int Age = 8;
inline constexpr int Place = 9;
inline constexpr int Comment = 10;
inline constexpr int PhotoFlag = 11;
inline constexpr int Balance = 12;
// Whether the player may organise tournaments whatever its games played:
// "1" allows, "2" refuses, anything else leaves it to the games threshold.
inline constexpr int OrganiserPermission = 13;
inline constexpr int TournamentWonLost = 19;
inline constexpr int TournamentsWon = 20;
}  // namespace field
inline constexpr std::string_view OrganiserAllowed = "1";
inline constexpr std::string_view OrganiserRefused = "2";

// Written where the service is to put today's date.
inline constexpr std::string_view DatePlaceholder = "data_cia";

struct PlayerRecord {
  std::array<std::string, RecordFieldCount> fields;

  // Field k, 1-based (1 ... 24).
  const std::string& at(int k) const { return fields.at(static_cast<std::size_t>(k - 1)); }
  std::string& at(int k) { return fields.at(static_cast<std::size_t>(k - 1)); }

  bool operator==(const PlayerRecord&) const = default;
};

// The record of a new player: "1500", "0-0", "------", "[0", "data_cia",
// "0-0", "-", "-", "-", "-", "0", "0" and twelve empty fields, each followed
// by a backquote.
std::string playerRecordTemplate();

enum class RecordReadError { None, NoSuchPlayer, Malformed };

struct RecordRead {
  std::optional<PlayerRecord> record;
  RecordReadError error = RecordReadError::None;
};

// Reads the reply of "a=r". "PR1" is NoSuchPlayer; anything that is not 24
// fields each ended by a backquote with a decimal rating in field 1 (an error
// page, a cut reply) is Malformed, so a damaged reply is never written back
// over the player's record.
RecordRead parsePlayerRecord(std::string_view reply);

// The 24 fields, each followed by a backquote.
std::string formatPlayerRecord(const PlayerRecord& record);

// Largest count and streak read from a record; larger numbers read as these,
// so a record with absurd figures can still be updated without overflow.
inline constexpr std::int64_t MaxRecordCount = 1'000'000'000'000'000;
inline constexpr int MaxStreak = 1'000'000'000;

// The streak field: positive = consecutive wins, negative = losses; "[" stands
// for "+" (a raw "+" is not allowed in a record). Unreadable text counts as 0.
int parseStreak(std::string_view text);
// Positive and zero streaks are written with "[" ("[4", "[0"), negative with "-".
std::string formatStreak(int streak);

// A "first-second" pair of counts (won-lost, potted-shots). Unreadable or
// missing numbers count as 0.
std::pair<std::int64_t, std::int64_t> parseCountPair(std::string_view text);
std::string formatCountPair(std::int64_t first, std::int64_t second);

// Rule checks of the connect dialog. Each gives the number of the message to
// show as an error, or nothing when the entries pass.
inline constexpr int MsgEmptyFields = 168;
inline constexpr int MsgWrongLogin = 169;
inline constexpr int MsgNameTooShort = 171;
inline constexpr int MsgNameBadCharacters = 172;
inline constexpr int MsgPasswordsDiffer = 173;
inline constexpr int MsgPasswordBadCharacters = 174;
inline constexpr int MsgRegisteredBefore = 175;  // warning
inline constexpr int MsgRegistered = 177;        // information
inline constexpr int MsgNameTaken = 178;
inline constexpr int MsgDeleted = 179;  // information

inline constexpr std::size_t MaxNameLength = 16;
inline constexpr std::size_t MaxPasswordLength = 30;

// The name rule: at least 3 characters (171); only a-z A-Z 0-9 - [ ] \ { } _,
// not starting with a digit or "-", not ending with "_", at most 16 (172).
std::optional<int> nameRuleMessage(std::string_view name);

// The password rule: none of "*", "|", "#", "+", a backquote or a control byte (174).
std::optional<int> passwordRuleMessage(std::string_view password);

// Login: both entries given (168).
std::optional<int> loginCheckMessage(std::string_view name, std::string_view password);

// Registration: every entry given (168), the name rule, the two passwords
// equal (173), the password rule.
std::optional<int> registrationCheckMessage(std::string_view name, std::string_view password,
                                            std::string_view passwordAgain);

// Deletion: every entry given (168), the name rule, the two passwords equal (173).
std::optional<int> deletionCheckMessage(std::string_view name, std::string_view password,
                                        std::string_view passwordAgain);

// What a registration reply ("a=n") means for the dialog.
enum class RegistrationReply { Accepted, HostKnown, Refused };
RegistrationReply classifyRegistrationReply(std::string_view reply);

}  // namespace qv::web
