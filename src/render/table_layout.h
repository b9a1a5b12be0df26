// Where things go on the table window and the arithmetic behind the software
// renderer: positions of the rails and pocket pictures, sprite choice, the
// rolling-marker frame and the aiming cone. Plain C++ (no Qt) so tests and
// tools can check it without drawing anything.
#pragma once

#include <cstdint>

#include "sim/table.h"

namespace qv::render {

// The off-screen frame: (TableRight - TableLeft) + 77 by (TableBottom - TableTop) + 62.
inline constexpr int BackBufferWidth = 877;
inline constexpr int BackBufferHeight = 462;
// The part of the frame copied to the window at (0, 0).
inline constexpr int PresentedWidth = BackBufferWidth - 15;  // 862
inline constexpr int PresentedHeight = BackBufferHeight;
// drawTable clears (0, 0)-(864, 462) to black before the rails.
inline constexpr int ClearedWidth = BackBufferWidth - 13;

// Whole-pixel edges of the cloth.
inline constexpr int ClothLeft = 31, ClothTop = 31, ClothRight = 831, ClothBottom = 431;
inline constexpr int BaulkLineX = 231;
inline constexpr int TableMiddleX = 431, TableMiddleY = 231;

// Rail pictures: top, left, bottom and right, laid out like a pinwheel.
inline constexpr int RailLength = 830, RailThickness = 30;
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};
inline constexpr PixelRect TopRailRect{ClothLeft - 30, ClothTop - 30, RailLength, RailThickness};       // Image9
inline constexpr PixelRect LeftRailRect{ClothLeft - 30, ClothTop, RailThickness, RailLength - 400};     // Image2
inline constexpr PixelRect BottomRailRect{ClothLeft, ClothBottom, RailLength, RailThickness};           // Image1
inline constexpr PixelRect RightRailRect{ClothRight, ClothTop - 30, RailThickness, RailLength - 400};   // Image8

// Pocket pictures (63 x 63). Picture order: 0 top left, 1 top middle, 2 top
// right, 3 bottom right, 4 bottom middle, 5 bottom left.
inline constexpr int PocketPictureSize = 63;
inline constexpr int PocketPictureCount = 6;
struct PixelPoint {
  int x = 0, y = 0;
  bool operator==(const PixelPoint&) const = default;
};
PixelPoint pocketPicturePosition(sim::GameKind kind, int picture);
// Index into TableGeometry::pockets of the pocket that picture k shows.
int pocketOfPicture(int picture);

// The first-touched indicator: centre of the ball shown on the bottom rail.
inline constexpr PixelPoint FirstTouchedCentre{ClothRight - 100, ClothBottom + 15};  // (731, 446)
inline constexpr int FirstTouchedFrame = 58;

// Power gauge beside the table.
inline constexpr PixelRect PowerGaugeRect{870, 4, 9, 457};
inline constexpr int PowerGaugeMaximum = 100;
// Height in pixels of the filled part (from the bottom) of the gauge's inside.
int powerGaugeFill(int value, int insideHeight);

// Spin selector: centre and the radius of the large cue ball picture.
inline constexpr PixelPoint SpinSelectorCentre{sim::SpinCentreX, sim::SpinCentreY};
inline constexpr int SpinPictureSize = 40;
inline constexpr int SpinPointRadius = 3;
// A pointer within this distance of the centre hovers over the selector.
inline constexpr int SpinHoverDistance = 17;

// Colours are kept as Windows colour values 0x00BBGGRR, the form the game's
// colours are defined in; rgbOfWindowsColour turns one into 0x00RRGGBB.
namespace wincolour {
inline constexpr std::uint32_t Black = 0x000000;
inline constexpr std::uint32_t ClothFill = 0x008000;
inline constexpr std::uint32_t ClothBorder = 0x007600;
inline constexpr std::uint32_t BaulkLine = 0x005300;
inline constexpr std::uint32_t ShotLine = 0x00FFFF;
inline constexpr std::uint32_t SpinCross = 0xC0C0C0;
inline constexpr std::uint32_t SpinPoint = 0xFF8080;
inline constexpr std::uint32_t SpinHover = 0x800080;
inline constexpr std::uint32_t GaugeForeground = 8147201;   // 0x7C5101
inline constexpr std::uint32_t GaugeBackground = 16771304;  // 0xFFE8E8
}  // namespace wincolour
constexpr std::uint32_t rgbOfWindowsColour(std::uint32_t bgr) {
  return ((bgr & 0xFFu) << 16) | (bgr & 0xFF00u) | ((bgr >> 16) & 0xFFu);
}

// Radius of the balls' pictures: 11 in eight-ball, 10 in snooker.
int ballRadius(sim::GameKind kind);

// Float table coordinates become pixels by truncation toward zero.
int toPixel(float v);

// Top-left corner of a ball picture whose centre is (x, y).
PixelPoint ballPictureCorner(float x, float y, int radius);

// ImageList5 picture of a snooker ball: 0 cue, 1 every red, 2..7 yellow..black.
// -1 for an index that has no picture.
int snookerPicture(int ballIndex);

// Rolling-marker frame of an eight-ball ball: column c = trunc(mx / R * 8 + 8),
// w = sqrt(R^2 - mx^2) (0 off the disc), row r = trunc(my / (w + 0.00001) * 8 + 8);
// c + 16 r on the visible hemisphere (hemisphere >= 0), 255 - c - 16 r on the
// hidden one. A marker exactly on the rim gives column 16, and a row far off
// the grid when my is not 0 there; such frames have no picture and draw
// nothing, as any index outside 0..255 does.
int overlayFrame(float markerX, float markerY, int hemisphere, float radius);

// Centre of the marker position that overlay picture `frame` (0..255) shows,
// relative to the ball centre, on the visible hemisphere. The pictures are
// drawn from this; overlayFrame maps any marker in the cell back to `frame`.
struct MarkerPoint {
  float x = 0, y = 0;
};
MarkerPoint overlayCellCentre(int frame, float radius);

// The line the OpenGL renderer draws over its frame; the software renderer
// only keeps it current. kind: 0 aiming (also the replay's next shot), 1 the
// replay's next cue-ball placement, 2 the shot that is starting.
struct OverlayLine {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int kind = 0;
  bool operator==(const OverlayLine&) const = default;
};

// The aiming cone from the cue ball centre c to the aim point p. With spread 0
// it is the single line c -> p; otherwise two lines from c to p +- n * |p - c| *
// spread / 800, n being the unit perpendicular to the line c-p pointing from
// the point p - (100, 100) towards it (0 when that point lies on the line).
struct AimCone {
  bool singleLine = true;
  float edge1X = 0, edge1Y = 0;  // first end point (p for a single line)
  float edge2X = 0, edge2Y = 0;  // second end point (p for a single line)
  // overlayLine points: the two edges, or c then p for a single line; truncated.
  OverlayLine overlay;
};
AimCone aimCone(float cueX, float cueY, float aimX, float aimY, float spread);

}  // namespace qv::render
