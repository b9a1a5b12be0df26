// Paints the status panel's items onto the table window.
#pragma once

#include <QPainter>
#include <QPoint>
#include <optional>
#include <vector>

#include "render/status_model.h"
#include "sim/aiming.h"

namespace qv::render {

class SoftwareRenderer;

// A Windows colour value 0x00BBGGRR as a QColor.
QColor fromWindowsColour(std::uint32_t bgr);

void paintStatusItems(QPainter& p, SoftwareRenderer& renderer, sim::GameKind kind,
                      const std::vector<StatusItem>& items, sim::IntPoint spinPoint, std::optional<QPoint> hover);

}  // namespace qv::render
