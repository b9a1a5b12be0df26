/*
 * Turns mouse input into shot decisions without changing the table. A press must pass mayAct, then
 * pressAction splits it by distance from the cue ball into dragging or charging; dragTarget limits
 * a drag, the power functions convert the bar, and wobbleAim and coneEdges shape the aim.
 * Randomness comes from the caller.
 */
#include "aiming.h"

#include "fmath.h"
#include "geometry.h"

namespace qv::sim {

int powerFromBar(int bar) {
  if (bar < 3) return 1;
  // Integer division truncates: bar 50 gives 4900 / 150 = 32, less 1, so 31.
  return (bar + 20) * (bar + 20) / 150 - 1;
}

int barForPower(int power) {
  // Roughly undoes powerFromBar: power 95 gives sqrt(14251) - 20, about 99.4, and shows as 99.
  return fm::truncToInt(fm::sqrt(static_cast<float>(power) * 150.0f + 1.0f) - 20.0f);
}

IntPoint snapSpinPoint(IntPoint pointer, bool rightButton, bool shift, bool ctrl) {
  IntPoint p = rightButton ? IntPoint{SpinCentreX, SpinCentreY} : pointer;
  // The modifier keys come after the parity steps so that they set the exact centre coordinate;
  // without them a left press at (491, 484) becomes (490, 483).
  if (p.x % 2 != 0) p.x -= 1;
  if (p.y % 2 == 0) p.y -= 1;
  if (shift) p.x = SpinCentreX;
  if (ctrl) p.y = SpinCentreY;
  return p;
}

bool withinSpinSelector(float x, float y) {
  return distance(x, y, static_cast<float>(SpinCentreX), static_cast<float>(SpinCentreY)) <= SpinSelectRadius;
}

bool inTableArea(float x, float y) {
  return x > TableLeft - 30.0f && x < TableRight + 30.0f && y > TableTop - 30.0f && y < TableBottom + 30.0f;
}

bool inDragArea(float x, float y) {
  return x > TableLeft - 30.0f && x < TableRight + 50.0f && y > TableTop - 30.0f && y < TableBottom + 50.0f;
}

bool mayAct(const TableState& s) { return !s.shotRunning && s.myTurn && s.shotConfirmed; }

PressAction pressAction(const TableState& s, float x, float y) {
  if (!mayAct(s) || !inTableArea(x, y)) return PressAction::None;
  const Ball& cue = s.balls[0];
  const float d = distance(x, y, cue.x, cue.y);
  const float twoR = 2.0f * s.table.radius;
  // Within 2R of the cue ball a press drags or does nothing, so no stroke starts there; farther
  // out it charges even with the ball in hand.
  if (s.foulFlag && d <= twoR) return PressAction::Drag;
  if (d > twoR) return PressAction::Charge;
  return PressAction::None;
}

std::optional<Point> dragTarget(const TableState& s, float x, float y) {
  const float R = s.table.radius;
  const bool snooker = s.kind() == GameKind::Snooker;
  // Anywhere in practice and after the break; the home zone at the break
  // (in snooker, until the cue ball has left the D for good).
  const bool anywhere = !s.onlineGame || (snooker ? !s.cueToD : s.shotCount > 0);
  const float limit = anywhere ? TableRight - R : BaulkX;
  // The pointer is clamped first so that the overlap and D tests judge the place that is returned.
  Point t{x, y};
  if (t.x > limit) t.x = limit;
  if (t.x < TableLeft + R) t.x = TableLeft + R;
  if (t.y > TableBottom - R) t.y = TableBottom - R;
  if (t.y < TableTop + R) t.y = TableTop + R;
  for (int i = 1; i < s.ballCount(); ++i)
    if (distance(s.balls[i].x, s.balls[i].y, t.x, t.y) <= 2.0f * R) return std::nullopt;
  if (snooker && s.onlineGame && s.cueToD) {
    if (distance(t.x, t.y, BaulkX, MiddleY) > DRadius || t.x > BaulkX) return std::nullopt;
  }
  return t;
}

AimSettings usableAim(const AimSettings& offered) {
  AimSettings a;
  // NaN fails these comparisons, so it too leaves the built-in value.
  if (offered.spread >= 0.0f && offered.spread <= MaxAimSpread) a.spread = offered.spread;
  if (offered.wobbleDivisor >= MinWobbleDivisor && offered.wobbleDivisor <= MaxWobbleDivisor)
    a.wobbleDivisor = offered.wobbleDivisor;
  return a;
}

Point wobbleAim(Point cue, Point mouse, float wobbleDivisor, const std::function<int(int)>& random) {
  const float d = distance(cue.x, cue.y, mouse.x, mouse.y);
  const float w = d / wobbleDivisor;
  // With d = 600 and a divisor of 100, w is 6 and k is 12, so draws of 0 to 11 shift each
  // coordinate by -5 to 6.
  const int k = fm::truncToInt(2.0f * w);
  auto draw = [&]() { return k > 0 && random ? random(k) : 0; };
  const float x1 = mouse.x + static_cast<float>(draw()) - w + 1.0f;
  const float y1 = mouse.y + static_cast<float>(draw()) - w + 1.0f;
  const float lenA = distance(x1, y1, cue.x, cue.y);
  if (lenA == 0.0f) return mouse;
  const float x2 = cue.x + d * (x1 - cue.x) / lenA;
  const float lenB = distance(x2, y1, cue.x, cue.y);
  const float y2 = lenB == 0.0f ? cue.y : cue.y + d * (y1 - cue.y) / lenB;
  return {x2, y2};
}

Cone coneEdges(Point cue, Point aim, float spread) {
  if (spread == 0.0f) return {aim, aim};
  // n: from the point (aim - (100, 100)) towards its foot on the line cue-aim.
  const float ex = aim.x - cue.x, ey = aim.y - cue.y;
  const float len2 = ex * ex + ey * ey;
  const float px = aim.x - 100.0f, py = aim.y - 100.0f;
  const float t = len2 == 0.0f ? 0.0f : ((px - cue.x) * ex + (py - cue.y) * ey) / len2;
  const float fx = cue.x + t * ex, fy = cue.y + t * ey;
  const float nl = distance(fx, fy, px, py) + 0.00001f;
  const float nx = (fx - px) / nl, ny = (fy - py) / nl;
  const float L = fm::sqrt(len2);
  // Offset to either side of the aim point: a length of 400 and a spread of 80 give 40.
  const float k = L * spread / 800.0f;
  return {{aim.x + nx * k, aim.y + ny * k}, {aim.x - nx * k, aim.y - ny * k}};
}

}  // namespace qv::sim
