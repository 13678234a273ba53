// Frm_kanot_2: the "Finish strip" window over the open file.
#include "picture_display/ui/finish_strip_window.h"
#include "shell/ui/main_window.h"

#include <QSlider>

namespace qm::ui {

void Frm_kanot_2::item_finish_strip_Click() {
  if (!core.File_Is_Open()) {
    Beep();
    return;
  }
  if (!finish_strip) {
    finish_strip = new Finish_Strip_Window(this);
    // A click in the strip moves the slider, the road of every field step.
    finish_strip->show_field = [this](int32_t field) { Slider_play->setValue(field); };
  }
  Strip_Options o;
  o.path = core.file.File_name();
  o.stream = core.Current_Stream_;
  o.rotated = core.Rotated_View_;
  // The rotated box shows two streams side by side (the renderer's
  // Show_Single_Stream is 0 in this program).
  o.halves = o.rotated && core.file.Num_Video_streams() == 2;
  o.box_width = core.Picture_Width();
  o.goal_line = core.session.Goal_line;
  o.current_field = core.player.Slider_value;
  // The second camera films from the other bank.
  o.boats_from_right = o.stream == 2;
  finish_strip->Open(o, core.session.markers, core.session.Markers_To_Draw());
  finish_strip->show();
  finish_strip->raise();
  finish_strip->activateWindow();
}

void Frm_kanot_2::Strip_Follow_File() {
  if (!finish_strip || finish_strip->Path().isEmpty()) return;
  if (!core.File_Is_Open() || core.file.File_name() != finish_strip->Path())
    finish_strip->Close_Strip();
}

}  // namespace qm::ui
