// Kanot_Core: the finish strip of the view, for its window and the printed
// results.
#include "platform/failure.h"
#include "race_timing/lane_result.h"
#include "shell/file_opening.h"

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
    std::vector<Timed_Mark> marks;
    for (int slot = 1; slot <= Result_Slots; ++slot) {
      const Lane_result& r = arrays.lane_active_heat_array(slot);
      if (!Is_Real_Time(r.time) || r.goal_field <= 0) continue;
      marks.push_back({{Lane_To_Place(arrays, r.lane), r.lane, r.time, {}}, r.goal_field});
    }
    out = Finish_Strip_Around(Strip_Options_For_View(), marks, session.markers,
                              session.Markers_To_Draw(), file.m_Field_ms());
  });
  return out;
}

}  // namespace qm
