// Kanot_Core: the finish strip of the view, for its window and the printed
// results.
#include "platform/failure.h"
#include "race_timing/lane_result.h"
#include "shell/file_opening.h"

#include <algorithm>

namespace qm {

Strip_Options Kanot_Core::Strip_Options_For_View() const {
  Strip_Options o;
  o.path = file.File_name();
  o.stream = Current_Stream_;
  o.rotated = Rotated_View_;
  // The rotated box shows two streams side by side (the renderer's
  // Show_Single_Stream is 0 in this program).
  o.halves = o.rotated && file.Num_Video_streams() == 2;
  o.box_width = Picture_Width();
  o.goal_line = session.Goal_line;
  o.current_field = player.Slider_value;
  // The second camera films from the other bank.
  o.boats_from_right = o.stream == 2;
  return o;
}

QImage Kanot_Core::Finish_Strip_Picture(const Result_Arrays& arrays) {
  QImage out;
  Trapped(Where_Form("Finish_Strip_Picture", "frm_kanot_2"), [&] {
    if (!file.File_open() || !arrays.set_up) return;
    std::vector<Strip_Mark> marks;
    int32_t lo = 0, hi = 0;
    for (int slot = 1; slot <= Result_Slots; ++slot) {
      const Lane_result& r = arrays.lane_active_heat_array(slot);
      if (!Is_Real_Time(r.time) || r.goal_field <= 0) continue;
      marks.push_back({Lane_To_Place(arrays, r.lane), r.lane, r.time});
      lo = lo == 0 ? r.goal_field : std::min<int32_t>(lo, r.goal_field);
      hi = std::max<int32_t>(hi, r.goal_field);
    }
    if (marks.empty()) return;
    // A quarter of a second either side of the first and the last finish.
    const int32_t margin = std::max(1, 250 / std::max(1, file.m_Field_ms()));
    Strip_Options o = Strip_Options_For_View();
    o.from = std::max(1, lo - margin);
    o.to = hi + margin;
    o.current_field = lo;
    o.slice = 3;
    Finish_Strip strip;
    if (!strip.Start(o)) return;
    strip.Wait();
    const std::vector<Strip_Lane> lanes = Strip_Lanes(
        *strip.Sampling(), Goal_Line_In_Stream(o.goal_line, o.stream, o.halves, o.box_width),
        session.markers, session.Markers_To_Draw(), o.stream, o.halves, o.box_width);
    // Wider than high on paper: columns widened to half again the strip's height.
    const int zoom = std::max(2, (3 * strip.Rows() / 2 + strip.Columns() - 1) / strip.Columns());
    out = Strip_Print_Picture(strip, lanes, marks, zoom);
  });
  return out;
}

}  // namespace qm
