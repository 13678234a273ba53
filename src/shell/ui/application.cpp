/*
 * Builds the three windows that live for the whole run and wires them together, then runs start-up
 * and the event loop. Window_Set gives the results and output windows the main window's session,
 * and hands the output window callbacks that read from the main window. Start_Windows loads,
 * places and shows the windows, then opens the command line's file. Run_Application installs the
 * dialogs and the error window first. It keeps the instance lock and the windows alive only around
 * the event loop, then restores the previous dialogs.
 */
#include "shell/ui/application.h"

#include "picture_display/finish_picture.h"
#include "platform/app_globals.h"
#include "platform/trace.h"
#include "platform/ui/qt_dialogs.h"
#include "race_timing/ui/frm_results.h"
#include "results_output/ui/results_output_frames.h"
#include "shell/error_report.h"
#include "shell/startup.h"
#include "shell/ui/error_form.h"
#include "shell/ui/key_state.h"
#include "shell/ui/main_window.h"
#include "shell/ui/window_place.h"

#include <QApplication>
#include <QPointer>

namespace qm::ui {

Window_Set::Window_Set()
    : main(std::make_unique<Frm_kanot_2>()),
      results(std::make_unique<Frm_results>(main->core.session, main.get())),
      output(std::make_unique<Results_Output_Frames>(*results, main->core.session, main.get())) {
  main->results_window = results.get();
  main->output = output.get();
  output->Set_Print_Player(&main->core);
  Frm_kanot_2* w = main.get();
  // These lambdas hold a plain pointer to the main window. That holds because the destructor
  // resets output before main.
  output->camera_time = [w] { return w->core.player.read_outs.Lbl_cam_time; };
  output->focus_main = [w] {
    w->activateWindow();
    w->SliderPlay_Focus();
  };
  output->set_title = [w](const QString& title) {
    // An empty title brings back the main window's own caption.
    w->setWindowTitle(title.isEmpty() ? w->core.Caption : title);
  };
  output->finish_picture = [w] {
    const QImage strip = Finish_Strip_Of_Session(w->core.Strip_Options_For_View(), w->core.session);
    // When the session gives a null strip, the picture shown in the main window is used instead.
    return strip.isNull() ? w->core.Shown_Picture() : strip;
  };
}

Window_Set::~Window_Set() {
  // The order is output, then results, then main: each goes before the window it was built from,
  // so the output window's callbacks do not outlive the main window.
  output.reset();
  results.reset();
  main.reset();
}

bool Start_Windows(Window_Set& windows, Instance_Lock* instance, const QString& command) {
  Frm_kanot_2* main = windows.main.get();
  // A failed load (another instance running, or the INI file declined) returns before anything
  // shows, and the caller then skips the event loop.
  if (!main->Form_Load(instance)) return false;
  main->show();
  // The results window is placed beside the main window, which has been shown just before.
  Place_Window(*windows.results, QStringLiteral("Frm_results"), Beside(main));
  windows.results->show();
  Check_Association();
  Trace_Text(QStringLiteral("Command_dollar = ") + command);
  // The file is open before the first paint: the window shows its field at
  // once, and the intro runs over it afterwards.
  if (!command.isEmpty())
    Start_Association(command, [&](const QString& path) { main->core.Handle_Open_File(path); });
  Trace_Text(QStringLiteral("*Frm_kanot, Frm_load end"));
  return true;
}

int Run_Application(QApplication& qapp) {
  // The dialogs come first: initialisation already has messages to show.
  Qt_Dialogs qt_dialogs(Product_Name_Text());
  // The previous dialogs are kept so they can be put back at the end, when qt_dialogs goes out of
  // scope.
  Dialogs* previous_dialogs = Set_Dialogs(&qt_dialogs);
  Quaymark_Initialization();
  Install_Error_Report();
  Key_State keys;
  // Loaded once, hidden, and reused by every report.
  QPointer<KVS_error_form> error_form = new KVS_error_form;
  Set_Error_Report_View(error_form);
  KVS_Error_Initialize();
  // The exit sequence ends the run, not the last window closing.
  qapp.setQuitOnLastWindowClosed(false);

  int status = 0;
  {
    Instance_Lock instance;
    Window_Set windows;
    // Argument 0 is the program itself; the rest are joined into the command line. After a failed
    // start the status stays 0.
    if (Start_Windows(windows, &instance, Command_Line(qapp.arguments().mid(1))))
      status = qapp.exec();
  }
  Set_Error_Report_View(nullptr);
  // The error view was cleared first, so no report reaches this form. If the form was deleted
  // already (its Unload deletes it later), the QPointer is null and this delete does nothing.
  delete error_form.data();
  Set_Dialogs(previous_dialogs);
  return status;
}

}  // namespace qm::ui
