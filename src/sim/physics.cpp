#include "physics.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <limits>

#if defined(__SSE2__)
#include <xmmintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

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
inline std::uint64_t bit(int k) { return std::uint64_t{1} << k; }
inline bool sameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }
static_assert(MaxBalls < 64, "ball sets are 64-bit masks");

bool unchanged(const Ball& b, const StepCache::Resting& r) {
  return sameBits(b.x, r.x) && sameBits(b.y, r.y) && sameBits(b.vx, r.vx) && sameBits(b.vy, r.vy) &&
         sameBits(b.speed, r.speed) && sameBits(b.spinX, r.spinX) && sameBits(b.spinY, r.spinY) &&
         b.touchedThisStep == r.touched && b.jawHitThisStep == r.jawHit;
}

// After a listener ran, a dormant ball it changed is a ball like any other
// again. Returns whether a listener ran.
bool recheckDormant(const TableState& s, StepCache& cache, StepSink& sink) {
  if (!sink.foreignCodeRan) return false;
  sink.foreignCodeRan = false;
  for (std::uint64_t d = cache.dormant; d != 0; d &= d - 1) {
    const int i = std::countr_zero(d);
    if (!unchanged(s.balls[i], cache.seen[i])) cache.dormant &= ~bit(i);
  }
  return true;
}

// One step's view of the table and of what the cache knows.
struct Pass {
  Pass(TableState& state, StepSink& stepSink, StepCache& stepCache)
      : s(state), sink(stepSink), cache(stepCache), n(state.table.ballCount), all(bit(n) - 1) {}

  TableState& s;
  StepSink& sink;
  StepCache& cache;
  const int n;
  const std::uint64_t all;
  // Balls that rested at the start of the step and have done nothing since:
  // they fall dormant at its end.
  std::uint64_t quiet = 0;
  // A listener ran during the step: nobody falls dormant in it.
  bool listenerRan = false;

  std::uint64_t live() const { return all & ~cache.dormant; }
  void recheck() { listenerRan = recheckDormant(s, cache, sink) || listenerRan; }

  // f(i) for every ball that is not dormant, in increasing index, including
  // those a listener changed on the way.
  template <class F>
  void forEachLive(F&& f) {
    recheck();
    std::uint64_t unvisited = live();
    while (unvisited != 0) {
      const int i = std::countr_zero(unvisited);
      unvisited &= unvisited - 1;
      f(i);
      if (sink.foreignCodeRan) {
        recheck();
        unvisited = live() & ~(bit(i + 1) - 1);
      }
    }
  }
};

// Stage 1: a ball whose centre comes within a pocket's capture radius drops.
void pockets(Pass& p) {
  TableState& s = p.s;
  const TableGeometry& t = s.table;
  const int n = t.ballCount;
  // No capture radius reaches further from its pocket's y than 2R, so balls
  // between these lines can't drop (distance >= |dy| exactly in float).
  const float upper = t.pockets[0].y + 2.0f * t.radius;
  const float lower = t.pockets[3].y - 2.0f * t.radius;
  // The distance is never below |dx| or |dy| by more than a few units in
  // their last place, far less than 1: a centre further than the capture
  // radius + 1 from a pocket in x or in y is not captured by it.
  float reach[PocketCount];
  for (int k = 0; k < PocketCount; ++k) reach[k] = t.captureRadius[k] + 1.0f;
  p.forEachLive([&](int i) {
    Ball& b = s.balls[i];
    if (b.vx == 0.0f && b.vy == 0.0f && b.spinX == 0.0f && b.spinY == 0.0f) p.quiet |= bit(i);
    if (b.y > upper && b.y < lower) return;
    for (int k = 0; k < PocketCount; ++k) {
      const float dx = b.x - t.pockets[k].x, dy = b.y - t.pockets[k].y;
      if (dx > reach[k] || dx < -reach[k] || dy > reach[k] || dy < -reach[k]) continue;
      if (distance(b.x, b.y, t.pockets[k].x, t.pockets[k].y) > t.captureRadius[k]) continue;
      p.quiet &= ~bit(i);
      p.sink.sound(200);
      if (i != 0) {
        s.pottedCounter += 1;
        b.x = pottedColumnX(t.kind);
        b.y = pottedColumnY(n, s.pottedCounter);
        b.vx = b.vy = b.speed = 0.0f;
        b.potted = 1;
        p.sink.pocketDrop(i);
      } else {
        b.x = -100.0f;
        b.y = MiddleY;
        b.vx = b.vy = 0.0f;
        p.sink.pocketDrop(0);
      }
      b.spinX = b.spinY = 0.0f;
    }
  });
}

// Stage 2: every ordered pair, outer index i, inner j.
//
// The loop visits exactly the pairs of the full double loop that can pass its
// tests, in its order; the others have no side effects:
// - a pair of resting balls never collides (the routine returns at once and
//   changes nothing), so a resting ball i only meets moving partners; a bit
//   mask of the moving balls follows every collision;
// - the partners of each ball are listed in advance: the balls on the table
//   within 2R + 1 of a moving ball in x and in y (the distance is never
//   below |dx| or |dy| by as much as 1). The collision routine moves only
//   its two balls (back along their paths), whose partners are then listed
//   anew. After a listener ran (it may move any ball) the rest of the step
//   tests every partner.
void collisions(Pass& p) {
  TableState& s = p.s;
  StepSink& out = p.sink;
  const int n = p.n;
  const float R = s.table.radius;
  const float twoR = 2.0f * R;
  auto moving = [](const Ball& b) { return b.vx != 0.0f || b.vy != 0.0f; };
  auto movingBalls = [&] {
    std::uint64_t m = 0;
    for (std::uint64_t l = p.live(); l != 0; l &= l - 1) {
      const int i = std::countr_zero(l);
      if (moving(s.balls[i])) m |= bit(i);
    }
    return m;
  };
  p.recheck();
  std::uint64_t movingMask = movingBalls();
  if (movingMask == 0) return;

  std::uint64_t partners[MaxBalls];
  for (int i = 0; i < n; ++i) partners[i] = 0;
  std::uint64_t withPartners = 0;
  const float reach = twoR + 1.0f;
  auto consider = [&](int i, int j) {
    // A coordinate that is not a number keeps the pair, as it does in the
    // tests below.
    const float dx = s.balls[i].x - s.balls[j].x;
    if (dx > reach || dx < -reach) return;
    const float dy = s.balls[i].y - s.balls[j].y;
    if (dy > reach || dy < -reach) return;
    partners[i] |= bit(j);
    partners[j] |= bit(i);
    withPartners |= bit(i) | bit(j);
  };
  std::uint64_t onTable = 0;
  for (int i = 0; i < n; ++i)
    if (s.balls[i].onTable()) onTable |= bit(i);
  // Many moving balls: a partner within 2R + 1 in both x and y lies in the
  // same or a neighbouring band of width 2R + 1 in both (rounding in the band
  // number is far below the 1 to spare). A y that is not a number matches
  // every band, as such a pair passes the tests below.
  const std::uint64_t movingButOne = movingMask & (movingMask - 1);
  const bool banded = (movingButOne & (movingButOne - 1)) != 0;
  auto& bandX = p.cache.bandX;
  auto& bandY = p.cache.bandY;
  constexpr int Bands = StepCache::Bands;
  const float invWidth = 1.0f / reach;
  auto band = [&](float v) {  // clamping keeps neighbours neighbours
    const float f = (v - OnTableX) * invWidth;
    if (!(f > 0.0f)) return 1;
    return f < static_cast<float>(Bands - 1) ? static_cast<int>(f) + 1 : Bands;
  };
  int xBand[MaxBalls], yBand[MaxBalls];
  std::uint64_t anyY = 0;  // balls whose y is not a number
  auto enter = [&](int i) {
    const Ball& b = s.balls[i];
    xBand[i] = band(b.x);
    yBand[i] = band(b.y);
    bandX[xBand[i]] |= bit(i);
    bandY[yBand[i]] |= bit(i);
    if (b.y != b.y) anyY |= bit(i);
  };
  auto leave = [&](int i) {
    bandX[xBand[i]] &= ~bit(i);
    bandY[yBand[i]] &= ~bit(i);
    anyY &= ~bit(i);
  };
  auto near = [&](int i) {
    const int kx = xBand[i], ky = yBand[i];
    const std::uint64_t ys =
        s.balls[i].y != s.balls[i].y ? onTable : bandY[ky - 1] | bandY[ky] | bandY[ky + 1] | anyY;
    return (bandX[kx - 1] | bandX[kx] | bandX[kx + 1]) & ys & ~bit(i);
  };
  if (banded) {
    for (std::uint64_t o = onTable; o != 0; o &= o - 1) enter(std::countr_zero(o));
    for (std::uint64_t m = movingMask & onTable; m != 0; m &= m - 1) {
      const int i = std::countr_zero(m);
      for (std::uint64_t q = near(i); q != 0; q &= q - 1) consider(i, std::countr_zero(q));
    }
  } else {
    // One or two: each against every ball on the table.
    for (std::uint64_t m = movingMask & onTable; m != 0; m &= m - 1) {
      const int i = std::countr_zero(m);
      for (std::uint64_t o = onTable & ~bit(i); o != 0; o &= o - 1) consider(i, std::countr_zero(o));
    }
  }

  // After the collision routine moved balls i and j back along their
  // paths: their partners anew.
  auto unlist = [&](int i) {
    for (std::uint64_t q = partners[i]; q != 0; q &= q - 1) partners[std::countr_zero(q)] &= ~bit(i);
    partners[i] = 0;
  };
  auto relist = [&](int i) {
    if (onTable >> i & 1) {
      onTable &= ~bit(i);
      if (banded) leave(i);
    }
    if (!s.balls[i].onTable()) return;
    onTable |= bit(i);
    if (banded) {
      enter(i);
      for (std::uint64_t q = near(i); q != 0; q &= q - 1) consider(i, std::countr_zero(q));
    } else {
      for (std::uint64_t o = onTable & ~bit(i); o != 0; o &= o - 1) consider(i, std::countr_zero(o));
    }
  };

  bool listed = true;
  for (int i = 0; i < n; ++i) {
    if (listed) {
      const std::uint64_t rest = withPartners >> i;
      if (rest == 0) break;
      i += std::countr_zero(rest);
    }
    Ball& a = s.balls[i];
    for (int j = 0; j < n; ++j) {
      std::uint64_t rest;
      if (listed) rest = partners[i] >> j;
      else if (movingMask >> i & 1) rest = p.all >> j;
      else rest = movingMask >> j;
      if (rest == 0) break;
      j += std::countr_zero(rest);
      Ball& b = s.balls[j];
      if (a.touchedThisStep && b.touchedThisStep) continue;
      if (j == i) continue;
      const float dx = a.x - b.x;
      if (dx > twoR || dx < -twoR) continue;  // |dx| <= distance, exactly
      if (distance(a.x, a.y, b.x, b.y) > twoR) continue;
      if (!a.onTable() || !b.onTable()) continue;
      const bool hit = collide(a, b, R, out);
      p.cache.dormant &= ~(bit(i) | bit(j));
      p.quiet &= ~(bit(i) | bit(j));
      movingMask &= ~(bit(i) | bit(j));
      if (moving(a)) movingMask |= bit(i);
      if (moving(b)) movingMask |= bit(j);
      if (hit) {
        a.touchedThisStep = 1;
        b.touchedThisStep = 1;
        out.ballContact(i, j);
      }
      if (out.foreignCodeRan) {  // a listener may have moved any ball
        p.recheck();
        movingMask = movingBalls();
        listed = false;
      } else if (listed) {  // the routine moved these two only
        unlist(i);
        unlist(j);
        relist(i);
        relist(j);
      }
    }
  }
  if (banded)  // empty again for the next step
    for (std::uint64_t o = onTable; o != 0; o &= o - 1) leave(std::countr_zero(o));
}

// Stage 4: straight cushions, and stage 5: clearing the jaw flags.
void cushions(Pass& p) {
  TableState& s = p.s;
  const float R = s.table.radius;
  p.forEachLive([&](int i) {
    Ball& b = s.balls[i];
    // cushionCode's own first test, here to spare the call for most balls.
    const bool inside = b.y - R > TableTop && b.y + R < TableBottom && b.x - R > TableLeft && b.x + R < TableRight;
    const int c = inside ? 0 : cushionCode(s.table, b.x, b.y);
    const bool jawHitLastStep = b.jawHitThisStep;
    b.jawHitThisStep = 0;  // stage 5, fused: nothing else reads it before the jaws
    if (c == 0 || !(b.x > CushionTestX)) return;
    p.quiet &= ~bit(i);
    if (jawHitLastStep) return;
    p.sink.cushionTouch(i);
    if ((c == 1 && b.y + b.vy < b.y) || (c == 3 && b.y + b.vy > b.y)) {
      p.sink.sound(400 + soundClass(absf(b.vy) * 1000.0f));
      b.vy = -b.vy;
      b.spinY = -b.spinY;
      b.y = b.y + b.vy;
    }
    if ((c == 2 && b.x + b.vx > b.x) || (c == 4 && b.x + b.vx < b.x)) {
      p.sink.sound(400 + soundClass(absf(b.vx) * 1000.0f));
      b.vx = -b.vx;
      b.spinX = -b.spinX;
      b.x = b.x + b.vx;
    }
    s.cushionOrPocket = true;
  });
}

// Stage 6: the jaw segments lining the pocket openings.
void jaws(Pass& p) {
  TableState& s = p.s;
  const TableGeometry& t = s.table;
  const float R = t.radius;
  p.forEachLive([&](int i) {
    Ball& b = s.balls[i];
    if (b.vx == 0.0f && b.vy == 0.0f) return;
    // Outside every jaw box (the boxes lie in bands along the top and bottom).
    if (b.y >= t.jawFreeTop && b.y <= t.jawFreeBottom) return;
    // Only the boxes of the ball's band and pocket column can hold it; the
    // others fail the box test below, which has no side effects.
    std::uint32_t candidates = 0;
    for (int g = 0; g < t.jawGroupCount; ++g)
      if (b.x > t.jawGroups[g].minX && b.x < t.jawGroups[g].maxX) candidates = t.jawGroups[g].segments;
    candidates &= b.y < t.jawFreeTop ? t.jawTopSegments : ~t.jawTopSegments;
    for (; candidates != 0; candidates &= candidates - 1) {
      const int sg = std::countr_zero(candidates);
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
      p.sink.jawBounce(i);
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
      p.sink.sound(400 + soundClass(vLen * absf(cw) * 1000.0f));
      b.x = b.x + b.vx;
      b.y = b.y + b.vy;
      const float keep = JawKeep + 0.3f * grazing;
      b.vx = b.vx * keep;
      b.vy = b.vy * keep;
      break;
    }
  });
}

// Stages 8 and 9 touch one ball at a time, so they run fused per ball; the
// three passes of stage 9 likewise. touchedThisStep (end of stage 7) is
// cleared here too. Nothing here reports, so no listener runs in between.
//
// Four balls at a time, one per lane: each lane performs exactly the
// operations of one ball, in the same order, on IEEE single precision
// (element-wise add, multiply, divide and square root round as their scalar
// forms do; no lane reads another). Where one ball would take a branch, every
// lane computes both ways and keeps the one its ball would have taken, so a
// value computed for nothing (a division by zero, say) is never kept.
using F4 = float __attribute__((vector_size(16)));
using M4 = std::int32_t __attribute__((vector_size(16)));

inline F4 sqrt4(F4 x) {
#if defined(__SSE2__)
  return reinterpret_cast<F4>(_mm_sqrt_ps(reinterpret_cast<__m128>(x)));
#elif defined(__aarch64__)
  return reinterpret_cast<F4>(vsqrtq_f32(reinterpret_cast<float32x4_t>(x)));
#else
  for (int k = 0; k < 4; ++k) x[k] = fm::sqrt(x[k]);
  return x;
#endif
}
// m ? a : b, lane by lane (m lanes all ones or all zeros).
inline F4 pick(M4 m, F4 a, F4 b) {
  return reinterpret_cast<F4>((reinterpret_cast<M4>(a) & m) | (reinterpret_cast<M4>(b) & ~m));
}
inline F4 splat(float v) { return F4{v, v, v, v}; }

void frictionAndMotion(Pass& p, const PhysicsSettings& physics) {
  const F4 slide = splat(physics.slidingStep);
  const F4 gain = splat(physics.spinGain);
  const F4 decay = splat(physics.rollingDecay);
  const F4 drag = splat(physics.rollingDecay * 0.01f);  // contract::RollingDrag
  const F4 zero = splat(0.0f);
  p.recheck();  // the listener of the middle of the step
  const std::uint64_t mayFallDormant = p.listenerRan ? 0 : p.quiet;
  std::uint64_t unvisited = p.live();
  while (unvisited != 0) {
    int index[4];
    int lanes = 0;
    Ball spare;  // fills the lanes left over; its results are dropped
    Ball* ball[4] = {&spare, &spare, &spare, &spare};
    for (; lanes < 4 && unvisited != 0; ++lanes, unvisited &= unvisited - 1) {
      index[lanes] = std::countr_zero(unvisited);
      ball[lanes] = &p.s.balls[index[lanes]];
    }
    Ball &b0 = *ball[0], &b1 = *ball[1], &b2 = *ball[2], &b3 = *ball[3];
    F4 vx{b0.vx, b1.vx, b2.vx, b3.vx}, vy{b0.vy, b1.vy, b2.vy, b3.vy};
    F4 spinX{b0.spinX, b1.spinX, b2.spinX, b3.spinX}, spinY{b0.spinY, b1.spinY, b2.spinY, b3.spinY};

    // Stage 8: cloth friction turns the difference of velocity and spin into
    // both; not at all when they are equal (rolling or at rest).
    F4 dx = vx - spinX;
    F4 dy = vy - spinY;
    const M4 rubs = (dx != zero) | (dy != zero);
    const F4 len = sqrt4(dx * dx + dy * dy);
    const M4 slides = rubs & (len > slide);  // contract::SlidingScale
    const F4 scale = slide / len;
    dx = pick(slides, dx * scale, dx);
    dy = pick(slides, dy * scale, dy);
    vx = pick(rubs, vx - dx, vx);
    vy = pick(rubs, vy - dy, vy);
    spinX = pick(rubs, spinX + gain * dx, spinX);
    spinY = pick(rubs, spinY + gain * dy, spinY);

    // Stage 9: motion, rolling resistance and the stop test. A ball without
    // velocity only gets its resting speed and loses a spin too small to
    // matter.
    const M4 moves = (vx != zero) | (vy != zero);
    const F4 x = pick(moves, F4{b0.x, b1.x, b2.x, b3.x} + vx, F4{b0.x, b1.x, b2.x, b3.x});
    const F4 y = pick(moves, F4{b0.y, b1.y, b2.y, b3.y} + vy, F4{b0.y, b1.y, b2.y, b3.y});
    const F4 spin = sqrt4(spinX * spinX + spinY * spinY);
    const F4 v = sqrt4(vx * vx + vy * vy);
    const F4 speed = pick(moves, v + splat(SpeedBias), splat(SpeedBias));
    const F4 newVx = vx - vx * decay - (vx / v) * drag;
    // |v| once more, from the new vx and the old vy. It is zero only when
    // both are, and then vy (zero) has nothing to lose.
    const F4 v2 = sqrt4(newVx * newVx + vy * vy);
    const F4 newVy = pick(v2 != zero, vy - vy * decay - (vy / v2) * drag, vy);
    const M4 spinSmall = spin <= splat(StopSpin);
    const M4 stops = moves & (speed <= splat(StopSpeed)) & spinSmall;
    const M4 spinStops = stops | (~moves & ((spinX != zero) | (spinY != zero)) & spinSmall);
    vx = pick(moves, pick(stops, zero, newVx), vx);
    vy = pick(moves, pick(stops, zero, newVy), vy);
    spinX = pick(spinStops, zero, spinX);
    spinY = pick(spinStops, zero, spinY);

    for (int k = 0; k < lanes; ++k) {
      Ball& b = *ball[k];
      b.touchedThisStep = 0;
      b.x = x[k];
      b.y = y[k];
      b.vx = vx[k];
      b.vy = vy[k];
      b.speed = speed[k];
      b.spinX = spinX[k];
      b.spinY = spinY[k];
      // Rested all through the step where nothing captures or touches it: it
      // will do nothing in the next steps either, until something hits it.
      const int i = index[k];
      if ((mayFallDormant >> i & 1) && !moves[k] && b.spinX == 0.0f && b.spinY == 0.0f && b.jawHitThisStep == 0) {
        p.cache.dormant |= bit(i);
        p.cache.seen[i] = {b.x, b.y, b.vx, b.vy, b.speed, b.spinX, b.spinY, b.touchedThisStep, b.jawHitThisStep};
      }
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

void step(TableState& s, const PhysicsSettings& physics, int stepCounter, StepSink& sink, StepCache& cache) {
  Pass p(s, sink, cache);
  pockets(p);
  if (stepCounter >= 0) collisions(p);
  sink.afterCollisions();
  cushions(p);
  jaws(p);
  sink.midStep();
  frictionAndMotion(p, physics);
}

void step(TableState& s, const PhysicsSettings& physics, int stepCounter, StepSink& sink) {
  StepCache fresh;
  step(s, physics, stepCounter, sink, fresh);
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

namespace {
bool atRest(const Ball& b) {
  if (!(b.speed < RestSpeed)) return false;
  return (b.spinX == 0.0f && b.spinY == 0.0f) || length(b.spinX, b.spinY) <= RestSpin;
}
}  // namespace

bool restTest(const TableState& s) {
  for (int i = 0; i < s.table.ballCount; ++i)
    if (!atRest(s.balls[i])) return false;
  return true;
}

bool restTest(const TableState& s, StepCache& cache, StepSink& sink) {
  recheckDormant(s, cache, sink);  // a dormant ball is at rest
  for (std::uint64_t l = (bit(s.table.ballCount) - 1) & ~cache.dormant; l != 0; l &= l - 1)
    if (!atRest(s.balls[std::countr_zero(l)])) return false;
  return true;
}

}  // namespace qv::sim
