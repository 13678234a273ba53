// Frm_kanot_2: controls, layout, state mirroring, focus, activation, closing.
#include "shell/ui/main_window.h"

#include "marathon/ui/marathon_windows.h"
#include "platform/app_globals.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/failure.h"
#include "platform/settings.h"
#include "platform/trace.h"
#include "race_timing/mill_time.h"
#include "shell/ui/key_state.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include <cstdio>

namespace qm::ui {

namespace {
// Two spellings of the form's name: the lower-case one tags the Where_Form contexts of
// Arrange_frames, Set_Focus, Form_Activate, Unload and Timer_keyb, the capitalised one those of
// Arrange_Picture, changeEvent and resizeEvent.
constexpr const char* frm_kanot_2 = "frm_kanot_2";
constexpr const char* Frm_kanot_2_name = "Frm_kanot_2";
constexpr int Column_Width = 200;
// The title bar the desktop adds above the client area.
constexpr int Title_Bar = 30;

// Builds a boxed read-out label with a white background and coloured text, aligned right or left.
// A zero point size keeps the font's own size, and an empty tip sets no tooltip.
QLabel* Read_Out(QWidget* parent, const QColor& colour, bool right, const QString& tip,
                 int point = 0, bool bold = false, const QString& family = {}) {
  auto* l = new QLabel(parent);
  l->setFrameStyle(QFrame::Box | QFrame::Plain);
  // Without auto-fill the white Window colour set below would not be painted behind the text.
  l->setAutoFillBackground(true);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, colour);
  p.setColor(QPalette::Window, Qt::white);
  l->setPalette(p);
  l->setAlignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  if (!tip.isEmpty()) l->setToolTip(tip);
  // An empty family keeps the label's inherited font and changes only its size and weight.
  QFont f = family.isEmpty() ? l->font() : QFont(family);
  if (point > 0) f.setPointSizeF(point);
  f.setBold(bold);
  l->setFont(f);
  return l;
}
QLabel* Caption_Label(QWidget* parent, const QString& text) {
  return new QLabel(text, parent);
}
}  // namespace

// ---- Picture_large ---------------------------------------------------------------

Picture_Box::Picture_Box(Frm_kanot_2& owner, QWidget* parent) : QWidget(parent), owner_(owner) {
  // The picture only wants presses and drags: with tracking off, Qt sends moves only while a
  // button is held.
  setMouseTracking(false);
  // The image drawn at 0,0 covers the whole widget because Arrange_Picture gives both the same
  // size, so Qt can skip erasing the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// Each repaint draws the core's current picture, then reports it so the first-paint trace and a
// deferred intro can run.
void Picture_Box::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, owner_.core.picture.Image());
  p.end();
  owner_.Picture_Painted();
}
// Press, move and release are all handed to the window, which works out what they mean on the
// picture.
void Picture_Box::mousePressEvent(QMouseEvent* e) {
  owner_.Picture_Press(e);
}
void Picture_Box::mouseMoveEvent(QMouseEvent* e) {
  owner_.Picture_Move(e);
}
void Picture_Box::mouseReleaseEvent(QMouseEvent* e) {
  owner_.Picture_Release(e);
}

// ---- The window ---------------------------------------------------------------------

Frm_kanot_2::Frm_kanot_2(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("Frm_kanot_2"));
  // No maximise button and no Close of its own: the window is left through "Exit".
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowMinimizeButtonHint);
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, Qt::black);
  setPalette(pal);
  // The starting size is given in twips and converted to pixels through Twips_Per_Pixel, in the
  // same way as the other twip sizes below.
  resize(13410 / Twips_Per_Pixel, 9765 / Twips_Per_Pixel);
  // Default hooks: the intro waits its pauses unchanged, menus pop up modally, and beeps use the
  // desktop. Each can be replaced after construction.
  intro_pause = [](int ms) { return ms; };
  popup = [](QMenu* menu, const QPoint& at) { menu->exec(at); };
  beep = [] { QApplication::beep(); };
  // The core reaches its view through this pointer and asks for repaints through on_refresh. The
  // destructor clears both, so the core never calls into a destroyed window.
  core.view = this;
  core.picture.on_refresh = [this] { P_Large_refresh(); };
  Build_Controls();
  Build_Menus();
  // The index the listener is about to take is saved so the destructor can blank that entry.
  // Removing it would shift the indices of the other listeners.
  correction_listener_ = core.session.on_changed.size();
  core.session.on_changed.push_back([this] {
    Show_Correction();
    Show_Timing_Note();
  });
  Key_State::Instance();
  Window_Loaded(this);
}

Frm_kanot_2::~Frm_kanot_2() {
  // The bound check guards against the list having shrunk since construction.
  if (correction_listener_ < core.session.on_changed.size())
    core.session.on_changed[correction_listener_] = nullptr;
  core.view = nullptr;
  core.picture.on_refresh = nullptr;
}

void Frm_kanot_2::Build_Controls() {
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("central"));
  setCentralWidget(central);
  // The central widget, the group frames, the slider and several labels get this window as event
  // filter, so clicks and keys on them reach eventFilter.
  central->installEventFilter(this);

  Picture_large = new Picture_Box(*this, central);
  Picture_large->setObjectName(QStringLiteral("Picture_large"));
  Pict_lane_result = new QLabel(Picture_large);
  // Lives inside the picture so it can overlay it. It stays hidden until used.
  Pict_lane_result->setGeometry(0, 0, 2415 / Twips_Per_Pixel, 375 / Twips_Per_Pixel);
  Pict_lane_result->hide();
  Picture_intro = new QLabel(central);
  Picture_intro->setScaledContents(true);
  Picture_intro->hide();
  Picture_intro->installEventFilter(this);
  Picture_intro_2 = new QLabel(central);
  Picture_intro_2->hide();

  const QColor blue(0, 0, 255);
  // "DV data"
  frm_DV_AUX = new QGroupBox(QStringLiteral("DV data"), central);
  frm_DV_AUX->installEventFilter(this);
  Label3 = Caption_Label(frm_DV_AUX, QStringLiteral("Shutter"));
  Label3->installEventFilter(this);
  // The read-outs start empty; State_Changed fills them from the core.
  Lbl_exp_time = Read_Out(frm_DV_AUX, blue, true, QStringLiteral("Indicates camera shutter speed"));
  Label2 = Caption_Label(frm_DV_AUX, QStringLiteral("Camera time"));
  Lbl_cam_time =
      Read_Out(frm_DV_AUX, blue, false, QStringLiteral("Indicates camera real-time clock"));
  Label1 = Caption_Label(frm_DV_AUX, QStringLiteral("Capture time"));
  Lbl_capture_time = Read_Out(frm_DV_AUX, blue, false, QStringLiteral("PC time for capture"));
  Lbl_clock = new QLabel(frm_DV_AUX);
  Lbl_clock->setObjectName(QStringLiteral("Lbl_clock"));
  Lbl_clock->setWordWrap(true);
  Lbl_clock->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Lbl_clock->setCursor(Qt::PointingHandCursor);
  Lbl_clock->setToolTip(QStringLiteral("Check of the file's time stamps: click for the list"));
  Lbl_clock->installEventFilter(this);
  Label7 = Caption_Label(frm_DV_AUX, QStringLiteral("File size"));
  Lbl_filesize = Read_Out(frm_DV_AUX, blue, true, QStringLiteral("Size of the current file"));
  {
    // Shutter and size are short: caption and value share a line. The two
    // dates ("2026-06-02 15:04:49") need the frame's width: their value goes
    // under the caption.
    int y = 18;
    const int w = Column_Width - 12;
    // Worked layout: y starts at 18. Shutter shares a line, so y becomes 42. Camera time is
    // stacked (caption at 42, value at 58), so y becomes 82. Capture time is stacked at 82 and 98,
    // so y becomes 122; the clock verdict then sits at 120 with height 30, so y becomes 152. File
    // size shares a line at 152, so y becomes 176, and the frame is 180 high.
    for (auto [cap, val, own_line] :
         {std::tuple{Label3, Lbl_exp_time, false}, std::tuple{Label2, Lbl_cam_time, true},
          std::tuple{Label1, Lbl_capture_time, true}, std::tuple{Label7, Lbl_filesize, false}}) {
      if (own_line) {
        cap->setGeometry(6, y, w, 16);
        val->setGeometry(6, y + 16, w, 20);
        y += 16 + 24;
        // The clock verdict goes right under the capture time, two lines.
        if (val == Lbl_capture_time) {
          Lbl_clock->setGeometry(6, y - 2, w, 30);
          y += 30;
        }
      } else {
        // A shared line: an 80-pixel caption at x 6, and the value from x 90 to 6 pixels short of
        // the column's right edge.
        cap->setGeometry(6, y, 80, 20);
        val->setGeometry(90, y, Column_Width - 96, 20);
        y += 24;
      }
    }
    frm_DV_AUX->resize(Column_Width, y + 4);
  }

  // "Options"
  Frm_options = new QGroupBox(QStringLiteral("Options"), central);
  Frm_options->installEventFilter(this);
  Chk_Show_lanemarks = new QCheckBox(QStringLiteral("Show lane markers"), Frm_options);
  // Lane markers and goal line start shown. State_Changed later overwrites every box from the
  // session.
  Chk_Show_lanemarks->setChecked(true);
  Chk_Flip_Lanemarks = new QCheckBox(QStringLiteral("Flip lane markers"), Frm_options);
  Chk_reverse_lanes = new QCheckBox(QStringLiteral("Reverse lanes"), Frm_options);
  // The reverse-lanes box is built but hidden and disabled. The loop below gives it no place and
  // no click handler.
  Chk_reverse_lanes->hide();
  Chk_reverse_lanes->setEnabled(false);
  Chk_Show_Goalline = new QCheckBox(QStringLiteral("Show goalline"), Frm_options);
  Chk_Show_Goalline->setChecked(true);
  Chk_invert_goalline = new QCheckBox(QStringLiteral("Invert goalline"), Frm_options);
  {
    int y = 18;
    // Boxes sit 22 pixels apart from y 18 (18, 40, 62, 84), so the frame ends at 106 + 4 = 110.
    // None takes focus, so the keyboard stays with the slider. A click copies every box into the
    // session through Option_Clicked.
    for (QCheckBox* c :
         {Chk_Show_lanemarks, Chk_Flip_Lanemarks, Chk_Show_Goalline, Chk_invert_goalline}) {
      c->setGeometry(8, y, Column_Width - 16, 20);
      c->setFocusPolicy(Qt::NoFocus);
      // clicked fires only on user action, not on setChecked, so State_Changed can set the boxes
      // without writing them back.
      connect(c, &QCheckBox::clicked, this, [this] { Option_Clicked(); });
      y += 22;
    }
    Frm_options->resize(Column_Width, y + 4);
  }

  Picture_logo = new QLabel(central);
  Picture_logo->resize(1815 / Twips_Per_Pixel, 750 / Twips_Per_Pixel);
  // The logo is scaled to fit in proportion (Show_Logo), never stretched.
  Picture_logo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Picture_logo->hide();

  // "Time"
  Frm_time = new QGroupBox(QStringLiteral("Time"), central);
  Lbl_heatID = Caption_Label(Frm_time, QStringLiteral("Heat ID"));
  // Size 12 bold; the placeholder text stays until State_Changed writes the core's heat ID.
  Label_heatID = Read_Out(Frm_time, blue, true, {}, 12, true);
  Label_heatID->setText(QStringLiteral("HeatID"));
  lbl_starttime = Caption_Label(Frm_time, QStringLiteral("Start time"));
  Label_start_time = Read_Out(Frm_time, QColor(128, 64, 64), true, {});
  Label5 = Caption_Label(Frm_time, QStringLiteral("Elapsed time"));
  Lbl_elapsed_time = Read_Out(Frm_time, blue, true, QStringLiteral("Display absolute heat time"),
                              18, true, QStringLiteral("Arial"));
  Lbl_elapsed_time->setText(QStringLiteral("00:00,00"));
  Lbl_correction = new QLabel(Frm_time);
  Lbl_correction->setObjectName(QStringLiteral("Lbl_correction"));
  Lbl_correction->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Lbl_correction->setAccessibleName(QStringLiteral("Start correction in use"));
  Lbl_correction->setToolTip(
      QStringLiteral("Start correction taken off every result time; the elapsed time is not "
                     "corrected"));
  {
    QPalette p = Lbl_correction->palette();
    p.setColor(QPalette::WindowText, QColor(255, 0, 0));
    Lbl_correction->setPalette(p);
  }
  Label6 = Caption_Label(Frm_time, QStringLiteral("Delta time"));
  Lbl_delta_time =
      Read_Out(Frm_time, QColor(128, 128, 255), true, QStringLiteral("Displays delta time"), 14,
               true, QStringLiteral("Arial"));
  Lbl_delta_time->setText(QStringLiteral("00:00,00"));
  Lbl_delta_time->installEventFilter(this);
  Label4 = Caption_Label(Frm_time, QStringLiteral("Video field"));
  Lbl_frameno =
      Read_Out(Frm_time, blue, true, QStringLiteral("Displays video field number"), 12, true);
  Lbl_frameno->setText(QStringLiteral("0"));
  {
    int y = 18;
    const int w = Column_Width - 12;
    // Each row is a 16-pixel caption over a value of height h, then 4 pixels of gap. From 18: 62,
    // 102, 156, 204, 248, so the frame is 252 high.
    for (auto [cap, val, h] :
         {std::tuple{Lbl_heatID, Label_heatID, 24}, std::tuple{lbl_starttime, Label_start_time, 20},
          std::tuple{Label5, Lbl_elapsed_time, 34}, std::tuple{Label6, Lbl_delta_time, 28},
          std::tuple{Label4, Lbl_frameno, 24}}) {
      cap->setGeometry(6, y, w, 16);
      val->setGeometry(6, y + 16, w, h);
      // The correction shares the caption's line, on its right.
      if (cap == Label5) {
        // The caption is cut to its text width plus 2, and the correction label takes the rest of
        // the row. A longer caption leaves less room for the correction.
        const int caption = cap->fontMetrics().horizontalAdvance(cap->text()) + 2;
        cap->setGeometry(6, y, caption, 16);
        Lbl_correction->setGeometry(6 + caption, y, w - caption, 16);
      }
      y += 16 + h + 4;
    }
    Frm_time->resize(Column_Width, y + 4);
  }

  // "Video Play"
  Frm_play = new QGroupBox(QStringLiteral("Video Play"), central);
  Frame1 = new QGroupBox(QStringLiteral("Scroll"), Frm_play);
  Frame1->setGeometry(6, 18, Column_Width - 12, 48);
  Slider_play = new QSlider(Qt::Horizontal, Frame1);
  Slider_play->setObjectName(QStringLiteral("Slider_play"));
  Slider_play->setGeometry(6, 18, Column_Width - 24, 24);
  Slider_play->setToolTip(QStringLiteral("Scrolls the video file"));
  // The slider is the one control here that takes keyboard focus; the boxes and the Play button
  // refuse it, so keys land on the slider.
  Slider_play->setFocusPolicy(Qt::StrongFocus);
  // A range of 1 to 1 until State_Changed copies the player's real bounds.
  Slider_play->setRange(1, 1);
  Slider_play->setPageStep(5);
  Slider_play->installEventFilter(this);
  // Moves made by State_Changed itself are blocked by QSignalBlocker, and Slider_Moved also
  // ignores them while syncing_ is set.
  connect(Slider_play, &QSlider::valueChanged, this, [this](int v) { Slider_Moved(v); });
  Cmd_play = new QPushButton(QStringLiteral("Play"), Frm_play);
  Cmd_play->setGeometry(6, 72, 80, 26);
  Cmd_play->setFocusPolicy(Qt::NoFocus);
  connect(Cmd_play, &QPushButton::clicked, this, [this] { Cmd_play_Click(); });
  Frm_play->resize(Column_Width, 104);

  Pict_heat_time = new QLabel(central);
  Pict_heat_time->hide();

  Timer_keyb_event = new QTimer(this);
  // Fires once a minute for as long as the window lives, calling Keep_Awake. Unload stops it.
  Timer_keyb_event->setInterval(60000);
  connect(Timer_keyb_event, &QTimer::timeout, this, [this] { Timer_keyb(); });
  Timer_keyb_event->start();

  // What screen readers and desktop automation call the controls without
  // a caption of their own; captioned ones go by their caption.
  for (auto [control, name] : {std::pair<QWidget*, const char*>{Picture_large, "Picture"},
                               {Pict_lane_result, "Lane result"},
                               {Picture_intro, "Intro"},
                               {Picture_intro_2, "Intro picture"},
                               {Lbl_exp_time, "Shutter"},
                               {Lbl_cam_time, "Camera time"},
                               {Lbl_capture_time, "Capture time"},
                               {Lbl_clock, "Clock check"},
                               {Lbl_filesize, "File size"},
                               {Picture_logo, "Logo"},
                               {Label_heatID, "Heat ID"},
                               {Label_start_time, "Start time"},
                               {Lbl_elapsed_time, "Elapsed time"},
                               {Lbl_delta_time, "Delta time"},
                               {Lbl_frameno, "Video field"},
                               {Slider_play, "Scroll"},
                               {Pict_heat_time, "Lap time"}})
    control->setAccessibleName(QString::fromLatin1(name));

  // The player's keyboard state comes from the application-wide filter.
  core.player.hooks.ctrl_held = [] { return Key_State::Instance().Ctrl_Held(); };
  // The player asks for held keys through these hooks, so it reads the shared Key_State rather
  // than this window's focus.
  core.player.hooks.held_key = [] { return Key_State::Instance().First_Held(); };
  // Lets the player pump the event loop during long work so the window keeps painting and taking
  // input.
  core.player.hooks.process_events = [] { QCoreApplication::processEvents(); };
}

// ---- Layout ------------------------------------------------------------------------------

void Frm_kanot_2::Arrange_Picture() {
  // The picture widget takes exactly the core's picture size, so paintEvent's image fills it with
  // no scaling.
  Trapped(Where_Form("arrange_picture", Frm_kanot_2_name), [&] {
    const int w = core.Picture_Width(), h = core.Picture_Height();
    core.picture.Resize(w, h);
    Picture_large->setGeometry(0, 0, w, h);
  });
}

void Frm_kanot_2::Arrange_frames() {
  Trapped(Where_Form("Arrange_Frames", frm_kanot_2), [&] {
    const QRect pic = Picture_large->geometry();
    // Every frame stacks down a column 10 pixels right of the picture, each 5 pixels below the one
    // above.
    const int left = pic.x() + pic.width() + 10;
    frm_DV_AUX->move(left, pic.y());
    Frm_options->move(left, frm_DV_AUX->y() + frm_DV_AUX->height() + 5);
    Picture_logo->move(left, Frm_options->y() + Frm_options->height() + 5);
    const int logo_bottom = Picture_logo->y() + Picture_logo->height();
    // Landscape stacks time and playback under the logo. Portrait anchors playback to the
    // picture's bottom and puts time above it, so the column ends level with the picture.
    if (!core.Rotated_View_) {
      Frm_time->move(left, logo_bottom + 5);
      Frm_play->move(left, Frm_time->y() + Frm_time->height() + 5);
    } else {
      const int pic_bottom = pic.y() + pic.height();
      Frm_play->move(left, pic_bottom - Frm_play->height());
      Frm_time->move(left, Frm_play->y() - 5 - Frm_time->height());
    }
    // Width: right of "DV data" and 250 twips; portrait also sets the height.
    const int width = frm_DV_AUX->x() + frm_DV_AUX->width() + 250 / Twips_Per_Pixel;
    // Landscape keeps the current height and sets only the width.
    int height = this->height();
    // Portrait: 65 pixels below the picture, the title bar included.
    if (core.Rotated_View_) height = pic.y() + pic.height() + 65 - Title_Bar + menuBar()->height();
    resize(width, height);
  });
}

void Frm_kanot_2::Arrange_layout() {
  // Order matters: Arrange_frames reads the picture geometry that Arrange_Picture has just set.
  Arrange_Picture();
  Arrange_frames();
}

void Frm_kanot_2::P_Large_refresh() {
  // Schedules a repaint rather than painting now; several refreshes before the next paint give one
  // paint.
  if (Picture_large) Picture_large->update();
}

// ---- Mirroring the core ----------------------------------------------------------------

void Frm_kanot_2::State_Changed() {
  // The guard stops re-entry while the controls are being set, and tells Slider_Moved to leave the
  // core's value alone.
  if (syncing_) return;
  syncing_ = true;
  Strip_Follow_File();
  // An empty core caption falls back to the product name, so the title is never blank.
  setWindowTitle(core.Caption.isEmpty() ? app().Product_Name : core.Caption);
  const Read_Outs& r = core.player.read_outs;
  Lbl_frameno->setText(r.Lbl_frameno);
  Lbl_elapsed_time->setText(r.Lbl_elapsed_time);
  Lbl_delta_time->setText(r.Lbl_delta_time);
  Lbl_cam_time->setText(r.Lbl_cam_time);
  Lbl_exp_time->setText(r.Lbl_exp_time);
  Lbl_capture_time->setText(core.labels.Lbl_capture_time);
  Lbl_clock->setText(core.labels.Lbl_clock);
  Show_Timing_Note();
  Lbl_filesize->setText(core.labels.Lbl_filesize);
  Label_heatID->setText(core.labels.Label_heatID);
  Label_start_time->setText(core.labels.Label_start_time);
  Show_Correction();
  {
    // The blocker keeps setRange and setValue from emitting valueChanged. Otherwise they would
    // feed back into the player as a scroll.
    const QSignalBlocker block(Slider_play);
    Slider_play->setRange(core.player.Slider_min, core.player.Slider_max);
    Slider_play->setValue(core.player.Slider_value);
    Slider_play->setSingleStep(core.player.Small_step);
  }
  const Race_Session& s = core.session;
  Chk_Show_lanemarks->setChecked(s.Lanes_shown);
  Chk_Flip_Lanemarks->setChecked(s.Lanes_flipped_box);
  Chk_Show_Goalline->setChecked(s.Goalline_shown);
  Chk_invert_goalline->setChecked(s.Goalline_inverted);
  item_zoom->setChecked(core.zoom.Zoom_On);
  item_marathon->setChecked(core.Marathon_checked);
  item_toggle_lanes_locked->setChecked(s.Lanes_locked_checked);
  // Exactly four recent-file slots. Each shows the core's caption, and slots the core marks
  // invisible are hidden.
  for (int i = 0; i < 4; ++i) {
    item_newest[i]->setText(core.Newest_caption[i]);
    item_newest[i]->setVisible(core.Newest_visible[i]);
  }
  syncing_ = false;
}

void Frm_kanot_2::Show_Correction() {
  const int32_t ms = core.session.correction.Correction_ms;
  QString text;
  // The correction shows only while a file is open and is non-zero. Otherwise the label is
  // cleared. A positive value gets an explicit "+" here; other values get no added sign.
  if (core.File_Is_Open() && ms != 0)
    text = QStringLiteral("corr. ") + (ms > 0 ? QStringLiteral("+") : QString()) +
           Display_Mill_Time(ms, true);
  Lbl_correction->setText(text);
}

void Frm_kanot_2::Slider_Moved(int value) {
  if (syncing_) return;
  // The new position is stored first, because Slider_play_Scroll works from
  // core.player.Slider_value.
  core.player.Slider_value = value;
  core.player.Slider_play_Scroll();
}

void Frm_kanot_2::Option_Clicked() {
  Race_Session& s = core.session;
  // All four boxes are written together whichever was clicked, then the core reacts once.
  s.Lanes_shown = Chk_Show_lanemarks->isChecked();
  s.Lanes_flipped_box = Chk_Flip_Lanemarks->isChecked();
  s.Goalline_shown = Chk_Show_Goalline->isChecked();
  s.Goalline_inverted = Chk_invert_goalline->isChecked();
  core.Option_Released();
  // Hands the keys back to the slider after the click.
  Set_Focus();
}

// ---- Focus and activation ----------------------------------------------------------------

void Frm_kanot_2::SliderPlay_Focus() {
  // A failure to give the focus is of no consequence.
  if (Slider_play && Slider_play->isVisible()) Slider_play->setFocus(Qt::OtherFocusReason);
}

void Frm_kanot_2::Set_Focus() {
  Trapped(Where_Form("Set_Focus", frm_kanot_2), [&] {
    // Before the first activation the focus is left alone.
    if (activated) SliderPlay_Focus();
  });
}

void Frm_kanot_2::Process_Events() {
  QCoreApplication::processEvents();
}

void Frm_kanot_2::Default_Pointer() {
  // Removes one override cursor set on the application, plus any cursor set on the picture itself.
  QApplication::restoreOverrideCursor();
  Picture_large->unsetCursor();
}

void Frm_kanot_2::Play_Enabled(bool enabled) {
  Cmd_play->setEnabled(enabled);
}

void Frm_kanot_2::Beep() {
  // The hook may be cleared, in which case nothing sounds.
  if (beep) beep();
}

void Frm_kanot_2::Results_Cleared() {
  // Repaints the results window, if one exists, so cleared results disappear.
  if (results_window) results_window->update();
}

void Frm_kanot_2::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Offscreen and some window managers never activate: count showing as the
  // first activation for the focus rule.
  QTimer::singleShot(0, this, [this] { Form_Activate(); });
}

void Frm_kanot_2::Form_Activate() {
  Trapped(Where_Form("Form_Activate", frm_kanot_2), [&] {
    // No activation work once Unload has started.
    if (unloading_) return;
    // Held keys count from here: a press whose release went elsewhere (the
    // Enter that answered a start-up question) would stop every play.
    Key_State::Instance().Clear();
    // From here Set_Focus is allowed to move the focus to the slider.
    activated = true;
    SliderPlay_Focus();
    // The intro runs at most once, at the first activation, and only while Intro_On_Activate is
    // set. Either it is deferred through the event loop, or Picture_Painted starts it after the
    // first paint.
    if (!intro_shown && Intro_On_Activate) {
      intro_shown = true;
      // The window and its picture are drawn first; the intro runs over them.
      if (painted_)
        QTimer::singleShot(0, this, [this] { Run_Intro(); });
      else
        intro_after_paint_ = true;
    }
  });
}

void Frm_kanot_2::Picture_Painted() {
  painted_ = true;
  // The start-up trace is written once, at the first paint while a file is open. Paints before a
  // file is open do not count.
  if (!field_painted_ && core.File_Is_Open()) {
    field_painted_ = true;
    const int64_t ms = Ms_Since_Process_Start();
    Trace_Text(QStringLiteral("*first field painted, ms since process start = ") +
               QString::number(ms));
    // The start-up figure, for whoever measures it.
    if (qEnvironmentVariableIsSet("QM_STARTUP_TIME"))
      std::fprintf(stderr, "quaymark: first field painted %lld ms after process start\n",
                   static_cast<long long>(ms));
  }
  // Picks up the intro that Form_Activate held back until a paint had happened.
  if (intro_after_paint_) {
    intro_after_paint_ = false;
    QTimer::singleShot(0, this, [this] { Run_Intro(); });
  }
}

void Frm_kanot_2::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Gaining activation repeats Form_Activate each time: held keys are cleared and the slider
  // refocused.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) Form_Activate();
  if (event->type() != QEvent::WindowStateChange) return;
  Trapped(Where_Form("form_resize", Frm_kanot_2_name), [&] {
    // The marathon windows learn of every minimise and restore.
    if (marathon) marathon->Main_Window_State(isMinimized());
    if (!results_window) return;
    // Minimising hides the results window. Restoring shows it at this window's right edge, unless
    // marathon mode is checked.
    if (isMinimized()) {
      results_window->hide();
    } else if (!core.Marathon_checked) {
      results_window->move(x() + frameGeometry().width(), results_window->y());
      results_window->show();
    }
  });
}

void Frm_kanot_2::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  Trapped(Where_Form("form_resize", Frm_kanot_2_name), [&] {
    // Only a visible results window follows, and only outside marathon mode and while this window
    // is not minimised.
    if (!results_window || isMinimized() || core.Marathon_checked || !results_window->isVisible())
      return;
    // The results window follows the right edge only while it stands at it:
    // one the operator put elsewhere stays there.
    const int grown = event->size().width() - event->oldSize().width();
    const int old_right = x() + frameGeometry().width() - grown;
    // The first resize has an invalid old size, so the window is always placed then.
    if (event->oldSize().isValid() && results_window->x() != old_right) return;
    results_window->move(x() + frameGeometry().width(), results_window->y());
  });
}

void Frm_kanot_2::mousePressEvent(QMouseEvent* event) {
  // A plain click on the background gives the keys back to the slider.
  QMainWindow::mousePressEvent(event);
  Set_Focus();
}

// ---- Closing ---------------------------------------------------------------------------------

void Frm_kanot_2::closeEvent(QCloseEvent* event) {
  // Once Unload has begun, the close goes ahead. Otherwise it is refused, and the exit sequence
  // decides after the event returns.
  if (unloading_) {
    event->accept();
    return;
  }
  // The window manager's close runs the exit sequence, with its question.
  event->ignore();
  QTimer::singleShot(0, [] { Quaymark_exit(); });
}

void Frm_kanot_2::Unload() {
  Trapped(Where_Form("Form_QueryUnload", frm_kanot_2), [&] {
    // Set first, so the close that may follow is accepted and a late activation does nothing.
    unloading_ = true;
    core.Close_File();
    // The position is stored back in twips. The two zeros go where a width and height could.
    Store_Form_Pos(QStringLiteral("Frm_kanot_2"), x() * Twips_Per_Pixel, y() * Twips_Per_Pixel, 0,
                   0);
    // Stops the keep-awake calls before the window goes.
    Timer_keyb_event->stop();
    hide();
  });
  // Outside the trapped block; it runs after the unload steps.
  Window_Unloaded(this);
}

void Frm_kanot_2::Timer_keyb() {
  // Each minute's keep-awake tap runs inside the trap for this form.
  Trapped(Where_Form("timer_keyb", frm_kanot_2), [] { Keep_Awake(); });
}

void Frm_kanot_2::Not_Available(const QString& what) {
  // Tells the operator the command does nothing yet, then refocuses the slider.
  MsgBox(what + QStringLiteral(": not available yet"));
  Set_Focus();
}

}  // namespace qm::ui
