#pragma once
// The tournament engine of the service: registration, the start, the rounds
// and their results, over one tournament at a time. Pure: the time and the
// chance come in as arguments, and nothing here stores or hashes anything.
//
// Times are "local seconds": seconds since 1970-01-01 00:00:00 of the
// service's local calendar (Clock::localSeconds), the scale of the record's
// "y-m-d-h-m-s" texts.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ports.h"
#include "core/replies.h"
#include "tournaments/bracket_text.h"
#include "tournaments/tournament_record.h"

namespace qv::service::tournaments {

// Reply codes of the operations: the client's "PRn" and the service's refusals.
namespace code {
inline constexpr std::string_view Ok = reply::Ok;
inline constexpr std::string_view Missing = reply::NoRecord;
inline constexpr std::string_view Two = "PR2";
inline constexpr std::string_view Three = "PR3";
inline constexpr std::string_view Four = "PR4";
inline constexpr std::string_view Forbidden = reply::Forbidden;
inline constexpr std::string_view WrongTournamentPassword = reply::WrongTournamentPassword;
inline constexpr std::string_view BadRecord = reply::BadRecord;
inline constexpr std::string_view Full = reply::RegistrationFull;
inline constexpr std::string_view RatingFilter = reply::RatingFilter;
inline constexpr std::string_view BadName = reply::BadName;  // team name refused
inline constexpr std::string_view TooSoon = reply::TooSoon;
}  // namespace code

// Registration takes at most this many teams per team place (selection
// "among all registered" chooses among them).
inline constexpr int RegistrationsPerPlace = 2;
inline constexpr int MaxActivityPerReport = 1000;
inline constexpr std::int64_t ActivityReportSeconds = 50;
inline constexpr int MinRoundSeconds = 60;
inline constexpr int MaxRoundSeconds = 14400;

// ---- local calendar times ----
std::int64_t localSecondsOf(int year, int month, int day, int hour, int minute, int second);
// "y-m-d-h-m-s" (leading zeros allowed) of a real date and time; nothing otherwise.
std::optional<std::int64_t> parseDashedTime(std::string_view text);
// "y-m-d-h-m-s" without leading zeros.
std::string dashedTime(std::int64_t seconds);
// "yyyy.mm.dd; hh:mm:ss", the creation time.
std::string creationTime(std::int64_t seconds);

// The service's facts about a team that the bracket text does not show.
struct TeamFacts {
  std::string passwordHash;  // empty: no team password
  int seed = 0;              // 1 = best; 0 before the start
};

struct Tournament {
  int id = 0;
  trn::TournamentRecord record;  // field 5 "a" or "#"
  trn::Bracket bracket;
  std::string passwordHash;
  std::map<std::string, TeamFacts> teams;                 // by team id
  std::map<int, std::pair<int, int>> deciders;            // pairing's first slot -> deciding games won (odd, even slot)
  std::map<std::string, std::int64_t> activityReported;  // player name key -> time of the last counted report
  int nextTeamId = 1;
};

Tournament loadTournament(const StoredTournament& stored);
StoredTournament storeTournament(const Tournament& tournament);

// The acting player as the service knows it (its stored record, not its nick).
struct Participant {
  std::string name;  // as registered
  int rating = 1500;
  std::string nick() const { return name + "^" + std::to_string(rating); }
};

// A new tournament of `organiser` with the creation time `now`.
Tournament newTournament(int id, const Participant& organiser, std::string passwordHash, std::int64_t now);

bool isOrganiser(const Tournament& tournament, std::string_view name);

// Applies what time alone changes: the automatic start, a round that timed
// out. Called before and after every operation on a tournament.
void advance(Tournament& tournament, std::int64_t now, RandomSource& random);

// Why a whole record may not be written, or nothing: every field against
// the values a tournament may have; texts without the forbidden characters.
std::optional<std::string> recordProblem(const trn::TournamentRecord& record);
// A text the user typed (title, comment, passwords, phrases): no control
// bytes and none of * | ` # + , ;
bool isAllowedText(std::string_view text);
bool isValidTeamName(std::string_view name);
bool isValidTournamentPassword(std::string_view password);

// a=w. `newPasswordHash` is the hash of a new field-5 password (field 5 neither
// "#" nor "a"). Fields the service owns are kept.
std::string_view writeRecord(Tournament& tournament, const trn::TournamentRecord& incoming,
                             const std::optional<std::string>& newPasswordHash);
// a=rasytiparametra: field 16 (round seconds) or 2 (comment).
std::string_view setParameter(Tournament& tournament, int field, std::string_view value);

std::string_view registerTeam(Tournament& tournament, const Participant& player, std::string_view teamName,
                              std::string teamPasswordHash);
// `teamPasswordMatches` is decided by the caller (hashing is slow and stays
// outside the store's transaction); it is for the team named `teamName`.
std::string_view joinTeam(Tournament& tournament, const Participant& player, std::string_view teamName,
                          bool teamPasswordMatches);
// The stored password hash of the team named `teamName` (empty: none or no such team).
std::string teamPasswordHash(const Tournament& tournament, std::string_view teamName);
std::string_view deleteTeam(Tournament& tournament, std::string_view actor, std::string_view teamId);
// Removes `playerName` from team `teamId` (any team when empty).
std::string_view deletePlayer(Tournament& tournament, std::string_view actor, std::string_view teamId,
                              std::string_view playerName);
std::string_view startTournament(Tournament& tournament, std::int64_t now, RandomSource& random);
std::string_view leadTeam(Tournament& tournament, std::string_view teamId, int round, std::int64_t now,
                          RandomSource& random);
std::string_view writeScore(Tournament& tournament, std::string_view playerName, int opponentPosition, int round,
                            int wins, int losses, std::int64_t now, RandomSource& random);
// a=report: `winner` beat `loser` in a game of the current round. `actor` may
// be the winner or the organiser.
std::string_view reportWin(Tournament& tournament, std::string_view actor, std::string_view winner,
                           std::string_view loser, std::int64_t now, RandomSource& random);
std::string_view addActivity(Tournament& tournament, std::string_view playerName, int points, std::int64_t now);

// The list and search kinds of a=pateikti.
bool matchesSearch(const Tournament& tournament, std::string_view kind, std::string_view phrase);

// The name keys a search by organiser (kind 19) and by participant (kind 0)
// finds a tournament under: exactly what matchesSearch compares. Empty keys
// are left out; each participant key appears once.
struct SearchNames {
  std::string organiser;
  std::vector<std::string> participants;
};
SearchNames searchNames(const trn::TournamentRecord& record, const trn::Bracket& bracket);
SearchNames searchNames(const StoredTournament& stored);

}  // namespace qv::service::tournaments
