#include "pictures.h"

#include <QElapsedTimer>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "render/table_layout.h"

namespace qv::render {

namespace {

struct Rgb {
  float r = 0, g = 0, b = 0;
};

constexpr Rgb rgb(int r, int g, int b) { return {float(r), float(g), float(b)}; }

Rgb mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb scaled(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }

QRgb opaque(Rgb c) {
  auto channel = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 255.0f) + 0.5f); };
  return qRgb(channel(c.r), channel(c.g), channel(c.b));
}

QColor windowsColour(std::uint32_t bgr) { return QColor::fromRgb(rgbOfWindowsColour(bgr)); }

// ---- Spheres ---------------------------------------------------------------

// One light above-left and in front of the table, as the cloth and rails are lit.
struct Light {
  float lx, ly, lz;  // towards the light
  float hx, hy, hz;  // half vector with the viewer at +z
};

Light makeLight() {
  float lx = -0.35f, ly = -0.45f, lz = 0.82f;
  const float l = std::sqrt(lx * lx + ly * ly + lz * lz);
  lx /= l, ly /= l, lz /= l;
  float hx = lx, hy = ly, hz = lz + 1.0f;
  const float h = std::sqrt(hx * hx + hy * hy + hz * hz);
  return {lx, ly, lz, hx / h, hy / h, hz / h};
}

// A glossy ball of colour `base` at surface normal n.
Rgb shadeBall(Rgb base, float nx, float ny, float nz) {
  static const Light light = makeLight();
  const float diffuse = std::max(0.0f, nx * light.lx + ny * light.ly + nz * light.lz);
  const float nh = std::max(0.0f, nx * light.hx + ny * light.hy + nz * light.hz);
  const float specular = std::pow(nh, 70.0f) * 0.95f + std::pow(nh, 9.0f) * 0.10f;
  // Light bounced off the cloth brightens the lower rim a little.
  const float bounce = std::max(0.0f, ny) * (1.0f - nz) * 0.18f;
  Rgb c = scaled(base, 0.30f + 0.76f * diffuse);
  c.r += 255.0f * specular + base.r * bounce * 0.3f;
  c.g += 255.0f * specular + (base.g * 0.3f + 60.0f) * bounce;
  c.b += 255.0f * specular + base.b * bounce * 0.3f;
  return c;
}

// Draws a picture of a ball seen from above: every pixel is sampled on a 4 x 4
// grid and `painted(nx, ny, nz)` says whether a sample of the sphere's surface
// carries the colour `base`. Coverage gives the alpha, so rims and mark edges
// are antialiased; the pixel is shaded once, at the mean normal of its
// painted samples.
template <typename Painted>
QImage renderBall(int size, float centre, float radius, Rgb base, Painted painted) {
  constexpr int Samples = 4;
  constexpr float All = Samples * Samples;
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  for (int py = 0; py < size; ++py) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(py));
    for (int px = 0; px < size; ++px) {
      float sumX = 0, sumY = 0, sumZ = 0;
      int covered = 0;
      for (int sy = 0; sy < Samples; ++sy) {
        for (int sx = 0; sx < Samples; ++sx) {
          const float x = (static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / Samples - centre) / radius;
          const float y = (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / Samples - centre) / radius;
          const float zz = 1.0f - x * x - y * y;
          if (zz < 0.0f) continue;
          const float z = std::sqrt(zz);
          if (!painted(x, y, z)) continue;
          sumX += x, sumY += y, sumZ += z;
          ++covered;
        }
      }
      if (covered == 0) {
        line[px] = 0;
        continue;
      }
      const float n = std::sqrt(sumX * sumX + sumY * sumY + sumZ * sumZ);
      const Rgb c = shadeBall(base, sumX / n, sumY / n, sumZ / n);
      // Premultiplied: colour times coverage.
      const float coverage = static_cast<float>(covered) / All;
      const int alpha = static_cast<int>(255.0f * coverage + 0.5f);
      auto channel = [&](float v) {
        return std::min(alpha, static_cast<int>(std::clamp(v, 0.0f, 255.0f) * coverage + 0.5f));
      };
      line[px] = qRgba(channel(c.r), channel(c.g), channel(c.b), alpha);
    }
  }
  return image;
}

QImage solidBall(int size, float centre, float radius, Rgb base) {
  return renderBall(size, centre, radius, base, [](float, float, float) { return true; });
}

// A white mark around the marker's pole and the opposite pole: |n . pole| >
// limit. Balls carry their marks in antipodal pairs (two stripe caps, two
// number spots), so the picture for a marker on the hidden hemisphere is the
// one of the mirrored grid position, which is what the frame formula selects.
QImage poleMarks(int frame, float centre, float radius, float limit) {
  const MarkerPoint m = overlayCellCentre(frame, 1.0f);
  const float pz = std::sqrt(std::max(0.0f, 1.0f - m.x * m.x - m.y * m.y));
  return renderBall(21, centre, radius, rgb(246, 244, 236), [&](float nx, float ny, float nz) {
    return std::abs(nx * m.x + ny * m.y + nz * pz) > limit;
  });
}

// Eight-ball colours by ball index (16: the neutral ball of the group symbols).
const Rgb EightBallColours[17] = {
    rgb(244, 241, 228),  // 0 white
    rgb(16, 132, 58),    // 1 green
    rgb(206, 28, 30),    // 2 red
    rgb(206, 28, 30),    // 3 red
    rgb(28, 58, 196),    // 4 blue
    rgb(104, 38, 150),   // 5 purple
    rgb(236, 96, 158),   // 6 pink
    rgb(104, 38, 150),   // 7 purple
    rgb(28, 58, 196),    // 8 blue
    rgb(236, 96, 158),   // 9 pink
    rgb(16, 132, 58),    // 10 green
    rgb(22, 22, 24),     // 11 black
    rgb(242, 124, 18),   // 12 orange
    rgb(242, 124, 18),   // 13 orange
    rgb(246, 200, 16),   // 14 yellow
    rgb(246, 200, 16),   // 15 yellow
    rgb(150, 150, 150),  // 16 grey
};

const Rgb SnookerColours[8] = {
    rgb(244, 241, 228),  // white
    rgb(196, 18, 20),    // red
    rgb(246, 204, 20),   // yellow
    rgb(20, 118, 48),    // green
    rgb(116, 64, 28),    // brown
    rgb(28, 66, 196),    // blue
    rgb(246, 136, 166),  // pink
    rgb(18, 18, 20),     // black
};

// Stripe caps cover the ball beyond 49 degrees either side of its equator
// band; the number spots are small.
constexpr float StripeCapLimit = 0.75f;
constexpr float NumberSpotLimit = 0.965f;

// ---- Wood and cushions -------------------------------------------------------

float latticeNoise(int x, int y) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return static_cast<float>(h & 0xFFFFFFu) / 16777216.0f;
}

float valueNoise(float x, float y) {
  const float fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  float tx = x - fx, ty = y - fy;
  tx = tx * tx * (3.0f - 2.0f * tx);
  ty = ty * ty * (3.0f - 2.0f * ty);
  const float a = latticeNoise(ix, iy), b = latticeNoise(ix + 1, iy);
  const float c = latticeNoise(ix, iy + 1), d = latticeNoise(ix + 1, iy + 1);
  return a + (b - a) * tx + (c - a) * ty + (a - b - c + d) * tx * ty;
}

float fractalNoise(float x, float y) {
  float sum = 0.0f, amplitude = 0.5f;
  for (int octave = 0; octave < 4; ++octave) {
    sum += amplitude * valueNoise(x, y);
    x *= 2.0f, y *= 2.0f, amplitude *= 0.5f;
  }
  return sum;
}

// Rail layout across its width, measured from the outer edge.
constexpr int CushionFrom = 20;  // the cushion rubber starts here
constexpr int FrameLeft = 1, FrameTop = 1, FrameRight = 861, FrameBottom = 461;  // exclusive right/bottom

// Polished wood at `along` the rail and `across` from its outer edge.
Rgb woodAt(float along, float across, float seed) {
  const float n = fractalNoise(along * 0.012f + seed, across * 0.2f + seed * 0.5f);
  const float grain = 0.5f + 0.5f * std::sin(across * 0.75f + n * 10.0f + along * 0.003f);
  const float fibre = fractalNoise(along * 0.06f + seed * 3.0f, across * 1.4f);
  const float t = std::clamp(0.50f * grain + 0.55f * fibre - 0.05f, 0.0f, 1.0f);
  Rgb c = mix(rgb(80, 32, 14), rgb(150, 72, 32), t);
  // The rounded outer edge catches the light; the wood darkens where it meets the cushion.
  if (across < 1.0f) c = scaled(c, 0.45f);
  else if (across < 5.0f) c = scaled(c, 1.0f + 0.30f * (5.0f - across) / 4.0f);
  if (across > static_cast<float>(CushionFrom) - 3.0f)
    c = scaled(c, 1.0f - 0.12f * (across - static_cast<float>(CushionFrom) + 3.0f));
  return c;
}

// The cloth-covered cushion from its back (across = CushionFrom) to its nose.
Rgb cushionAt(float along, float across) {
  const float t = (across - static_cast<float>(CushionFrom)) / (RailThickness - CushionFrom - 1);
  Rgb c = mix(rgb(0, 80, 0), rgb(0, 124, 6), std::clamp(t, 0.0f, 1.0f));
  const float felt = (latticeNoise(static_cast<int>(along), static_cast<int>(across) + 7000) - 0.5f) * 6.0f;
  c.g += felt;
  if (across < static_cast<float>(CushionFrom) + 1.0f) c = scaled(c, 0.55f);  // shadow under the wood
  return c;
}

// Wood and cushions of the whole frame, mitred at the corners.
void paintRails(QImage& image) {
  for (int y = FrameTop; y < FrameBottom; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = FrameLeft; x < FrameRight; ++x) {
      if (x >= ClothLeft && x < ClothRight && y >= ClothTop && y < ClothBottom) continue;
      const int fromTop = y - FrameTop, fromBottom = FrameBottom - 1 - y;
      const int fromLeft = x - FrameLeft, fromRight = FrameRight - 1 - x;
      const int horizontal = std::min(fromTop, fromBottom), vertical = std::min(fromLeft, fromRight);
      const bool alongX = horizontal <= vertical;
      const float across = static_cast<float>(alongX ? horizontal : vertical);
      const float along = static_cast<float>(alongX ? x : y);
      const float seed = alongX ? (fromTop <= fromBottom ? 11.0f : 37.0f) : (fromLeft <= fromRight ? 71.0f : 113.0f);
      line[x] = opaque(across >= CushionFrom ? cushionAt(along, across) : woodAt(along, across, seed));
    }
  }
}

// Mother-of-pearl sights on the wood every eighth of the long side.
void paintSights(QPainter& p) {
  p.setPen(QPen(QColor(70, 50, 30), 0.6));
  p.setBrush(QColor(236, 226, 200));
  const double middle = (CushionFrom - 1) / 2.0 + FrameTop;
  for (int k = 1; k <= 7; ++k) {
    if (k == 4) continue;  // the middle pocket
    const double x = ClothLeft + 100 * k;
    p.drawEllipse(QPointF(x, middle), 2.3, 1.7);
    p.drawEllipse(QPointF(x, FrameBottom - middle), 2.3, 1.7);
  }
  for (int k = 1; k <= 3; ++k) {
    const double y = ClothTop + 100 * k;
    p.drawEllipse(QPointF(middle, y), 1.7, 2.3);
    p.drawEllipse(QPointF(FrameRight - middle, y), 1.7, 2.3);
  }
}

QPointF point(float x, float y) { return {static_cast<double>(x), static_cast<double>(y)}; }
QPointF start(const sim::JawSegment& j) { return point(j.x1, j.y1); }
QPointF end(const sim::JawSegment& j) { return point(j.x2, j.y2); }

// One pocket: a dark leather rim cut into the wood, the throat between the
// cushion jaws falling away into the hole, and the hole itself. The jaws come
// from the simulation's geometry so the picture matches where balls bounce.
void paintPocket(QPainter& p, const sim::TableGeometry& g, int pocket) {
  const sim::Pocket& at = g.pockets[static_cast<std::size_t>(pocket)];
  const QPointF hole = point(at.x, at.y);
  const bool middle = pocket == 1 || pocket == 4;
  const double holeRadius = static_cast<double>(g.radius) * (middle ? 1.55 : 1.75);
  const auto& jaws = g.jaws;

  QPolygonF throat;
  if (middle) {
    const int a = pocket == 1 ? 16 : 18, b = a + 1;
    throat << start(jaws[a]) << end(jaws[a]) << end(jaws[b]) << start(jaws[b]);
  } else {
    // Corner jaw quartets: 0-3 top left, 4-7 bottom left, 8-11 top right, 12-15 bottom right.
    const int first = pocket == 0 ? 0 : pocket == 3 ? 4 : pocket == 2 ? 8 : 12;
    const QPointF corner(pocket == 0 || pocket == 3 ? ClothLeft : ClothRight,
                         pocket <= 2 ? ClothTop : ClothBottom);
    throat << end(jaws[first + 1]) << end(jaws[first]) << start(jaws[first]) << start(jaws[first + 2])
           << end(jaws[first + 2]) << end(jaws[first + 3]) << corner;
  }

  // Leather rim, only on the wood (the cushion runs up to the jaws).
  QPainterPath wood;
  wood.addRect(FrameLeft, FrameTop, FrameRight - FrameLeft, FrameBottom - FrameTop);
  QPainterPath inner;
  inner.addRect(FrameLeft + CushionFrom, FrameTop + CushionFrom, FrameRight - FrameLeft - 2 * CushionFrom,
                FrameBottom - FrameTop - 2 * CushionFrom);
  p.save();
  p.setClipPath(wood.subtracted(inner));
  QRadialGradient rim(hole, holeRadius + 5.0, hole - QPointF(3, 3));
  rim.setColorAt(0.0, QColor(70, 58, 48));
  rim.setColorAt(0.75, QColor(46, 36, 30));
  rim.setColorAt(1.0, QColor(24, 18, 14));
  p.setPen(Qt::NoPen);
  p.setBrush(rim);
  p.drawEllipse(hole, holeRadius + 5.0, holeRadius + 5.0);
  p.restore();

  // Throat: cushion cloth darkening towards the hole.
  QRadialGradient fall(hole, holeRadius + 26.0);
  fall.setColorAt(0.0, QColor(0, 18, 0));
  fall.setColorAt(holeRadius / (holeRadius + 26.0), QColor(0, 34, 0));
  fall.setColorAt(1.0, QColor(0, 92, 2));
  p.setPen(Qt::NoPen);
  p.setBrush(fall);
  p.drawPolygon(throat);
  // Light on the jaw faces' edges.
  p.setPen(QPen(QColor(20, 140, 24, 170), 1.0));
  for (int i = 0; i + 1 < throat.size(); ++i) {
    if (!middle && i >= 5) break;  // the corner point is not an edge
    if (!middle && i == 2) continue;  // across the hole
    if (middle && i == 1) continue;
    p.drawLine(throat[i], throat[i + 1]);
  }

  // The hole: black, its far wall faintly lit.
  QRadialGradient depth(hole, holeRadius, hole + QPointF(2.0, 3.0));
  depth.setColorAt(0.0, QColor(2, 2, 2));
  depth.setColorAt(0.82, QColor(10, 10, 10));
  depth.setColorAt(1.0, QColor(42, 40, 38));
  p.setPen(QPen(QColor(8, 8, 8), 1.0));
  p.setBrush(depth);
  p.drawEllipse(hole, holeRadius, holeRadius);
}

// The table of one game kind without balls: frame, pockets and cloth.
QImage tableLayer(sim::GameKind kind) {
  QImage image(BackBufferWidth, BackBufferHeight, QImage::Format_RGB32);
  image.fill(Qt::black);
  paintRails(image);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setClipRect(QRect(FrameLeft, FrameTop, FrameRight - FrameLeft, FrameBottom - FrameTop));
  paintSights(p);
  const sim::TableGeometry geometry = sim::makeTableGeometry(kind);
  for (int pocket = 0; pocket < sim::PocketCount; ++pocket) paintPocket(p, geometry, pocket);
  p.setClipping(false);
  p.setRenderHint(QPainter::Antialiasing, false);
  paintCloth(p, kind);
  return image;
}

QImage crop(const QImage& from, const PixelRect& r) { return from.copy(r.x, r.y, r.width, r.height); }

}  // namespace

QColor eightBallColour(int index) {
  const Rgb& c = EightBallColours[std::clamp(index, 0, 16)];
  return QColor::fromRgb(opaque(c));
}

QColor snookerColour(int picture) {
  const Rgb& c = SnookerColours[std::clamp(picture, 0, 7)];
  return QColor::fromRgb(opaque(c));
}

void paintCloth(QPainter& p, sim::GameKind kind) {
  // Filled pixel-exactly: the border is the outermost ring of the cloth.
  p.fillRect(QRect(ClothLeft, ClothTop, ClothRight - ClothLeft, ClothBottom - ClothTop),
             windowsColour(wincolour::ClothBorder));
  p.fillRect(QRect(ClothLeft + 1, ClothTop + 1, ClothRight - ClothLeft - 2, ClothBottom - ClothTop - 2),
             windowsColour(wincolour::ClothFill));
  const QColor baulk = windowsColour(wincolour::BaulkLine);
  p.fillRect(QRect(BaulkLineX, ClothTop + 1, 1, ClothBottom - ClothTop - 2), baulk);
  if (kind == sim::GameKind::Snooker) {
    // The D: the half circle left of the baulk line about the middle spot.
    const double d = (ClothBottom - ClothTop) / 6.0;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(baulk, 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(BaulkLineX + 0.5 - d, TableMiddleY + 0.5 - d, 2.0 * d, 2.0 * d), 90 * 16, 180 * 16);
    p.restore();
  }
}

Pictures Pictures::build() {
  QElapsedTimer clock;
  clock.start();
  Pictures pics;

  const QImage eightTable = tableLayer(sim::GameKind::EightBall);
  const QImage snookerTable = tableLayer(sim::GameKind::Snooker);
  pics.topRail = crop(eightTable, TopRailRect);
  pics.leftRail = crop(eightTable, LeftRailRect);
  pics.bottomRail = crop(eightTable, BottomRailRect);
  pics.rightRail = crop(eightTable, RightRailRect);
  for (int k = 0; k < PocketPictureCount; ++k) {
    const PixelPoint e = pocketPicturePosition(sim::GameKind::EightBall, k);
    pics.pocketsEightBall.add(eightTable.copy(e.x, e.y, PocketPictureSize, PocketPictureSize));
    const PixelPoint s = pocketPicturePosition(sim::GameKind::Snooker, k);
    pics.pocketsSnooker.add(snookerTable.copy(s.x, s.y, PocketPictureSize, PocketPictureSize));
  }

  // Ball pictures are centred on the corner + R point, as drawBall places them.
  for (const Rgb& colour : EightBallColours) pics.eightBallBodies.add(solidBall(22, 11.0f, 11.0f, colour));
  for (int frame = 0; frame < 256; ++frame) {
    pics.stripeCaps.add(poleMarks(frame, 11.0f, 11.0f, StripeCapLimit));
    pics.thinMarks.add(poleMarks(frame, 11.0f, 11.0f, NumberSpotLimit));
  }
  for (const Rgb& colour : SnookerColours) pics.snookerBalls.add(solidBall(20, 10.0f, 10.0f, colour));
  pics.bigCueBall = solidBall(SpinPictureSize, 20.0f, 19.6f, EightBallColours[0]);

  pics.buildMilliseconds = static_cast<double>(clock.nsecsElapsed()) / 1.0e6;
  return pics;
}

const Pictures& Pictures::shared() {
  static const Pictures pictures = build();
  return pictures;
}

}  // namespace qv::render
