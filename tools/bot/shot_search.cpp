#include "shot_search.h"

namespace qv::bot {

BotShot chooseShot(const sim::TableState& s, const SearchOptions&) {
  // Straight at the first ball still on the table, medium power.
  BotShot out;
  const sim::Ball& cue = s.balls[0];
  for (int i = 1; i < s.ballCount(); ++i) {
    if (s.balls[i].potted) continue;
    out.shot.aimX = static_cast<int>(s.balls[i].x);
    out.shot.aimY = static_cast<int>(s.balls[i].y);
    break;
  }
  if (out.shot.aimX == 0) {
    out.shot.aimX = static_cast<int>(cue.x) + 100;
    out.shot.aimY = static_cast<int>(cue.y);
  }
  out.shot.power = 40;
  return out;
}

}  // namespace qv::bot
