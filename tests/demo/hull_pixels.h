#pragma once
// Where a demo boat's bow stands in a picture: every hull is bright, the
// water is dark (a lane's centre row crosses no rope or buoy).
#include <QImage>

namespace qmtest {

inline bool Hull(QRgb c) {
  return 0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c) > 150;
}

// Rightmost hull pixel of row y, -1 when none.
inline int Bow_Column(const QImage& img, int y) {
  for (int x = img.width() - 1; x >= 0; --x)
    if (Hull(img.pixel(x, y))) return x;
  return -1;
}

}  // namespace qmtest
