// The table and ball model: units, the cloth, pockets, jaws, ball records and
// ball groups. Every constant here is shared by the two clients of a game.
#pragma once

#include <array>
#include <cstdint>

#include "strict_float.h"

namespace qv::sim {

enum class GameKind : int { EightBall = 1, Snooker = 2 };

// The cloth, identical in both games (table units = pixels of the table window).
inline constexpr float TableLeft = 31.0f;
inline constexpr float TableTop = 31.0f;
inline constexpr float TableRight = TableLeft + 800.0f;   // 831
inline constexpr float TableBottom = TableTop + 400.0f;   // 431
inline constexpr float MiddleX = (TableLeft + TableRight) / 2.0f;  // 431
inline constexpr float MiddleY = (TableTop + TableBottom) / 2.0f;  // 231
inline constexpr float BaulkX = TableLeft + (TableRight - TableLeft) * 0.25f;  // 231
inline constexpr float DRadius = (TableBottom - TableTop) / 6.0f;

// A ball is on the table when its x is greater than this.
inline constexpr float OnTableX = 15.0f;
// Straight cushions are only tested for balls right of this.
inline constexpr float CushionTestX = 20.0f;

inline constexpr int MaxBalls = 40;
inline constexpr int PocketCount = 6;
inline constexpr int JawCount = 20;

// The spin selector beside the table: its centre means "no spin".
inline constexpr int SpinCentreX = 490;
inline constexpr int SpinCentreY = 485;
inline constexpr float SpinSelectorRadius = 20.0f;

struct Ball {
  float x = 0, y = 0;
  float vx = 0, vy = 0;
  float speed = 0;            // |v| of the last step, plus a small bias
  float spinX = 0, spinY = 0;  // rolls without slipping when spin == v
  // Appearance only; never read by the physics.
  float markerX = 0, markerY = 0;
  float axisA[3] = {0, 0, 0};
  float axisB[3] = {0, 0, 0};
  std::int32_t hemisphere = 1;
  std::uint8_t touchedThisStep = 0;
  std::uint8_t jawHitThisStep = 0;
  std::uint8_t potted = 0;

  bool onTable() const { return x > OnTableX; }
};

using BallArray = std::array<Ball, MaxBalls>;

struct Pocket {
  float x = 0, y = 0;
};

struct JawSegment {
  float minX = 0, minY = 0, maxX = 0, maxY = 0;  // extent widened by 50
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::int32_t side = 1;
};

// The per-game constants and the geometry built from them at every rack.
struct TableGeometry {
  GameKind kind = GameKind::EightBall;
  int ballCount = 16;
  float radius = 11.0f;          // R
  float jawOuterAlong = 0.0f;    // A
  float jawOuterDepth = 27.0f;   // B
  float jawInnerAlong = 27.0f;   // C
  float jawInnerDepth = 2.0f;    // D
  float cornerMouth = 33.0f;     // E
  float middleMouth = 22.0f;     // F
  float middleJawSpread = 17.6f; // J
  float rackColumnStep = 20.0f;
  float rackRowStep = 24.0f;
  std::array<Pocket, PocketCount> pockets{};
  std::array<float, PocketCount> captureRadius{};
  std::array<JawSegment, JawCount> jaws{};
  // Union of the jaw boxes' y ranges: a ball whose centre lies strictly
  // between jawFreeTop and jawFreeBottom is inside no jaw box.
  float jawFreeTop = 0.0f, jawFreeBottom = 0.0f;
  // The jaw boxes' x ranges, merged where they touch or overlap (one group
  // per pocket column), each with its segments as a bit mask; a centre
  // strictly inside a box is strictly inside its group's range.
  struct JawGroup {
    float minX = 0.0f, maxX = 0.0f;
    std::uint32_t segments = 0;
  };
  std::array<JawGroup, JawCount> jawGroups{};
  int jawGroupCount = 0;
  std::uint32_t jawTopSegments = 0;  // the segments whose boxes lie above the middle
};

// Fills the constants of a game kind and builds its pockets and jaws.
TableGeometry makeTableGeometry(GameKind kind);

// Straight-cushion code of a centre: 1 top, 2 right, 3 bottom, 4 left, 0 none
// (first match in that order).
int cushionCode(const TableGeometry& t, float x, float y);

// Cue ball start position (also where a potted cue ball comes back).
struct Point {
  float x = 0, y = 0;
};
Point cueStart(GameKind kind);

// Exact snooker colour spots for indexes 16 (yellow) ... 21 (black).
Point snookerSpot(int ballIndex);

// y of the n-th ball in the potted column (n counted from 1).
float pottedColumnY(int ballCount, int n);
// x of the potted column: inside the left rail in eight-ball, off view in snooker.
float pottedColumnX(GameKind kind);

// Groups: eight-ball 0 cue, 1 plain, 2 striped, 3 black (ball 11);
// snooker the ball's value (reds 1, yellow 2 ... black 7).
int groupOf(GameKind kind, int index);
int oppositeGroup(int group);
int ballsLeftInGroup(GameKind kind, const BallArray& balls, int ballCount, int group);

}  // namespace qv::sim
