// The tournament scheme on screen: bracket_layout's boxes, lines and texts
// painted into an off-screen image as large as the layout needs, shown in a
// scroll box. The image is dragged with the mouse (four-way cursor), sits
// centred when it is smaller than the box, and can be shown scaled down to
// fit. A bracket with nothing to draw shows a red cross.
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <string>

#include "tournaments/bracket_layout.h"

namespace qv::trn {

class BracketView : public QWidget {
  Q_OBJECT
 public:
  explicit BracketView(QWidget* parent = nullptr);

  // Lays the bracket out and paints it; the image starts at its top-left
  // corner (or centred when it fits).
  void showBracket(const Bracket& bracket, const BracketInput& input);
  // Nothing to show: the red cross.
  void clear();
  // Scaled to fit the box (no panning) or at full size.
  void setScaled(bool scaled);
  bool scaled() const { return scaled_; }

  // The image as painted (empty after clear()), its offset in the box.
  const QImage& image() const { return image_; }
  QPoint offset() const { return offset_; }
  bool showsCross() const { return image_.isNull(); }

  // The image painted from a layout (the same the view shows).
  static QImage paintLayout(const BracketLayout& layout, const QFont& font, const QFont& bold);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void place();
  bool pannable() const;

  QImage image_;
  QPoint offset_;
  QPoint pressPoint_;
  QPoint pressOffset_;
  bool dragging_ = false;
  bool scaled_ = false;
};

}  // namespace qv::trn
