#include "table_layout.h"

#include <algorithm>
#include <cmath>

namespace qv::render {

namespace {

// Float to int by truncation, kept inside int's range: values far off the
// table (a marker on the rim, a NaN from a broken record) must not be
// undefined behaviour; they simply select no picture.
int truncToInt(float v) {
  if (std::isnan(v)) return 0;
  v = std::clamp(v, -1.0e9f, 1.0e9f);
  return static_cast<int>(v);
}

}  // namespace

int toPixel(float v) { return truncToInt(v); }

PixelPoint pocketPicturePosition(sim::GameKind kind, int picture) {
  const bool snooker = kind == sim::GameKind::Snooker;
  const int left = ClothLeft, top = ClothTop, right = ClothRight, bottom = ClothBottom, middle = TableMiddleX;
  switch (picture) {
    case 0: return {left - 30, top - 30};
    case 1: return {middle - (snooker ? 32 : 31), top - 30};
    case 2: return {right - 33, top - 30};
    case 3: return {right - 33, bottom - 33};
    case 4: return {middle - (snooker ? 27 : 31), bottom - 33};
    case 5: return {left - 30, bottom - 33};
    default: return {0, 0};
  }
}

int pocketOfPicture(int picture) {
  // The pocket records run top row then bottom row, each left to right; the
  // pictures go round the table instead.
  static constexpr int Pocket[PocketPictureCount] = {0, 1, 2, 5, 4, 3};
  return picture >= 0 && picture < PocketPictureCount ? Pocket[picture] : -1;
}

int powerGaugeFill(int value, int insideHeight) {
  value = std::clamp(value, 0, PowerGaugeMaximum);
  return value * std::max(insideHeight, 0) / PowerGaugeMaximum;
}

int ballRadius(sim::GameKind kind) { return kind == sim::GameKind::Snooker ? 10 : 11; }

PixelPoint ballPictureCorner(float x, float y, int radius) {
  const float r = static_cast<float>(radius);
  return {truncToInt(x - r), truncToInt(y - r)};
}

int snookerPicture(int ballIndex) {
  if (ballIndex == 0) return 0;
  if (ballIndex >= 1 && ballIndex <= 15) return 1;
  if (ballIndex >= 16 && ballIndex <= 21) return ballIndex - 14;
  return -1;
}

int overlayFrame(float markerX, float markerY, int hemisphere, float radius) {
  const float column = markerX / radius * 8.0f + 8.0f;
  const float rimSquared = radius * radius - markerX * markerX;
  const float halfChord = rimSquared <= 0.0f ? 0.0f : std::sqrt(rimSquared);
  const float row = markerY / (halfChord + 0.00001f) * 8.0f + 8.0f;
  const int c = truncToInt(column);
  const int r = truncToInt(row);
  // Keep the products in range for markers far off the grid; those have no
  // picture either way.
  const long long frame = static_cast<long long>(c) + 16LL * r;
  const long long result = hemisphere >= 0 ? frame : 255LL - frame;
  return static_cast<int>(std::clamp(result, -1000000000LL, 1000000000LL));
}

MarkerPoint overlayCellCentre(int frame, float radius) {
  const int c = frame % 16;
  const int r = frame / 16;
  const float x = (static_cast<float>(c) + 0.5f - 8.0f) / 8.0f * radius;
  const float halfChord = std::sqrt(std::max(radius * radius - x * x, 0.0f));
  const float y = (static_cast<float>(r) + 0.5f - 8.0f) / 8.0f * halfChord;
  return {x, y};
}

AimCone aimCone(float cueX, float cueY, float aimX, float aimY, float spread) {
  AimCone cone;
  if (spread == 0.0f) {
    cone.singleLine = true;
    cone.edge1X = cone.edge2X = aimX;
    cone.edge1Y = cone.edge2Y = aimY;
    cone.overlay = {truncToInt(cueX), truncToInt(cueY), truncToInt(aimX), truncToInt(aimY), 0};
    return cone;
  }
  // Foot of the perpendicular from q = p - (100, 100) onto the line c-p.
  const float dx = aimX - cueX, dy = aimY - cueY;
  const float lengthSquared = dx * dx + dy * dy;
  const float qx = aimX - 100.0f, qy = aimY - 100.0f;
  float nx = 0.0f, ny = 0.0f;
  if (lengthSquared > 0.0f) {
    const float t = ((qx - cueX) * dx + (qy - cueY) * dy) / lengthSquared;
    const float footX = cueX + t * dx, footY = cueY + t * dy;
    const float ox = footX - qx, oy = footY - qy;
    const float len = std::sqrt(ox * ox + oy * oy) + 0.00001f;
    nx = ox / len;
    ny = oy / len;
  }
  const float half = std::sqrt(lengthSquared) * spread * 0.00125f;
  cone.singleLine = false;
  cone.edge1X = aimX + nx * half;
  cone.edge1Y = aimY + ny * half;
  cone.edge2X = aimX - nx * half;
  cone.edge2Y = aimY - ny * half;
  cone.overlay = {truncToInt(cone.edge1X), truncToInt(cone.edge1Y), truncToInt(cone.edge2X),
                  truncToInt(cone.edge2Y), 0};
  return cone;
}

}  // namespace qv::render
