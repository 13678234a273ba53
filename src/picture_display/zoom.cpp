/*
 * Builds the zoom window over the shown picture. Zoom_Geometry_For turns the pointer's x into two
 * left edges: a 150-pixel source strip centred on x and a 450-pixel window centred on x, each
 * clamped separately to the picture. Do_Zoom stores that geometry in window_ and paints the
 * stretched strip, with an optional frame, into the picture. Within_Zoom tests points against the
 * rectangle the last Do_Zoom stored.
 */
#include "picture_display/zoom.h"

#include "picture_display/dib_section.h"
#include "platform/failure.h"

#include <QPainter>

namespace qm {

namespace {
constexpr const char* frm_kanot_2 = "frm_kanot_2";
}

Zoom_Geometry Zoom_Geometry_For(float x, int32_t picture_width, int32_t picture_height) {
  Zoom_Geometry g;
  g.source_height = Checked_Int16(picture_height);
  g.window_height = g.source_height;
  // Width 1000, x 500: the strip starts at 425 and the window at 275, so both are centred on 500.
  // Near an edge each is clamped on its own.
  int32_t src = Round_Half_Even(static_cast<double>(x) - 75);
  if (src <= 0) src = 0;
  if (src >= picture_width - Zoom_Geometry::Source_width - 2)
    src = picture_width - Zoom_Geometry::Source_width - 2;
  int32_t win = Round_Half_Even(static_cast<double>(x) - 225);
  if (win < 0) win = 0;
  if (win >= picture_width - Zoom_Geometry::Window_width - 4)
    win = picture_width - Zoom_Geometry::Window_width - 4;
  g.source_left = Checked_Int16(src);
  g.window_left = Checked_Int16(win);
  g.window_top = 0;
  return g;
}

void Zoom_View::Do_Zoom(QImage& picture, float x, float y) {
  (void)y;
  if (!Zoom_On || busy_) return;
  // busy_ makes a call made while a drawing runs return at once; Clear resets it when the function
  // leaves by any path.
  busy_ = true;
  struct Clear {
    bool& flag;
    ~Clear() { flag = false; }
  } clear{busy_};
  Trapped(Where_Form("Do_Zoom", frm_kanot_2), [&] {
    if (picture.isNull()) return;
    window_ = Zoom_Geometry_For(x, picture.width(), picture.height());
    const int h = window_.source_height;
    // The strip is taken out first: the window is written over the same picture.
    const QImage strip = picture.copy(window_.source_left, 0, Zoom_Geometry::Source_width, h)
                             .scaled(Zoom_Geometry::Window_width, h, Qt::IgnoreAspectRatio,
                                     Qt::SmoothTransformation);
    QPainter p(&picture);
    p.drawImage(window_.window_left, 0, strip);
    if (!Frame_Drawn) return;
    QPen pen(QColor(255, 255, 16));
    pen.setWidth(Zoom_Geometry::Frame_pen);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The pen lies inside the rectangle, as a hollow rectangle of that width does.
    const int half = Zoom_Geometry::Frame_pen / 2;
    // Insetting by half the pen width (2) keeps the 4-pixel pen wholly inside the window's 450
    // pixels.
    p.drawRect(QRect(window_.window_left + half, half, Zoom_Geometry::Window_width - 2 * half,
                     h - 2 * half));
  });
}

bool Zoom_View::Within_Zoom(float x, float y) const {
  // false is the answer when the body fails. The test is strict, so a point on the frame's edge is
  // outside.
  return Trapped(Where_Form("Within_Zoom", frm_kanot_2), false, [&] {
    const int16_t right = Checked_Int16(int32_t{window_.window_left} + Zoom_Geometry::Window_width);
    return window_.window_left < x && x < right && 0 < y && y < window_.window_height;
  });
}

}  // namespace qm
