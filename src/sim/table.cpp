/*
 * Builds the table's geometry for a game kind and answers position and group questions about it.
 * makeTableGeometry works in a fixed order: constants, pockets and jaws, then the bands and groups
 * derived from the jaw boxes, so a changed constant carries through to all of them. The remaining
 * functions keep no state and work from their arguments and the shared cloth constants.
 */
#include "table.h"

#include <algorithm>

namespace qv::sim {

namespace {

JawSegment makeJaw(float x1, float y1, float x2, float y2, int side) {
  JawSegment s;
  s.x1 = x1;
  s.y1 = y1;
  s.x2 = x2;
  s.y2 = y2;
  s.side = side;
  // Mirrored jaws list their ends in either order, so min and max are needed to get a proper box.
  s.minX = std::min(x1, x2) - 50.0f;
  s.maxX = std::max(x1, x2) + 50.0f;
  s.minY = std::min(y1, y2) - 50.0f;
  s.maxY = std::max(y1, y2) + 50.0f;
  return s;
}

}  // namespace

TableGeometry makeTableGeometry(GameKind kind) {
  TableGeometry t;
  t.kind = kind;
  if (kind == GameKind::Snooker) {
    t.ballCount = 22;
    t.radius = 10.0f;
    t.jawOuterAlong = 0.0f;
    t.jawOuterDepth = 25.0f;
    t.jawInnerAlong = 25.0f;
    t.jawInnerDepth = 1.3f;
    t.cornerMouth = 32.0f;
    t.middleMouth = 20.0f;
    t.rackColumnStep = 18.0f;
    t.rackRowStep = 21.0f;
  } else {
    t.ballCount = 16;
    t.radius = 11.0f;
    t.jawOuterAlong = 0.0f;
    t.jawOuterDepth = 27.0f;
    t.jawInnerAlong = 27.0f;
    t.jawInnerDepth = 2.0f;
    t.cornerMouth = 33.0f;
    t.middleMouth = 22.0f;
    t.rackColumnStep = 20.0f;
    t.rackRowStep = 24.0f;
  }
  t.middleJawSpread = 1.6f * t.radius;

  const float L = TableLeft, T = TableTop, Rt = TableRight, Bm = TableBottom, M = MiddleX;
  t.pockets = {Pocket{L - 10.0f, T - 10.0f},  Pocket{M, T - 10.0f},  Pocket{Rt + 10.0f, T - 10.0f},
               Pocket{L - 10.0f, Bm + 10.0f}, Pocket{M, Bm + 10.0f}, Pocket{Rt + 10.0f, Bm + 10.0f}};
  // Pockets 1 and 4 are the middle ones and capture from a shorter distance: 17.6 against 22 in
  // eight-ball, 16 against 20 in snooker.
  for (int p = 0; p < PocketCount; ++p)
    t.captureRadius[p] = (p == 1 || p == 4) ? 1.6f * t.radius : 2.0f * t.radius;

  const float A = t.jawOuterAlong, B = t.jawOuterDepth, C = t.jawInnerAlong, D = t.jawInnerDepth;
  const float E = t.cornerMouth, F = t.middleMouth, J = t.middleJawSpread;
  // A jaw's index here is its bit number in the group masks. Indexes 0 to 15 are the corner jaws,
  // four to a corner, and 16 to 19 the middle ones.
  t.jaws = {
      makeJaw(L + A, T - B, L + C, T - D, -1),
      makeJaw(L + C + 0.1f, T - D + 0.1f, L + E, T, +1),
      makeJaw(L - B, T + A, L - D, T + C, -1),
      makeJaw(L - D + 0.1f, T + C + 0.1f, L, T + E, +1),
      makeJaw(L + A, Bm + B, L + C, Bm + D, -1),
      makeJaw(L + C + 0.1f, Bm + D - 0.1f, L + E, Bm, +1),
      makeJaw(L - B, Bm - A, L - D, Bm - C, -1),
      makeJaw(L - D + 0.1f, Bm - C - 0.1f, L, Bm - E, +1),
      makeJaw(Rt - A, T - B, Rt - C, T - D, -1),
      makeJaw(Rt - C - 0.1f, T - D + 0.1f, Rt - E, T, +1),
      makeJaw(Rt + B, T + A, Rt + D, T + C, -1),
      makeJaw(Rt + D - 0.1f, T + C + 0.1f, Rt, T + E, +1),
      makeJaw(Rt - A, Bm + B, Rt - C, Bm + D, -1),
      makeJaw(Rt - C - 0.1f, Bm + D - 0.1f, Rt - E, Bm, +1),
      makeJaw(Rt + B, Bm - A, Rt + D, Bm - C, -1),
      makeJaw(Rt + D - 0.1f, Bm - C - 0.1f, Rt, Bm - E, +1),
      makeJaw(M - F, T, M - J, T - 20.0f, -1),
      makeJaw(M + F - 2.0f, T, M + J - 1.0f, T - 20.0f, -1),
      makeJaw(M - F, Bm, M - J, Bm + 20.0f, +1),
      makeJaw(M + F - 2.0f, Bm, M + J - 1.0f, Bm + 20.0f, +1),
  };

  // The jaw boxes sit in two bands along the top and bottom rails.
  float top = -1.0e9f, bottom = 1.0e9f;
  // Each box must lie wholly on one side of MiddleY for this split to hold. In eight-ball the
  // bands end at 114 and 348.
  for (const JawSegment& s : t.jaws) {
    if (s.maxY < MiddleY) top = std::max(top, s.maxY);
    else bottom = std::min(bottom, s.minY);
  }
  t.jawFreeTop = top;
  t.jawFreeBottom = bottom;

  t.jawGroupCount = 0;
  // Eight-ball ends with three groups, x from -46 to 114, 359 to 501 and 748 to 908, each holding
  // top and bottom jaws alike.
  for (int s = 0; s < JawCount; ++s) {
    const JawSegment& seg = t.jaws[s];
    if (seg.maxY < MiddleY) t.jawTopSegments |= 1u << s;
    TableGeometry::JawGroup g{seg.minX, seg.maxX, 1u << s};
    // Absorb every group this one overlaps, until none is left.
    for (int k = 0; k < t.jawGroupCount;) {
      const TableGeometry::JawGroup& o = t.jawGroups[k];
      if (o.maxX < g.minX || o.minX > g.maxX) {
        ++k;
        continue;
      }
      // g must be widened before the next line overwrites the slot that o refers to.
      g = {std::min(g.minX, o.minX), std::max(g.maxX, o.maxX), g.segments | o.segments};
      t.jawGroups[k] = t.jawGroups[--t.jawGroupCount];
      // The wider g may now reach groups already passed over, so the scan starts again.
      k = 0;
    }
    t.jawGroups[t.jawGroupCount++] = g;
  }
  return t;
}

// A centre in a pocket mouth gets 0 even when it is within R of an edge.
int cushionCode(const TableGeometry& t, float x, float y) {
  const float R = t.radius, E = t.cornerMouth, F = t.middleMouth;
  // Most balls are well inside the cushions; every test below needs a centre
  // within R of an edge.
  if (y - R > TableTop && y + R < TableBottom && x - R > TableLeft && x + R < TableRight) return 0;
  // In eight-ball this accepts x above 63 and up to 799, except the middle mouth from 409 to 451
  // inclusive.
  const bool alongTopBottom = TableLeft + E - 1.0f < x && x <= TableRight - E + 1.0f &&
                              (x < MiddleX - F || x > MiddleX + F - 2.0f);
  if (y - R <= TableTop && alongTopBottom) return 1;
  if (x + R >= TableRight && TableTop + E - 1.0f < y && y <= TableBottom - E + 1.0f) return 2;
  if (y + R >= TableBottom && alongTopBottom) return 3;
  // The left edge is strict at its lower end, unlike the right edge.
  if (x - R <= TableLeft && TableTop + E - 1.0f < y && y < TableBottom - E + 1.0f) return 4;
  return 0;
}

Point cueStart(GameKind kind) {
  // Gives (131, 231) in eight-ball; the snooker offset below makes it (181, 211).
  const Point eight{TableLeft + (TableRight - TableLeft) / 8.0f, MiddleY};
  if (kind == GameKind::Snooker) return {eight.x + 50.0f, eight.y - 20.0f};
  return eight;
}

Point snookerSpot(int ballIndex) {
  // px is 731, which puts ball 20 at x 637.4 and ball 21 at x 758.
  const float px = static_cast<float>(static_cast<int>(TableLeft + 700.0f));
  const float cs = 18.0f;  // snooker rack column step
  switch (ballIndex) {
    case 16: return {BaulkX, TableTop + (TableBottom - TableTop) * 2.0f / 3.0f};
    case 17: return {BaulkX, TableTop + (TableBottom - TableTop) / 3.0f};
    case 18: return {BaulkX, MiddleY};
    case 19: return {MiddleX, MiddleY};
    case 20: return {px - 5.2f * cs, MiddleY};
    case 21: return {px + 1.5f * cs, MiddleY};
    default: return {0.0f, 0.0f};
  }
}

// Eight-ball spaces the column by 360 / 16 = 22.5, so n = 1 gives 73.5 and n = 16 gives 411.
float pottedColumnY(int ballCount, int n) {
  return TableTop + (TableBottom - TableTop - 40.0f) / static_cast<float>(ballCount) * static_cast<float>(n) +
         20.0f;
}

// Neither value passes onTable's strict x > 15, so a ball placed here counts as off the table.
float pottedColumnX(GameKind kind) { return kind == GameKind::EightBall ? 15.0f : -15.0f; }

int groupOf(GameKind kind, int index) {
  if (index <= 0) return 0;
  if (kind == GameKind::Snooker) {
    if (index <= 15) return 1;
    if (index <= 21) return index - 14;
    return 0;
  }
  switch (index) {
    case 1: case 3: case 5: case 6: case 8: case 12: case 15: return 1;
    case 2: case 4: case 7: case 9: case 10: case 13: case 14: return 2;
    case 11: return 3;
    default: return 0;
  }
}

// Only plain and striped swap; an open table and the black both give 0.
int oppositeGroup(int group) {
  if (group == 1) return 2;
  if (group == 2) return 1;
  return 0;
}

int ballsLeftInGroup(GameKind kind, const BallArray& balls, int ballCount, int group) {
  // An unassigned group must never read as a cleared one.
  if (group == 0) return 7;
  int n = 0;
  // The cue ball is in group 0, which has already returned, so it is never counted.
  for (int i = 0; i < ballCount && i < MaxBalls; ++i)
    if (groupOf(kind, i) == group && balls[i].onTable()) ++n;
  return n;
}

}  // namespace qv::sim
