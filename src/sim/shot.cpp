/*
 * Plays one shot on a table: ShotRunner::begin saves the balls, resets the shot's flags and
 * launches or places the cue ball, then runToRest steps the physics until the balls rest. Each
 * step reports its events to a ShotSink, which keeps statistics and flags in the shared TableState
 * and passes the events on to the optional listener. A settling pass follows from positions cut to
 * hundredths, the same unit the checksum adds up. begin must precede runToRest; run does both.
 */
#include "shot.h"

#include <cstdio>

#include "contract.h"
#include "fmath.h"
#include "geometry.h"
#include "physics.h"

namespace qv::sim {

namespace {

inline float length(float x, float y) { return fm::sqrt(x * x + y * y); }

// Positions stay as they are. With speed and spin at zero the rest test passes, which is how loop
// ends after an abort.
void stopAll(TableState& s) {
  for (int i = 0; i < s.table.ballCount; ++i) {
    Ball& b = s.balls[i];
    b.vx = b.vy = b.speed = 0.0f;
    b.spinX = b.spinY = 0.0f;
  }
}

// Rotates v about the unit axis k by angle theta (Rodrigues' formula, with the
// sign convention of the three-dimensional renderer).
void rotate(float v[3], const float k[3], float theta) {
  const float c = fm::cos(theta), s = fm::sin(theta);
  const float cross[3] = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]};
  const float dot = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
  for (int i = 0; i < 3; ++i) v[i] = v[i] * c - cross[i] * s + k[i] * dot * (1.0f - c);
}

// Rolling marker of an eight-ball ball drawn by the software renderer.
void advanceMarker(Ball& b, float radius, bool cueBall) {
  if (b.spinX == 0.0f && b.spinY == 0.0f) return;
  const float pLen = length(b.markerX, b.markerY);
  const float r = pLen * fm::sin(angleBetween(b.spinX, b.spinY, 0.0f, 0.0f, b.markerX, b.markerY));
  const float r2 = r * r;
  const float u = r2 > pLen * pLen ? 0.0f : fm::sqrt(pLen * pLen - r2 + 0.00001f);
  // c is half the chord that the marker's track cuts through the ball's disc, at distance r from
  // the centre: radius 5 and r = 3 give 4. The small constant keeps the square root's argument
  // above zero.
  const float c = r2 > radius * radius ? 0.0f : fm::sqrt(radius * radius - r2 + 0.00001f);
  float k = 0.06f * c;
  if (cueBall) {
    // For the cue ball the step also shrinks by sin(acos(ratio)): a ratio of 0.6 gives 0.8. The
    // constant avoids a division by zero when c is 0, and the clamps keep acos within its domain.
    float ratio = u / (c + 0.00001f);
    if (ratio > 1.0f) ratio = 1.0f;
    if (ratio < -1.0f) ratio = -1.0f;
    k = k * fm::sin(fm::acos(ratio));
  }
  const float nx = b.markerX + static_cast<float>(b.hemisphere) * b.spinX * k;
  const float ny = b.markerY + static_cast<float>(b.hemisphere) * b.spinY * k;
  if (length(nx, ny) > radius) {
    b.hemisphere = -b.hemisphere;
  } else {
    b.markerX = nx;
    b.markerY = ny;
  }
}

void advanceAxes(Ball& b) {
  if (b.spinX == 0.0f && b.spinY == 0.0f) return;
  const float spin = length(b.spinX, b.spinY);
  const float k[3] = {b.spinY / spin, -b.spinX / spin, 0.0f};
  rotate(b.axisA, k, 0.07f * spin);
  rotate(b.axisB, k, 0.07f * spin);
}

}  // namespace

// contract::ShotTextBounds
ShotParams parseShotText(std::string_view text) {
  constexpr std::string_view Marker = "smugis:";
  if (const auto at = text.find(Marker); at != std::string_view::npos) text.remove_prefix(at + Marker.size());
  int values[5] = {0, 0, 0, 0, 0};
  bool seen[5] = {false, false, false, false, false};
  int field = 0;
  for (const char ch : text) {
    if (field >= 5) break;
    if (ch == '.') {
      ++field;
    } else if (ch >= '0' && ch <= '9') {
      seen[field] = true;
      const int digit = ch - '0';
      // The test runs before the multiplication, so a long run of digits ends at ShotFieldMax
      // instead of overflowing int. Characters other than digits and dots are skipped: "-5" reads
      // as 5.
      if (values[field] <= (contract::ShotFieldMax - digit) / 10) values[field] = values[field] * 10 + digit;
      else values[field] = contract::ShotFieldMax;
    }
  }
  ShotParams p;
  p.aimX = values[0];
  p.aimY = values[1];
  p.power = values[2] > contract::MaxPower ? contract::MaxPower : values[2];
  // A spin field counts as given when it has a digit or its closing dot. "10.20.30." leaves both
  // spins at the centre, while "10.20.30.." sets spinX to 0 and spinY to the centre.
  p.spinX = seen[3] || field > 3 ? values[3] : SpinCentreX;
  p.spinY = seen[4] || field > 4 ? values[4] : SpinCentreY;
  return p;
}

std::string formatShotText(const ShotParams& p) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "%d.%d.%d.%d.%d.", p.aimX, p.aimY, p.power, p.spinX, p.spinY);
  return buf;
}

float cueSpeedForPower(int power) { return 0.2f * (static_cast<float>(power) * 0.25f); }

// Bookkeeping of one shot's events, then forwarding to the outer listener.
class ShotSink final : public StepSink {
 public:
  ShotSink(TableState& s, ShotListener* l, ShotOrigin origin) : s_(s), l_(l), row_(shooterRow(origin)) {}

  void setStep(int stepCounter) {
    step_ = stepCounter;
    // Can be true only with a listener, which is why afterCollisions and midStep test nothing else
    // before calling it. Steps of the settling pass count too: with 4 steps per frame, -4, 0 and 4
    // are due.
    frameDue_ = l_ && s_.stepsPerFrame > 0 && stepCounter % s_.stepsPerFrame == 0;
  }

  // Every call of the listener is noted (foreignCodeRan): it may change balls.
  void pocketDrop(int ball) override {
    if (ball != 0) s_.cushionOrPocket = true;
    if (l_) listener().pocketDrop(ball);
  }
  void ballContact(int i, int j) override {
    // 0 can stand for "no contact yet", since the cue ball cannot be its own first contact.
    // Contacts between two object balls pass by.
    if (s_.firstTouched == 0 && (i == 0 || j == 0)) {
      s_.firstTouched = i == 0 ? j : i;
      if (l_) listener().firstContact(s_.firstTouched);
    }
    s_.stats[row_].ballContacts += 1;
    if (l_) listener().ballContact(i, j);
  }
  void cushionTouch(int ball) override {
    const Ball& b = s_.balls[ball];
    if (b.vx > 0.0f || b.vy > 0.0f) s_.stats[row_].cushionTouches += 1;
    s_.cushionOrPocket = true;
    if (l_) listener().cushionTouch(ball);
  }
  void jawBounce(int ball) override {
    s_.stats[row_].cushionTouches += 1;
    s_.cushionOrPocket = true;
    if (l_) listener().jawBounce(ball);
  }
  void sound(int id) override {
    if (l_ && !s_.calibrationMode) listener().sound(id);
  }
  void afterCollisions() override {
    if (frameDue_) listener().frameBegin(step_);
  }
  void midStep() override {
    switch (s_.appearance) {
      case Appearance::Marker:
        if (s_.kind() == GameKind::EightBall)
          for (int i = 0; i < s_.ballCount(); ++i) advanceMarker(s_.balls[i], s_.table.radius, i == 0);
        break;
      case Appearance::Axes:
        for (int i = 0; i < s_.ballCount(); ++i) advanceAxes(s_.balls[i]);
        break;
      case Appearance::None:
        break;
    }
    if (l_ && s_.stepsPerPause > 0 && step_ % s_.stepsPerPause == 0) listener().pauseDue(step_);
    if (frameDue_) listener().frameDue(step_);
  }

 private:
  ShotListener& listener() {
    // Listener calls inside a step go through here, so that the step rechecks its resting balls.
    // l_ must not be null.
    foreignCodeRan = true;
    return *l_;
  }

  TableState& s_;
  ShotListener* l_;
  int row_;
  int step_ = 0;
  bool frameDue_ = false;
};

void ShotRunner::begin(ShotOrigin origin, const ShotParams& params) {
  enforceStrictFloatEnvironment();
  physics_ = s_.physics;
  origin_ = origin;
  params_ = params;
  if (params_.power > contract::MaxPower) params_.power = contract::MaxPower;
  if (params_.power < 0) params_.power = 0;
  s_.savedBalls = s_.balls;
  s_.shotConfirmed = false;
  s_.confirmationCount = 0;
  s_.ownPotted = false;
  s_.cushionOrPocket = false;
  s_.shotRunning = true;
  for (int i = 0; i < 7; ++i) s_.colourPottedMask[i] = '0';
  s_.colourPottedMask[7] = '\0';
  if (params_.power != 0) {
    s_.shotCount += 1;
    s_.firstTouched = 0;
    s_.stats[shooterRow(origin)].shots += 1;
  }
  // Called before the cue ball is read, so a position the listener sets now is the one the shot
  // starts from; a foulFlag it sets is cleared again.
  if (listener_) listener_->shotStart(params_);
  s_.foulFlag = false;

  Ball& cue = s_.balls[0];
  const float aimX = static_cast<float>(params_.aimX);
  const float aimY = static_cast<float>(params_.aimY);
  if (params_.power != 0) {
    const float power = static_cast<float>(params_.power);
    const float dist = distance(aimX, aimY, cue.x, cue.y);
    if (dist == 0.0f) {  // contract::NoDirection
      cue.vx = cue.vy = cue.spinX = cue.spinY = 0.0f;
    } else {
      // Direction of length 0.2, scaled below by power / 4: an aim offset of (30, 40) gives (0.12,
      // 0.16), and power 20 makes it (0.6, 0.8). The resulting speed 1 equals
      // cueSpeedForPower(20), so the two must change together.
      cue.vx = (aimX - cue.x) * 0.2f / dist;
      cue.vy = (aimY - cue.y) * 0.2f / dist;
      const float sx = static_cast<float>(params_.spinX);
      const float sy = static_cast<float>(params_.spinY);
      const float cx = static_cast<float>(SpinCentreX);
      const float cy = static_cast<float>(SpinCentreY);
      if (params_.spinX == SpinCentreX && params_.spinY == SpinCentreY) {
        cue.spinX = cue.spinY = 0.0f;
      } else {
        const float a = angleBetween(aimX, aimY, cue.x, cue.y, cue.x + 100.0f, cue.y);
        const float b = angleBetween(sx, sy, cx, cy, cx, cy + 100.0f);
        float reach = distance(sx, sy, cx, cy);
        if (reach > SpinSelectorRadius) reach = SpinSelectorRadius;  // contract::SpinReach
        // The spin has the length 0.003 * reach * power, whatever the angles: reach 10 at power 20
        // gives 0.6.
        cue.spinX = -fm::cos(a + b) * 0.001f * reach * power * 3.0f;
        cue.spinY = -fm::sin(a + b) * 0.001f * reach * power * 3.0f;
      }
      const float scale = power * 0.25f;
      cue.vx = cue.vx * scale;
      cue.vy = cue.vy * scale;
    }
  } else {
    // With power 0 the aim is the cue ball's new place; savedBalls still holds the old one.
    cue.x = aimX;
    cue.y = aimY;
    cue.vx = cue.vy = 0.0f;
  }
  for (int i = 1; i < s_.ballCount(); ++i) {
    Ball& b = s_.balls[i];
    b.vx = b.vy = b.spinX = b.spinY = 0.0f;
  }
  if (listener_ && !s_.calibrationMode) listener_->sound(300 + soundClass(length(cue.vx, cue.vy) * 200.0f));
}

int ShotRunner::loop(int firstStep, bool& aborted) {
  ShotSink sink(s_, listener_, origin_);
  StepCache cache;  // positions were set or reduced since the last loop
  int stepCounter = firstStep;
  int ran = 0;
  for (;;) {
    // begin sets vx and vy but not speed, which the rest test reads, so testing before the first
    // step could end a shot that has just been launched.
    if (ran > 0 && restTest(s_, cache, sink)) break;
    sink.setStep(stepCounter);
    step(s_, physics_, stepCounter, sink, cache);
    ++ran;
    ++stepCounter;
    if (s_.calibrationMode && stepCounter == 200) {
      for (int i = 0; i < s_.ballCount(); ++i) s_.balls[i].vx = s_.balls[i].vy = 0.0f;
      break;
    }
    // A listener aborts by clearing shotRunning. The flag stays false, so the settling pass after
    // an abort normally takes one step and stops again.
    if (!s_.shotRunning || ran >= contract::MaxShotSteps) {
      if (s_.shotRunning) s_.shotRunning = false;  // step cap: same as an abort
      aborted = true;
      stopAll(s_);
      cache.reset();
    }
  }
  return ran;
}

ShotSummary ShotRunner::runToRest() {
  ShotSummary summary;
  summary.params = params_;
  bool aborted = false;
  summary.steps = loop(0, aborted);
  reduceToHundredths(s_);
  if (summary.steps >= 1) {
    // Counters -5 to -1 keep collisions off, so up to five steps let pockets and cushions act on
    // the rounded positions first. This pass may move balls, hence the second cut to hundredths.
    summary.settlingSteps = loop(-5, aborted);
    reduceToHundredths(s_);
  }
  summary.aborted = aborted;
  s_.shotRunning = false;
  return summary;
}

ShotSummary ShotRunner::run(ShotOrigin origin, const ShotParams& params) {
  begin(origin, params);
  return runToRest();
}

// contract::Hundredths
std::int64_t toHundredths(float v) {
  const double d = static_cast<double>(v) * 100.0;  // exact
  if (!(d == d)) return 0;
  // Stays below the int64 maximum of about 9.22e18, so the casts are defined for infinities as
  // well. Halves round away from zero: 0.125 gives 13 and -0.125 gives -13.
  constexpr double Limit = 9.0e18;
  if (d >= Limit) return static_cast<std::int64_t>(Limit);
  if (d <= -Limit) return -static_cast<std::int64_t>(Limit);
  return d < 0.0 ? -static_cast<std::int64_t>(-d + 0.5) : static_cast<std::int64_t>(d + 0.5);
}

float roundToHundredth(float v) {
  if (!(v == v)) return v;
  if (v > 1.0e15f || v < -1.0e15f) return v;  // no hundredths left to cut
  return static_cast<float>(static_cast<double>(toHundredths(v)) / 100.0);
}

std::string formatHundredths(std::int64_t h, char separator) {
  const bool negative = h < 0;
  // Negating in unsigned arithmetic also works for the smallest int64. The sign is printed apart,
  // since -5 has a whole part of 0 and must give -0.05.
  const std::uint64_t m = negative ? 0ull - static_cast<std::uint64_t>(h) : static_cast<std::uint64_t>(h);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s%llu%c%02llu", negative ? "-" : "", static_cast<unsigned long long>(m / 100),
                separator, static_cast<unsigned long long>(m % 100));
  return buf;
}

std::string formatTwoDecimals(float v, char separator) { return formatHundredths(toHundredths(v), separator); }

void reduceToHundredths(TableState& s) {
  for (int i = 0; i < s.table.ballCount; ++i) {
    s.balls[i].x = roundToHundredth(s.balls[i].x);
    s.balls[i].y = roundToHundredth(s.balls[i].y);
  }
}

// contract::Checksum
std::int64_t positionChecksumHundredths(const TableState& s) {
  std::int64_t sum = 0;
  for (int i = 0; i < s.table.ballCount; ++i) sum += toHundredths(s.balls[i].x) + toHundredths(s.balls[i].y);
  return sum;
}

std::string positionChecksum(const TableState& s) { return formatHundredths(positionChecksumHundredths(s)); }

Point respotSearch(const TableState& s, int ball, float x, float y) {
  const float twoR = 2.0f * s.table.radius;
  // Every ball can block at most a stretch of 2 * 2R, so this many steps
  // always find a free place.
  const int limit = 4 * static_cast<int>(twoR + 1.0f) * MaxBalls;
  for (int n = 0; n < limit; ++n) {
    bool occupied = false;
    // The search moves toward larger x alone. With twoR 20 and one ball at x = 100 in the same
    // row, a start at 100 is refused up to 120 and ends at 121.
    for (int j = 0; j < s.table.ballCount && !occupied; ++j)
      occupied = j != ball && distance(s.balls[j].x, s.balls[j].y, x, y) <= twoR;
    if (!occupied) break;
    x = x + 1.0f;
  }
  return {static_cast<float>(fm::truncToInt(x)), static_cast<float>(fm::truncToInt(y))};
}

void respotCueBall(TableState& s) {
  Ball& cue = s.balls[0];
  if (cue.x > 0.0f) return;
  const Point start = cueStart(s.kind());
  const Point p = respotSearch(s, 0, start.x, start.y);
  cue.x = p.x;
  cue.y = p.y;
  cue.vx = cue.vy = cue.spinX = cue.spinY = 0.0f;
}

}  // namespace qv::sim
