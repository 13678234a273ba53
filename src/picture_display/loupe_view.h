#pragma once
// The judging loupe's arithmetic, without widgets: which square of the shown
// picture it magnifies, how its points map to picture points and back, and
// the nearest-neighbour magnification itself (every picture pixel becomes an
// exact factor x factor block, nothing smoothed, so the operator sees the
// pixels the camera gave).
//
// Picture points are those of the main picture's mouse positions: pixel
// (x, y) covers [x, x + 1) x [y, y + 1), so a press on the main picture and a
// press on the same spot in the loupe give the same point.

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QSize>

#include <array>
#include <cstdint>

namespace qm {

struct Loupe_Geometry {
  QPoint origin;  // the picture pixel shown in the loupe's top-left block
  int factor = 4;
  QSize size;  // in loupe pixels

  QPointF To_Picture(QPointF loupe_point) const {
    return QPointF(origin) + loupe_point / static_cast<double>(factor);
  }
  QPointF To_Loupe(QPointF picture_point) const {
    return (picture_point - QPointF(origin)) * static_cast<double>(factor);
  }
};

// The loupe of that size whose middle block shows the picture pixel under
// `centre`.
Loupe_Geometry Loupe_Around(QPointF centre, int factor, QSize size);

// The point of the goal line through (x1, y1) and (x2, y2) nearest to
// `pointer`; the pointer itself when the line has no length.
QPointF Goal_Line_Point(const std::array<int16_t, 4>& goal_line, QPointF pointer);

// Magnifies `picture` into `out` (Format_BGR888 at the geometry's size,
// reused when it already is); what lies outside the picture is black.
void Magnify(const QImage& picture, const Loupe_Geometry& g, QImage& out);

}  // namespace qm
