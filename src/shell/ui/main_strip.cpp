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
  const Strip_Options o = core.Strip_Options_For_View();
  finish_strip->Open(o, core.session.markers, core.session.Markers_To_Draw());
  Show_Bow_Proposal();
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
