/*
 * Draws an eight-ball or snooker table with OpenGL inside a Qt widget and reports when it cannot.
 * initializeGL compiles one program per mode and fills a Resources object with meshes, table
 * pieces and textures. ready_ turns true only at its end, and until then paintGL returns without
 * drawing. Each paintGL call then reads the table state and the caller's inputs afresh and draws
 * the line and cue, the markings, the balls, their reflections and the table, leaving the depth
 * test to sort them. Failures go through fail(), which keeps the first reason and emits unusable
 * from the event loop. The GL objects must be released while their context still exists, so both
 * the destructor and the context's own signal lead to releaseResources.
 */
#include "gl_table_view.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLBuffer>
#include <QOpenGLContext>
#include <QOpenGLShaderProgram>
#include <QOpenGLVertexArrayObject>
#include <QPaintEvent>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cmath>
#include <vector>

#include "render/gl_geometry.h"
#include "render/ui/gl_textures.h"

namespace qv::render {

namespace {

// One vertex layout for everything: position, normal, texture coordinates
// and the distance along a line (for the dotted line).
struct Vertex {
  // Nine packed floats. attributes() in paintGL takes its offsets and stride from this struct, so
  // a new field there also needs an attribute in the shader and a value in each initialiser list.
  float x, y, z;
  float nx, ny, nz;
  float s, t;
  float along;
};

// Bound to the names before linking, so the four programs agree on the numbers and one
// attributes() routine serves them all.
constexpr int AttrPosition = 0, AttrNormal = 1, AttrTexture = 2, AttrAlong = 3;
// Balls are about 20 pixels across: 16 x 16 keeps the outline round, and a
// software rasteriser pays for every triangle.
constexpr int SphereSlices = 16, SphereStacks = 16;

// The values index Resources::programs and are also written into the fragment shader as MODE, so
// they must match the numbers compared there.
enum Mode : int { Flat = 0, Textured = 1, Lit = 2, Reflection = 3, ModeCount = 4 };

const char* const VertexShader = R"(
attribute vec3 aPos;
attribute vec3 aNormal;
attribute vec2 aTex;
attribute float aAlong;
uniform mat4 uProjView;
uniform mat4 uModel;
varying vec3 vWorld;
varying vec3 vNormal;
varying vec2 vTex;
varying float vAlong;
void main() {
  vec4 world = uModel * vec4(aPos, 1.0);
  vWorld = world.xyz;
  vNormal = (uModel * vec4(aNormal, 0.0)).xyz;
  vTex = aTex;
  vAlong = aAlong;
  gl_Position = uProjView * world;
}
)";

// Modes, one program each (MODE is defined in front: a software rasteriser
// then runs only the mode's own code): 0 flat colour (dotted when uStipple is
// 1: pattern 0xAAAA, 5 pixels a bit, the first 5 off), 1 texture times
// colour, 2 lit texture (one light at the viewer: 0.2 ambient, 0.8 diffuse),
// 3 the sphere-mapped reflection.
const char* const FragmentShader = R"(
uniform vec4 uColour;
uniform int uStipple;
uniform sampler2D uTex;
uniform vec3 uLight;
varying vec3 vWorld;
varying vec3 vNormal;
varying vec2 vTex;
varying float vAlong;
void main() {
  if (MODE == 0) {
    if (uStipple == 1 && mod(floor(floor(vAlong) / 5.0), 2.0) < 0.5) discard;
    gl_FragColor = uColour;
    return;
  }
  if (MODE == 1) {
    gl_FragColor = texture2D(uTex, vTex) * uColour;
    return;
  }
  vec3 n = normalize(vNormal);
  float lit = 0.2 + 0.8 * max(dot(n, normalize(uLight - vWorld)), 0.0);
  if (MODE == 2) {
    gl_FragColor = vec4(texture2D(uTex, vTex).rgb * lit, 1.0);
    return;
  }
  // The normal as the viewer sees it (x right, y up, z towards the viewer),
  // the view reflected in it, and the classic sphere-map coordinates.
  vec3 e = vec3(n.x, -n.y, -n.z);
  vec3 r = vec3(0.0, 0.0, -1.0) - 2.0 * e * dot(e, vec3(0.0, 0.0, -1.0));
  float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0)) + 0.00001;
  vec2 st = vec2(r.x / m + 0.5, r.y / m + 0.5);
  gl_FragColor = vec4(texture2D(uTex, st).rgb * lit, uColour.a);
}
)";

// The normal points to negative z, the side the light is on. Flat and Textured, the modes these
// vertices are drawn with, do not read it.
Vertex vertexAt(gl::Vec3 p, float s = 0, float t = 0, float along = 0) {
  return {p.x, p.y, p.z, 0.0f, 0.0f, -1.0f, s, t, along};
}

}  // namespace

struct GlTableView::Resources {
  struct Program {
    QOpenGLShaderProgram program;
    // A location stays -1 when a mode's shader does not use that uniform, such as uLight in Flat.
    // OpenGL ignores writes to -1, which lets useMode set every uniform without asking which mode
    // it has.
    int uProjView = -1, uModel = -1, uColour = -1, uStipple = -1, uTex = -1, uLight = -1;
  };
  Program programs[ModeCount];
  // The program paintGL last bound, or null between frames. setModel, setColour and attributes()
  // dereference it, so useMode has to come first.
  Program* current = nullptr;
  QOpenGLVertexArrayObject vao;
  QOpenGLBuffer sphereVertices{QOpenGLBuffer::VertexBuffer};
  QOpenGLBuffer sphereIndices{QOpenGLBuffer::IndexBuffer};
  int sphereIndexCount = 0;
  // Cloth, rails and pockets of each game as triangles, grouped by texture.
  QOpenGLBuffer tableVertices[2];
  // first and count are in vertices, not bytes, as glDrawArrays takes them.
  struct Range {
    int texture = 0, first = 0, count = 0;
  };
  // Index 0 is eight-ball and 1 is snooker, the same slots as tableVertices.
  std::vector<Range> tableRanges[2];
  QOpenGLBuffer dynamicVertices{QOpenGLBuffer::VertexBuffer};
  // Same order as the pictures from GlTexturePictures: in ballTextures entry 0 is the surroundings
  // the balls reflect and the sixteen eight-ball balls follow.
  std::vector<GLuint> ballTextures, tableTextures, snookerTextures;
  gl::Mat4 projView;
};

// The state is held by reference and read at every paint, so it must outlive the view. An empty
// inputs function is allowed: paintGL then uses default inputs.
GlTableView::GlTableView(const sim::TableState& state, std::function<GlFrameInputs()> inputs, QWidget* parent)
    : QOpenGLWidget(parent), state_(state), inputs_(std::move(inputs)) {
  setObjectName(QStringLiteral("glTableView"));
  setGeometry(gl::ViewLeft, gl::ViewTop, gl::ViewWidth, gl::ViewHeight);
  // Aiming, dragging and charging belong to the table window underneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
}

GlTableView::~GlTableView() {
  // Has to happen here, because the base destructor runs after gl_ and the other members are
  // already gone.
  releaseResources();
  // The base class destroys the context later, when this part of the view
  // is gone: its signal must not reach us then.
  if (QOpenGLContext* ctx = context()) disconnect(ctx, nullptr, this, nullptr);
}

bool GlTableView::platformSupportsOpenGl() {
  const QString platform = QGuiApplication::platformName();
  // xcb must match exactly, while the prefix test also accepts variants such as wayland-egl.
  return platform == QStringLiteral("xcb") || platform.startsWith(QStringLiteral("wayland"));
}

// Each early return hands back the default result: contextCreated false and both strings empty.
GlProbe GlTableView::probe() {
  GlProbe result;
  if (!platformSupportsOpenGl()) return result;
  QOpenGLContext context;
  if (!context.create()) return result;
  QOffscreenSurface surface;
  // The surface takes the format the context really got, so that makeCurrent finds the two
  // compatible. It has to be set before create().
  surface.setFormat(context.format());
  surface.create();
  if (!surface.isValid() || !context.makeCurrent(&surface)) return result;
  QOpenGLFunctions* f = context.functions();
  auto text = [&](GLenum name) {
    const auto* s = reinterpret_cast<const char*>(f->glGetString(name));
    // glGetString may return null, from which a std::string must not be built.
    return s ? std::string(s) : std::string();
  };
  result.contextCreated = true;
  result.vendor = text(GL_VENDOR);
  result.renderer = text(GL_RENDERER);
  context.doneCurrent();
  return result;
}

// An unset or non-numeric variable reads as 0, so "true" does not enable this; only the number 1
// does.
bool GlTableView::softwareRasteriserAllowed() { return qEnvironmentVariableIntValue("QUORVANTA_ALLOW_SOFTWARE_GL") == 1; }

// Only the first reason is kept and signalled; later calls return at once. The timer has this view
// as its context object, so a view destroyed before the event loop runs emits nothing.
void GlTableView::fail(const QString& why) {
  if (!failure_.isEmpty()) return;
  ready_ = false;
  failure_ = why;
  // Queued: the owner replaces this view, which must not happen inside its
  // own paint.
  QTimer::singleShot(0, this, [this, why] { emit unusable(why); });
}

void GlTableView::initializeGL() {
  QOpenGLContext* ctx = context();
  if (!ctx || !ctx->isValid()) {
    fail(QStringLiteral("no OpenGL context"));
    return;
  }
  // Loads the gl functions for the current context; every gl call below depends on it.
  initializeOpenGLFunctions();
  gl_ = std::make_unique<Resources>();
  Resources& r = *gl_;
  // Direct, because the slot must finish while the context still exists; a queued call would
  // arrive after it is gone.
  connect(ctx, &QOpenGLContext::aboutToBeDestroyed, this, &GlTableView::releaseResources, Qt::DirectConnection);

  // The version line must come first in the source, so the MODE define goes between this header
  // and the shader body. The ES variant also needs a default float precision, which its fragment
  // shaders lack.
  const QByteArray header = ctx->isOpenGLES() ? QByteArray("#version 100\nprecision mediump float;\n")
                                              : QByteArray("#version 120\n");
  for (int mode = 0; mode < ModeCount; ++mode) {
    Resources::Program& p = r.programs[mode];
    const QByteArray define = "#define MODE " + QByteArray::number(mode) + "\n";
    if (!p.program.addShaderFromSourceCode(QOpenGLShader::Vertex, header + VertexShader) ||
        !p.program.addShaderFromSourceCode(QOpenGLShader::Fragment, header + define + FragmentShader)) {
      fail(QStringLiteral("shader compilation failed: ") + p.program.log());
      return;
    }
    // Attribute locations take effect only at the next link, so these calls must stay above
    // link().
    p.program.bindAttributeLocation("aPos", AttrPosition);
    p.program.bindAttributeLocation("aNormal", AttrNormal);
    p.program.bindAttributeLocation("aTex", AttrTexture);
    p.program.bindAttributeLocation("aAlong", AttrAlong);
    if (!p.program.link()) {
      fail(QStringLiteral("shader link failed: ") + p.program.log());
      return;
    }
    p.uProjView = p.program.uniformLocation("uProjView");
    p.uModel = p.program.uniformLocation("uModel");
    p.uColour = p.program.uniformLocation("uColour");
    p.uStipple = p.program.uniformLocation("uStipple");
    p.uTex = p.program.uniformLocation("uTex");
    p.uLight = p.program.uniformLocation("uLight");
  }
  // Computed once, as it does not depend on the widget's size.
  r.projView = gl::projectionView();

  // A core profile needs a vertex array object; a compatibility one takes it too.
  if (r.vao.create()) r.vao.bind();

  const gl::Mesh mesh = gl::sphereMesh(SphereSlices, SphereStacks);
  std::vector<Vertex> sphere;
  sphere.reserve(mesh.vertices.size());
  for (const gl::MeshVertex& v : mesh.vertices) sphere.push_back({v.px, v.py, v.pz, v.nx, v.ny, v.nz, v.s, v.t, 0.0f});
  r.sphereVertices.create();
  r.sphereVertices.bind();
  r.sphereVertices.allocate(sphere.data(), static_cast<int>(sphere.size() * sizeof(Vertex)));
  r.sphereIndices.create();
  r.sphereIndices.bind();
  // The indices are 16 bits wide, which has to agree with GL_UNSIGNED_SHORT in the glDrawElements
  // calls.
  r.sphereIndices.allocate(mesh.indices.data(), static_cast<int>(mesh.indices.size() * sizeof(std::uint16_t)));
  r.sphereIndexCount = static_cast<int>(mesh.indices.size());

  for (int k = 0; k < 2; ++k) {
    std::vector<gl::TexturedQuad> quads = gl::tableQuads(k == 0 ? sim::GameKind::EightBall : sim::GameKind::Snooker);
    // Grouped by texture, in the order the textures first appear (cloth,
    // rails, pockets): pieces at one depth keep their drawing order.
    std::vector<int> order;
    for (const auto& q : quads)
      if (std::find(order.begin(), order.end(), q.texture) == order.end()) order.push_back(q.texture);
    std::vector<Vertex> vertices;
    for (const int texture : order) {
      // Three quads with textures 4, 7, 4 give two ranges: texture 4 with first 0 and count 12,
      // then texture 7 with first 12 and count 6.
      Resources::Range range{texture, static_cast<int>(vertices.size()), 0};
      for (const auto& q : quads) {
        if (q.texture != texture) continue;
        // Splits the quad along its 0-2 diagonal into two triangles. Their winding does not
        // matter, since paintGL turns culling off.
        for (const std::size_t i : {0u, 1u, 2u, 0u, 2u, 3u})
          vertices.push_back(vertexAt(q.corners[i], q.s[i], q.t[i]));
      }
      range.count = static_cast<int>(vertices.size()) - range.first;
      r.tableRanges[k].push_back(range);
    }
    r.tableVertices[k].create();
    r.tableVertices[k].bind();
    r.tableVertices[k].allocate(vertices.data(), static_cast<int>(vertices.size() * sizeof(Vertex)));
  }
  r.dynamicVertices.create();
  r.dynamicVertices.setUsagePattern(QOpenGLBuffer::StreamDraw);

  // Textures are uploaded once.
  const GlTexturePictures pictures = GlTexturePictures::build();
  // Returns one texture name per image, in the same order. Ball pictures wrap in s so that
  // filtering runs on across the seam where s goes from 1 back to 0; t is clamped so the two poles
  // do not mix.
  auto upload = [this](const std::vector<QImage>& images, bool wrap) {
    std::vector<GLuint> names(images.size(), 0);
    glGenTextures(static_cast<GLsizei>(names.size()), names.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    for (std::size_t i = 0; i < images.size(); ++i) {
      // This format stores the bytes as R, G, B, A on any machine, which is what GL_RGBA with
      // GL_UNSIGNED_BYTE reads. The first image row becomes t = 0, without a flip.
      const QImage image = images[i].convertToFormat(QImage::Format_RGBA8888);
      glBindTexture(GL_TEXTURE_2D, names[i]);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width(), image.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   image.constBits());
      // The default minifying filter expects mipmaps. None are made here, so without this line the
      // texture would be incomplete and could not be sampled properly.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap ? GL_REPEAT : GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    return names;
  };
  r.ballTextures = upload(pictures.balls, true);
  r.tableTextures = upload(pictures.table, false);
  r.snookerTextures = upload(pictures.snookerBalls, true);
  if (r.vao.isCreated()) r.vao.release();
  // Set last, so that no early return above leaves a half-built view marked as drawable.
  ready_ = true;
}

// Reached from the destructor and from the context's aboutToBeDestroyed signal. Whichever comes
// second finds gl_ empty and does nothing.
void GlTableView::releaseResources() {
  if (!gl_) return;
  ready_ = false;
  const bool current = context() && context()->isValid();
  if (current) makeCurrent();
  // makeCurrent can fail, so the current context is checked again before textures are deleted.
  if (current && QOpenGLContext::currentContext()) {
    for (auto* names : {&gl_->ballTextures, &gl_->tableTextures, &gl_->snookerTextures})
      if (!names->empty()) glDeleteTextures(static_cast<GLsizei>(names->size()), names->data());
  }
  gl_.reset();  // buffers, program and vertex array go with their context current
  if (current) doneCurrent();
}

// Nothing to do: the projection is fixed and paintGL sets the viewport from the present size each
// frame.
void GlTableView::resizeGL(int, int) {}

void GlTableView::paintEvent(QPaintEvent* e) {
  QOpenGLWidget::paintEvent(e);
  // Shown on a window, yet no context: its creation failed and initializeGL
  // never ran.
  const bool tried = !size().isEmpty() && window()->windowHandle();
  // A shader failure has already filled failure_ and so is not reported again as a missing
  // context.
  if (tried && !ready_ && failure_.isEmpty() && !isValid()) fail(QStringLiteral("no OpenGL context"));
}

QImage GlTableView::grabFrame() {
  // Before the first initialisation ready_ is still false, so an early call gets a null image too.
  if (!ready_ || !isValid()) return {};
  return grabFramebuffer();
}

void GlTableView::paintGL() {
  if (!ready_ || !gl_) return;
  Resources& r = *gl_;
  const qreal ratio = devicePixelRatioF();
  // The viewport is in device pixels: a width of 858 at a ratio of 1.25 gives 1072.5, rounded to
  // 1073.
  glViewport(0, 0, static_cast<GLsizei>(std::lround(width() * ratio)),
             static_cast<GLsizei>(std::lround(height() * ratio)));
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClearDepthf(1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  // Equal depth must pass. The reflection pass draws the same spheres a second time at the depth
  // they already hold, and table pieces at one depth rely on the later one winning.
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);

  if (r.vao.isCreated()) r.vao.bind();
  glActiveTexture(GL_TEXTURE0);

  // Binds a mode's program with the view, no model transform and white.
  auto useMode = [&](Mode mode) {
    Resources::Program& p = r.programs[mode];
    // Only the bind is skipped when the program is already current. The uniforms below are reset
    // regardless, since a program keeps its values between uses: the dotted line leaves uStipple
    // at 1 in Flat, and without the reset the baulk line would be dotted too.
    if (r.current != &p) {
      p.program.bind();
      r.current = &p;
    }
    glUniformMatrix4fv(p.uProjView, 1, GL_FALSE, r.projView.m.data());
    glUniformMatrix4fv(p.uModel, 1, GL_FALSE, gl::Mat4{}.m.data());
    p.program.setUniformValue(p.uTex, 0);
    p.program.setUniformValue(p.uLight, 0.0f, 0.0f, -1000.0f);
    p.program.setUniformValue(p.uStipple, 0);
    p.program.setUniformValue(p.uColour, 1.0f, 1.0f, 1.0f, 1.0f);
    return &p;
  };
  auto setModel = [&](const gl::Mat4& m) { glUniformMatrix4fv(r.current->uModel, 1, GL_FALSE, m.m.data()); };
  auto setColour = [&](float red, float green, float blue, float alpha) {
    r.current->program.setUniformValue(r.current->uColour, red, green, blue, alpha);
  };
  // Attribute pointers refer to the vertex buffer bound at this moment, so call this after binding
  // a buffer and again after each change of buffer.
  auto attributes = [&] {
    QOpenGLShaderProgram& p = r.current->program;
    p.enableAttributeArray(AttrPosition);
    p.enableAttributeArray(AttrNormal);
    p.enableAttributeArray(AttrTexture);
    p.enableAttributeArray(AttrAlong);
    p.setAttributeBuffer(AttrPosition, GL_FLOAT, offsetof(Vertex, x), 3, sizeof(Vertex));
    p.setAttributeBuffer(AttrNormal, GL_FLOAT, offsetof(Vertex, nx), 3, sizeof(Vertex));
    p.setAttributeBuffer(AttrTexture, GL_FLOAT, offsetof(Vertex, s), 2, sizeof(Vertex));
    p.setAttributeBuffer(AttrAlong, GL_FLOAT, offsetof(Vertex, along), 1, sizeof(Vertex));
  };
  // Replaces the buffer's whole contents on each call and leaves it bound, so the sphere and table
  // draws must bind their own buffers and call attributes() again.
  auto drawDynamic = [&](GLenum primitive, const std::vector<Vertex>& vertices) {
    if (vertices.empty()) return;
    r.dynamicVertices.bind();
    r.dynamicVertices.allocate(vertices.data(), static_cast<int>(vertices.size() * sizeof(Vertex)));
    attributes();
    glDrawArrays(primitive, 0, static_cast<GLsizei>(vertices.size()));
  };

  // Asked once, so that the whole frame uses one set of inputs.
  const GlFrameInputs in = inputs_ ? inputs_() : GlFrameInputs{};
  const sim::GameKind kind = state_.kind();
  const float radius = state_.table.radius;
  const sim::Ball& cue = state_.balls[0];

  // The line over the frame, and the cue behind the cue ball.
  gl::OverlayInputs overlayIn;
  overlayIn.line = in.line;
  overlayIn.cueX = cue.x;
  overlayIn.cueY = cue.y;
  overlayIn.myTurn = in.myTurn;
  overlayIn.shotRunning = in.shotRunning;
  overlayIn.dragging = in.dragging;
  overlayIn.replayMode = in.replayMode;
  const gl::OverlayDraw overlay = gl::overlayDraw(overlayIn);
  if (overlay.visible) {
    // Subtracting the model offsets turns the overlay's table coordinates into the model's.
    const gl::Vec3 from{overlay.fromX - gl::ModelOffsetX, overlay.fromY - gl::ModelOffsetY, gl::LineDepth};
    const gl::Vec3 to{overlay.toX - gl::ModelOffsetX, overlay.toY - gl::ModelOffsetY, gl::LineDepth};
    // Pixels along the longer axis, as the dotted pattern counts them.
    const float along = std::max(std::abs(to.x - from.x), std::abs(to.y - from.y)) * static_cast<float>(ratio);
    Resources::Program* flat = useMode(Flat);
    flat->program.setUniformValue(flat->uStipple, overlay.stippled ? 1 : 0);
    setColour(overlay.red, overlay.green, overlay.blue, 1.0f);
    // At ratio 1, a line spanning 40 by 20 pixels gets along values from 0 to 40. The shader drops
    // 0 to 4, keeps 5 to 9, drops 10 to 14 and so on, giving four dashes.
    drawDynamic(GL_LINES, {vertexAt(from, 0, 0, 0.0f), vertexAt(to, 0, 0, along)});
    const gl::CueQuad cueQuad = gl::cueQuad(cue.x, cue.y, overlay.toX, overlay.toY, radius);
    if (cueQuad.visible) {
      useMode(Textured);
      glBindTexture(GL_TEXTURE_2D, r.tableTextures[gl::CueTexture]);
      const auto& c = cueQuad.corners;
      // Corners 0 and 1 get t = 0, the butt end of the cue picture, and corners 2 and 3 get t = 1,
      // the tip.
      drawDynamic(GL_TRIANGLES, {vertexAt(c[0], 0, 0), vertexAt(c[1], 1, 0), vertexAt(c[2], 1, 1),
                                 vertexAt(c[0], 0, 0), vertexAt(c[2], 1, 1), vertexAt(c[3], 0, 1)});
    }
  }

  // The baulk line and, in snooker, the D.
  useMode(Flat);
  setColour(0.0f, 0.4f, 0.0f, 1.0f);
  const auto baulk = gl::baulkLine();
  drawDynamic(GL_LINES, {vertexAt(baulk[0]), vertexAt(baulk[1])});
  if (kind == sim::GameKind::Snooker) {
    std::vector<Vertex> arc;
    for (const gl::Vec3& p : gl::dArc()) arc.push_back(vertexAt(p));
    drawDynamic(GL_LINE_STRIP, arc);
  }

  // The balls, and the first ball the cue ball touched on the bottom rail;
  // all lit ones first, then the reflections added on top.
  struct Placed {
    // Worked out once per ball and used by both the lit and the reflection pass, which keeps the
    // two at the same depth.
    gl::Mat4 model;
    GLuint texture;
  };
  std::vector<Placed> placed;
  // The position is passed apart from the ball because the first touched ball is drawn a second
  // time elsewhere, with the orientation it has on the table.
  auto place = [&](int index, float x, float y, const sim::Ball& b) {
    const gl::BallOrientation o = gl::ballOrientation(b.axisA, b.axisB, radius);
    const gl::BallTexture t = gl::ballTexture(kind, index);
    const auto& set = t.snookerSet ? r.snookerTextures : r.ballTextures;
    // The clamp keeps an index outside the set on its nearest picture: with the seven snooker
    // pictures, 9 becomes 6. It needs a non-empty set.
    placed.push_back({gl::ballModel(x, y, o, radius),
                      set[static_cast<std::size_t>(std::clamp(t.index, 0, static_cast<int>(set.size()) - 1))]});
  };
  const int count = std::min(state_.ballCount(), sim::MaxBalls);
  for (int i = 0; i < count; ++i) {
    const sim::Ball& b = state_.balls[static_cast<std::size_t>(i)];
    place(i, b.x, b.y, b);
  }
  // Index 0 is the cue ball, which cannot be its own first contact, so zero or less draws nothing
  // here.
  if (state_.firstTouched > 0 && state_.firstTouched < count)
    place(state_.firstTouched, static_cast<float>(FirstTouchedCentre.x), static_cast<float>(FirstTouchedCentre.y),
          state_.balls[static_cast<std::size_t>(state_.firstTouched)]);
  useMode(Lit);
  r.sphereVertices.bind();
  r.sphereIndices.bind();
  attributes();
  for (const Placed& p : placed) {
    setModel(p.model);
    glBindTexture(GL_TEXTURE_2D, p.texture);
    // The null pointer is a byte offset of 0 into the bound index buffer.
    glDrawElements(GL_TRIANGLES, r.sphereIndexCount, GL_UNSIGNED_SHORT, nullptr);
  }
  if (in.reflections) {
    useMode(Reflection);
    setColour(1.0f, 1.0f, 1.0f, 0.4f);
    attributes();
    glBindTexture(GL_TEXTURE_2D, r.ballTextures[0]);
    glEnable(GL_BLEND);
    // Adds the reflection, weighted by its alpha of 0.4, to the lit ball already in the frame: 0.6
    // there plus a reflected 0.5 gives 0.6 + 0.5 * 0.4 = 0.8. This is why the lit pass must come
    // first.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    for (const Placed& p : placed) {
      setModel(p.model);
      glDrawElements(GL_TRIANGLES, r.sphereIndexCount, GL_UNSIGNED_SHORT, nullptr);
    }
    // The table pieces must replace what is behind them, not add to it.
    glDisable(GL_BLEND);
  }

  // Cloth, rails and pockets.
  useMode(Textured);
  // Must match the order in which initializeGL filled the two slots.
  const int slot = kind == sim::GameKind::Snooker ? 1 : 0;
  r.tableVertices[slot].bind();
  attributes();
  for (const Resources::Range& range : r.tableRanges[slot]) {
    glBindTexture(GL_TEXTURE_2D, r.tableTextures[static_cast<std::size_t>(range.texture)]);
    glDrawArrays(GL_TRIANGLES, range.first, range.count);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  r.current->program.release();
  // release() leaves no program bound. A pointer kept here would let useMode skip the bind for
  // that mode in the next frame.
  r.current = nullptr;
  if (r.vao.isCreated()) r.vao.release();
}

}  // namespace qv::render
