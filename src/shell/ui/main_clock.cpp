// Frm_kanot_2: the clock check of the open file, its list and the note a
// timing command next to a gap leaves.
#include "platform/failure.h"
#include "shell/ui/clock_list.h"
#include "shell/ui/main_window.h"

#include <QLabel>

namespace qm::ui {

namespace {
constexpr const char* frm_kanot_2 = "frm_kanot_2";
}

void Frm_kanot_2::Lbl_clock_Click() {
  Trapped(Where_Form("Lbl_clock_Click", frm_kanot_2), [&] {
    if (!core.File_Is_Open()) return;
    if (!clock_list) clock_list = new Frm_clock_list(this);
    clock_list->Show_Report(core.file.File_name(), core.file.Clock());
    clock_list->show();
    clock_list->raise();
  });
}

void Frm_kanot_2::Show_Timing_Note() {
  const QString& note = core.session.Timing_Note;
  if (note.isEmpty()) {
    if (Lbl_timing_note) Lbl_timing_note->hide();
    return;
  }
  if (!Lbl_timing_note) {
    // Over the picture's foot, so the window's layout stays as it is.
    Lbl_timing_note = new QLabel(Picture_large);
    Lbl_timing_note->setObjectName(QStringLiteral("Lbl_timing_note"));
    Lbl_timing_note->setAccessibleName(QStringLiteral("Timing note"));
    Lbl_timing_note->setWordWrap(true);
    Lbl_timing_note->setStyleSheet(
        QStringLiteral("background: rgb(255, 240, 160); color: black; padding: 2px;"));
  }
  const int w = Picture_large->width() - 8;
  Lbl_timing_note->setText(note);
  Lbl_timing_note->setFixedWidth(w);
  Lbl_timing_note->adjustSize();
  Lbl_timing_note->move(4, Picture_large->height() - Lbl_timing_note->height() - 4);
  Lbl_timing_note->show();
  Lbl_timing_note->raise();
}

}  // namespace qm::ui
