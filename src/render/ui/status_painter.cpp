/*
 * Draws a prepared list of status items in list order, choosing one drawing routine per item kind.
 * Text, the hand and the not-ready sign are painted here, while balls and the spin selector go to
 * the table renderer so they look as they do on the table.
 */
#include "render/ui/status_painter.h"

#include <QPainterPath>

#include "render/ui/software_renderer.h"
#include "sim/table.h"
#include "text/cp1257.h"

namespace qv::render {

// The lowest byte is red: 0x000000FF gives (255, 0, 0) and 0x00FF0000 gives (0, 0, 255).
QColor fromWindowsColour(std::uint32_t bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF), static_cast<int>((bgr >> 16) & 0xFF));
}

namespace {

// Image3: a pointing hand marking the player with the cue ball in hand.
void paintHand(QPainter& p, int x, int y) {
  // The save and restore keep the shift, pen and antialiasing from reaching the items painted
  // next.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(x, y);
  QPainterPath hand;
  hand.addRoundedRect(QRectF(4, 12, 16, 13), 4, 4);   // palm
  hand.addRoundedRect(QRectF(9, 1, 5, 14), 2.5, 2.5);  // pointing finger
  hand.addRoundedRect(QRectF(1, 13, 6, 6), 3, 3);      // thumb
  p.setPen(QPen(QColor(90, 60, 30), 1.2));
  p.setBrush(QColor(250, 215, 170));
  // Merges the three overlapping shapes into one outline; otherwise their edges would show inside
  // the hand.
  p.drawPath(hand.simplified());
  p.restore();
}

// Image4: a broken-connection sign for a game not ready to play.
void paintNotReady(QPainter& p, int x, int y) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(x, y);
  p.setPen(QPen(QColor(200, 0, 0), 2));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRectF(1, 1, 14, 14));
  p.drawLine(QPointF(4, 4), QPointF(12, 12));
  p.restore();
}

}  // namespace

void paintStatusItems(QPainter& p, SoftwareRenderer& renderer, sim::GameKind kind,
                      const std::vector<StatusItem>& items, sim::IntPoint spinPoint, std::optional<QPoint> hover) {
  for (const StatusItem& item : items) {
    switch (item.kind) {
      case StatusItem::Kind::Text: {
        // Size and weight are set for each text item, because the painter keeps the font of the
        // previous one.
        QFont f = p.font();
        f.setPointSize(item.size);
        f.setBold(item.bold);
        p.setFont(f);
        p.setPen(fromWindowsColour(item.colour));
        // Positions are the top-left of the text, as on a window canvas.
        p.drawText(QPoint(item.x, item.y + QFontMetrics(f).ascent()),
                   QString::fromStdString(text::cp1257ToUtf8(item.text)));
        break;
      }
      case StatusItem::Kind::Ball:
        renderer.drawBall(p, static_cast<float>(item.x), static_cast<float>(item.y), item.ball, item.frame, item.group,
                          kind);
        break;
      case StatusItem::Kind::Hand:
        paintHand(p, item.x, item.y);
        break;
      case StatusItem::Kind::NotReady:
        paintNotReady(p, item.x, item.y);
        break;
      case StatusItem::Kind::SpinSelector:
        renderer.drawSpinSelector(p, QPoint(spinPoint.x, spinPoint.y), hover);
        break;
    }
  }
}

}  // namespace qv::render
