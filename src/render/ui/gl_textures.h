// The pictures the three-dimensional renderer puts on its balls, cloth, rails,
// pockets and cue, drawn by our own code. Rails and pockets are cut from the
// software renderer's own table picture at the places the textured quads
// cover, so both renderers show the same table.
//
// Every picture is Format_RGBA8888, its top row first (texture row t = 0).
#pragma once

#include <QImage>
#include <vector>

namespace qv::render {

struct GlTexturePictures {
  // 128 x 128: 0 the environment picture the balls reflect, 1..16 the
  // eight-ball balls (picture k for ball index k - 1), wrapped round the
  // sphere: s around its pole, t from one pole to the other.
  std::vector<QImage> balls;
  // 64 x 64, numbered as gl::TableTexture.
  std::vector<QImage> table;
  // 64 x 64: red, yellow, green, brown, blue, pink, black.
  std::vector<QImage> snookerBalls;

  // Draws every picture (numbers on the balls need a QGuiApplication).
  static GlTexturePictures build();
};

}  // namespace qv::render
