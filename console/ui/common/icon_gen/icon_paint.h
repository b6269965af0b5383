#pragma once

// The pens and brushes every drawing of the icon generator shares: art in a 16-unit square,
// outlines one unit wide on half units and fills on whole units, so that lines stay on
// whole pixels at 16, 32 and 64 pixels.

#include <QColor>
#include <QPainter>
#include <functional>
#include <vector>

namespace icon_gen {

using Draw = std::function<void(QPainter&)>;

inline const QColor kInk(45, 45, 55);

inline void Outline(QPainter& p, const QColor& fill) {
  p.setPen(QPen(kInk, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  p.setBrush(fill);
}

inline void Fill(QPainter& p, const QColor& fill) {
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
}

// The node drawings the configuration view shows for the same devices.
struct NodeArt {
  Draw network_card;
  Draw monitor;
  Draw printer;
  Draw scanner;
  Draw modem;
};

// The configuration view's pictures 0 to 41, in their order.
std::vector<Draw> ViewIconArt(const NodeArt& node);

}  // namespace icon_gen
