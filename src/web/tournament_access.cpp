/*
 * Decides tournament access from a player's record and the service's thresholds, returning the
 * message to show or nothing. Joining looks at the games played alone; organising looks at the
 * permission first.
 */
#include "web/tournament_access.h"

namespace qv::web {

std::optional<AccessRefusal> tournamentAccessRefusal(const PlayerRecord& record, const ServerSettings& settings,
                                                     bool organising) {
  const auto [won, lost] = parseCountPair(record.at(field::WonLost));
  const std::int64_t played = won + lost;
  if (!organising) {
    if (played < settings.tournamentJoinGames) return AccessRefusal{MsgGamesToTakePart, settings.tournamentJoinGames};
    return std::nullopt;
  }
  const std::string& permission = record.at(field::OrganiserPermission);
  if (permission == OrganiserRefused) return AccessRefusal{MsgMayNotOrganise, 0};
  // A permission that is neither value falls back to the threshold; reaching it exactly is enough.
  if (permission != OrganiserAllowed && played < settings.tournamentOrganiseGames)
    return AccessRefusal{MsgGamesToOrganise, settings.tournamentOrganiseGames};
  return std::nullopt;
}

}  // namespace qv::web
