/*
 * Paints a tournament bracket once into an image and then shows that image centred, dragged or
 * scaled to fit. showBracket measures text with the widget's fonts, has layoutBracket place
 * everything and paintLayout draw it; paintEvent afterwards just copies the image. At full size
 * offset_ is the image's top-left corner in widget coordinates, and place brings it back within
 * its limits after a new image, a mode change or a resize. A null image stands for "nothing to
 * show" throughout and is drawn as the red cross.
 */
#include "tournaments/ui/bracket_view.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "text/ui/qt_text.h"

namespace qv::trn {

namespace {

// Layout colours are 0x00BBGGRR.
QColor colourOf(std::uint32_t bgr) {
  // Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128 and blue 255.
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

// The largest image painted: a bracket of 32 teams of long names stays far
// below it; anything above is a broken layout and shows as nothing.
constexpr int MaxSide = 16000;

}  // namespace

BracketView::BracketView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("bracketView"));
  // paintEvent fills the whole widget itself, so Qt need not do it first.
  setAutoFillBackground(false);
  setMinimumSize(40, 40);
}

// Returns a null image when there is nothing to draw or the size is out of range. The limit is
// checked before the margin is added, which also keeps the sums below from overflowing.
QImage BracketView::paintLayout(const BracketLayout& layout, const QFont& font, const QFont& bold) {
  if (layout.right == NothingDrawn || layout.bottom == NothingDrawn || layout.right < 0 || layout.bottom < 0 ||
      layout.right > MaxSide || layout.bottom > MaxSide)
    return {};
  // The extra 1 makes room for the pixel at right or bottom itself, with the margin beyond it.
  QImage image(layout.right + BracketMargin + 1, layout.bottom + BracketMargin + 1, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  // Boxes come first, then lines, then texts, so that a text and its background cover whatever
  // runs beneath them.
  for (const LayoutBox& b : layout.boxes) {
    p.setPen(QPen(Qt::black, b.penWidth));
    p.setBrush(colourOf(b.fill));
    // A QRect made from two points includes both, and drawRect strokes one pixel past its far
    // edge. With left 10 and right 50 the rectangle is 40 wide and a thin outline runs from 10 to
    // 50.
    p.drawRect(QRect(QPoint(b.left, b.top), QPoint(b.right - 1, b.bottom - 1)));
  }
  for (const LayoutLine& l : layout.lines) {
    p.setPen(QPen(Qt::black, l.penWidth));
    p.drawLine(l.x1, l.y1, l.x2, l.y2);
  }
  p.setPen(Qt::black);
  for (const LayoutText& t : layout.texts) {
    p.setFont(t.bold ? bold : font);
    const QFontMetrics fm(p.font());
    const QString text = ui::toQString(t.text);
    const QRect r(t.x, t.y, fm.horizontalAdvance(text), fm.height());
    p.fillRect(r, colourOf(t.background));
    p.drawText(r, Qt::AlignLeft | Qt::AlignTop, text);
  }
  return image;
}

void BracketView::showBracket(const Bracket& bracket, const BracketInput& input) {
  QFont boldFont = font();
  boldFont.setBold(true);
  const QFontMetrics plain(font()), strong(boldFont);
  // Measures with the same two fonts that paintLayout draws with; if they differed, texts would
  // not fit the places laid out for them.
  const TextWidth width = [&](std::string_view text, bool bold) {
    return (bold ? strong : plain).horizontalAdvance(ui::toQString(text));
  };
  const BracketLayout layout = layoutBracket(bracket, input, width, plain.height() + 1);
  image_ = paintLayout(layout, font(), boldFont);
  offset_ = {};
  place();
  update();
}

void BracketView::clear() {
  image_ = QImage();
  offset_ = {};
  // mouseMoveEvent checks this flag alone, so a drag left running would go on working with the
  // null image.
  dragging_ = false;
  unsetCursor();
  update();
}

void BracketView::setScaled(bool scaled) {
  scaled_ = scaled;
  offset_ = {};
  place();
  update();
}

// One side larger than the box is enough; place still centres the other.
bool BracketView::pannable() const {
  return !image_.isNull() && !scaled_ && (image_.width() > width() || image_.height() > height());
}

// A side smaller than the box is centred; a larger one keeps its offset
// within the edges.
void BracketView::place() {
  if (image_.isNull() || scaled_) {
    unsetCursor();
    return;
  }
  // For an image of 300 in a box of 200 the offset stays between -100 and 0, so no gap opens at
  // either edge. The smaller case must return first, because std::clamp needs its lower bound not
  // to exceed the upper.
  auto axis = [](int offset, int image, int client) {
    if (image <= client) return centredOffset(image, client);
    return std::clamp(offset, client - image, 0);
  };
  offset_ = {axis(offset_.x(), image_.width(), width()), axis(offset_.y(), image_.height(), height())};
  if (pannable())
    setCursor(Qt::SizeAllCursor);
  else
    unsetCursor();
}

void BracketView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  if (image_.isNull()) {
    p.setPen(QPen(Qt::red, 5));
    p.drawLine(rect().topLeft(), rect().bottomRight());
    p.drawLine(rect().topRight(), rect().bottomLeft());
    return;
  }
  if (scaled_) {
    // Small images are enlarged as well. An image of 400 by 200 in a box of 200 by 200 becomes 200
    // by 100 and starts at (0, 50).
    const QSize fit = image_.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fit.width()) / 2, (height() - fit.height()) / 2), fit);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, image_);
    return;
  }
  p.drawImage(offset_, image_);
}

// No update call is needed, as Qt sends a paint event after a resize.
void BracketView::resizeEvent(QResizeEvent*) { place(); }

void BracketView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pannable()) return;
  dragging_ = true;
  pressPoint_ = event->position().toPoint();
  pressOffset_ = offset_;
}

void BracketView::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  const QPoint at = event->position().toPoint();
  // Measured from the press point, not from the last move, and applied to the offset held at that
  // time, so rounding or skipped moves do not add up.
  const QPoint delta = at - pressPoint_;
  const PanStep x = panAxis(pressOffset_.x(), image_.width(), width(), delta.x());
  const PanStep y = panAxis(pressOffset_.y(), image_.height(), height(), delta.y());
  offset_ = {x.offset, y.offset};
  // At an edge the drag starts over from here, so turning back moves at once.
  if (x.resetPressPoint || y.resetPressPoint) {
    // Both axes start over together. The one not at an edge loses nothing, since its current
    // offset becomes the new base.
    pressPoint_ = at;
    pressOffset_ = offset_;
  }
  update();
}

void BracketView::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

}  // namespace qv::trn
