/*
 * Draws the race graphics into the overlay buffer and composites them over the picture box: the
 * goal line, the lane markers with their numbers and dotted bands, and the lap box. Each drawing
 * step sets spans_dirty_. Blit_Graphics then rebuilds the list of runs of non-key pixels only when
 * that flag is set, and copies just those runs into the box. Draw_Graphics fixes the order of the
 * steps: clear to the key colour, then the goal line and lanes unless the camera is starting, then
 * the lap box, the composite and the refresh.
 */
#include "picture_display/overlays.h"
#include "race_timing/race_session.h"

#include "picture_display/picture_surface.h"
#include "platform/failure.h"
#include "platform/fonts.h"
#include "race_timing/lane.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace qm {

namespace {
const char* const Form = "Frm_kanot";
const char* const Form_2 = "frm_kanot_2";
constexpr int Lane_Line_Length = 300;

// Text points at the screen's 96 dots an inch.
int Points_To_Pixels(double points) {
  // For example, 48 points become 48 * 96 / 72 = 64 pixels.
  return Round_Half_Even(points * 96.0 / 72.0);
}
}  // namespace

QFont Lane_Number_Font(int height, int width) {
  QFont f = Program_Font(QStringLiteral("Arial"), 100, QFont::DemiBold);
  const QFontMetricsF ref(f);
  // The cell height asked for is ascent plus descent; the width the average
  // character width, reached by stretching.
  const int px = std::max(1, Round_Half_Even(height * 100.0 / (ref.ascent() + ref.descent())));
  f.setPixelSize(px);
  const QFontMetricsF at(f);
  const double avg = at.averageCharWidth();
  // Stretch is a percentage of the face's normal width, clamped to the 1 to 4000 that QFont
  // accepts. It is skipped when the average width is zero, which avoids dividing by it.
  if (avg > 0) f.setStretch(std::clamp(Round_Half_Even(100.0 * width / avg), 1, 4000));
  return f;
}

void Do_DrawDCLine_lane(const Cls_lane& lane, Dib_DC* dc, bool flipped) {
  const QRect sq = lane.Bounding_Square();
  const int32_t right = sq.left() + Lane_Size, bottom = sq.top() + Lane_Size;
  // The band starts 12.5 pixels in from the square's right edge, rounded half to even: a right
  // edge of 50 gives 37.5, which rounds to 38.
  const int32_t x0 = Round_Half_Even(right - 12.5);
  const int32_t x1 = flipped ? x0 - Lane_Line_Length : x0 + Lane_Line_Length;
  const QColor red(255, 0, 0);
  // The band is three rows thick: the square's bottom edge and one row on each side of it.
  for (int32_t y : {bottom, bottom - 1, bottom + 1}) DIB_Line(dc, x0, y, x1, y, PS_DOT, 1, red);
}

void Draw_lane(const Cls_lane& lane, Dib_DC* dc, bool flipped) {
  const QRect sq = lane.Bounding_Square();
  const Lane_Style style = Lane_Style_For(lane.time());
  DIB_Ellipse(dc, sq.left(), sq.top(), sq.left() + Lane_Size, sq.top() + Lane_Size, style.fill, 0,
              BS_SOLID, PS_SOLID, 2, style.text);
  const int n = lane.Lane_number();
  // Lane numbers 0 to 9 get the larger 18 x 8 face; other numbers get 14 x 6 so that more digits
  // fit in the same cell.
  const bool one_digit = n >= 0 && n <= 9;
  // Only the text depends on having a device context; the circle and the band are drawn through
  // the other calls.
  if (dc)
    dc->Draw_Text(QRect(sq.left(), sq.top() + 2, Lane_Size, Lane_Size - 2),
                  Qt::AlignCenter | Qt::TextSingleLine, QString::number(n),
                  one_digit ? Lane_Number_Font(18, 8) : Lane_Number_Font(14, 6), style.text);
  Do_DrawDCLine_lane(lane, dc, flipped);
}

// --- Picture_Overlay ----------------------------------------------------------

Picture_Overlay::Picture_Overlay() {
  // Pict_heat_time: as wide as "-11.22.33" and 0.85 of its height in
  // "Times New Roman" 48.
  const QFontMetrics fm(Program_Font(QStringLiteral("Times New Roman"), Points_To_Pixels(48)));
  // The lap box is sized once, at start-up, from the 48-point face; Overlay_Lap later writes into
  // it with a 36-point face.
  heat_time_ = QImage(fm.horizontalAdvance(QStringLiteral("-11.22.33")),
                      Round_Half_Even(fm.height() * 0.85), QImage::Format_RGB32);
  heat_time_.fill(QColor(255, 255, 192));
}

QPoint Picture_Overlay::Lap_Box_Position(int32_t width, int32_t height) {
  return {Round_Half_Even(0.75 * width), Round_Half_Even(0.92 * height)};
}

void Picture_Overlay::Take_Options(const Race_Session& s) {
  show_lane_markers = s.Lanes_shown;
  flip_lane_markers = s.Lanes_flipped_box;
  show_goal_line = s.Goalline_shown;
  invert_goal_line = s.Goalline_inverted;
  Goal_line = s.Goal_line;
  lanes = &s.markers;
  markers_drawn = s.Markers_To_Draw();
}

void Picture_Overlay::Arrange(int32_t width, int32_t height) {
  if (DIB_graphics.Width() != width || DIB_graphics.Height() != height) {
    DIB_graphics.Create(width, height);
    DIB_graphics.ID_string(QStringLiteral("DIB_graphics"));
  }
  Clear_Graphics();
}

void Picture_Overlay::Clear_Graphics() {
  Trapped(Where_Form("Clear_Graphics", Form), [&] {
    spans_dirty_ = true;
    Dib_DC* dc = DIB_graphics.hDC();
    if (!dc) Raise(Err_Object_Missing);
    // Filling with the key colour makes the whole buffer transparent to Rebuild_Spans until
    // something is drawn over it.
    DIB_Rectangle(dc, 0, 0, DIB_graphics.Width(), DIB_graphics.Height(), Key_Colour, 0, BS_SOLID,
                  PS_SOLID, 1, Key_Colour);
  });
}

void Picture_Overlay::Draw_Goal_line() {
  Trapped(Where_Form("Draw_Goal_line", Form), [&] {
    if (!show_goal_line) return;
    const auto [x1, y1, x2, y2] = Goal_line;
    // A zero-length line draws nothing and leaves the spans as they were.
    if (x1 == x2 && y1 == y2) return;
    spans_dirty_ = true;
    // Inverted draws dark grey 25, otherwise white. Neither value equals the key grey 128, so the
    // line shows when composited.
    const int grey = invert_goal_line ? 25 : 255;
    Draw_AA_Line(DIB_graphics.hDC(), x1, y1, x2, y2, QColor(grey, grey, grey), 2, false);
  });
}

void Picture_Overlay::Draw_lanes(bool flip) {
  Trapped(Where_Form("Draw_lanes", Form), [&] {
    if (!show_lane_markers || !lanes || lanes->Count() == 0) return;
    spans_dirty_ = true;
    // Markers are indexed from 1 up to markers_drawn, which Take_Options took from the session.
    for (int k = 1; k <= markers_drawn; ++k) Draw_lane(lanes->Item(k), DIB_graphics.hDC(), flip);
  });
}

void Picture_Overlay::Overlay_Lap(int16_t lap) {
  Trapped(Where_Form("Overlay_Lap", Form_2), [&] {
    if (lap == 0) return;
    Dib_DC* dc = DIB_graphics.hDC();
    if (!dc) Raise(Err_Object_Missing);
    spans_dirty_ = true;
    // Refilling first erases the previous lap's text.
    heat_time_.fill(QColor(255, 255, 192));
    {
      QPainter p(&heat_time_);
      p.setFont(Program_Font(QStringLiteral("Times New Roman"), Points_To_Pixels(36)));
      p.setPen(QColor(0, 255, 0));
      p.drawText(QRect(0, 0, heat_time_.width(), heat_time_.height()),
                 Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                 QStringLiteral("Lap: ") + QString::number(lap));
    }
    // Flushed first, as Rebuild_Spans also does, before pixels are written one at a time.
    dc->Flush();
    // Copied at the same size, black transparent, clipped to the overlay.
    const QPoint at = Lap_Box_Position(DIB_graphics.Width(), DIB_graphics.Height());
    for (int y = 0; y < heat_time_.height(); ++y) {
      const int ty = at.y() + y;
      if (ty < 0 || ty >= dc->Height()) continue;
      const auto* row = reinterpret_cast<const QRgb*>(heat_time_.constScanLine(y));
      for (int x = 0; x < heat_time_.width(); ++x) {
        const int tx = at.x() + x;
        // Only pure black pixels are skipped, since the alpha byte is masked off. The cream
        // background and the green text are both copied.
        if (tx < 0 || tx >= dc->Width() || (row[x] & 0xffffff) == 0) continue;
        dc->Set_Pixel(tx, ty, QColor::fromRgb(row[x]));
      }
    }
  });
}

// Every row is split into runs that alternate between key pixels and drawn pixels. A row drawn at
// x 10 to 14 gives the span {y, 10, 5}. The key grey has 128 in all three bytes, so the test does
// not depend on byte order.
void Picture_Overlay::Rebuild_Spans() {
  spans_.clear();
  opaque_pixels_ = 0;
  if (Dib_DC* dc = DIB_graphics.hDC()) dc->Flush();
  const Bgr24_View v = DIB_graphics.View();
  for (int32_t y = 0; y < v.height; ++y) {
    const uint8_t* row = v.Row(y);
    int32_t x = 0;
    while (x < v.width) {
      // This skips the transparent run; the next loop measures the drawn run that follows it.
      while (x < v.width && row[3 * x] == 128 && row[3 * x + 1] == 128 && row[3 * x + 2] == 128)
        ++x;
      const int32_t start = x;
      while (x < v.width && !(row[3 * x] == 128 && row[3 * x + 1] == 128 && row[3 * x + 2] == 128))
        ++x;
      if (x > start) {
        spans_.push_back({y, start, x - start});
        opaque_pixels_ += x - start;
      }
    }
  }
  // The rebuild count and the opaque-pixel total are what Span_Rebuilds and Opaque_Pixels report.
  spans_dirty_ = false;
  ++span_rebuilds_;
}

void Picture_Overlay::Blit_Graphics(Picture_Surface& box) {
  if (!DIB_graphics.hDC()) return;
  if (spans_dirty_) Rebuild_Spans();
  const Bgr24_View src = DIB_graphics.View();
  const Bgr24_View dst = box.View();
  // Equal sizes in this program; a smaller box takes what fits.
  for (const Span& s : spans_) {
    // Spans that start below the box or right of it are skipped, and the others are cut to the
    // box's width.
    if (s.y >= dst.height || s.x >= dst.width) continue;
    const int32_t n = std::min(s.n, dst.width - s.x);
    std::memcpy(dst.Row(s.y) + 3 * s.x, src.Row(s.y) + 3 * s.x, static_cast<size_t>(n) * 3);
  }
}

void Picture_Overlay::Draw_Graphics(Picture_Surface& box, bool refresh, bool start_camera,
                                    bool file_open, int16_t lap_count, bool zoom_on) {
  Trapped(Where_Form("Draw_Graphics", Form_2), [&] {
    Clear_Graphics();
    if (!start_camera) {
      Draw_Goal_line();
      if (file_open) Draw_lanes(flip_lane_markers);
    }
    if (lap_count > 0) Overlay_Lap(lap_count);
    Blit_Graphics(box);
    // With zoom off the box is always refreshed; with zoom on it is refreshed only when the caller
    // asked for it.
    if (!zoom_on) refresh = true;
    if (refresh) box.Refresh();
  });
}

}  // namespace qm
