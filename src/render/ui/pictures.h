// The pictures of the software renderer: rails, balls, rolling-marker
// overlays, pocket pieces and the large cue ball of the spin selector. All of
// them are drawn by our own code once, on first use, and then shared.
//
// Ball and overlay pictures are Format_ARGB32_Premultiplied (their alpha is the
// transparency mask, antialiased at the rim); rails and pocket pieces are
// opaque Format_RGB32. Both blend onto the RGB32 back buffer on Qt's fast paths.
#pragma once

#include <QImage>
#include <QPainter>
#include <array>
#include <vector>

#include "sim/table.h"

namespace qv::render {

// A numbered set of equally sized pictures; an index without a picture gives
// nullptr, which draws nothing.
class ImageList {
 public:
  void add(QImage image) { images_.push_back(std::move(image)); }
  const QImage* at(int index) const {
    return index >= 0 && index < static_cast<int>(images_.size()) ? &images_[static_cast<std::size_t>(index)]
                                                                  : nullptr;
  }
  int count() const { return static_cast<int>(images_.size()); }

 private:
  std::vector<QImage> images_;
};

struct Pictures {
  QImage topRail;     // Image9, 830 x 30
  QImage leftRail;    // Image2, 30 x 430
  QImage bottomRail;  // Image1, 830 x 30
  QImage rightRail;   // Image8, 30 x 430
  ImageList eightBallBodies;  // ImageList1: 17 of 22 x 22, by ball index; 16 is the grey group symbol
  ImageList pocketsEightBall; // ImageList2: 6 of 63 x 63, picture order of pocketPicturePosition
  ImageList stripeCaps;       // ImageList3: 256 of 21 x 21, by overlay frame
  ImageList thinMarks;        // ImageList4: 256 of 21 x 21, by overlay frame
  ImageList snookerBalls;     // ImageList5: 8 of 20 x 20, white red yellow green brown blue pink black
  ImageList pocketsSnooker;   // ImageList6: 6 of 63 x 63
  QImage bigCueBall;          // Image7, 40 x 40

  // How long the first build took, for the start-up figures.
  double buildMilliseconds = 0.0;

  const ImageList& pockets(sim::GameKind kind) const {
    return kind == sim::GameKind::Snooker ? pocketsSnooker : pocketsEightBall;
  }

  // Draws every picture. Needs no QGuiApplication (no text is drawn).
  static Pictures build();
  // The shared set, built on first use.
  static const Pictures& shared();
};

// The colours the balls are painted in: eight-ball by ball index (16 the grey
// group symbol), snooker by ImageList5 picture (0 white, 1 red ... 7 black).
QColor eightBallColour(int index);
QColor snookerColour(int picture);

// The cloth of a frame: border and fill, the baulk line and, in snooker, the D.
void paintCloth(QPainter& painter, sim::GameKind kind);

}  // namespace qv::render
