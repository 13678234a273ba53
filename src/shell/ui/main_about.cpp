// Frm_kanot_2: the About window and the system probes of the Specials menu.
#include "capture_file/kv_convert.h"
#include "results_output/ui/print_window.h"
#include "results_output/ui/results_output_frames.h"
#include "shell/about_info.h"
#include "shell/ui/frm_about.h"
#include "shell/ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace qm::ui {

namespace {
// The override cursor is a stack, so each busy call needs one matching idle call, or the wait
// cursor stays.
void Hourglass(bool busy) {
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}
}  // namespace

void Frm_kanot_2::item_about_Click() {
  // The About dialog is made once, as a child of this window, and reused.
  if (!about) {
    about = new Frm_about(this);
    // Ctrl + click on the dialog's company picture reveals this window's Specials menu.
    about->show_specials = [this] { menu_specials->menuAction()->setVisible(true); };
  }
  // Set again at each opening, since the output window may be absent; null means no preview.
  about->preview = output ? output->Preview() : nullptr;
  // The address is looked up again at each opening, through host_lookup.
  about->Open(Local_IP_Address(host_lookup));
}

namespace {
// Key or mouse action, then what it does; the picture keys go to the slider.
const std::pair<const char*, const char*> Keys_Table[] = {
    {"1 ... 9 (digit row or keypad)", "Time the lane of that number at the shown field"},
    {"F + left click on a lane marker", "Time that lane at the shown field"},
    {"B + left click on a bow near the goal line",
     "Propose the lane's time from the bow's track; its timing key stores it"},
    {"Escape", "Drop the proposed bow time"},
    {"Left click on a timed lane marker", "Show the lane's finishing field and its place"},
    {"Right click on a lane marker",
     "Result menu: Set time, Disqualified, Did not finish, Did "
     "not start, Set time + 1/100, Clear this lane"},
    {"Ctrl + digit d", "Show the finishing field of place d"},
    {"Alt + digit d", "Show the finishing field of lane d"},
    {"Left / Right arrow (Down / Up)", "One field back / forward"},
    {"Ctrl + arrow", "Four fields back / forward (from the next press)"},
    {"Page Up / Page Down, Home / End", "Five fields forward / back; first / last field"},
    {"Enter (or any key held) while playing", "Stops the play"},
    {"Ctrl+M", "Zoom on or off; a click or drag on the picture moves the zoom centre"},
    {"Ctrl+Z", "Undo the last change of the results (\"Edit\" names it)"},
    {"Ctrl+Y / Ctrl+Shift+Z", "Redo the change undone last"},
    {"Ctrl+J", "Judging loupe: the goal line at the pointer, magnified"},
    {"4 / 8 / 6, + / - (in the loupe)", "Magnify 4, 8 or 16 times; more / less"},
    {"H (in the loupe)", "Hide or show the goal line's hairline"},
    {"B + left click (in the loupe)", "Mark the bow at that point of the shown field"},
    {"Ctrl+P, \"Play\"", "Play the heat from the start"},
    {"Click on \"Delta time\"", "Delta time counts from the shown field"},
    {"Ctrl+K", "Type the start correction"},
    {"Ctrl+T, \"Finish strip\"",
     "The goal line against time; a click in it shows that field (keys listed in its window)"},
    {"Ctrl+O / Ctrl+F4", "Open a heat / close it"},
    {"Ctrl+A", "About"},
    {"Ctrl+X", "Exit"},
    {"Drag a lane marker (lanes unlocked)", "Move the marker"},
};
}  // namespace

void Frm_kanot_2::item_keys_Click() {
  // The keys window is built on first use; later calls only show and raise it.
  if (!keys_window) {
    // A separate top-level window owned by this one, so it is destroyed with the main window.
    keys_window = new QWidget(this, Qt::Window);
    keys_window->setObjectName(QStringLiteral("Frm_keys"));
    keys_window->setWindowTitle(QStringLiteral("Quaymark keys"));
    QString html = QStringLiteral("<table cellspacing=\"2\" cellpadding=\"3\">");
    // Both cells are HTML-escaped, so characters such as & or < in a table text cannot break the
    // markup.
    for (const auto& [key, what] : Keys_Table)
      html += QStringLiteral("<tr><td><b>") + QString::fromUtf8(key).toHtmlEscaped() +
              QStringLiteral("</b></td><td>") + QString::fromUtf8(what).toHtmlEscaped() +
              QStringLiteral("</td></tr>");
    html += QStringLiteral("</table>");
    auto* text = new QLabel(html, keys_window);
    text->setObjectName(QStringLiteral("Lbl_keys"));
    text->setTextFormat(Qt::RichText);
    text->setAccessibleName(QStringLiteral("Keys"));
    auto* layout = new QVBoxLayout(keys_window);
    layout->addWidget(text);
  }
  keys_window->show();
  keys_window->raise();
}

void Frm_kanot_2::item_disk_performance_Click() {
  // A copy, so the busy hook is set for this run without changing the stored disk_test.
  Disk_Test test = disk_test;
  test.busy = Hourglass;
  Disk_Performance(test);
}

void Frm_kanot_2::item_printer_test_Click() {
  Printer_Test_Job job;
  // An empty title brings back the main window's caption.
  job.set_title = [this](const QString& t) { setWindowTitle(t.isEmpty() ? core.Caption : t); };
  job.print = [this](const QString& text, const QString& title) {
    // Prints through the output window's preview when there is one, and with no preview otherwise.
    return Print_Text(text, title, output ? output->Preview() : nullptr);
  };
  // Lets the window keep handling events during the test.
  job.process_events = [this] { Process_Events(); };
  Printer_Test(job);
}

void Frm_kanot_2::item_convert_file_Click() {
  // Hourglass is handed in as the busy hook.
  Convert_file(Hourglass);
}

}  // namespace qm::ui
