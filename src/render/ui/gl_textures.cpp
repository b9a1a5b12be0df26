#include "gl_textures.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "render/gl_geometry.h"
#include "render/table_layout.h"
#include "render/ui/pictures.h"
#include "render/ui/software_renderer.h"
#include "sim/table.h"

namespace qv::render {

namespace {

constexpr float Pi = 3.14159265358979323846f;
constexpr int BallSize = 128, TableSize = 64;

// The point of the unit sphere a texel of a wrapped picture shows (the
// sphere mesh's s and t at the texel's centre).
gl::Vec3 spherePoint(float s, float t) {
  const float phi = 2.0f * Pi * s, ring = std::sin(Pi * t);
  return {std::sin(phi) * ring, std::cos(phi) * ring, -std::cos(Pi * t)};
}

QRgb blend(QRgb under, QRgb over, float amount) {
  auto mix = [&](int a, int b) { return static_cast<int>(static_cast<float>(a) + (static_cast<float>(b - a)) * amount + 0.5f); };
  return qRgba(mix(qRed(under), qRed(over)), mix(qGreen(under), qGreen(over)), mix(qBlue(under), qBlue(over)), 255);
}

// An eight-ball ball wrapped round the sphere: its colour, white caps at both
// poles on a striped ball, and two white number spots on the equator.
QImage eightBall(int index) {
  const int group = sim::groupOf(sim::GameKind::EightBall, index);
  const QRgb colour = eightBallColour(index).rgb(), white = qRgb(246, 244, 236);
  QImage image(BallSize, BallSize, QImage::Format_RGBA8888);
  constexpr int Samples = 3;
  for (int v = 0; v < BallSize; ++v)
    for (int u = 0; u < BallSize; ++u) {
      int whiteSamples = 0;
      for (int sy = 0; sy < Samples; ++sy)
        for (int sx = 0; sx < Samples; ++sx) {
          const float s = (static_cast<float>(u) + (static_cast<float>(sx) + 0.5f) / Samples) / BallSize;
          const float t = (static_cast<float>(v) + (static_cast<float>(sy) + 0.5f) / Samples) / BallSize;
          const gl::Vec3 p = spherePoint(s, t);
          const bool cap = group == 2 && std::abs(p.z) > 0.72f;
          const bool spot = index != 0 && std::abs(p.x) > 0.93f;
          if (cap || spot) ++whiteSamples;
        }
      const float amount = static_cast<float>(whiteSamples) / (Samples * Samples);
      image.setPixel(u, v, blend(colour, white, amount));
    }
  if (index == 0) return image;
  // The number in each spot; the spot is half as wide in s as in t.
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(13);
  font.setBold(true);
  p.setFont(font);
  p.setPen(QColor(20, 20, 20));
  const QString number = QString::number(index);
  for (const float s : {0.25f, 0.75f}) {
    p.save();
    p.translate(static_cast<qreal>(s * BallSize), BallSize / 2.0);
    p.scale(0.5, 1.0);
    p.drawText(QRectF(-16.0, -9.0, 32.0, 18.0), Qt::AlignCenter, number);
    p.restore();
  }
  return image;
}

QImage plainBall(const QColor& colour, int size) {
  QImage image(size, size, QImage::Format_RGBA8888);
  image.fill(colour);
  return image;
}

// What the balls reflect, as a sphere map: a dim room, a bright lamp above
// the table, the green of the cloth below.
QImage environment() {
  QImage image(BallSize, BallSize, QImage::Format_RGBA8888);
  for (int v = 0; v < BallSize; ++v)
    for (int u = 0; u < BallSize; ++u) {
      const float x = (static_cast<float>(u) + 0.5f) / BallSize * 2.0f - 1.0f;
      const float y = (static_cast<float>(v) + 0.5f) / BallSize * 2.0f - 1.0f;  // t grows upwards
      const float r2 = x * x + y * y;
      float red = 30.0f, green = 32.0f, blue = 38.0f;
      if (y < -0.2f) green += 40.0f * (-0.2f - y);  // the cloth
      // The lamp: a soft bright patch up and to the left.
      const float lx = x + 0.28f, ly = y - 0.34f;
      const float lamp = std::exp(-(lx * lx * 10.0f + ly * ly * 26.0f));
      red += 225.0f * lamp, green += 223.0f * lamp, blue += 210.0f * lamp;
      if (r2 > 1.0f) red = green = blue = 20.0f;
      image.setPixel(u, v, qRgb(static_cast<int>(std::min(red, 255.0f)), static_cast<int>(std::min(green, 255.0f)),
                                static_cast<int>(std::min(blue, 255.0f))));
    }
  return image;
}

// The software renderer's table of one game: rails, cloth and pockets.
QImage softwareTable(sim::GameKind kind) {
  const Pictures& pics = Pictures::shared();
  QImage layer(BackBufferWidth, BackBufferHeight, QImage::Format_RGB32);
  layer.fill(Qt::black);
  QPainter p(&layer);
  p.drawImage(TopRailRect.x, TopRailRect.y, pics.topRail);
  p.drawImage(LeftRailRect.x, LeftRailRect.y, pics.leftRail);
  p.drawImage(BottomRailRect.x, BottomRailRect.y, pics.bottomRail);
  p.drawImage(RightRailRect.x, RightRailRect.y, pics.rightRail);
  paintCloth(p, kind);
  SoftwareRenderer::drawPockets(p, kind);
  return layer;
}

// The part of the table picture a textured quad covers, as its texture.
QImage cutFromTable(const QImage& table, const gl::TexturedQuad& quad) {
  // The corners at texture coordinates (0, 0), (1, 0) and (0, 1).
  auto corner = [&](float s, float t) {
    for (std::size_t i = 0; i < 4; ++i)
      if (quad.s[i] == s && quad.t[i] == t) return quad.corners[i];
    return quad.corners[0];
  };
  const gl::Vec3 origin = corner(0, 0), alongS = corner(1, 0) - origin, alongT = corner(0, 1) - origin;
  QImage image(TableSize, TableSize, QImage::Format_RGBA8888);
  for (int v = 0; v < TableSize; ++v)
    for (int u = 0; u < TableSize; ++u) {
      const float s = (static_cast<float>(u) + 0.5f) / TableSize, t = (static_cast<float>(v) + 0.5f) / TableSize;
      const gl::Vec3 at = origin + alongS * s + alongT * t;
      const int x = std::clamp(static_cast<int>(std::floor(at.x + gl::ModelOffsetX)), 0, table.width() - 1);
      const int y = std::clamp(static_cast<int>(std::floor(at.y + gl::ModelOffsetY)), 0, table.height() - 1);
      image.setPixel(u, v, table.pixel(x, y) | 0xFF000000u);
    }
  return image;
}

// The first quad of a texture whose middle lies within [from, to] of the
// table's x (a piece of rail away from the pockets).
const gl::TexturedQuad* quadOf(const std::vector<gl::TexturedQuad>& quads, int texture, float from, float to) {
  for (const gl::TexturedQuad& q : quads) {
    const float middle = (q.corners[0].x + q.corners[2].x) / 2.0f + gl::ModelOffsetX;
    if (q.texture == texture && middle >= from && middle <= to) return &q;
  }
  return nullptr;
}

// The cloth: its green with a faint weave.
QImage cloth() {
  QImage image(TableSize, TableSize, QImage::Format_RGBA8888);
  const QColor fill = QColor::fromRgb(rgbOfWindowsColour(wincolour::ClothFill));
  for (int v = 0; v < TableSize; ++v)
    for (int u = 0; u < TableSize; ++u) {
      std::uint32_t h = static_cast<std::uint32_t>(u) * 374761393u + static_cast<std::uint32_t>(v) * 668265263u;
      h = (h ^ (h >> 13)) * 1274126177u;
      const int grain = static_cast<int>((h >> 16) % 5u) - 2;
      image.setPixel(u, v, qRgb(fill.red(), std::clamp(fill.green() + grain, 0, 255), fill.blue()));
    }
  return image;
}

// The cue, s across it and t from the butt (0) to the tip (1): dark wood at
// the butt, maple along the shaft, a white ferrule and a blue tip.
QImage cue() {
  QImage image(TableSize, TableSize, QImage::Format_RGBA8888);
  for (int v = 0; v < TableSize; ++v)
    for (int u = 0; u < TableSize; ++u) {
      const float t = (static_cast<float>(v) + 0.5f) / TableSize;
      const float across = (static_cast<float>(u) + 0.5f) / TableSize * 2.0f - 1.0f;
      const float round = 0.55f + 0.45f * std::sqrt(std::max(0.0f, 1.0f - across * across));
      float r = 226, g = 196, b = 140;  // maple
      if (t < 0.30f) r = 70, g = 34, b = 18;                    // butt
      else if (t < 0.33f) r = 200, g = 200, b = 205;            // ring
      else if (t > 0.985f) r = 40, g = 90, b = 200;             // tip
      else if (t > 0.95f) r = 245, g = 245, b = 240;            // ferrule
      image.setPixel(u, v, qRgb(static_cast<int>(r * round), static_cast<int>(g * round), static_cast<int>(b * round)));
    }
  return image;
}

}  // namespace

GlTexturePictures GlTexturePictures::build() {
  GlTexturePictures pics;
  pics.balls.push_back(environment());
  for (int i = 0; i < 16; ++i) pics.balls.push_back(eightBall(i));
  for (int k = 1; k <= 7; ++k) pics.snookerBalls.push_back(plainBall(snookerColour(k), TableSize));

  pics.table.assign(gl::TableTextureCount, QImage());
  const QImage eightTable = softwareTable(sim::GameKind::EightBall);
  const QImage snookerTable = softwareTable(sim::GameKind::Snooker);
  const std::vector<gl::TexturedQuad> eightQuads = gl::tableQuads(sim::GameKind::EightBall);
  const std::vector<gl::TexturedQuad> snookerQuads = gl::tableQuads(sim::GameKind::Snooker);
  for (int k = 0; k < 6; ++k) {
    if (const auto* q = quadOf(eightQuads, gl::PocketTextureBase + k, -1000.0f, 2000.0f))
      pics.table[static_cast<std::size_t>(gl::PocketTextureBase + k)] = cutFromTable(eightTable, *q);
    if (const auto* q = quadOf(snookerQuads, gl::SnookerPocketTextureBase + k, -1000.0f, 2000.0f))
      pics.table[static_cast<std::size_t>(gl::SnookerPocketTextureBase + k)] = cutFromTable(snookerTable, *q);
  }
  // Rails: a piece of each kind of rail between the pockets.
  if (const auto* q = quadOf(eightQuads, gl::RailOuterFirstTexture, 150.0f, 350.0f))
    pics.table[gl::RailOuterFirstTexture] = cutFromTable(eightTable, *q);
  if (const auto* q = quadOf(eightQuads, gl::RailCushionFirstTexture, 150.0f, 350.0f))
    pics.table[gl::RailCushionFirstTexture] = cutFromTable(eightTable, *q);
  pics.table[gl::ClothTexture] = cloth();
  pics.table[gl::CueTexture] = cue();
  for (QImage& image : pics.table)
    if (image.isNull()) image = plainBall(Qt::black, TableSize);
  return pics;
}

}  // namespace qv::render
