/*
 * Builds the results window's "Results export", export-message and "Printer" frames. It routes
 * their clicks and the window's commands to the Results_Export state (export_) and the printer
 * state (printer_), and redraws everything from export_ in Show_State, which export_ calls through
 * on_change. A listener on the session coalesces change bursts into one deferred Results_Changed
 * call. Printers are checked on construction and each time the window is shown, and every printing
 * or export command runs inside Trapped.
 */
#include "results_output/ui/results_output_frames.h"

#include "capture_file/avi_handler.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/failure.h"
#include "race_timing/race_session.h"
#include "race_timing/ui/frm_results.h"
#include "results_output/csv_export.h"
#include "results_output/heat_facts.h"
#include "results_output/ui/form_lcs_preview.h"
#include "results_output/ui/printer_device.h"
#include "shell/start_list_crews.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qm::ui {

namespace {

// Bold 9.75 pt for the export and printer frames; child widgets inherit it unless they reset it,
// as the status label does.
QFont Frame_Font() {
  QFont f(QStringLiteral("MS Sans Serif"));
  f.setPointSizeF(9.75);
  f.setBold(true);
  return f;
}

// Keeps the event loop running for `ms` milliseconds, taking up to 20 ms of events per pass and
// sleeping 5 ms between passes, so windows can paint while the caller waits.
void Let_Events_Run(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    Sleep_ms(5);
  }
}

}  // namespace

// Parented to the results window, so this object is destroyed with it.
Results_Output_Frames::Results_Output_Frames(Frm_results& window, Race_Session& session,
                                             QWidget* main_window)
    : QObject(&window), window_(window), session_(session), main_window_(main_window) {
  // "Results export"
  Frm_export = new QGroupBox(QStringLiteral("Results export"));
  Frm_export->setFont(Frame_Font());
  auto* ecol = new QVBoxLayout(Frm_export);
  auto* top = new QHBoxLayout;
  Frm_export_format = new QGroupBox(QStringLiteral("Export format"));
  // The formats side by side and the check item below them: as tall as two
  // formats were, so the window still fits a 900-pixel screen.
  auto* fgrid = new QVBoxLayout(Frm_export_format);
  auto* fcol = new QHBoxLayout;
  fgrid->addLayout(fcol);
  Opt_exp_format[0] = new QRadioButton(QStringLiteral("CSV"));
  Opt_exp_format[1] = new QRadioButton(QStringLiteral("XML"));
  Opt_exp_format[2] = new QRadioButton(QStringLiteral("LIF"));
  // Button i passes i + 1, which matches the Export_Format values: 0 is CSV (1), 1 is XML (2), 2
  // is LIF (3).
  for (int i = 0; i < 3; ++i) {
    fcol->addWidget(Opt_exp_format[static_cast<size_t>(i)]);
    // clicked is emitted only for user clicks, not for setChecked, so Show_State can set the
    // buttons without calling back into export_.
    connect(Opt_exp_format[static_cast<size_t>(i)], &QRadioButton::clicked, this,
            [this, i] { export_.Opt_exp_format_Click(i + 1); });
  }
  top->addWidget(Frm_export_format);
  Cmd_export = new QPushButton(QStringLiteral("Export"));
  top->addWidget(Cmd_export, 0, Qt::AlignBottom);
  ecol->addLayout(top);
  Frm_export_folder = new QGroupBox(QStringLiteral("Export folder"));
  auto* dcol = new QVBoxLayout(Frm_export_folder);
  Lbl_export_folder = new QLabel(QStringLiteral("c-folder"));
  Lbl_export_folder->setCursor(Qt::PointingHandCursor);
  Lbl_export_folder->setWordWrap(true);
  // QLabel has no click signal; presses are handled in eventFilter.
  Lbl_export_folder->installEventFilter(this);
  Lbl_export_folder->setAccessibleName(QStringLiteral("Export folder"));
  Text_remote = new QPlainTextEdit;
  Text_remote->setReadOnly(true);
  Text_remote->setMaximumHeight(48);
  Text_remote->setAccessibleName(QStringLiteral("Export folder share"));
  // Mouse presses reach a QPlainTextEdit's viewport, not the widget itself, so the filter goes
  // there.
  Text_remote->viewport()->installEventFilter(this);
  dcol->addWidget(Lbl_export_folder);
  dcol->addWidget(Text_remote);
  ecol->addWidget(Frm_export_folder);
  Chk_auto_export = new QCheckBox(QStringLiteral("Export after every change"));
  fgrid->addWidget(Chk_auto_export);
  // As with the format buttons, clicked keeps Show_State's setChecked from re-entering
  // Chk_auto_export_Click.
  connect(Chk_auto_export, &QCheckBox::clicked, this, [this](bool on) {
    export_.Chk_auto_export_Click(on, Facts(), session_.rows);
    Focus_Main();
  });
  Lbl_export_status = new QLabel;
  Lbl_export_status->setAccessibleName(QStringLiteral("Export status"));
  QFont status_font = Lbl_export_status->font();
  status_font.setBold(false);
  Lbl_export_status->setFont(status_font);
  // One line, always in place: a status that comes and goes must neither
  // make the window taller nor wider; the whole text is its tooltip.
  Lbl_export_status->setFixedHeight(QFontMetrics(status_font).height());
  Lbl_export_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  ecol->addWidget(Lbl_export_status);
  connect(Cmd_export, &QPushButton::clicked, this, [this] { Cmd_export_Click(); });

  // Export message: yellow, read-only, hidden until an export succeeds.
  Frm_export_mess = new QGroupBox;
  Frm_export_mess->setAccessibleName(QStringLiteral("Export message"));
  auto* mcol = new QVBoxLayout(Frm_export_mess);
  Text_export_mess = new QPlainTextEdit;
  Text_export_mess->setReadOnly(true);
  Text_export_mess->setAccessibleName(QStringLiteral("Export message"));
  Text_export_mess->setStyleSheet(QStringLiteral("background: yellow;"));
  Cmd_result_export_OK = new QPushButton(QStringLiteral("OK"));
  mcol->addWidget(Text_export_mess);
  mcol->addWidget(Cmd_result_export_OK, 0, Qt::AlignHCenter);
  // Over the rows, opaque: the message hides what lies under it.
  Frm_export_mess->setAutoFillBackground(true);
  Frm_export_mess->hide();
  // Acknowledged: the operator goes on timing, the keys go back to the player.
  connect(Cmd_result_export_OK, &QPushButton::clicked, this, [this] {
    export_.Cmd_result_export_OK_Click();
    Focus_Main();
  });

  // "Printer"
  Frm_printer = new QGroupBox(QStringLiteral("Printer"));
  Frm_printer->setFont(Frame_Font());
  auto* pcol = new QVBoxLayout(Frm_printer);
  Opt_printer[0] = new QRadioButton(QStringLiteral("Preview"));
  Opt_printer[1] = new QRadioButton(QStringLiteral("Printer"));
  // Both buttons go through Handle_Preview, which works out the preview mode again from the
  // buttons and the printer count.
  for (QRadioButton* b : Opt_printer) {
    pcol->addWidget(b);
    connect(b, &QRadioButton::clicked, this, [this] { Handle_Preview(); });
  }

  window_.Add_Output_Frame(Frm_export);
  window_.Add_Output_Frame(Frm_printer);
  window_.Add_Message_Frame(Frm_export_mess);

  // The preview dialog is owned by the results window.
  preview_ = new Form_LCS_preview(&window_);
  export_.on_change = [this] { Show_State(); };
  export_.on_focus_main = [this] { Focus_Main(); };
  printer_.on_preview = [this](const Page_Canvas& page) {
    // Saved pages land beside the heat's other result files.
    const QString name = QStringLiteral("QM_Result_Heat") + Safe_Result_Name(Facts().heat_id) +
                         QStringLiteral(".pdf");
    preview_->Show_Page(page, printer_.Print_job_title, QDir(export_.Export_folder).filePath(name));
  };
  // The preview is hidden before a real print.
  printer_.on_print = [this](const Page_Canvas& page, const QString& title) {
    preview_->hide();
    return Print_Page_On_Printer(page, title);
  };
  printer_.on_title = [this](const QString& t) {
    if (set_title) set_title(t);
  };

  // The printers are looked for before the choice is offered (and again
  // whenever the window is shown): a choice made from an empty start-up
  // state would never offer the printer.
  Opt_printer[0]->setChecked(true);
  // Preview is checked first, so Handle_Preview (reached through Show_Printer_Choice) always finds
  // a checked button.
  Look_For_Printers();
  window_.installEventFilter(this);
  printer_.Load_logo();

  export_.Load_Export_format();
  export_.Load_Export_Folder();
  export_.Load_Auto_Export();
  // Keeps the index of the slot pushed next; the destructor clears that slot instead of erasing
  // it, so other listeners' indices do not shift.
  listener_ = session_.on_changed.size();
  session_.on_changed.push_back([this] { Session_Changed(); });

  using C = Frm_results::Command;
  window_.Set_Command(C::Print_results, [this] { Handle_Print_results(); });
  window_.Set_Command(C::Print_picture_series, [this] { Handle_Print_Series(); });
  window_.Set_Command(C::Print_single_picture, [this] { Handle_Print_Single(); });
  window_.Set_Command(C::Save_finish_picture, [this] { Handle_Save_Finish_Picture(); });
  window_.Set_Command(C::Printer_test, [this] { Printer_Test(); });
  window_.Set_Command(C::Get_mapped_drive, [this] { export_.Get_Mapped_Drive(); });
  window_.Set_Command(C::Export_Results, [this] { Cmd_export_Click(); });
  window_.Set_Command(C::Preview, [] {});
  // Shows the loaded state once, whether or not the loaders above reported a change.
  Show_State();
}

Results_Output_Frames::~Results_Output_Frames() {
  // The bound check skips clearing when the list has become shorter than the stored index.
  if (listener_ < session_.on_changed.size()) session_.on_changed[listener_] = nullptr;
}

// Any number of changes within one pass of the event loop lead to a single Results_Changed. The
// flag is cleared before that call, so a change raised during it schedules one more pass. The
// timer is tied to this object, so it is dropped if the frames are destroyed first.
void Results_Output_Frames::Session_Changed() {
  if (change_pending_) return;
  change_pending_ = true;
  QTimer::singleShot(0, this, [this] {
    change_pending_ = false;
    Trapped(Where_Form("Auto_Export", "Frm_results"),
            [&] { export_.Results_Changed(Facts(), session_.rows); });
  });
}

void Results_Output_Frames::Look_For_Printers() {
  Check_Printer_And_Footer();
  Show_Printer_Choice();
}

// With a Printers_Num of 0, the second button reads "No printer", is disabled, and Handle_Preview
// forces preview mode.
void Results_Output_Frames::Show_Printer_Choice() {
  // "Printer" names the default printer; without one only the preview is there.
  const Print_Setup& s = print_setup();
  const bool any = s.Printers_Num > 0;
  Opt_printer[1]->setText(any ? s.Printer_Device_Name : QStringLiteral("No printer"));
  Opt_printer[1]->setEnabled(any);
  Handle_Preview();
}

bool Results_Output_Frames::eventFilter(QObject* watched, QEvent* event) {
  // The Show event is not consumed; it only triggers a fresh printer check.
  if (watched == &window_ && event->type() == QEvent::Show) Look_For_Printers();
  if (event->type() == QEvent::MouseButtonPress) {
    if (watched == Lbl_export_folder) {
      export_.Lbl_export_folder_Click();
      // Consumed, so the label press goes no further.
      return true;
    }
    // Consumed as well, so a click in the share box does not move its cursor or start a selection.
    if (watched == Text_remote->viewport()) {
      export_.Update_capture_folder_Remote();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

void Results_Output_Frames::Show_State() {
  Lbl_export_folder->setText(export_.Lbl_export_folder);
  Lbl_export_folder->setToolTip(export_.Export_folder);
  // The text is only replaced when it differs, because setPlainText would reset the cursor and
  // scroll position.
  if (Text_remote->toPlainText() != export_.Text_remote)
    Text_remote->setPlainText(export_.Text_remote);
  Opt_exp_format[0]->setChecked(export_.Opt_exp_format == Export_Format::CSV);
  Opt_exp_format[1]->setChecked(export_.Opt_exp_format == Export_Format::XML);
  Opt_exp_format[2]->setChecked(export_.Opt_exp_format == Export_Format::LIF);
  Chk_auto_export->setChecked(export_.Auto_export);
  Lbl_export_status->setText(export_.Text_export_status);
  Lbl_export_status->setToolTip(export_.Text_export_status);
  // A status starting with "Automatic" is shown in red; any other status uses the default colour.
  Lbl_export_status->setStyleSheet(export_.Text_export_status.startsWith(QLatin1String("Automatic"))
                                       ? QStringLiteral("color: red;")
                                       : QString());
  // CR LF pairs, as in the finish-picture message below, become single line breaks.
  Text_export_mess->setPlainText(QString(export_.Text_export_mess).replace("\r\n", "\n"));
  const bool was_hidden = Frm_export_mess->isHidden();
  Frm_export_mess->setVisible(export_.Frm_export_mess_visible);
  // The message is raised and its OK button focused only when the frame goes from hidden to shown,
  // so later redraws while it is up leave the focus where it is.
  if (was_hidden && export_.Frm_export_mess_visible) {
    Frm_export_mess->raise();
    Cmd_result_export_OK->setFocus();
  }
}

// Uses the focus_main hook if one is set, otherwise activates the main window; with neither, it
// does nothing.
void Results_Output_Frames::Focus_Main() {
  if (focus_main) {
    focus_main();
  } else if (main_window_) {
    main_window_->activateWindow();
  }
}

// With no file, the facts are default-constructed.
Heat_Facts Results_Output_Frames::Facts() const {
  return session_.File() ? Heat_Facts_Of(*session_.File()) : Heat_Facts{};
}

bool Results_Output_Frames::File_Check() {
  if (session_.File_open()) return true;
  MsgBox(QStringLiteral("No file open!"));
  return false;
}

void Results_Output_Frames::Cmd_export_Click() {
  // Reads the real key state at the moment of the call, so Alt works for the window command as
  // well as the button.
  const bool alt = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
  if (session_.File())
    export_.Cmd_export_Click(alt, *session_.File(), session_.rows);
  else
    export_.Cmd_export_Click(alt, Heat_Facts{}, session_.rows);
}

void Results_Output_Frames::Handle_Preview() {
  // Example: Printer was checked, but Printers_Num is now 0, so preview mode is on and Preview is
  // checked again.
  printer_.Preview_Mode = !Opt_printer[1]->isChecked() || print_setup().Printers_Num <= 0;
  if (printer_.Preview_Mode) Opt_printer[0]->setChecked(true);
}

void Results_Output_Frames::Handle_Print_results() {
  Trapped(Where_Form("Handle_Print_results", "Frm_results"), [&] {
    if (!File_Check()) return;
    // Without a camera_time hook, an empty time is passed.
    printer_.Print_Results(false, Facts(), camera_time ? camera_time() : QString(), session_.rows,
                           session_.arrays, player_);
  });
}

void Results_Output_Frames::Handle_Print_Series() {
  Trapped(Where_Form("handle_print_series", "Frm_kanot_2"), [&] {
    if (!File_Check()) return;
    printer_.Print_Results(true, Facts(), camera_time ? camera_time() : QString(), session_.rows,
                           session_.arrays, player_);
    // Gives the series half a second of event processing, then puts the preview back on top if it
    // is showing.
    Let_Events_Run(500);
    if (preview_->isVisible()) preview_->raise();
  });
}

void Results_Output_Frames::Handle_Print_Single() {
  Trapped(Where_Form("Handle_Print_Single", "Frm_results"), [&] {
    if (!File_Check()) return;
    // Without a player, nothing is printed and no message is shown.
    if (!player_) return;
    // In preview mode, the old page is cleared before the single picture is drawn.
    if (printer_.Preview_Mode) preview_->Clear_Page();
    printer_.PrintSingle(Facts(), camera_time ? camera_time() : QString(), *player_);
  });
}

void Results_Output_Frames::Printer_Test() {
  Trapped(Where_Form("Printer_test", "Frm_results"),
          [&] { printer_.Printer_Test(Facts(), camera_time ? camera_time() : QString()); });
}

void Results_Output_Frames::Handle_Save_Finish_Picture() {
  Trapped(Where_Form("Save_Finish_Picture", "Frm_results"), [&] {
    if (!File_Check()) return;
    // Results that did not load whole are not given out, in a picture neither.
    if (!session_.Race_Data_Writable()) return;
    File_Request ask;
    ask.kind = File_Request::Kind::Save;
    ask.title = QStringLiteral("Save finish picture");
    // Proposed beside the heat's result files.
    ask.folder = QDir(export_.Export_folder)
                     .filePath(QStringLiteral("QM_Finish_Heat") +
                               Safe_Result_Name(session_.rows.Lbl_heat) + QStringLiteral(".jpg"));
    ask.filter = QStringLiteral("JPEG pictures (*.jpg *.jpeg)");
    QString path = dialogs().File(ask);
    if (path.isEmpty()) return;
    // A suffix is added only when the name has none, so a name ending in ".jpeg" or any other
    // suffix is kept as it is.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".jpg");
    // The finish_picture hook comes first, then the player's shown picture; with neither, the
    // picture is null and the message below is shown.
    const QImage picture =
        finish_picture ? finish_picture() : (player_ ? player_->Shown_Picture() : QImage());
    if (picture.isNull()) {
      MsgBox(QStringLiteral("No picture to save!"));
      return;
    }
    // A failed save returns here without this method showing a message.
    if (!Save_Finish_Picture(
            picture, Finish_Metadata_Of(session_, Start_List_Crews(session_.rows.Lbl_heat)), path))
      return;
    // These fields are set directly, bypassing on_change, so Show_State is called by hand
    // afterwards.
    export_.Text_export_mess = QStringLiteral("Saved finish picture to file:\r\n") + path;
    export_.Frm_export_mess_visible = true;
    Show_State();
  });
}

}  // namespace qm::ui
