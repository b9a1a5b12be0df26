#include "software_renderer.h"

#include <cstring>

namespace qv::render {

namespace {

QColor windowsColour(std::uint32_t bgr) { return QColor::fromRgb(rgbOfWindowsColour(bgr)); }

QPoint truncated(QPointF p) { return {toPixel(static_cast<float>(p.x())), toPixel(static_cast<float>(p.y()))}; }

int kindSlot(sim::GameKind kind) { return kind == sim::GameKind::Snooker ? 1 : 0; }

// Copies a rectangle between two images of the same size and 32-bit format,
// row by row: the static layer is restored without any blending.
void copyRect(QImage& to, const QImage& from, const QRect& area) {
  const QRect r = area.intersected(to.rect()).intersected(from.rect());
  if (r.isEmpty()) return;
  const std::size_t bytes = static_cast<std::size_t>(r.width()) * sizeof(QRgb);
  const qsizetype toStride = to.bytesPerLine(), fromStride = from.bytesPerLine();
  const qsizetype offset = static_cast<qsizetype>(r.left()) * static_cast<qsizetype>(sizeof(QRgb));
  uchar* target = to.bits() + r.top() * toStride + offset;  // detaches once, not per line
  const uchar* source = from.constBits() + r.top() * fromStride + offset;
  for (int y = 0; y < r.height(); ++y, target += toStride, source += fromStride) std::memcpy(target, source, bytes);
}

// What a shot frame restores from the static layer: the cloth with the
// cushions around it. Balls touching a cushion reach a few pixels into the
// rail; without this they would leave marks there until the shot ends.
constexpr QRect ClothAndCushions{ClothLeft - 10, ClothTop - 10, ClothRight - ClothLeft + 20,
                                 ClothBottom - ClothTop + 20};
// The rail under the first-touched indicator, restored before the indicator is
// drawn again so its antialiased rim does not build up frame after frame.
constexpr QRect FirstTouchedArea{FirstTouchedCentre.x - 12, FirstTouchedCentre.y - 12, 24, 24};

}  // namespace

SoftwareRenderer::SoftwareRenderer() : pictures_(Pictures::shared()) {
  recreateBackBuffer();
  // Made now so the first frame of a shot costs no more than the others.
  staticLayer(sim::GameKind::EightBall);
  staticLayer(sim::GameKind::Snooker);
}

void SoftwareRenderer::recreateBackBuffer() {
  backBuffer_ = QImage(BackBufferWidth, BackBufferHeight, QImage::Format_RGB32);
  backBuffer_.fill(Qt::black);
}

const QImage& SoftwareRenderer::staticLayer(sim::GameKind kind) {
  QImage& layer = staticLayers_[static_cast<std::size_t>(kindSlot(kind))];
  if (layer.isNull()) {
    layer = QImage(BackBufferWidth, BackBufferHeight, QImage::Format_RGB32);
    layer.fill(Qt::black);
    QPainter p(&layer);
    p.drawImage(TopRailRect.x, TopRailRect.y, pictures_.topRail);
    p.drawImage(LeftRailRect.x, LeftRailRect.y, pictures_.leftRail);
    p.drawImage(BottomRailRect.x, BottomRailRect.y, pictures_.bottomRail);
    p.drawImage(RightRailRect.x, RightRailRect.y, pictures_.rightRail);
    drawCloth(p, kind);
    drawPockets(p, kind);
  }
  return layer;
}

void SoftwareRenderer::drawTable(const sim::TableState& state) {
  QPainter p(&backBuffer_);
  p.fillRect(QRect(0, 0, ClearedWidth, BackBufferHeight), Qt::black);
  p.drawImage(TopRailRect.x, TopRailRect.y, pictures_.topRail);
  p.drawImage(LeftRailRect.x, LeftRailRect.y, pictures_.leftRail);
  p.drawImage(BottomRailRect.x, BottomRailRect.y, pictures_.bottomRail);
  p.drawImage(RightRailRect.x, RightRailRect.y, pictures_.rightRail);
  drawFirstTouched(p, state);
  drawCloth(p, state.kind());
  drawPockets(p, state.kind());
  drawBalls(p, state);
}

void SoftwareRenderer::drawShotFrame(const sim::TableState& state) {
  // Cloth and pockets come from the static layer, which holds exactly what
  // drawCloth and drawPockets would draw there.
  const QImage& layer = staticLayer(state.kind());
  copyRect(backBuffer_, layer, ClothAndCushions);
  if (state.firstTouched != 0) copyRect(backBuffer_, layer, FirstTouchedArea);
  for (int k = 0; k < PocketPictureCount; ++k) {
    const PixelPoint at = pocketPicturePosition(state.kind(), k);
    copyRect(backBuffer_, layer, QRect(at.x, at.y, PocketPictureSize, PocketPictureSize));
  }
  QPainter p(&backBuffer_);
  drawFirstTouched(p, state);
  drawBalls(p, state);
}

void SoftwareRenderer::presentBackBuffer(QPainter& window) const {
  const QPainter::CompositionMode mode = window.compositionMode();
  window.setCompositionMode(QPainter::CompositionMode_Source);
  window.drawImage(QPoint(0, 0), backBuffer_, presentedRect());
  window.setCompositionMode(mode);
}

void SoftwareRenderer::drawFirstTouched(QPainter& p, const sim::TableState& state) const {
  if (state.firstTouched == 0) return;
  drawBall(p, static_cast<float>(FirstTouchedCentre.x), static_cast<float>(FirstTouchedCentre.y),
           state.firstTouched, FirstTouchedFrame, sim::groupOf(state.kind(), state.firstTouched), state.kind());
}

void SoftwareRenderer::drawBalls(QPainter& p, const sim::TableState& state) const {
  const sim::GameKind kind = state.kind();
  const float radius = static_cast<float>(ballRadius(kind));
  const int count = std::min(state.ballCount(), sim::MaxBalls);
  for (int i = 0; i < count; ++i) {
    const sim::Ball& b = state.balls[static_cast<std::size_t>(i)];
    const int frame = kind == sim::GameKind::EightBall ? overlayFrame(b.markerX, b.markerY, b.hemisphere, radius) : 0;
    drawBall(p, b.x, b.y, i, frame, sim::groupOf(kind, i), kind);
  }
}

void SoftwareRenderer::drawCloth(QPainter& painter, sim::GameKind kind) { paintCloth(painter, kind); }

void SoftwareRenderer::drawPockets(QPainter& painter, sim::GameKind kind) {
  const ImageList& pockets = Pictures::shared().pockets(kind);
  for (int k = 0; k < PocketPictureCount; ++k) {
    if (const QImage* picture = pockets.at(k)) {
      const PixelPoint at = pocketPicturePosition(kind, k);
      painter.drawImage(at.x, at.y, *picture);
    }
  }
}

void SoftwareRenderer::drawBall(QPainter& painter, float x, float y, int index, int frame, int group,
                                sim::GameKind kind) {
  const Pictures& pics = Pictures::shared();
  const PixelPoint corner = ballPictureCorner(x, y, ballRadius(kind));
  if (kind == sim::GameKind::Snooker) {
    if (const QImage* ball = pics.snookerBalls.at(snookerPicture(index))) painter.drawImage(corner.x, corner.y, *ball);
    return;
  }
  if (const QImage* body = pics.eightBallBodies.at(index)) painter.drawImage(corner.x, corner.y, *body);
  if (index == 0) return;  // the cue ball has no marks
  const QImage* overlay = nullptr;
  if (group == 2) overlay = pics.stripeCaps.at(frame);
  else if (group == 1 || group == 3) overlay = pics.thinMarks.at(frame);
  if (overlay) painter.drawImage(corner.x, corner.y, *overlay);
}

OverlayLine SoftwareRenderer::drawAimCone(QPainter& window, QPointF cue, QPointF aim, float spread) {
  const AimCone cone = aimCone(static_cast<float>(cue.x()), static_cast<float>(cue.y()), static_cast<float>(aim.x()),
                               static_cast<float>(aim.y()), spread);
  window.save();
  window.setRenderHint(QPainter::Antialiasing, false);
  // Each pixel becomes its inverse; the same lines drawn again restore it.
  window.setCompositionMode(QPainter::RasterOp_NotDestination);
  window.setPen(QPen(Qt::white, 0));
  const QPoint from = truncated(cue);
  window.drawLine(from, QPoint(toPixel(cone.edge1X), toPixel(cone.edge1Y)));
  if (!cone.singleLine) window.drawLine(from, QPoint(toPixel(cone.edge2X), toPixel(cone.edge2Y)));
  window.restore();
  return cone.overlay;
}

void SoftwareRenderer::drawShotLine(QPainter& window, QPointF cue, QPointF aim) {
  window.save();
  window.setRenderHint(QPainter::Antialiasing, false);
  window.setPen(QPen(windowsColour(wincolour::ShotLine), 0));
  window.drawLine(truncated(cue), truncated(aim));
  window.restore();
}

void SoftwareRenderer::drawSpinSelector(QPainter& window, QPoint spinPoint, std::optional<QPoint> hover) {
  const int cx = SpinSelectorCentre.x, cy = SpinSelectorCentre.y, half = SpinPictureSize / 2;
  window.save();
  window.setRenderHint(QPainter::Antialiasing, false);
  window.drawImage(cx - half, cy - half, Pictures::shared().bigCueBall);
  // Guide lines 3 and 2 pixels either side of the centre, which is where an
  // unsnapped spin point (even x, odd y) sits between them.
  const QColor silver = windowsColour(wincolour::SpinCross);
  window.fillRect(QRect(cx - 3, cy - half, 1, 2 * half), silver);
  window.fillRect(QRect(cx + 2, cy - half, 1, 2 * half), silver);
  window.fillRect(QRect(cx - half, cy - 3, 2 * half, 1), silver);
  window.fillRect(QRect(cx - half, cy + 2, 2 * half, 1), silver);
  // Small circles of radius 3, drawn whole-pixel like the guide lines.
  const QColor point = windowsColour(wincolour::SpinPoint);
  window.setPen(QPen(point, 0));
  window.setBrush(point);
  window.drawEllipse(QRect(spinPoint.x() - SpinPointRadius, spinPoint.y() - SpinPointRadius, 2 * SpinPointRadius,
                           2 * SpinPointRadius));
  if (hover) {
    window.setPen(QPen(windowsColour(wincolour::SpinHover), 0));
    window.setBrush(Qt::NoBrush);
    window.drawEllipse(
        QRect(hover->x() - SpinPointRadius, hover->y() - SpinPointRadius, 2 * SpinPointRadius, 2 * SpinPointRadius));
  }
  window.restore();
}

void SoftwareRenderer::drawPowerGauge(QPainter& window, int value) {
  const QRect outer(PowerGaugeRect.x, PowerGaugeRect.y, PowerGaugeRect.width, PowerGaugeRect.height);
  const QRect inside = outer.adjusted(1, 1, -1, -1);
  const int filled = powerGaugeFill(value, inside.height());
  window.fillRect(outer, Qt::black);  // a single-line frame
  window.fillRect(inside, windowsColour(wincolour::GaugeBackground));
  if (filled > 0)
    window.fillRect(QRect(inside.left(), inside.bottom() + 1 - filled, inside.width(), filled),
                    windowsColour(wincolour::GaugeForeground));
}

}  // namespace qv::render
