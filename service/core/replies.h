#pragma once
// The reply texts of every script of the service, in one place.
#include <string_view>

namespace qv::service {

// Reply texts. The first three are the client's vocabulary; the "klaida:"
// texts are ours (every one is "not PR0" to the client).
namespace reply {
inline constexpr std::string_view Ok = "PR0";
inline constexpr std::string_view NoRecord = "PR1";
inline constexpr std::string_view HostLimit = "hostas";
inline constexpr std::string_view Malformed = "klaida:uzklausa";       // cannot be read as an operation
inline constexpr std::string_view WrongPassword = "klaida:slaptazodis";
inline constexpr std::string_view BadCheck = "klaida:crc";             // requestCheck does not match
inline constexpr std::string_view BadName = "klaida:vardas";           // name breaks the name rule
inline constexpr std::string_view BadPassword = "klaida:netinkamas";   // password breaks the password rule
inline constexpr std::string_view BadRecord = "klaida:irasas";         // record refused
inline constexpr std::string_view NameTaken = "klaida:uzimtas";        // registration: name exists
inline constexpr std::string_view BadFile = "klaida:failas";           // upload refused
inline constexpr std::string_view TooLarge = "klaida:dydis";
inline constexpr std::string_view NotFound = "klaida:nerasta";
inline constexpr std::string_view ArchiveFull = "klaida:vieta";
inline constexpr std::string_view Internal = "klaida:vidine";
inline constexpr std::string_view TooManyFailures = "klaida:per_daug";  // too many wrong passwords; wait
inline constexpr std::string_view Overloaded = "klaida:perkrauta";       // try again later
// The tournament script's own refusals.
inline constexpr std::string_view Forbidden = "klaida:teises";  // not the organiser, captain or player concerned
inline constexpr std::string_view WrongTournamentPassword = "klaida:turnyro_slaptazodis";
inline constexpr std::string_view RegistrationFull = "klaida:pilna";
inline constexpr std::string_view RatingFilter = "klaida:reitingas";  // rating outside the filter
inline constexpr std::string_view TooSoon = "klaida:per_daznai";      // activity reported too often
}  // namespace reply

}  // namespace qv::service
