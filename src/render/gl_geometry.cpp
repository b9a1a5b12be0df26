/*
 * Works out the numbers for drawing the table in OpenGL: matrices, ball orientation, the cue and
 * aiming line, the ball mesh and the table's textured quads. The functions keep no state and make
 * no GL calls, so each result depends on the arguments and constants alone. Matrices act on column
 * vectors, so the rightmost factor of a product is applied first. The view looks along +z, so a
 * more negative depth is nearer the viewer. Matrix rotations and BallOrientation use degrees,
 * while rotateAboutAxis takes radians.
 */
#include "gl_geometry.h"

#include <algorithm>
#include <cmath>

namespace qv::render::gl {

namespace {

constexpr float Pi = 3.14159265358979323846f;
constexpr float Degree = Pi / 180.0f;

}  // namespace

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float length(Vec3 a) { return std::sqrt(dot(a, a)); }

Mat4 operator*(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a.at(row, k) * b.at(k, col);
      r.at(row, col) = sum;
    }
  return r;
}

Mat4 translation(float x, float y, float z) {
  // This and the other builders set only some of the elements and rely on a new Mat4 being the
  // identity.
  Mat4 r;
  r.at(0, 3) = x;
  r.at(1, 3) = y;
  r.at(2, 3) = z;
  return r;
}

Mat4 scaling(float k) {
  Mat4 r;
  r.at(0, 0) = r.at(1, 1) = r.at(2, 2) = k;
  return r;
}

// Builds the axis-angle matrix; the axis may have any length, as it is normalised here. 90 degrees
// about +z takes (1,0,0) to (0,1,0).
Mat4 rotation(float degrees, Vec3 axis) {
  Mat4 r;
  const float len = length(axis);
  // Written as a negation so that a NaN length is caught too. A zero axis gives the identity,
  // which ballOrientation uses for a ball whose pole already faces along +z.
  if (!(len > 0.0f)) return r;
  const Vec3 k = axis * (1.0f / len);
  const float c = std::cos(degrees * Degree), s = std::sin(degrees * Degree), t = 1.0f - c;
  r.at(0, 0) = k.x * k.x * t + c;
  r.at(0, 1) = k.x * k.y * t - k.z * s;
  r.at(0, 2) = k.x * k.z * t + k.y * s;
  r.at(1, 0) = k.y * k.x * t + k.z * s;
  r.at(1, 1) = k.y * k.y * t + c;
  r.at(1, 2) = k.y * k.z * t - k.x * s;
  r.at(2, 0) = k.z * k.x * t - k.y * s;
  r.at(2, 1) = k.z * k.y * t + k.x * s;
  r.at(2, 2) = k.z * k.z * t + c;
  return r;
}

// Maps each range to -1..1; in depth, z = -nearPlane becomes -1 and z = -farPlane becomes +1.
// Opposite planes must differ, or the divisions are by zero.
Mat4 orthographic(float left, float right, float bottom, float top, float nearPlane, float farPlane) {
  Mat4 r;
  r.at(0, 0) = 2.0f / (right - left);
  r.at(1, 1) = 2.0f / (top - bottom);
  r.at(2, 2) = -2.0f / (farPlane - nearPlane);
  r.at(0, 3) = -(right + left) / (right - left);
  r.at(1, 3) = -(top + bottom) / (top - bottom);
  r.at(2, 3) = -(farPlane + nearPlane) / (farPlane - nearPlane);
  return r;
}

// Builds the view from three perpendicular unit vectors: f forwards, s to the right and u upwards.
// up need not be perpendicular to the view or of unit length, but it must not be parallel to it,
// and eye must differ from centre; otherwise a zero length is divided by.
Mat4 lookAt(Vec3 eye, Vec3 centre, Vec3 up) {
  Vec3 f = centre - eye;
  f = f * (1.0f / length(f));
  Vec3 s = cross(f, up);
  s = s * (1.0f / length(s));
  const Vec3 u = cross(s, f);
  Mat4 r;
  r.at(0, 0) = s.x, r.at(0, 1) = s.y, r.at(0, 2) = s.z;
  r.at(1, 0) = u.x, r.at(1, 1) = u.y, r.at(1, 2) = u.z;
  r.at(2, 0) = -f.x, r.at(2, 1) = -f.y, r.at(2, 2) = -f.z;
  // The translation acts first and brings the eye to the origin, about which the rotation then
  // turns.
  return r * translation(-eye.x, -eye.y, -eye.z);
}

Vec3 transformPoint(const Mat4& m, Vec3 p) {
  const float x = m.at(0, 0) * p.x + m.at(0, 1) * p.y + m.at(0, 2) * p.z + m.at(0, 3);
  const float y = m.at(1, 0) * p.x + m.at(1, 1) * p.y + m.at(1, 2) * p.z + m.at(1, 3);
  const float z = m.at(2, 0) * p.x + m.at(2, 1) * p.y + m.at(2, 2) * p.z + m.at(2, 3);
  const float w = m.at(3, 0) * p.x + m.at(3, 1) * p.y + m.at(3, 2) * p.z + m.at(3, 3);
  // The division is skipped for w = 1, where it changes nothing, and for w = 0, where it is
  // impossible.
  return w != 0.0f && w != 1.0f ? Vec3{x / w, y / w, z / w} : Vec3{x, y, z};
}

// Leaves out the fourth column, so a translation in the matrix has no effect on a direction.
Vec3 transformDirection(const Mat4& m, Vec3 v) {
  return {m.at(0, 0) * v.x + m.at(0, 1) * v.y + m.at(0, 2) * v.z,
          m.at(1, 0) * v.x + m.at(1, 1) * v.y + m.at(1, 2) * v.z,
          m.at(2, 0) * v.x + m.at(2, 1) * v.y + m.at(2, 2) * v.z};
}

Mat4 projectionView() {
  // The viewer 1000 units in front of the table looking along +z with -y up,
  // so the picture keeps the table's orientation (y downwards).
  const float halfWidth = static_cast<float>(ViewWidth) / 2.0f, halfHeight = static_cast<float>(ViewHeight) / 2.0f;
  // Here s comes out as (1,0,0) and u as (0,-1,0), so x still grows to the right and y grows
  // downwards. Depths from -999 to 1000 fall between the near and far planes.
  return orthographic(-halfWidth, halfWidth, -halfHeight, halfHeight, 1.0f, 2000.0f) *
         lookAt({0.0f, 0.0f, -1000.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, -10.0f, 0.0f});
}

WidgetPoint widgetPointOfTable(float x, float y) {
  return {x - static_cast<float>(ViewLeft), y - static_cast<float>(ViewTop)};
}

Vec3 rotateAboutAxis(Vec3 v, Vec3 k, float theta) {
  const float len = length(k);
  if (!(len > 0.0f)) return v;
  const Vec3 u = k * (1.0f / len);
  const float c = std::cos(theta), s = std::sin(theta);
  // The minus before the cross product turns the opposite way to rotation(): a quarter turn about
  // +z takes (1,0,0) to (0,-1,0). Swapping one function for the other needs the angle negated as
  // well as converted.
  return v * c - cross(u, v) * s + u * (dot(u, v) * (1.0f - c));
}

// axisA is the ball's pole, scaled to the radius, and axisB the direction of its x axis. The
// result is a twist about the pole followed by a tilt of the pole, in the form ballModel expects.
BallOrientation ballOrientation(const float axisA[3], const float axisB[3], float radius) {
  BallOrientation o;
  const Vec3 a{axisA[0], axisA[1], axisA[2]}, b{axisB[0], axisB[1], axisB[2]};
  const float sign = a.z < 0.0f ? -1.0f : 1.0f;  // vz = 0 counts as +1
  const float horizontal = std::sqrt(a.x * a.x + a.y * a.y);
  // Rounding can make the horizontal part slightly longer than the radius, and asin of more than 1
  // is NaN, hence the limit. A radius of zero or less gives no tilt.
  const float ratio = radius > 0.0f ? std::min(horizontal / radius, 1.0f) : 0.0f;
  const float tilt = std::asin(ratio) / Degree;
  // asin yields only 0 to 90 degrees, so the sign of z chooses the half. With radius 10, (6,0,8)
  // gives about 36.9 degrees and (6,0,-8) about 143.1.
  o.tiltDegrees = sign > 0.0f ? tilt : 180.0f - tilt;
  o.tiltAxis = {a.y, -a.x, 0.0f};
  // A pole straight down the view has no tilt axis; turning it over needs one.
  if (horizontal == 0.0f) o.tiltAxis = sign > 0.0f ? Vec3{} : Vec3{1.0f, 0.0f, 0.0f};
  // The tilt takes the sphere's pole to (-vx, -vy, vz): the whole ball is
  // shown turned half round the view axis, which is what makes the shot
  // loop's turning read as rolling forwards. The sphere's x axis goes to
  // axisB turned the same way, by a turn about the tilted pole.
  const Mat4 tilted = rotation(o.tiltDegrees, o.tiltAxis);
  const Vec3 pole = transformDirection(tilted, {0.0f, 0.0f, 1.0f});
  const Vec3 x = transformDirection(tilted, {1.0f, 0.0f, 0.0f});
  const Vec3 target{-b.x, -b.y, b.z};
  // The signed angle about the pole from the tilted x axis to the target. Both atan2 arguments
  // scale with the target's length, so axisB need not be normalised.
  const float turn = std::atan2(dot(pole, cross(x, target)), dot(x, target)) / Degree;
  // atan2 returns -180 to 180; negative angles are moved up by a full turn, so -90 becomes 270.
  o.twistDegrees = turn < 0.0f ? turn + 360.0f : turn;
  return o;
}

Mat4 ballModel(float x, float y, const BallOrientation& o, float radius) {
  // Read from the right: the unit sphere is scaled, twisted about its own z axis, tilted, then
  // moved to its place. Twisting before the tilt equals turning about the tilted pole, which is
  // how ballOrientation measured the twist.
  return translation(x - ModelOffsetX, y - ModelOffsetY, BallDepth) * rotation(o.tiltDegrees, o.tiltAxis) *
         rotation(o.twistDegrees, {0.0f, 0.0f, 1.0f}) * scaling(radius);
}

CueQuad cueQuad(float cueX, float cueY, float aimX, float aimY, float radius) {
  CueQuad q;
  const float dx = cueX - aimX, dy = cueY - aimY;
  const float distance = std::sqrt(dx * dx + dy * dy);
  // The cue is hidden while the aim point is within one radius of the ball's centre. The corners
  // are still computed, and the small constant added to the distance below keeps 0/0 out of them.
  q.visible = distance >= radius;
  // From the aim point back through the cue ball, towards the butt.
  const float ux = dx / (distance + 0.00001f), uy = dy / (distance + 0.00001f);
  const float cx = cueX - ModelOffsetX, cy = cueY - ModelOffsetY;
  const float buttX = cx + CueLength * ux, buttY = cy + CueLength * uy;
  // The tip lies 1.5 radii from the ball's centre, leaving a gap of half a radius to its edge.
  const float tipX = cx + 1.5f * radius * ux, tipY = cy + 1.5f * radius * uy;
  // One fixed side of the cue for the first corners: the texture never flips
  // and the quad never folds, whatever the direction.
  const float nx = -uy, ny = ux;
  // The tip's half width is 0.00625 of the drawn length, so a cue drawn 400 long has 2.5 on each
  // side.
  const float tipHalf = std::sqrt((tipX - buttX) * (tipX - buttX) + (tipY - buttY) * (tipY - buttY)) * 5.0f * 0.00125f;
  // The corners run round the outline: both butt corners, then the tip corners starting on the
  // side just reached. Swapping the last two would cross the quad's edges.
  q.corners = {Vec3{buttX + nx * CueButtHalfWidth, buttY + ny * CueButtHalfWidth, LineDepth},
               Vec3{buttX - nx * CueButtHalfWidth, buttY - ny * CueButtHalfWidth, LineDepth},
               Vec3{tipX - nx * tipHalf, tipY - ny * tipHalf, LineDepth},
               Vec3{tipX + nx * tipHalf, tipY + ny * tipHalf, LineDepth}};
  return q;
}

bool stippleOn(int pixelAlongLine) {
  // A negative position would give a negative remainder and so an invalid shift; taking the
  // absolute value mirrors the pattern about the line's start.
  if (pixelAlongLine < 0) pixelAlongLine = -pixelAlongLine;
  // Each pattern bit covers StippleFactor pixels, lowest bit first, and the pattern repeats after
  // 16 bits.
  const int bit = (pixelAlongLine / StippleFactor) % 16;
  return ((StipplePattern >> bit) & 1u) != 0;
}

OverlayDraw overlayDraw(const OverlayInputs& in) {
  OverlayDraw d;
  const OverlayLine& l = in.line;
  // A start coordinate of 0 means that no line is set, so aiming needs both x1 and y1 to be
  // non-zero.
  const bool aiming = l.x1 != 0 && l.y1 != 0 && in.myTurn && !in.shotRunning && !in.dragging;
  const bool replaying = in.replayMode && !in.shotRunning;
  // A line needs an end: a replay at its end has no next shot to show.
  const bool hasEnd = l.x2 != 0 || l.y2 != 0;
  // Kind 2 needs only an end point; it shows whoever's turn it is and even while a shot is
  // running.
  d.visible = hasEnd && (aiming || replaying || l.kind == 2);
  // The line starts at the cue ball's position, not at the stored x1 and y1.
  d.fromX = in.cueX;
  d.fromY = in.cueY;
  d.toX = static_cast<float>(l.x2);
  d.toY = static_cast<float>(l.y2);
  d.stippled = in.replayMode && l.kind == 1;
  if (in.replayMode || l.kind == 2) d.red = 1.0f, d.green = 1.0f, d.blue = 0.0f;
  else d.red = 1.0f, d.green = 0.5f, d.blue = 1.0f;
  return d;
}

// Builds a unit sphere in rings from z = -1 to z = 1, so the position also serves as the normal.
// The indices are 16 bits wide, so (slices + 1) * (stacks + 1) must not exceed 65536. The smallest
// mesh, 3 by 2, has 12 vertices and 36 indices.
Mesh sphereMesh(int slices, int stacks) {
  Mesh mesh;
  slices = std::max(slices, 3);
  stacks = std::max(stacks, 2);
  for (int i = 0; i <= stacks; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(stacks);
    const float z = -std::cos(Pi * t), ring = std::sin(Pi * t);
    // j runs up to and including slices: the last column repeats the first one's positions with s
    // = 1, so the texture closes without running backwards across the seam.
    for (int j = 0; j <= slices; ++j) {
      const float s = static_cast<float>(j) / static_cast<float>(slices);
      const float phi = 2.0f * Pi * s;
      const float x = std::sin(phi) * ring, y = std::cos(phi) * ring;
      mesh.vertices.push_back({x, y, z, x, y, z, s, t});
    }
  }
  const int row = slices + 1;
  for (int i = 0; i < stacks; ++i)
    for (int j = 0; j < slices; ++j) {
      const auto a = static_cast<std::uint16_t>(i * row + j), b = static_cast<std::uint16_t>(a + 1);
      const auto c = static_cast<std::uint16_t>(a + row), d = static_cast<std::uint16_t>(c + 1);
      // a and b lie on one ring, c and d on the next. Both triangles run counter-clockwise seen
      // from outside; at each pole one of the two shrinks to practically nothing.
      mesh.indices.insert(mesh.indices.end(), {a, c, b, b, c, d});
    }
  return mesh;
}

namespace {

// A quad given in its own coordinates, placed by a translation and a turn
// about z.
TexturedQuad placedQuad(int texture, Vec3 at, float degrees, const std::array<Vec3, 4>& local,
                        const std::array<float, 4>& s, const std::array<float, 4>& t) {
  // The turn acts first, about the quad's own origin, so at is where the local point (0,0) lands.
  const Mat4 m = translation(at.x, at.y, at.z) * rotation(degrees, {0.0f, 0.0f, 1.0f});
  TexturedQuad q;
  q.texture = texture;
  for (std::size_t i = 0; i < 4; ++i) q.corners[i] = transformPoint(m, local[i]);
  q.s = s;
  q.t = t;
  return q;
}

}  // namespace

std::vector<TexturedQuad> tableQuads(sim::GameKind kind) {
  std::vector<TexturedQuad> quads;
  const bool snooker = kind == sim::GameKind::Snooker;
  quads.push_back(placedQuad(ClothTexture, {0.0f, 0.0f, ClothDepth}, 0.0f,
                             {Vec3{-ClothQuadHalfWidth, -ClothQuadHalfHeight, 0.0f},
                              Vec3{ClothQuadHalfWidth, -ClothQuadHalfHeight, 0.0f},
                              Vec3{ClothQuadHalfWidth, ClothQuadHalfHeight, 0.0f},
                              Vec3{-ClothQuadHalfWidth, ClothQuadHalfHeight, 0.0f}},
                             {0, 1, 1, 0}, {0, 0, 1, 1}));
  // Rails: 30 x 30 tiles along each side.
  const std::array<Vec3, 4> tile{Vec3{0, 0, 0}, Vec3{0, 30, 0}, Vec3{30, 30, 0}, Vec3{30, 0, 0}};
  const std::array<float, 4> tileS{0, 0, 1, 1}, tileT{0, 1, 1, 0};
  constexpr float RailDepth = -51.0f;
  // 28 tiles, t = -400 to 410. The half turn makes each cover t - 30 to t, so the row spans x from
  // -430 to 410 and y from -228 to -198.
  for (int t = -400; t <= 430; t += 30)
    quads.push_back(placedQuad(RailCushionFirstTexture, {float(t), -198.0f, RailDepth}, 180.0f, tile, tileS, tileT));
  // The turn by -90 takes (x, y) to (y, -x), so each of these 15 tiles covers x from 400 to 430
  // and y from t - 30 to t.
  for (int t = -230; t <= 200; t += 30)
    quads.push_back(placedQuad(RailCushionFirstTexture, {400.0f, float(t), RailDepth}, -90.0f, tile, tileS, tileT));
  for (int t = -230; t <= 200; t += 30)
    quads.push_back(placedQuad(RailOuterFirstTexture, {-428.0f, float(t), RailDepth}, -90.0f, tile, tileS, tileT));
  for (int t = -430; t <= 460; t += 30)
    quads.push_back(placedQuad(RailOuterFirstTexture, {float(t), 230.0f, RailDepth}, 180.0f, tile, tileS, tileT));
  // Pockets.
  constexpr float PocketDepth = -52.0f;
  const int base = snooker ? SnookerPocketTextureBase : PocketTextureBase;
  const std::array<Vec3, 4> square{Vec3{0, 0, 0}, Vec3{0, 62, 0}, Vec3{62, 62, 0}, Vec3{62, 0, 0}};
  const std::array<Vec3, 4> short62x60{Vec3{0, 0, 0}, Vec3{0, 60, 0}, Vec3{62, 60, 0}, Vec3{62, 0, 0}};
  // The two layouts have s and t exchanged, which mirrors the picture about its diagonal; the
  // layout has to match the turn each pocket is given.
  const std::array<float, 4> firstS{0, 0, 1, 1}, firstT{0, 1, 1, 0};   // (0,0) (0,1) (1,1) (1,0)
  const std::array<float, 4> secondS{0, 1, 1, 0}, secondT{0, 0, 1, 1};  // (0,0) (1,0) (1,1) (0,1)
  quads.push_back(placedQuad(base + 0, {-428.0f, 230.0f, PocketDepth}, -90.0f, square, firstS, firstT));
  quads.push_back(
      placedQuad(base + 1, {snooker ? 31.0f : 29.0f, 230.0f, PocketDepth}, -180.0f, square, firstS, firstT));
  quads.push_back(placedQuad(base + 2, {368.0f, 230.0f, PocketDepth}, -90.0f, square, secondS, secondT));
  quads.push_back(placedQuad(base + 3, {368.0f, -166.0f, PocketDepth}, -90.0f, square, secondS, secondT));
  quads.push_back(
      placedQuad(base + 4, {snooker ? -32.0f : -30.0f, -166.0f, PocketDepth}, -90.0f, square, secondS, secondT));
  // After the quarter turn the local height of 60 lies along x, so this pocket covers x from -427
  // to -367 and y from -228 to -166.
  quads.push_back(placedQuad(base + 5, {-427.0f, -166.0f, PocketDepth}, -90.0f, short62x60, secondS, secondT));
  return quads;
}

// At depth -50.5 the line is farther from the viewer than the rails at -51 and the pockets at -52,
// so with depth testing they cover it where they overlap.
std::array<Vec3, 2> baulkLine() { return {Vec3{-198.0f, -250.0f, -50.5f}, Vec3{-198.0f, 250.0f, -50.5f}}; }

std::vector<Vec3> dArc() {
  std::vector<Vec3> points;
  // Half a circle from 90 to 270 degrees about (-198, 0), bulging towards -x from the baulk line;
  // steps of 0.1 radian give 32 points.
  for (float a = 1.5707964f; a <= 4.71238898f; a += 0.1f)
    points.push_back({DRadius * std::cos(a) - 198.0f, DRadius * std::sin(a), -50.5f});
  return points;
}

BallTexture ballTexture(sim::GameKind kind, int ballIndex) {
  // Eight-ball indices are limited to 0..15 and shifted by one, so ball 0 gets 1 and ball 15 gets
  // 16.
  if (kind == sim::GameKind::EightBall) return {false, std::clamp(ballIndex, 0, 15) + 1};
  if (ballIndex <= 0) return {false, 1};
  if (ballIndex <= 15) return {true, 0};
  // Indices 16 to 21 give 1 to 6, and anything higher stays at 6.
  return {true, std::min(ballIndex - 15, 6)};
}

}  // namespace qv::render::gl
