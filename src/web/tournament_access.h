// Whether a player may take part in or organise tournaments: its games
// played (won + lost of the record's field 2) against the thresholds of the
// server settings, and the organiser permission the service's keeper sets.
// Pure: no Qt, no I/O.
#pragma once

#include <optional>

#include "web/player_record.h"
#include "web/server_settings.h"

namespace qv::web {

inline constexpr int MsgGamesToTakePart = 163;  // %s: the games needed
inline constexpr int MsgGamesToOrganise = 165;  // %s: the games needed
inline constexpr int MsgMayNotOrganise = 166;

struct AccessRefusal {
  int message = 0;
  int gamesNeeded = 0;  // the "%s" of 163 and 165
};

// Nothing when allowed. Permission "2" refuses organising whatever the
// games; "1" allows it whatever the games; taking part always needs them.
std::optional<AccessRefusal> tournamentAccessRefusal(const PlayerRecord& record, const ServerSettings& settings,
                                                     bool organising);

}  // namespace qv::web
