#include "physics.h"

#include <cstdint>
#include <cstdio>

#include "fmath.h"
#include "geometry.h"

namespace qv::sim {

namespace {

constexpr float SpeedBias = 0.00001f;
constexpr float StopSpeed = 0.001f;
constexpr float StopSpin = 0.01f;
constexpr float RestSpeed = 0.005f;
constexpr float RestSpin = 0.001f;
constexpr float BackOffFactor = 0.01f;
constexpr float BackOffThreshold = 0.1f;
constexpr int BackOffLimit = 1000;
constexpr float JawKeep = 0.7f;

inline float length(float x, float y) { return fm::sqrt(x * x + y * y); }
inline float absf(float v) { return v < 0.0f ? -v : v; }

// Stage 1: a ball whose centre comes within a pocket's capture radius drops.
void pockets(TableState& s, StepSink& sink) {
  const TableGeometry& t = s.table;
  const int n = t.ballCount;
  // No capture radius reaches further from its pocket's y than 2R, so balls
  // between these lines can't drop (distance >= |dy| exactly in float).
  const float upper = t.pockets[0].y + 2.0f * t.radius;
  const float lower = t.pockets[3].y - 2.0f * t.radius;
  for (int i = 0; i < n; ++i) {
    Ball& b = s.balls[i];
    if (b.y > upper && b.y < lower) continue;
    for (int p = 0; p < PocketCount; ++p) {
      if (distance(b.x, b.y, t.pockets[p].x, t.pockets[p].y) > t.captureRadius[p]) continue;
      sink.sound(200);
      if (i != 0) {
        s.pottedCounter += 1;
        b.x = pottedColumnX(t.kind);
        b.y = pottedColumnY(n, s.pottedCounter);
        b.vx = b.vy = b.speed = 0.0f;
        b.potted = 1;
        sink.pocketDrop(i);
      } else {
        b.x = -100.0f;
        b.y = MiddleY;
        b.vx = b.vy = 0.0f;
        sink.pocketDrop(0);
      }
      b.spinX = b.spinY = 0.0f;
    }
  }
}

// Stage 2: every ordered pair, outer index i, inner j.
//
// The loop visits exactly the pairs of the full double loop, in its order,
// but skips pairs that cannot pass its tests, which have no side effects:
// - a pair of resting balls never collides (the routine returns at once and
//   changes nothing), so while ball i rests only moving partners are visited;
//   a bit mask of the moving balls follows every collision;
// - a pair more than 2R apart in x or in y never touches. Until the first
//   call of the collision routine in a step (which may move balls back along
//   their paths), candidates come from buckets of width 2R + 1 along x and
//   along y: a partner within 2R lies in the same or a neighbouring bucket in
//   both. After such a call the rest of the step tests every partner.
void collisions(TableState& s, StepSink& sink) {
  const int n = s.table.ballCount;
  const float R = s.table.radius;
  const float twoR = 2.0f * R;
  auto bit = [](int k) { return std::uint64_t{1} << k; };
  auto moving = [](const Ball& b) { return b.vx != 0.0f || b.vy != 0.0f; };
  std::uint64_t movingMask = 0;
  for (int i = 0; i < n; ++i)
    if (moving(s.balls[i])) movingMask |= bit(i);
  if (movingMask == 0) return;

  constexpr int Buckets = 64;
  const float invWidth = 1.0f / (twoR + 1.0f);
  auto bucket = [&](float v) {  // clamping keeps neighbours neighbours
    const float f = (v - OnTableX) * invWidth;
    if (!(f > 0.0f)) return 1;
    return f < static_cast<float>(Buckets - 1) ? static_cast<int>(f) + 1 : Buckets;
  };
  std::uint64_t xMask[Buckets + 2] = {};  // one spare bucket on each side
  std::uint64_t yMask[Buckets + 2] = {};
  int xBucket[MaxBalls], yBucket[MaxBalls];
  for (int i = 0; i < n; ++i) {
    const Ball& b = s.balls[i];
    if (!b.onTable()) continue;  // a ball off the table never collides
    xBucket[i] = bucket(b.x);
    yBucket[i] = bucket(b.y);
    xMask[xBucket[i]] |= bit(i);
    yMask[yBucket[i]] |= bit(i);
  }

  bool bucketsValid = true;
  for (int i = 0; i < n; ++i) {
    Ball& a = s.balls[i];
    std::uint64_t near = 0;
    if (bucketsValid) {
      if (!a.onTable()) continue;
      const int kx = xBucket[i], ky = yBucket[i];
      near = (xMask[kx - 1] | xMask[kx] | xMask[kx + 1]) & (yMask[ky - 1] | yMask[ky] | yMask[ky + 1]) & ~bit(i);
    }
    for (int j = 0; j < n; ++j) {
      if (bucketsValid) {
        const std::uint64_t rest = (movingMask >> i & 1 ? near : near & movingMask) >> j;
        if (rest == 0) break;
        j += __builtin_ctzll(rest);
      } else if (!(movingMask >> i & 1)) {
        const std::uint64_t rest = movingMask >> j;
        if (rest == 0) break;
        j += __builtin_ctzll(rest);
      }
      Ball& b = s.balls[j];
      if (a.touchedThisStep && b.touchedThisStep) continue;
      if (j == i) continue;
      const float dx = a.x - b.x;
      if (dx > twoR || dx < -twoR) continue;  // |dx| <= distance, exactly
      if (distance(a.x, a.y, b.x, b.y) > twoR) continue;
      if (!a.onTable() || !b.onTable()) continue;
      const bool hit = collide(a, b, R, sink);
      bucketsValid = false;
      movingMask &= ~(bit(i) | bit(j));
      if (moving(a)) movingMask |= bit(i);
      if (moving(b)) movingMask |= bit(j);
      if (hit) {
        a.touchedThisStep = 1;
        b.touchedThisStep = 1;
        sink.ballContact(i, j);
      }
    }
  }
}

// Stage 4: straight cushions, and stage 5: clearing the jaw flags.
void cushions(TableState& s, StepSink& sink) {
  const int n = s.table.ballCount;
  for (int i = 0; i < n; ++i) {
    Ball& b = s.balls[i];
    const int c = cushionCode(s.table, b.x, b.y);
    const bool jawHitLastStep = b.jawHitThisStep;
    b.jawHitThisStep = 0;  // stage 5, fused: nothing else reads it before the jaws
    if (c == 0 || jawHitLastStep || !(b.x > CushionTestX)) continue;
    sink.cushionTouch(i);
    if ((c == 1 && b.y + b.vy < b.y) || (c == 3 && b.y + b.vy > b.y)) {
      sink.sound(400 + soundClass(absf(b.vy) * 1000.0f));
      b.vy = -b.vy;
      b.spinY = -b.spinY;
      b.y = b.y + b.vy;
    }
    if ((c == 2 && b.x + b.vx > b.x) || (c == 4 && b.x + b.vx < b.x)) {
      sink.sound(400 + soundClass(absf(b.vx) * 1000.0f));
      b.vx = -b.vx;
      b.spinX = -b.spinX;
      b.x = b.x + b.vx;
    }
    s.cushionOrPocket = true;
  }
}

// Stage 6: the jaw segments lining the pocket openings.
void jaws(TableState& s, StepSink& sink) {
  const TableGeometry& t = s.table;
  const int n = t.ballCount;
  const float R = t.radius;
  for (int i = 0; i < n; ++i) {
    Ball& b = s.balls[i];
    if (b.vx == 0.0f && b.vy == 0.0f) continue;
    // Outside every jaw box (the boxes lie in bands along the top and bottom).
    if (b.y >= t.jawFreeTop && b.y <= t.jawFreeBottom) continue;
    for (int sg = 0; sg < JawCount; ++sg) {
      const JawSegment& seg = t.jaws[sg];
      if (!(b.x > seg.minX && b.x < seg.maxX && b.y > seg.minY && b.y < seg.maxY)) continue;
      if (!(signedLineDistance(seg, b.x, b.y) < R)) continue;
      const Point near = nearestPointOnSegment(seg, b.x, b.y);
      if (!(distance(near.x, near.y, b.x, b.y) < R)) continue;
      if (b.jawHitThisStep) continue;

      const float px = b.x - b.vx, py = b.y - b.vy;
      const int nearest = nearestJawSegment(t, px, py);
      const Point q = nearestPointOnSegment(t.jaws[nearest], b.x, b.y);
      // Moving away from the jaw point: leave it alone.
      if (distance(q.x, q.y, b.x - 2.0f * b.vx, b.y - 2.0f * b.vy) < distance(q.x, q.y, px, py)) continue;

      const float delta = angleBetween(q.x, q.y, b.x, b.y, b.x + b.vx, b.y + b.vy);
      const float piMinusAlpha = angleBetween(1.0f, 0.0f, 0.0f, 0.0f, b.vx, b.vy) + fm::PiF;
      const float w = piMinusAlpha - 2.0f * delta;
      const float grazing = (fm::PiF - absf(fm::PiF - delta)) * 2.0f / fm::PiF;
      sink.jawBounce(i);
      const float cw = fm::cos(w);
      const float sw = -fm::sin(w);
      const float spinLen = length(b.spinX, b.spinY);
      b.spinX = spinLen * cw;
      b.spinY = spinLen * sw;
      const float vLen = length(b.vx, b.vy);
      b.vx = vLen * cw;
      b.vy = vLen * sw;
      b.jawHitThisStep = 1;
      s.cushionOrPocket = true;
      sink.sound(400 + soundClass(vLen * absf(cw) * 1000.0f));
      b.x = b.x + b.vx;
      b.y = b.y + b.vy;
      const float keep = JawKeep + 0.3f * grazing;
      b.vx = b.vx * keep;
      b.vy = b.vy * keep;
      break;
    }
  }
}

// Stages 8 and 9 touch one ball at a time, so they run fused per ball; the
// three passes of stage 9 likewise. touchedThisStep (end of stage 7) is
// cleared here too.
void frictionAndMotion(TableState& s, const PhysicsSettings& physics) {
  const int n = s.table.ballCount;
  const float slide = physics.slidingStep;
  const float gain = physics.spinGain;
  const float decay = physics.rollingDecay;
  const float drag = decay * 0.01f;  // contract::RollingDrag
  for (int i = 0; i < n; ++i) {
    Ball& b = s.balls[i];
    b.touchedThisStep = 0;

    // Stage 8: cloth friction turns the difference of velocity and spin into both.
    float dx = b.vx - b.spinX;
    float dy = b.vy - b.spinY;
    if (dx != 0.0f || dy != 0.0f) {  // else rolling or at rest: nothing changes
      const float len = length(dx, dy);
      if (len > slide) {  // contract::SlidingScale
        const float scale = slide / len;
        dx = dx * scale;
        dy = dy * scale;
      }
      b.vx = b.vx - dx;
      b.vy = b.vy - dy;
      b.spinX = b.spinX + gain * dx;
      b.spinY = b.spinY + gain * dy;
    }

    // Stage 9: motion, rolling resistance and the stop test.
    if (b.vx == 0.0f && b.vy == 0.0f) {
      b.speed = SpeedBias;
      if ((b.spinX != 0.0f || b.spinY != 0.0f) && length(b.spinX, b.spinY) <= StopSpin) {
        b.spinX = b.spinY = 0.0f;
      }
      continue;
    }
    b.x = b.x + b.vx;
    b.y = b.y + b.vy;
    const float v = length(b.vx, b.vy);
    b.speed = v + SpeedBias;
    b.vx = b.vx - b.vx * decay - (b.vx / v) * drag;
    // |v| once more, from the new vx and the old vy. It is zero only when
    // both are, and then vy (zero) has nothing to lose.
    const float v2 = length(b.vx, b.vy);
    if (v2 != 0.0f) b.vy = b.vy - b.vy * decay - (b.vy / v2) * drag;
    if (b.speed <= StopSpeed && length(b.spinX, b.spinY) <= StopSpin) {
      b.vx = b.vy = 0.0f;
      b.spinX = b.spinY = 0.0f;
    }
  }
}

}  // namespace

int soundClass(float v) {
  if (v > 2000.0f) return 5;
  if (v > 700.0f) return 4;
  if (v > 200.0f) return 3;
  if (v > 80.0f) return 2;
  if (v > 20.0f) return 1;
  return 0;
}

bool collide(Ball& a, Ball& b, float radius, StepSink& sink) {
  const float twoR = 2.0f * radius;
  if (distance(a.x + a.vx, a.y + a.vy, b.x + b.vx, b.y + b.vy) > twoR) return false;
  if (a.vx == 0.0f && a.vy == 0.0f && b.vx == 0.0f && b.vy == 0.0f) return false;

  float ax = a.x, ay = a.y, bx = b.x, by = b.y;
  float d = distance(ax, ay, bx, by);
  const float speedA = length(a.vx, a.vy);
  const float speedB = length(b.vx, b.vy);
  const float speedSum = speedA + speedB;
  const float k = BackOffFactor * speedSum;

  // Pull both balls back along their own paths until they just touch.
  if (speedSum > BackOffThreshold) {
    float prev = 0.0f;
    int c = 0;
    while (d <= twoR) {
      ax = ax - k * a.vx;
      ay = ay - k * a.vy;
      bx = bx - k * b.vx;
      by = by - k * b.vy;
      d = distance(ax, ay, bx, by);
      if (prev > d) break;
      prev = d;
      c += 1;
      if (c > BackOffLimit) break;
    }
  }

  // In B's frame: A moves with u towards B along the line of centres n.
  const float ux = a.vx - b.vx, uy = a.vy - b.vy;
  const float nx = bx - ax, ny = by - ay;
  const float theta = angleBetween(ux, uy, 0.0f, 0.0f, nx, ny);
  const float phi = angleBetween(1.0f, 0.0f, 0.0f, 0.0f, nx, ny);
  const float uLen = length(ux, uy);
  const float along = uLen * fm::cos(theta);
  const float across = uLen * fm::sin(theta);
  float bvx = b.vx + along * fm::cos(phi);
  float bvy = b.vy + along * -fm::sin(phi);
  const float phiQuarter = phi + fm::PiF / 2.0f;
  float avx = b.vx + across * -fm::cos(phiQuarter);
  float avy = b.vy + across * fm::sin(phiQuarter);

  sink.sound(100 + soundClass(along * 1000.0f));

  // The sum of the two speeds is kept, not the energy.
  const float scale = speedSum / (length(avx, avy) + length(bvx, bvy) + 0.00001f);
  avx = avx * scale;
  avy = avy * scale;
  bvx = bvx * scale;
  bvy = bvy * scale;

  bool result = true;
  if (distance(ax + avx, ay + avy, bx + bvx, by + bvy) < d) {
    // They would still approach: keep the old velocities.
    avx = a.vx;
    avy = a.vy;
    bvx = b.vx;
    bvy = b.vy;
    result = false;
  }
  a.vx = avx;
  a.vy = avy;
  b.vx = bvx;
  b.vy = bvy;
  a.x = ax;
  a.y = ay;
  b.x = bx;
  b.y = by;
  return result;
}

void step(TableState& s, const PhysicsSettings& physics, int stepCounter, StepSink& sink) {
  pockets(s, sink);
  if (stepCounter >= 0) collisions(s, sink);
  sink.afterCollisions();
  cushions(s, sink);
  jaws(s, sink);
  sink.midStep();
  frictionAndMotion(s, physics);
}

std::string physicsProblem(const PhysicsSettings& p) {
  struct Limit {
    const char* name;
    float value, max;
  } limits[] = {{"rolling decay", p.rollingDecay, MaxRollingDecay},
                {"sliding step", p.slidingStep, MaxSlidingStep},
                {"spin gain", p.spinGain, MaxSpinGain}};
  for (const Limit& l : limits) {
    // Written so that NaN fails too.
    if (!(l.value >= 0.0f && l.value <= l.max)) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%g", static_cast<double>(l.max));
      return std::string(l.name) + " must be a number from 0 to " + buf;
    }
  }
  return {};
}

PhysicsSettings usablePhysics(const PhysicsSettings& offered) {
  return physicsProblem(offered).empty() ? offered : PhysicsSettings{};
}

bool restTest(const TableState& s) {
  for (int i = 0; i < s.table.ballCount; ++i) {
    const Ball& b = s.balls[i];
    if (!(b.speed < RestSpeed)) return false;
    if (b.spinX == 0.0f && b.spinY == 0.0f) continue;
    if (!(length(b.spinX, b.spinY) <= RestSpin)) return false;
  }
  return true;
}

}  // namespace qv::sim
