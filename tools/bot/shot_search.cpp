#include "shot_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <tuple>
#include <vector>

#include "rules/eight_ball.h"
#include "rules/shot_end.h"
#include "rules/snooker.h"

namespace qv::bot {
namespace {

using sim::GameKind;
using sim::IntPoint;
using sim::ShotParams;
using sim::TableState;

// The heuristics below steer the search only; every candidate is judged by
// the real simulation and rules, so plain doubles are good enough here.
struct Vec {
  double x = 0, y = 0;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator*(Vec a, double k) { return {a.x * k, a.y * k}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double length(Vec a) { return std::sqrt(dot(a, a)); }
Vec unit(Vec a) {
  const double l = length(a);
  return l > 0 ? a * (1.0 / l) : Vec{1, 0};
}
Vec perpendicular(Vec a) { return {-a.y, a.x}; }

double segmentDistance(Vec p, Vec a, Vec b) {
  const Vec ab = b - a;
  const double l2 = dot(ab, ab);
  double t = l2 > 0 ? dot(p - a, ab) / l2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return length(p - (a + ab * t));
}

Vec ballAt(const TableState& s, int i) { return {static_cast<double>(s.balls[i].x), static_cast<double>(s.balls[i].y)}; }

// The cloth's edges in the heuristics' doubles.
constexpr double Left = static_cast<double>(sim::TableLeft);
constexpr double Right = static_cast<double>(sim::TableRight);
constexpr double Top = static_cast<double>(sim::TableTop);
constexpr double Bottom = static_cast<double>(sim::TableBottom);
double radiusOf(const TableState& s) { return static_cast<double>(s.table.radius); }

// Strokes: powers from soft to a full break. How far a lone cue ball rolls
// grows with the square of the power: power 12 takes it about 550 units.
constexpr std::array<int, 11> Powers = {5, 7, 9, 12, 15, 19, 25, 35, 50, 70, 95};
constexpr double ReachAt12 = 550.0;
double reach(int power) { return ReachAt12 * (power / 12.0) * (power / 12.0); }
int powerIndexFor(double distance) {
  for (int i = 0; i < static_cast<int>(Powers.size()); ++i)
    if (reach(Powers[i]) >= distance) return i;
  return static_cast<int>(Powers.size()) - 1;
}

// Spin points as offsets from the selector's centre: even in both axes, so x
// stays even and y odd like the points the selector snaps to, and all within
// its reach. Negative y is above the centre (follow), positive below (draw).
struct Spin {
  int dx = 0, dy = 0;
};
constexpr Spin NoSpin{0, 0};
constexpr Spin FollowSpin{0, -12};
constexpr Spin DrawSpin{0, 12};
constexpr Spin StrongDraw{0, 16};
constexpr Spin LeftSide{-10, 0};
constexpr Spin RightSide{10, 0};

// How widely each strength looks.
struct Budget {
  int placements;     // cue-ball spots tried with the cue ball in hand
  int powersPerLine;  // powers per pot line in the first pass
  int maxLines;       // pot lines in the first pass, over all spots
  int safetyTargets;  // balls tried for safeties and plain hits
  bool thinHits;      // also glancing hits on the side of a ball
  int refineTop;      // best candidates tried again with other powers and spins
  bool sideSpin;
  int maxEvaluated;   // the hard bound on simulated candidates
  int timeMs;         // with a clock
};
Budget budgetFor(int strength) {
  switch (strength) {
    case 0: return {2, 1, 40, 8, false, 0, false, 60, 250};
    case 1: return {5, 2, 16, 6, true, 3, false, 150, 320};
    default: return {14, 4, 80, 15, true, 8, true, 1200, 950};
  }
}

bool onTable(const TableState& s, int i) { return s.balls[i].onTable(); }

// The balls the player to move may hit first. `own`: from the view of the
// player whose view `s` is; otherwise from the opponent's.
std::vector<int> legalTargets(const TableState& s, bool own) {
  std::vector<int> out;
  const int n = s.ballCount();
  if (s.kind() == GameKind::Snooker) {
    const int on = s.objectiveGroup;
    for (int i = 1; i < n; ++i) {
      if (!onTable(s, i)) continue;
      const int g = sim::groupOf(GameKind::Snooker, i);
      if ((on == 1 && g == 1) || (on == 0 && g >= 2) || (on >= 2 && g == on)) out.push_back(i);
    }
  } else {
    const int g = own ? s.myGroup : sim::oppositeGroup(s.myGroup);
    for (int i = 1; i < n; ++i) {
      if (!onTable(s, i) || i == rules::BlackBall) continue;
      if (g == 0 || sim::groupOf(GameKind::EightBall, i) == g) out.push_back(i);
    }
    if (out.empty() && onTable(s, rules::BlackBall)) out.push_back(rules::BlackBall);
  }
  if (out.empty())  // nothing the rules allow (a finished table): anything left
    for (int i = 1; i < n; ++i)
      if (onTable(s, i)) out.push_back(i);
  return out;
}

// No ball but those skipped has its centre within `clearance` of the segment.
bool pathClear(const TableState& s, Vec a, Vec b, int skipA, int skipB, double clearance) {
  for (int i = 0; i < s.ballCount(); ++i) {
    if (i == skipA || i == skipB || !onTable(s, i)) continue;
    if (segmentDistance(ballAt(s, i), a, b) < clearance) return false;
  }
  return true;
}

// Where the cue ball's centre may be: on the cloth, clear of the cushions.
bool onCloth(const TableState& s, Vec p) {
  const double R = radiusOf(s);
  return p.x >= Left + R && p.x <= Right - R && p.y >= Top + R && p.y <= Bottom - R;
}

// A pot of ball `target` into pocket `pocket` for a cue ball at `cue`.
struct PotLine {
  int target = 0;
  int pocket = 0;
  Vec ghost;      // the cue ball's centre at contact
  double ease = 0;  // 0 ... 1, higher is easier
  double distance = 0;  // what the stroke must carry: cue to ghost plus the object ball's run, cut allowed for
};

// The object ball's run to a pocket: clear and coming in at an angle the
// pocket takes. Returns the unit vector from the pocket to the ball.
std::optional<Vec> objectPath(const TableState& s, int target, int pocket) {
  const Vec b = ballAt(s, target);
  const Vec p{static_cast<double>(s.table.pockets[pocket].x), static_cast<double>(s.table.pockets[pocket].y)};
  const Vec run = p - b;
  // Middle pockets take balls coming in no flatter than about 50 degrees.
  if ((pocket == 1 || pocket == 4) && std::abs(run.x) > std::abs(run.y) * 1.2) return std::nullopt;
  if (!pathClear(s, b, p, target, 0, 2.0 * radiusOf(s))) return std::nullopt;
  return unit(b - p);
}

std::optional<PotLine> potLine(const TableState& s, Vec cue, int target, int pocket) {
  const std::optional<Vec> back = objectPath(s, target, pocket);
  if (!back) return std::nullopt;
  const double R = radiusOf(s);
  const Vec b = ballAt(s, target);
  const Vec p{static_cast<double>(s.table.pockets[pocket].x), static_cast<double>(s.table.pockets[pocket].y)};
  PotLine l;
  l.target = target;
  l.pocket = pocket;
  l.ghost = b + *back * (2.0 * R);
  if (!onCloth(s, l.ghost)) return std::nullopt;
  const Vec toGhost = l.ghost - cue;
  const double d1 = length(toGhost);
  if (d1 < 1.0) return std::nullopt;
  const double cut = dot(unit(toGhost), *back * -1.0);
  if (cut < 0.2) return std::nullopt;  // thinner than about 78 degrees
  if (!pathClear(s, cue, l.ghost, 0, target, 2.0 * R)) return std::nullopt;
  const double d2 = length(p - b);
  l.ease = cut * cut * std::max(0.15, 1.0 - (d1 + d2) / 1400.0);
  l.distance = d1 + d2 / (cut * cut);
  return l;
}

// How good a table is for the player to move with the cue ball at `cue`:
// the easiest straight pot and how many legal balls have one.
struct Chances {
  double best = 0;
  int balls = 0;
};
Chances potChances(const TableState& s, Vec cue, const std::vector<int>& targets) {
  Chances c;
  for (int t : targets) {
    double bestHere = 0;
    for (int p = 0; p < sim::PocketCount; ++p)
      if (const std::optional<PotLine> l = potLine(s, cue, t, p)) bestHere = std::max(bestHere, l->ease);
    if (bestHere > 0) ++c.balls;
    c.best = std::max(c.best, bestHere);
  }
  return c;
}

// The integer aim point in the area a pointer can press whose direction from
// the cue ball is nearest to `dir`: the farther the point, the finer the
// direction an integer point can give.
std::optional<IntPoint> aimPoint(const TableState& s, Vec cue, Vec dir) {
  dir = unit(dir);
  const double start = 2.0 * radiusOf(s) + 3.0;
  double bestError = std::numeric_limits<double>::infinity();
  std::optional<IntPoint> best;
  for (double d = start; d < 1200.0; d += 1.0) {
    const Vec q = cue + dir * d;
    if (!sim::inTableArea(static_cast<float>(q.x), static_cast<float>(q.y))) {
      if (d > start) break;
      continue;
    }
    const IntPoint ip{static_cast<int>(std::lround(q.x)), static_cast<int>(std::lround(q.y))};
    if (ip.x < 0 || ip.y < 0 || !sim::inTableArea(static_cast<float>(ip.x), static_cast<float>(ip.y))) continue;
    const Vec v = Vec{static_cast<double>(ip.x), static_cast<double>(ip.y)} - cue;
    const double len = length(v);
    if (len <= start - 1.0) continue;
    const double error = std::abs(v.x * dir.y - v.y * dir.x) / len;
    if (error < bestError) {
      bestError = error;
      best = ip;
    }
  }
  return best;
}

// A mixing hash for the seed's tie-breaks.
std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 29;
  return h;
}

// A direction to strike in from one cue-ball position.
struct Line {
  int place = -1;  // index of the cue-ball spot; -1 where the cue ball lies
  IntPoint aim;
  double prior = 0;    // how promising it looks before simulating: pots first
  int powerIndex = 0;  // the power that should just carry it
  bool pot = false;
};

// A stroke along a line.
struct Candidate {
  int line = 0;
  int power = 0;
  Spin spin;
};

struct Result {
  bool done = false;
  double score = -std::numeric_limits<double>::infinity();
  bool potKept = false;  // potted legally and keeps the turn, or won
  bool legal = false;    // no foul and not lost
};

class Search {
 public:
  Search(const TableState& s, const SearchOptions& o) : s_(s), o_(o), budget_(budgetFor(o.strength)) {
    base_ = s;
    // The rules only ask whether the opponent is known; nothing reads names.
    base_.ownNick.clear();
    if (!base_.opponentNick.empty()) base_.opponentNick = "-";
    base_.observerSlots = {};
    base_.foulReason.clear();
    base_.appearance = sim::Appearance::None;
    // Nothing is drawn or waited for: no frame or pause calls, so resting
    // balls stay asleep through the whole shot.
    base_.stepsPerFrame = 0;
    base_.stepsPerPause = 0;
    base_.shotRunning = false;
    scratch_ = base_;
    if (o.nowMs) startMs_ = o.nowMs();
  }

  BotShot run();

 private:
  // The search has used up `share` of its candidates or of its time.
  bool outOfTime(double share = 1.0) const {
    if (evaluated_ >= static_cast<int>(budget_.maxEvaluated * share)) return true;
    return o_.nowMs && evaluated_ > 0 && static_cast<double>(o_.nowMs() - startMs_) >= budget_.timeMs * share;
  }
  Vec cueAt(int place) const {
    if (place < 0) return ballAt(s_, 0);
    return {static_cast<double>(spots_[place].x), static_cast<double>(spots_[place].y)};
  }
  void chooseSpots();
  void addLines(int place);
  void addLine(int place, Vec dir, double prior, double distance, bool pot);
  Result evaluate(const Candidate& c);
  double judge(const rules::ShotOutcome& out) const;
  ShotParams paramsOf(const Candidate& c) const;

  const TableState& s_;
  const SearchOptions& o_;
  Budget budget_;
  TableState base_;
  TableState scratch_;
  std::int64_t startMs_ = 0;
  int evaluated_ = 0;
  std::vector<IntPoint> spots_;
  std::vector<Line> lines_;
  std::set<std::tuple<int, int, int, int, int, int>> tried_;
  bool breakShot_ = false;
};

// Spots for the cue ball in hand: behind the ghost ball of straight pots at a
// few distances, and a grid over the table (the placing rule keeps the ones
// allowed: the home zone or the D at the break). The best by the chances
// they give are kept, no two closer than a ball's width.
void Search::chooseSpots() {
  const double R = radiusOf(s_);
  const std::vector<int> targets = legalTargets(s_, true);
  std::vector<IntPoint> raw;
  for (int t : targets)
    for (int p = 0; p < sim::PocketCount; ++p) {
      const std::optional<Vec> back = objectPath(s_, t, p);
      if (!back) continue;
      const Vec ghost = ballAt(s_, t) + *back * (2.0 * R);
      for (double d : {20.0, 55.0, 110.0, 180.0}) {
        const Vec q = ghost + *back * d;
        raw.push_back({static_cast<int>(std::lround(q.x)), static_cast<int>(std::lround(q.y))});
      }
    }
  const bool snooker = s_.kind() == GameKind::Snooker;
  const int step = snooker && s_.cueToD ? 11 : 37;
  for (int x = static_cast<int>(Left + R) + 2; x < Right - R; x += step)
    for (int y = static_cast<int>(Top + R) + 2; y < Bottom - R; y += step) raw.push_back({x, y});
  const sim::Point start = sim::cueStart(s_.kind());
  raw.push_back({static_cast<int>(start.x), static_cast<int>(start.y)});

  struct Rated {
    IntPoint spot;
    double rating;
  };
  std::vector<Rated> rated;
  for (const IntPoint& q : raw) {
    const std::optional<sim::Point> t = sim::dragTarget(s_, static_cast<float>(q.x), static_cast<float>(q.y));
    if (!t || t->x != static_cast<float>(q.x) || t->y != static_cast<float>(q.y)) continue;
    const Vec v{static_cast<double>(q.x), static_cast<double>(q.y)};
    const Chances c = potChances(s_, v, targets);
    double rating = c.best + 0.05 * std::min(c.balls, 4);
    if (c.balls == 0) {
      // No straight pot from here (the break, a crowded table): a clear
      // hit on some legal ball is what counts.
      for (int t2 : targets)
        if (pathClear(s_, v, ballAt(s_, t2), 0, t2, 2.0 * R)) rating += 0.001;
      if (q.x == static_cast<int>(start.x) && q.y == static_cast<int>(start.y)) rating += 0.01;
    }
    rated.push_back({q, rating});
  }
  std::stable_sort(rated.begin(), rated.end(), [](const Rated& a, const Rated& b) { return a.rating > b.rating; });
  for (const Rated& r : rated) {
    if (static_cast<int>(spots_.size()) >= budget_.placements) break;
    bool close = false;
    for (const IntPoint& q : spots_)
      if (std::hypot(q.x - r.spot.x, q.y - r.spot.y) < 2.0 * R) close = true;
    if (!close) spots_.push_back(r.spot);
  }
}

void Search::addLine(int place, Vec dir, double prior, double distance, bool pot) {
  const std::optional<IntPoint> aim = aimPoint(s_, cueAt(place), dir);
  if (!aim) return;
  Line l;
  l.place = place;
  l.aim = *aim;
  l.prior = prior;
  l.powerIndex = breakShot_ && !pot ? static_cast<int>(Powers.size()) - 1 : powerIndexFor(distance * 1.3 + 40.0);
  l.pot = pot;
  lines_.push_back(l);
}

// The strokes worth simulating from one cue-ball position: every straight pot
// by how easy it looks, then plain and glancing hits on the legal balls (the
// safeties), and off one cushion when no legal ball can be hit directly.
void Search::addLines(int place) {
  const double R = radiusOf(s_);
  const Vec cue = cueAt(place);
  std::vector<int> targets = legalTargets(s_, true);
  for (int t : targets)
    for (int p = 0; p < sim::PocketCount; ++p)
      if (const std::optional<PotLine> l = potLine(s_, cue, t, p))
        addLine(place, l->ghost - cue, 1.0 + l->ease, l->distance, true);

  // Safeties: the nearest legal balls first.
  std::stable_sort(targets.begin(), targets.end(), [&](int a, int b) {
    return length(ballAt(s_, a) - cue) < length(ballAt(s_, b) - cue);
  });
  if (static_cast<int>(targets.size()) > budget_.safetyTargets) targets.resize(budget_.safetyTargets);
  // Full and glancing hits: the cue ball's centre at contact lies 2R from
  // the ball's, `k` radii to the side. A ball hidden behind others for a full
  // hit may still be clipped on one side (a pack of reds).
  std::vector<double> sides = {0.0, 1.6, -1.6};
  if (budget_.thinHits) sides.insert(sides.end(), {0.9, -0.9});
  bool anyClear = false;
  for (int t : targets) {
    const Vec b = ballAt(s_, t);
    const Vec to = b - cue;
    const double d = length(to);
    const Vec dir = unit(to);
    const Vec side = perpendicular(dir);
    bool clearHere = false;
    for (double k : sides) {
      const Vec contact = b - dir * std::sqrt((4.0 - k * k) * R * R) + side * (k * R);
      if (!pathClear(s_, cue, contact, 0, t, 2.0 * R)) continue;
      clearHere = true;
      // Enough to reach the ball and send something on to a cushion.
      addLine(place, contact - cue, (k == 0.0 ? 0.5 : 0.45) - d / 10000.0, d + (k == 0.0 ? 250.0 : 150.0), false);
    }
    // Hidden: straight at it all the same (a ball in the way may glance off).
    if (!clearHere) addLine(place, to, 0.1 - d / 10000.0, d + 250.0, false);
    anyClear = anyClear || clearHere;
  }
  if (!anyClear) {
    // Snookered: off one cushion, aiming at the ball's mirror image in the
    // line the cue ball's centre bounces on.
    const double left = Left + R, right = Right - R;
    const double top = Top + R, bottom = Bottom - R;
    for (int t : targets) {
      const Vec b = ballAt(s_, t);
      for (const Vec m : {Vec{b.x, 2 * top - b.y}, Vec{b.x, 2 * bottom - b.y}, Vec{2 * left - b.x, b.y},
                          Vec{2 * right - b.x, b.y}})
        addLine(place, m - cue, 0.3, length(m - cue) + 200.0, false);
    }
  }
}

ShotParams Search::paramsOf(const Candidate& c) const {
  const Line& l = lines_[c.line];
  ShotParams p;
  p.aimX = l.aim.x;
  p.aimY = l.aim.y;
  p.power = c.power;
  p.spinX = sim::SpinCentreX + c.spin.dx;
  p.spinY = sim::SpinCentreY + c.spin.dy;
  return p;
}

Result Search::evaluate(const Candidate& c) {
  const Line& l = lines_[c.line];
  const ShotParams p = paramsOf(c);
  Result r;
  if (!tried_.insert({l.place, p.aimX, p.aimY, p.power, p.spinX, p.spinY}).second) return r;
  scratch_ = base_;
  if (l.place >= 0) {
    scratch_.balls[0].x = static_cast<float>(spots_[l.place].x);
    scratch_.balls[0].y = static_cast<float>(spots_[l.place].y);
  }
  const rules::ShotOutcome out = rules::playShot(scratch_, sim::ShotOrigin::Own, p, {});
  ++evaluated_;
  r.done = true;
  r.score = judge(out);
  const bool lost = scratch_.endResult == 2;
  r.legal = !out.verdict.foul && !lost;
  r.potKept = scratch_.endResult == 1 || (r.legal && scratch_.myTurn && scratch_.endResult == 0);
  // The seed decides between strokes that come out (nearly) alike.
  std::uint64_t h = mix(o_.seed, static_cast<std::uint64_t>(l.place + 1));
  for (int v : {p.aimX, p.aimY, p.power, p.spinX, p.spinY}) h = mix(h, static_cast<std::uint64_t>(v));
  r.score += static_cast<double>(h % 1000) / 1000.0;
  return r;
}

// The worth of a table after a stroke for the bot: winning best, losing
// worst, fouls bad (in snooker by their points), pots and the turn good, and
// from strength 1 what the next shot looks like: the bot's own chances when
// it plays on, the opponent's when it does not.
double Search::judge(const rules::ShotOutcome& out) const {
  const TableState& a = scratch_;
  if (a.endResult == 1) return 100000.0;
  if (a.endResult == 2) return -100000.0;
  const bool foul = out.verdict.foul;
  const bool look = o_.strength >= 1;
  double score = 0;
  if (a.kind() == GameKind::Snooker) {
    score += 12.0 * out.verdict.points - 12.0 * out.verdict.penalty;
    if (foul) score -= 80.0;
  } else {
    const int g = a.myGroup;
    if (g != 0) {
      int own = 0, theirs = 0;
      for (int i = 1; i < a.ballCount(); ++i) {
        if (s_.balls[i].onTable() && !a.balls[i].onTable()) {
          const int gi = sim::groupOf(GameKind::EightBall, i);
          if (gi == g) ++own;
          else if (gi == sim::oppositeGroup(g)) ++theirs;
        }
      }
      score += 25.0 * own - 15.0 * theirs;
    }
    if (foul) score -= 300.0;
  }
  const Vec cue = ballAt(a, 0);
  if (!foul && a.myTurn) {
    score += 150.0;
    if (look) {
      const Chances c = potChances(a, cue, legalTargets(a, true));
      score += 60.0 * c.best + 10.0 * std::min(c.balls, 3);
    }
  } else if (look) {
    if (!foul || a.kind() == GameKind::Snooker) {
      const Chances c = potChances(a, cue, legalTargets(a, false));
      score -= 50.0 * c.best + 8.0 * std::min(c.balls, 3);
    }
  }
  return score;
}

BotShot Search::run() {
  const bool snooker = s_.kind() == GameKind::Snooker;
  // The eight-ball break wants a full stroke into the rack.
  breakShot_ = !snooker && s_.onlineGame && s_.shotCount == 0;
  if (s_.foulFlag) chooseSpots();
  if (spots_.empty()) {
    addLines(-1);
  } else {
    for (int i = 0; i < static_cast<int>(spots_.size()); ++i) addLines(i);
  }

  // First pass: each line at the power that should carry it (and the next
  // ones up), best lines first.
  std::vector<Candidate> first;
  {
    std::vector<int> order(lines_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return lines_[a].prior > lines_[b].prior; });
    int potLines = 0;
    for (int li : order) {
      const Line& l = lines_[li];
      if (l.pot && ++potLines > budget_.maxLines) continue;
      const int last = static_cast<int>(Powers.size()) - 1;
      const int count = l.pot ? budget_.powersPerLine : std::max(1, budget_.powersPerLine / 2);
      for (int k = 0; k < count; ++k) {
        // The carrying power, then one up, one down, two up.
        constexpr std::array<int, 4> Offsets = {0, 1, -1, 2};
        const int pi = std::clamp(l.powerIndex + Offsets[static_cast<std::size_t>(k % 4)], 0, last);
        first.push_back({li, Powers[static_cast<std::size_t>(pi)], NoSpin});
      }
      if (!l.pot && breakShot_) first.push_back({li, Powers[static_cast<std::size_t>(last - 1)], NoSpin});
    }
  }

  Candidate bestC{};
  Result best;
  std::optional<Candidate> firstPot, firstLegal;
  std::vector<std::pair<Result, Candidate>> done;
  auto consider = [&](const Candidate& c) {
    const Result r = evaluate(c);
    if (!r.done) return r;
    done.push_back({r, c});
    if (r.score > best.score) {
      best = r;
      bestC = c;
    }
    if (r.legal && !firstLegal) firstLegal = c;
    if (r.potKept && !firstPot) firstPot = c;
    return r;
  };

  // A third of the search is kept for trying the best strokes again (at
  // strength 0 only when nothing legal turned up).
  const double firstShare = 2.0 / 3.0;
  for (const Candidate& c : first) {
    if (outOfTime(firstShare)) break;
    // The first sensible stroke is enough at strength 0: a pot, or once the
    // pots are tried, a legal hit.
    const Result r = consider(c);
    if (o_.strength == 0 && (r.potKept || (firstLegal && !lines_[c.line].pot))) break;
  }

  const bool rescue = o_.strength == 0 && !firstLegal;
  const int refineTop = rescue ? 3 : budget_.refineTop;
  if (refineTop > 0) {
    // Second pass: the best strokes so far with other powers and spins.
    std::stable_sort(done.begin(), done.end(),
                     [](const auto& a, const auto& b) { return a.first.score > b.first.score; });
    std::vector<int> refineLines;
    for (const auto& [r, c] : done) {
      if (static_cast<int>(refineLines.size()) >= refineTop) break;
      if (r.score < -50000.0) break;
      if (std::find(refineLines.begin(), refineLines.end(), c.line) == refineLines.end()) refineLines.push_back(c.line);
    }
    std::vector<Spin> spins = {NoSpin};
    if (!rescue) spins.insert(spins.end(), {FollowSpin, DrawSpin});
    if (budget_.sideSpin) spins.insert(spins.end(), {StrongDraw, LeftSide, RightSide});
    bool found = false;
    for (std::size_t i = 0; i < refineLines.size() && !found; ++i) {
      const int li = refineLines[i];
      const int base = lines_[li].powerIndex;
      std::vector<int> powers;
      for (int d : {0, 1, -1, 2, 3, -2, 4})
        if (base + d >= 0 && base + d < static_cast<int>(Powers.size())) powers.push_back(Powers[base + d]);
      for (const Spin& sp : spins)
        for (int pw : powers) {
          if (found || outOfTime()) break;
          found = consider({li, pw, sp}).legal && rescue;
        }
    }
  }
  if (o_.strength == 0) {
    if (firstPot) bestC = *firstPot;
    else if (firstLegal) bestC = *firstLegal;
  }

  BotShot shot;
  shot.evaluated = evaluated_;
  if (!best.done) {
    // Nothing could be tried (no ball left to play): a soft stroke along
    // the table from where the cue ball lies or is put.
    if (!spots_.empty()) shot.placement = spots_.front();
    const Vec cue = cueAt(spots_.empty() ? -1 : 0);
    const double towardsMiddle = cue.x < static_cast<double>(sim::MiddleX) ? 1.0 : -1.0;
    const std::optional<IntPoint> aim = aimPoint(s_, cue, {towardsMiddle, 0.0});
    shot.shot.aimX = aim ? aim->x : static_cast<int>(sim::MiddleX);
    shot.shot.aimY = aim ? aim->y : static_cast<int>(sim::MiddleY);
    shot.shot.power = Powers[3];
    return shot;
  }
  shot.shot = paramsOf(bestC);
  const Line& l = lines_[bestC.line];
  if (l.place >= 0) shot.placement = spots_[l.place];
  return shot;
}

// Grows with every pot: object balls gone plus both scores (snooker
// colours come back to their spots, their points stay).
int progressOf(const TableState& s) {
  int progress = s.myScore + s.opponentScore;
  for (int i = 1; i < s.ballCount(); ++i) progress += s.balls[i].onTable() ? 0 : 1;
  return progress;
}

}  // namespace

void PotDrought::start(const TableState& s) {
  progress_ = progressOf(s);
  shots_ = 0;
}

void PotDrought::shotPlayed(const TableState& after) {
  const int progress = progressOf(after);
  shots_ = progress > progress_ ? 0 : shots_ + 1;
  progress_ = progress;
}

int strengthInDrought(int strength, int shotsWithoutPot) {
  if (shotsWithoutPot >= WidestSearchAfter) return 2;
  if (shotsWithoutPot >= WiderSearchAfter) return std::max(strength, 1);
  return strength;
}

BotShot chooseShot(const sim::TableState& s, const SearchOptions& options) {
  SearchOptions o = options;
  o.strength = std::clamp(o.strength, 0, 2);
  Search search(s, o);
  return search.run();
}

}  // namespace qv::bot
