/*
 * Produces the ball layout a game starts from, either racked from a seed or given as text. newRack
 * rebuilds the geometry, clears the per-game state, sets the base places and then shifts each ball
 * by rackJitter; the random source affects appearance alone. parsePositions turns text into an
 * array of points, which placeBalls can write into a table whose geometry is already set.
 */
#include "rack.h"

#include <cstdint>

#include "fmath.h"

namespace qv::sim {

namespace {

// Orientation of a ball for the three-dimensional renderer, turned about
// (r2, -r1, 0) by sqrt(r1^2 + r2^2).
void randomAxes(Ball& b, float radius, int r1, int r2) {
  // The two vectors start perpendicular and of length radius; turning both by the same rotation
  // keeps them so.
  b.axisA[0] = 0.0f, b.axisA[1] = 0.0f, b.axisA[2] = radius;
  b.axisB[0] = radius, b.axisB[1] = 0.0f, b.axisB[2] = 0.0f;
  const float f1 = static_cast<float>(r1), f2 = static_cast<float>(r2);
  const float angle = fm::sqrt(f1 * f1 + f2 * f2);
  // Without this exit the axis below would divide zero by zero. newRack passes 0, 0 when it has no
  // random source and so gets the unturned pose.
  if (angle == 0.0f) return;
  // r1 = 3 and r2 = 4 give an angle of 5 radians and the unit axis (0.8, -0.6, 0).
  const float k[3] = {f2 / angle, -f1 / angle, 0.0f};
  const float c = fm::cos(angle), s = fm::sin(angle);
  for (float* v : {b.axisA, b.axisB}) {
    const float cross[3] = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]};
    const float dot = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
    for (int i = 0; i < 3; ++i) v[i] = v[i] * c - cross[i] * s + k[i] * dot * (1.0f - c);
  }
}

}  // namespace

// contract::JitterProduct
float rackJitter(int seed, int k) {
  const float e = 1.0f / static_cast<float>(k + 3);
  const float f = static_cast<float>(fm::pow(static_cast<double>(seed) * 20.0, static_cast<double>(e)));
  // A float has 24 significant bits and 10000000 needs 24, so the product fits the 53 bits of a
  // double. What is kept next are the fourth to seventh decimals of f: 2.7144177 would give
  // 27144177, then 4177, then 0.4177.
  const double scaled = static_cast<double>(f) * 10000000.0;  // exact
  const auto m = static_cast<std::int64_t>(scaled) % 10000;
  return static_cast<float>(m) / 10000.0f;
}

void newRack(TableState& s, GameKind kind, int seed, const RandomInt& random) {
  s.table = makeTableGeometry(kind);
  const TableGeometry& t = s.table;
  const int n = t.ballCount;

  s.stats = {};
  s.shotRunning = false;
  s.shotConfirmed = true;
  s.endResult = 0;
  s.shotCount = 0;
  s.myScore = s.opponentScore = 0;
  s.objectiveGroup = 1;
  s.observerSlots = {};
  s.pottedCounter = 0;
  s.myGroup = 0;
  s.firstTouched = 0;
  s.foulFlag = false;
  s.cushionOrPocket = false;
  s.ownPotted = false;
  s.foulReason.clear();
  s.observerGroup = 0;
  s.observerTurn = 1;
  for (int i = 0; i < 7; ++i) s.colourPottedMask[i] = '0';
  if (kind == GameKind::Snooker) s.cueToD = true;
  s.rackSeed = seed;

  s.balls = BallArray{};
  const float px = static_cast<float>(static_cast<int>(TableLeft + 700.0f));
  const float py = static_cast<float>(static_cast<int>(TableTop + (kind == GameKind::Snooker ? 156.0f : 151.0f)));
  const float cs = t.rackColumnStep, rs = t.rackRowStep, off = 2.0f;

  struct Place {
    int index;
    float columns;  // how many column steps left of the base column
    float rows;     // row steps below the top row
    bool odd;       // odd columns carry the offset
  };
  static constexpr Place Triangle[15] = {
      {1, 0, 0, false},    {2, 0, 1, false},    {5, 0, 2, false},    {3, 0, 3, false},    {4, 0, 4, false},
      {6, 1, 0.5f, true},  {7, 1, 1.5f, true},  {8, 1, 2.5f, true},  {9, 1, 3.5f, true},  {10, 2, 1, false},
      {11, 2, 2, false},   {12, 2, 3, false},   {13, 3, 1.5f, true}, {14, 3, 2.5f, true}, {15, 4, 2, true},
  };
  // Ball 8 lands at px - cs, py + 2.5 * rs + 2. The odd flag, not the column number, decides about
  // the offset: ball 15 in column 4 has it as well.
  for (const Place& p : Triangle) {
    Ball& b = s.balls[p.index];
    b.x = px - p.columns * cs;
    b.y = py + p.rows * rs + (p.odd ? off : 0.0f);
  }
  const Point cue = cueStart(kind);
  s.balls[0].x = cue.x;
  s.balls[0].y = cue.y;
  if (kind == GameKind::Snooker) {
    for (int i = 16; i <= 21; ++i) {
      const Point spot = snookerSpot(i);
      s.balls[i].x = spot.x;
      s.balls[i].y = spot.y;
    }
  }

  for (int i = 0; i < n; ++i) {
    Ball& b = s.balls[i];
    // Before truncation the jitter moves a coordinate by -1 up to just under +1: from 700, a
    // jitter of 0.25 gives 699.5 and so 699, while 0.5 gives 700. x uses the indices 0 to n - 1
    // and y 2n to 3n - 1, so no two coordinates share one.
    b.x = static_cast<float>(fm::truncToInt(2.0f * rackJitter(seed, i) + b.x - 1.0f));
    b.y = static_cast<float>(fm::truncToInt(2.0f * rackJitter(seed, 2 * n + i) + b.y - 1.0f));
  }

  // Appearance: random, never shared between clients.
  for (int i = 0; i < n; ++i) {
    Ball& b = s.balls[i];
    b.hemisphere = 1;
    if (random) {
      b.markerX = static_cast<float>(random(13) - 7);
      b.markerY = static_cast<float>(random(13) - 7);
      randomAxes(b, t.radius, random(1000) - 500, random(1000) - 500);
    } else {
      randomAxes(b, t.radius, 0, 0);
    }
  }
  if (random && random(2) == 1) s.balls[0].hemisphere = -1;
}

}  // namespace qv::sim

namespace qv::sim {

// Balls from index count on keep their coordinates but are stopped too, and their potted state is
// worked out again from where they lie. Ball 0 is never marked as potted.
void placeBalls(TableState& s, const Point* positions, int count) {
  s.pottedCounter = 0;
  for (int i = 0; i < s.table.ballCount; ++i) {
    Ball& b = s.balls[i];
    if (i < count) {
      b.x = positions[i].x;
      b.y = positions[i].y;
    }
    b.vx = b.vy = b.speed = b.spinX = b.spinY = 0.0f;
    b.potted = 0;
    if (i != 0 && !b.onTable()) {
      b.potted = 1;
      s.pottedCounter += 1;
    }
  }
}

namespace {

// Parses one decimal number with "." or "," as separator; the whole token
// must be a number.
bool parseNumber(std::string_view token, float& out) {
  if (token.empty() || token.size() > 32) return false;
  std::size_t i = 0;
  bool negative = false;
  if (token[i] == '-' || token[i] == '+') negative = token[i++] == '-';
  std::int64_t whole = 0;
  std::int64_t frac = 0;
  std::int64_t fracScale = 1;
  bool digits = false, separator = false;
  for (; i < token.size(); ++i) {
    const char c = token[i];
    if (c >= '0' && c <= '9') {
      digits = true;
      if (!separator) {
        whole = whole * 10 + (c - '0');
        if (whole > 100000) return false;  // far outside any table
      } else if (fracScale < 1'000'000'000) {
        frac = frac * 10 + (c - '0');
        fracScale *= 10;
      }
    } else if ((c == '.' || c == ',') && !separator) {
      separator = true;
    } else {
      return false;
    }
  }
  if (!digits) return false;
  // -12,25 arrives here as whole 12, frac 25 and fracScale 100. The sign is applied last, so that
  // -0.5 keeps it although its whole part is 0.
  const double v = static_cast<double>(whole) + static_cast<double>(frac) / static_cast<double>(fracScale);
  out = static_cast<float>(negative ? -v : v);
  return true;
}

}  // namespace

std::string parsePositions(std::string_view text, int ballCount, Point* out) {
  int count = 0;
  int lineNo = 0;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    ++lineNo;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty() || line.front() == '#') continue;
    const auto gap = line.find_first_of(" \t");
    if (gap == std::string_view::npos)
      return "line " + std::to_string(lineNo) + ": expected two numbers \"x y\"";
    std::string_view xs = line.substr(0, gap);
    // Everything after the gap goes to ys, so a third number leaves a blank inside it and
    // parseNumber refuses the line.
    std::string_view ys = line.substr(gap);
    while (!ys.empty() && (ys.front() == ' ' || ys.front() == '\t')) ys.remove_prefix(1);
    float x = 0, y = 0;
    if (!parseNumber(xs, x) || !parseNumber(ys, y))
      return "line " + std::to_string(lineNo) + ": expected two numbers \"x y\"";
    // Tested before the write, so out needs room for ballCount points and no more. After an error
    // it may hold the points read so far.
    if (count >= ballCount)
      return "line " + std::to_string(lineNo) + ": more than " + std::to_string(ballCount) + " balls";
    out[count++] = Point{x, y};
  }
  if (count != ballCount)
    return "expected " + std::to_string(ballCount) + " lines \"x y\", found " + std::to_string(count);
  return {};
}

}  // namespace qv::sim
