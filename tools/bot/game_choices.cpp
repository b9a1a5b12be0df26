#include "game_choices.h"

#include <cstddef>

#include "sim/table.h"

namespace qv::bot {
namespace {

int unpottedOfGroup(const sim::TableState& s, int group) {
  int n = 0;
  for (int i = 1; i < s.ballCount(); ++i)
    if (!s.balls[static_cast<std::size_t>(i)].potted && sim::groupOf(s.kind(), i) == group) ++n;
  return n;
}

// Whether ball `target` can be hit straight: no other ball on the table has
// its centre within two radii of the cue ball's path to it.
bool clearPath(const sim::TableState& s, int target) {
  const sim::Ball& cue = s.balls[0];
  const sim::Ball& to = s.balls[static_cast<std::size_t>(target)];
  const double dx = double(to.x) - double(cue.x), dy = double(to.y) - double(cue.y);
  const double length2 = dx * dx + dy * dy;
  if (length2 <= 0.0) return true;
  const double reach = 2.0 * double(s.table.radius);
  for (int i = 1; i < s.ballCount(); ++i) {
    const sim::Ball& b = s.balls[static_cast<std::size_t>(i)];
    if (i == target || b.potted || b.x <= 15.0f) continue;
    const double t = ((double(b.x) - double(cue.x)) * dx + (double(b.y) - double(cue.y)) * dy) / length2;
    if (t <= 0.0 || t >= 1.0) continue;
    const double px = double(cue.x) + t * dx - double(b.x), py = double(cue.y) + t * dy - double(b.y);
    if (px * px + py * py < reach * reach) return false;
  }
  return true;
}

}  // namespace

bool behindInGame(const sim::TableState& s) {
  if (s.kind() == sim::GameKind::Snooker) return s.myScore < s.opponentScore;
  if (s.myGroup == 0) return false;
  return unpottedOfGroup(s, s.myGroup) > unpottedOfGroup(s, sim::oppositeGroup(s.myGroup));
}

bool snookered(const sim::TableState& s) {
  if (s.balls[0].x <= 15.0f) return false;  // in hand: it can go anywhere
  for (int i = 1; i < s.ballCount(); ++i) {
    const sim::Ball& b = s.balls[static_cast<std::size_t>(i)];
    if (b.potted || b.x <= 15.0f) continue;
    const int group = sim::groupOf(s.kind(), i);
    // Ball on 0: any colour.
    const bool on = s.objectiveGroup == 0 ? group >= 2 : group == s.objectiveGroup;
    if (on && clearPath(s, i)) return false;
  }
  return true;
}

}  // namespace qv::bot
