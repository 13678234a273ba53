#pragma once
// The marathon windows restore their left and top when they load and store
// them when they unload (section windowpos of the settings).

#include "platform/settings.h"
#include "shell/startup.h"
#include "shell/ui/window_place.h"

#include <QWidget>

namespace qm::ui {

// The first time (nothing stored) beside the main window, `step` cascade
// steps down, so that no two marathon windows open on the same spot.
inline void Restore_Form_Pos(QWidget& w, const QString& form_name, int step = 0) {
  const QWidget* main = w.parentWidget() ? w.parentWidget()->window() : nullptr;
  Place_Window(w, form_name, Beside(main, step));
}

// The window's unload: position stored, hidden, off the loaded list.
inline void Unload_Form(QWidget& w, Loaded_Window& loaded) {
  Store_Form_Pos(loaded.Window_Name(), w.x() * Twips_Per_Pixel, w.y() * Twips_Per_Pixel, 0, 0);
  w.hide();
  Window_Unloaded(&loaded);
}

}  // namespace qm::ui
