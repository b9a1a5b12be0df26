/*
 * Two clients see one position from opposite sides, so turn codes swap in pairs and the same foul
 * answer sets myTurn oppositely on each.
 */
#include "rules/turn.h"

namespace qv::rules {

int mirroredTurnCode(int code) {
  switch (code) {
    case 1: return 2;
    case 2: return 1;
    case 3: return 4;
    case 4: return 3;
    default: return code;
  }
}

void applyOwnFoulAnswer(sim::TableState& s, FoulAnswer answer) { s.myTurn = answer == FoulAnswer::TakeTurn; }

void applyOpponentFoulAnswer(sim::TableState& s, FoulAnswer answer) { s.myTurn = answer == FoulAnswer::GiveTurn; }


}  // namespace qv::rules
