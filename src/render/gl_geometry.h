// The arithmetic of the three-dimensional table renderer, with no Qt and no
// OpenGL: matrices, the view, ball orientation from the two axes the shot
// loop turns, the cue quad, the dotted line pattern, the sphere mesh and the
// textured quads of the cloth, rails and pockets. The renderer only uploads
// what these functions compute.
//
// Model coordinates: a table point (x, y) is drawn at (x - 430, y - 230);
// x to the right, y downwards, the viewer looks along +z and nearer things
// have smaller z (the line and cue at -200, balls at -100, the cloth at -50).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "render/table_layout.h"
#include "sim/table.h"

namespace qv::render::gl {

struct Vec3 {
  float x = 0, y = 0, z = 0;
  bool operator==(const Vec3&) const = default;
};
Vec3 operator+(Vec3 a, Vec3 b);
Vec3 operator-(Vec3 a, Vec3 b);
Vec3 operator*(Vec3 a, float k);
float dot(Vec3 a, Vec3 b);
Vec3 cross(Vec3 a, Vec3 b);
float length(Vec3 a);

// A 4 x 4 matrix in column-major order (element (row r, column c) at m[c * 4 + r]),
// the layout OpenGL takes.
struct Mat4 {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float at(int row, int column) const { return m[static_cast<std::size_t>(column * 4 + row)]; }
  float& at(int row, int column) { return m[static_cast<std::size_t>(column * 4 + row)]; }
};
Mat4 operator*(const Mat4& a, const Mat4& b);
Mat4 translation(float x, float y, float z);
Mat4 scaling(float k);
// A right-handed rotation by `degrees` about `axis` (any length); a zero axis
// gives the identity.
Mat4 rotation(float degrees, Vec3 axis);
// The classic orthographic projection and look-at view.
Mat4 orthographic(float left, float right, float bottom, float top, float nearPlane, float farPlane);
Mat4 lookAt(Vec3 eye, Vec3 centre, Vec3 up);
Vec3 transformPoint(const Mat4& m, Vec3 p);
Vec3 transformDirection(const Mat4& m, Vec3 v);

// The table drawn at model (x - 430, y - 230); the widget covers table
// pixels (1, 1) to (859, 459), the same pixels the software picture shows
// there, so its view is that 858 x 458 part of the 860 x 460 table view.
inline constexpr float ModelOffsetX = 430.0f, ModelOffsetY = 230.0f;
inline constexpr int ViewLeft = 1, ViewTop = 1, ViewWidth = 858, ViewHeight = 458;
inline constexpr float LineDepth = -200.0f, BallDepth = -100.0f, ClothDepth = -50.0f;
// Projection times view: model coordinates to clip coordinates.
Mat4 projectionView();
// Where a table point lands in the widget (pixels from its top-left).
struct WidgetPoint {
  float x = 0, y = 0;
};
WidgetPoint widgetPointOfTable(float x, float y);

// v turned by theta radians about the axis k (any length):
// v cos θ - (k̂ × v) sin θ + k̂ (k̂ · v)(1 - cos θ). An axis of zero length
// leaves v as it is.
Vec3 rotateAboutAxis(Vec3 v, Vec3 k, float theta);

// How a ball's sphere is turned from its two orientation axes (length R
// each): a tilt of `tiltDegrees` about `tiltAxis` = (vy, -vx, 0) (A = the
// tilt when vz >= 0, 180 - tilt when vz < 0), after a turn of `twistDegrees`
// about the sphere's own z. The sphere's pole lands on (-vx, -vy, vz) and its
// x axis on axisB turned the same way (half round the view axis), so a ball
// the shot loop turns is seen rolling forwards.
struct BallOrientation {
  float tiltDegrees = 0;
  Vec3 tiltAxis;
  float twistDegrees = 0;
};
BallOrientation ballOrientation(const float axisA[3], const float axisB[3], float radius);
// The model matrix of a unit sphere drawn as ball (x, y) of radius R.
Mat4 ballModel(float x, float y, const BallOrientation& o, float radius);

// The cue: a quad from two butt corners 270 units behind the cue ball centre
// to two tip corners 1.5 R behind it, along the line from the aim point E
// through the cue ball C. Corners in model coordinates at the line depth, in
// the order they take texture coordinates (0, 0), (1, 0), (1, 1), (0, 1):
// first butt, second butt, second tip, first tip. The first corners always
// lie on the same side of the cue (to its left seen from the butt), whatever
// its direction. Not visible while E is closer to C than R.
struct CueQuad {
  bool visible = false;
  std::array<Vec3, 4> corners{};
};
inline constexpr float CueLength = 270.0f;
inline constexpr float CueButtHalfWidth = CueLength * 12.0f * 0.00125f;  // 4.05
CueQuad cueQuad(float cueX, float cueY, float aimX, float aimY, float radius);

// The dotted line of a replayed cue-ball placement: 16-bit pattern 0xAAAA,
// each bit held for 5 pixels, counted along the line's longer axis from its
// start; the first 5 pixels are off.
inline constexpr int StippleFactor = 5;
inline constexpr std::uint16_t StipplePattern = 0xAAAA;
bool stippleOn(int pixelAlongLine);

// The line over a frame and whether the cue is drawn with it.
struct OverlayInputs {
  OverlayLine line;  // points and kind as the window keeps them
  float cueX = 0, cueY = 0;
  bool myTurn = false, shotRunning = false, dragging = false, replayMode = false;
};
struct OverlayDraw {
  bool visible = false;
  float fromX = 0, fromY = 0, toX = 0, toY = 0;  // table coordinates
  float red = 0, green = 0, blue = 0;
  bool stippled = false;
};
OverlayDraw overlayDraw(const OverlayInputs& in);

// The sphere mesh: unit radius, poles on z, `slices` around and `stacks`
// from the -z pole (t = 0) to the +z pole (t = 1); s runs from the +y axis
// (0) through +x (0.25), -y (0.5) and -x (0.75) back to +y (1).
struct MeshVertex {
  float px, py, pz;
  float nx, ny, nz;
  float s, t;
};
struct Mesh {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint16_t> indices;  // triangles
};
Mesh sphereMesh(int slices, int stacks);

// Textures of the table, numbered as the renderer binds them.
enum TableTexture : int {
  PocketTextureBase = 0,         // 0..5 eight-ball pocket pieces
  RailOuterFirstTexture = 6,     // left and bottom rails: outer edge at t = 0
  RailCushionFirstTexture = 7,   // top and right rails: cushion edge at t = 0
  ClothTexture = 8,
  SnookerPocketTextureBase = 9,  // 9..14
  CueTexture = 15,
  TableTextureCount = 16,
};
// A textured quad of the table in model coordinates, corners in drawing order
// with their texture coordinates.
struct TexturedQuad {
  int texture = 0;
  std::array<Vec3, 4> corners{};
  std::array<float, 4> s{}, t{};
};
// Cloth, rails and the six pockets of a game, in drawing order.
std::vector<TexturedQuad> tableQuads(sim::GameKind kind);
// The cloth quad: (30, 30) to (830, 430) of the table.
inline constexpr float ClothQuadHalfWidth = 400.0f, ClothQuadHalfHeight = 200.0f;

// The baulk line and, in snooker, the D (a half circle of radius 66 left of
// it), in model coordinates.
std::array<Vec3, 2> baulkLine();
std::vector<Vec3> dArc();
inline constexpr float DRadius = 66.0f;

// Which ball texture a ball shows: eight-ball index i -> ball texture i + 1
// (0 is the environment picture); snooker: 0 the white ball texture, reds the
// first snooker texture, 16..21 snooker textures 1..6.
struct BallTexture {
  bool snookerSet = false;
  int index = 0;
};
BallTexture ballTexture(sim::GameKind kind, int ballIndex);

}  // namespace qv::render::gl
