// How the bot answers the questions of a game, from the table as it stands:
// pure, so that the choices are tested without a game on the wire.
#pragma once

#include "rules/turn.h"
#include "sim/table_state.h"

namespace qv::bot {

// Whether the local player is behind in the game as it stands: more own
// balls left than the opponent's in eight-ball (an open table is even),
// fewer points in snooker.
bool behindInGame(const sim::TableState& s);
// Whether no ball on can be hit straight from the cue ball: no ball on the
// table of the group that is on (a red, the colour on, or any colour) has a
// path to it that passes no other ball by less than two radii. A cue ball
// off the table is never snookered.
bool snookered(const sim::TableState& s);

// The opponent offers a draw: accepted when behind.
inline bool acceptDrawOffer(const sim::TableState& s) { return behindInGame(s); }
// The opponent fouled: the bot plays on (TakeTurn) unless it is snookered,
// then the offender has to play from there (GiveTurn).
inline rules::FoulAnswer foulChoice(const sim::TableState& s) {
  return snookered(s) ? rules::FoulAnswer::GiveTurn : rules::FoulAnswer::TakeTurn;
}

}  // namespace qv::bot
