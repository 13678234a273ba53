/*
 * Places the judging loupe around a pointer, finds the goal-line point nearest the pointer, and
 * fills the loupe image by nearest-neighbour magnification. Loupe_Around picks the top-left
 * picture pixel so that the pointer's pixel lands in the middle block, and Magnify reads the
 * picture from that origin, one source pixel for each factor x factor block.
 */
#include "picture_display/loupe_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qm {

Loupe_Geometry Loupe_Around(QPointF centre, int factor, QSize size) {
  factor = std::max(1, factor);
  // Cell counts round up so that a partial block at the right or bottom edge still gets a source
  // pixel; for example, a width of 250 at factor 4 gives 63 cells.
  const int cells_w = (size.width() + factor - 1) / factor;
  const int cells_h = (size.height() + factor - 1) / factor;
  // Floor rather than truncation keeps the [x, x + 1) convention for negative points: x = -0.3
  // lies in pixel -1.
  const QPoint pixel(static_cast<int>(std::floor(centre.x())),
                     static_cast<int>(std::floor(centre.y())));
  return {pixel - QPoint(cells_w / 2, cells_h / 2), factor, size};
}

QPointF Goal_Line_Point(const std::array<int16_t, 4>& goal_line, QPointF pointer) {
  const QPointF a(goal_line[0], goal_line[1]), b(goal_line[2], goal_line[3]);
  const QPointF d = b - a;
  const double len2 = QPointF::dotProduct(d, d);
  if (len2 <= 0) return pointer;
  // t is 0 at (x1, y1) and 1 at (x2, y2). It is not clamped, so a pointer beyond an end projects
  // onto the line's extension.
  const double t = QPointF::dotProduct(pointer - a, d) / len2;
  return a + d * t;
}

void Magnify(const QImage& source, const Loupe_Geometry& g, QImage& out) {
  if (out.size() != g.size || out.format() != QImage::Format_BGR888)
    out = QImage(g.size, QImage::Format_BGR888);
  // Converting once lets every pixel below be copied as three bytes.
  const QImage picture = source.format() == QImage::Format_BGR888
                             ? source
                             : source.convertToFormat(QImage::Format_BGR888);
  const int n = std::max(1, g.factor);
  const int w = out.width(), h = out.height();
  // Each pass fills only the first row of a block; the copy loop below repeats it for the block's
  // other rows.
  for (int ly = 0; ly < h; ly += n) {
    const int sy = g.origin.y() + ly / n;
    uint8_t* row = out.scanLine(ly);
    if (sy < 0 || sy >= picture.height()) {
      std::memset(row, 0, static_cast<size_t>(w) * 3);
    } else {
      const uint8_t* src = picture.constScanLine(sy);
      for (int lx = 0; lx < w; ++lx) {
        const int sx = g.origin.x() + lx / n;
        uint8_t* o = row + 3 * lx;
        if (sx < 0 || sx >= picture.width()) {
          o[0] = o[1] = o[2] = 0;
        } else {
          std::memcpy(o, src + 3 * sx, 3);
        }
      }
    }
    // The block's other rows are the same row.
    for (int k = 1; k < n && ly + k < h; ++k)
      std::memcpy(out.scanLine(ly + k), row, static_cast<size_t>(w) * 3);
  }
}

}  // namespace qm
