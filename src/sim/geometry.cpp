/*
 * Computes the distances, angles and nearest points that collision code needs, in float arithmetic
 * with roots and arc cosine from fmath. Angle differences build on angleOf, and the jaw search on
 * nearestPointOnSegment and distance. The functions keep no state.
 */
#include "geometry.h"

#include "contract.h"
#include "fmath.h"

namespace qv::sim {

float distance(float x1, float y1, float x2, float y2) {
  const float dx = x1 - x2;
  const float dy = y1 - y2;
  return fm::sqrt(dx * dx + dy * dy);
}

// contract::AngleBias
float angleOf(float dx, float dy) {
  // The bias gives a zero vector the angle pi/4 instead of dividing 0 by 0.
  dx = dx + contract::AngleBias;
  dy = dy + contract::AngleBias;
  const float len = fm::sqrt(dx * dx + dy * dy);
  float a = fm::acos(dx / len);
  // acos covers only [0, pi], so negative dy is mirrored: (0, -1) gives about 3pi/2.
  if (dy < 0.0f) a = fm::TwoPiF - a;
  return a;
}

float angleBetween(float px, float py, float cx, float cy, float qx, float qy) {
  float r = angleOf(px - cx, py - cy) - angleOf(qx - cx, qy - cy);
  if (r < 0.0f) r = r + fm::TwoPiF;
  // A tiny negative difference can round up to 2pi above; this brings it back to 0.
  if (r >= fm::TwoPiF) r = r - fm::TwoPiF;
  return r;
}

// contract::SignedLineDistance
float signedLineDistance(const JawSegment& s, float px, float py) {
  // The small term keeps the slope finite when x1 equals x2.
  const float m = (s.y2 - s.y1) / (s.x2 - s.x1 + 0.00001f);
  // Positive where the point's y is less than the line's.
  return (m * (px - s.x1) - (py - s.y1)) / fm::sqrt(m * m + 1.0f);
}

// contract::PerpendicularFoot
Point nearestPointOnSegment(const JawSegment& s, float px, float py) {
  const float ex = s.x2 - s.x1;
  const float ey = s.y2 - s.y1;
  // Unclamped: for (0,0)-(10,0) and point (12,3), t is 1.2 and the foot (12,0) becomes (10,0)
  // below.
  const float t = ((px - s.x1) * ex + (py - s.y1) * ey) / (ex * ex + ey * ey);
  Point f{s.x1 + t * ex, s.y1 + t * ey};
  const bool ascending = s.x1 < s.x2;
  const float loX = ascending ? s.x1 : s.x2;
  const float hiX = ascending ? s.x2 : s.x1;
  if (f.x < loX) f = ascending ? Point{s.x1, s.y1} : Point{s.x2, s.y2};
  else if (f.x > hiX) f = ascending ? Point{s.x2, s.y2} : Point{s.x1, s.y1};
  return f;
}

int nearestJawSegment(const TableGeometry& t, float px, float py) {
  int best = 0;
  float bestDist = 1000.0f;
  for (int s = 0; s < JawCount; ++s) {
    const Point q = nearestPointOnSegment(t.jaws[s], px, py);
    const float d = distance(q.x, q.y, px, py);
    // A NaN distance never passes, so a NaN point yields 0.
    if (d < bestDist) {
      bestDist = d;
      best = s;
    }
  }
  return best;
}

}  // namespace qv::sim
