// Shot input and aiming: the pure decisions behind the mouse on the table
// window (power from the bar, spin point snapping, where the cue ball in hand
// may go, the wobbling aim). The window only feeds events in.
#pragma once

#include <functional>
#include <optional>

#include "table_state.h"

namespace qv::sim {

inline constexpr int PowerBarMax = 100;
inline constexpr float SpinSelectRadius = 17.0f;  // presses and hover within this

struct IntPoint {
  int x = 0, y = 0;
  bool operator==(const IntPoint&) const = default;
};

// The power of a stroke from the bar value b (0 ... 100): 1 below 3, else
// trunc((b + 20)^2 / 150) - 1, which runs 2 ... 95.
int powerFromBar(int bar);

// The bar shown for a power during a shot.
int barForPower(int power);

// A press on the spin selector: the left button picks the pointer, the right
// button the centre; then x is made even and y odd like the centre's; Shift
// keeps only top or back spin, Ctrl only side spin.
IntPoint snapSpinPoint(IntPoint pointer, bool rightButton, bool shift, bool ctrl);

bool withinSpinSelector(float x, float y);

// The cloth widened by 30 on every side (strict).
bool inTableArea(float x, float y);
// For dragging the cue ball: widened by 30 left and top, 50 right and bottom.
bool inDragArea(float x, float y);

// The player may act: no shot running, own turn, last shot confirmed.
bool mayAct(const TableState& s);

// Whether a press at (x, y) starts dragging the cue ball in hand (true) or
// charging a stroke (false), or neither (nullopt).
enum class PressAction { None, Drag, Charge };
PressAction pressAction(const TableState& s, float x, float y);

// Where a dragged cue ball goes for a pointer at (x, y): nullopt when the
// place is refused (another ball within 2R, or outside the D in online
// snooker). `onlineGame` and the turn state come from the table state.
std::optional<Point> dragTarget(const TableState& s, float x, float y);

// The aiming numbers the web service may replace at login: how far the aim
// wobbles (the distance to the cue ball over the divisor) and how wide the
// aiming cone opens. Appearance and input only; the shot sends its aim point.
struct AimSettings {
  float spread = 0.0f;
  float wobbleDivisor = 3000.0f;
  bool operator==(const AimSettings&) const = default;
};
// Finite, a spread from 0 to MaxAimSpread and a divisor from MinWobbleDivisor
// to MaxWobbleDivisor: a smaller divisor throws the aim around the whole
// table, a zero one makes it infinite.
inline constexpr float MaxAimSpread = 800.0f;
inline constexpr float MinWobbleDivisor = 1.0f;
inline constexpr float MaxWobbleDivisor = 1.0e9f;
// Each number that is out of bounds is replaced by its built-in value.
AimSettings usableAim(const AimSettings& offered);

// The aim wobble of one timer tick: from the mouse aim point, the jittered
// point at the same distance from the cue ball. random(n) draws in [0, n)
// (random(0) is 0).
Point wobbleAim(Point cue, Point mouse, float wobbleDivisor, const std::function<int(int)>& random);

// The two end points of the aiming cone for spread (0 gives the aim point
// itself twice).
struct Cone {
  Point first, second;
};
Cone coneEdges(Point cue, Point aim, float spread);

}  // namespace qv::sim
