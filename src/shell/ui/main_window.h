#pragma once
// Frm_kanot_2: the operator's workplace. The video picture on the left, a
// column of small frames on the right (camera data, options, logo, time
// read-outs, playback), and the menus. A thin view over Kanot_Core: it shows
// the core's state and passes mouse, keys and menu commands down.

#include "results_output/printing.h"
#include "shell/about_info.h"
#include "shell/file_opening.h"
#include "shell/startup.h"

#include <QMainWindow>
#include <QPixmap>
#include <QPointF>

#include <functional>
#include <optional>
#include <utility>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QSlider;
class QTimer;

namespace qm::ui {

class Frm_about;
class Frm_clock_list;
class Finish_Strip_Window;
class Frm_kanot_2;
class Judging_Loupe;
class Marathon_Windows;
class Results_Output_Frames;

// Picture_large: shows the core's persistent picture; mouse events go to the
// window's dispatch in picture pixels.
class Picture_Box : public QWidget {
  Q_OBJECT
 public:
  explicit Picture_Box(Frm_kanot_2& owner, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  Frm_kanot_2& owner_;
};

class Frm_kanot_2 : public QMainWindow, public Kanot_View, public Loaded_Window {
  Q_OBJECT
 public:
  explicit Frm_kanot_2(QWidget* parent = nullptr);
  ~Frm_kanot_2() override;

  Kanot_Core core;

  // --- Kanot_View ---------------------------------------------------------------
  void Arrange_layout() override;
  void State_Changed() override;
  void Set_Focus() override;
  void Process_Events() override;
  void Default_Pointer() override;
  void Play_Enabled(bool enabled) override;
  void Results_Cleared() override;

  // --- Loaded_Window --------------------------------------------------------------
  QString Window_Name() const override { return QStringLiteral("Frm_kanot_2"); }
  void Unload() override;

  // --- Start-up steps of the window (its load event) ---------------------------
  // Steps 1 to 21 of the main window's start-up; false when the program ends
  // (no INI file wanted, or another instance runs).
  bool Form_Load(Instance_Lock* instance);

  // --- Layout ----------------------------------------------------------------------
  void Arrange_Picture();
  void Arrange_frames();
  void SliderPlay_Focus();
  void P_Large_refresh();

  // --- Commands --------------------------------------------------------------------
  void Cmd_play_Click();
  void Run_Intro();
  void Show_File_Properties();
  void Not_Available(const QString& what);
  void Help_Menu_Opened();
  // Picture_logo: the event logo in use, scaled in proportion; hidden
  // without one.
  void Show_Logo();
  // "Settings" -> "Select Logo file".
  void item_select_logo_file_Click();
  // "About" (Ctrl+A): frmAbout, made at the first use.
  void item_about_Click();
  // "Help" -> "Keys": every key and mouse command of this window, in one list.
  void item_keys_Click();
  QWidget* keys_window = nullptr;
  // The desktop's beep (tests count them).
  std::function<void()> beep;
  void Beep() override;
  // Specials "Disk performance" and "printer test".
  void item_disk_performance_Click();
  void item_printer_test_Click();
  // Specials "Convert file": the hourglass pointer while frames are copied.
  void item_convert_file_Click();

  Frm_about* about = nullptr;
  // The About window's local address lookup (tests put their own in place).
  Host_Lookup host_lookup = System_Host_Lookup();
  // "Disk performance" as it runs (tests make it small).
  Disk_Test disk_test;

  // The results window placed at the right edge and shown with this one,
  // and its output frames (printing, logo, export).
  QWidget* results_window = nullptr;
  Results_Output_Frames* output = nullptr;
  // The marathon windows, made on first use (marathon/ui).
  Marathon_Windows* marathon = nullptr;
  Marathon_Windows& Marathon();
  // The judging loupe, made on first use (picture_display/ui).
  Judging_Loupe* loupe = nullptr;
  Judging_Loupe& Loupe();
  // "Finish strip" (Ctrl+T): made on first use, rebuilt for the shown field
  // each time it is opened; it follows the file (main_strip.cpp).
  Finish_Strip_Window* finish_strip = nullptr;
  void item_finish_strip_Click();
  void Strip_Follow_File();
  // The default printer as start-up asks it (tests answer "none").
  std::function<Printer_Query()> ask_printer;
  // The intro's pauses: the intro's own pause in, the one to wait out (tests
  // shorten them). The steps run from the event loop, input never waits.
  std::function<int(int ms)> intro_pause;
  bool Intro_Running() const { return intro_running_; }
  // The picture has been painted on the screen (the intro waits for it).
  void Picture_Painted();
  bool activated = false;
  bool intro_shown = false;
  bool Intro_On_Activate = true;

  // --- Controls ------------------------------------------------------------------------
  Picture_Box* Picture_large = nullptr;
  QLabel* Pict_lane_result = nullptr;
  QLabel* Picture_intro = nullptr;
  QLabel* Picture_intro_2 = nullptr;
  QGroupBox* frm_DV_AUX = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Lbl_exp_time = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Lbl_cam_time = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Lbl_capture_time = nullptr;
  // The clock check's verdict; a click opens its list (clock_list).
  QLabel* Lbl_clock = nullptr;
  Frm_clock_list* clock_list = nullptr;
  void Lbl_clock_Click();
  // Over the picture's foot: the session's note on the last timing command.
  QLabel* Lbl_timing_note = nullptr;
  QLabel* Label7 = nullptr;
  QLabel* Lbl_filesize = nullptr;
  QGroupBox* Frm_options = nullptr;
  QCheckBox* Chk_Show_lanemarks = nullptr;
  QCheckBox* Chk_Flip_Lanemarks = nullptr;
  QCheckBox* Chk_reverse_lanes = nullptr;
  QCheckBox* Chk_Show_Goalline = nullptr;
  QCheckBox* Chk_invert_goalline = nullptr;
  QLabel* Picture_logo = nullptr;
  QGroupBox* Frm_time = nullptr;
  QLabel* Lbl_heatID = nullptr;
  QLabel* Label_heatID = nullptr;
  QLabel* lbl_starttime = nullptr;
  QLabel* Label_start_time = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* Lbl_elapsed_time = nullptr;
  // Beside "Elapsed time": the start correction the results carry ("corr.
  // -1,50"), empty without one. The read-outs themselves stay uncorrected.
  QLabel* Lbl_correction = nullptr;
  QLabel* Label6 = nullptr;
  QLabel* Lbl_delta_time = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Lbl_frameno = nullptr;
  QGroupBox* Frm_play = nullptr;
  QGroupBox* Frame1 = nullptr;
  QSlider* Slider_play = nullptr;
  QPushButton* Cmd_play = nullptr;
  QLabel* Pict_heat_time = nullptr;
  QTimer* Timer_keyb_event = nullptr;

  // --- Menus -------------------------------------------------------------------------
  QMenu* menu_file = nullptr;
  QMenu* menu_newest = nullptr;
  QMenu* menu_settings = nullptr;
  QMenu* menu_help = nullptr;
  QMenu* menu_result = nullptr;
  QMenu* menu_specials = nullptr;
  QMenu* menu_debug = nullptr;
  QAction* item_open = nullptr;
  std::array<QAction*, 4> item_newest{};
  QAction* item_open_last = nullptr;
  QAction* item_close = nullptr;
  QAction* item_zoom = nullptr;
  QAction* item_loupe = nullptr;
  QAction* item_play = nullptr;
  QAction* item_finish_strip = nullptr;
  QAction* item_marathon = nullptr;
  QAction* item_show_flexgrid = nullptr;
  QAction* item_video_capture = nullptr;
  QAction* item_exit = nullptr;
  QAction* item_give_event_name = nullptr;
  QAction* item_select_logo = nullptr;
  QAction* item_about = nullptr;
  QAction* item_keys = nullptr;
  QAction* item_toggle_lanes_locked = nullptr;
  // The pop-up's items: "Set time", "Disqualified", "Did not finish",
  // "Did not start", "Set time + 1/100", "Clear this lane".
  std::array<QAction*, 6> item_result{};
  // Returns the action of a menu by caption (tests and the Ctrl-click rule).
  QAction* Menu_Item(QMenu* menu, const QString& caption) const;

  // The "Result" menu pops up here; tests put their own runner in place.
  std::function<void(QMenu* menu, const QPoint& global)> popup;

  // The keys of the slider (installed on it).
  bool Slider_Key(QKeyEvent* event);

  // --- Bow timing ----------------------------------------------------------
  // The bow marked at a point of the shown picture (its own pixels, before
  // the zoom) in `field` (B + press on the picture; the loupe calls it too):
  // the lane whose band holds the point gets a proposed time, shown on the
  // picture until its timing command stores it or Escape drops it.
  void on_bow_marked(int32_t field, QPointF picture_point);
  // The proposal for the strip's marker and the loupe: its instant (ms from
  // the heat start) and its text; none when there is none.
  std::optional<std::pair<int32_t, QString>> Bow_Proposal() const;
  // The proposal (or its end) passed on to the strip's marker and to the
  // loupe (the bow's tracked point in the field on show).
  void Show_Bow_Proposal();
  // Over the picture: the proposal, or why the bow could not be timed.
  QLabel* Lbl_bow_proposal = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  friend class Picture_Box;
  void Build_Controls();
  void Build_Menus();
  void Picture_Press(QMouseEvent* event);
  void Picture_Move(QMouseEvent* event);
  void Picture_Release(QMouseEvent* event);
  void Form_Activate();
  void Slider_Moved(int value);
  void Option_Clicked();
  void Timer_keyb();
  void Show_Correction();
  void Show_Timing_Note();
  void Intro_Next(int ms);
  void Intro_Step();
  void End_Intro();
  QPixmap intro_;
  QTimer* intro_timer_ = nullptr;
  int intro_step_ = 0;
  bool intro_running_ = false;
  bool intro_after_paint_ = false;
  bool painted_ = false;
  bool field_painted_ = false;
  bool unloading_ = false;
  size_t correction_listener_ = 0;  // our entry in the session's on_changed
  bool syncing_ = false;
};

// The magnifier pointer of the zoom window, drawn by us.
QCursor Magnify_Cursor();
// The "INTRO" picture, drawn by us.
QPixmap Intro_Picture();
// The keep-awake tap: SimulateUserActivity on the session bus's screen
// saver, when there is a session bus.
void Keep_Awake();

}  // namespace qm::ui
