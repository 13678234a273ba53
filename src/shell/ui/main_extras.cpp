// Frm_kanot_2: its load steps, the intro, the magnifier pointer, keep-awake.
#include "platform/app_globals.h"
#include "platform/clock.h"
#include "platform/codec_registry.h"
#include "platform/failure.h"
#include "platform/settings.h"
#include "platform/trace.h"
#include "results_output/printing.h"
#include "results_output/ui/printer_device.h"
#include "results_output/ui/results_output_frames.h"
#include "shell/about_info.h"
#include "shell/error_report.h"
#include "shell/startup.h"
#include "shell/ui/key_state.h"
#include "shell/ui/main_window.h"
#include "shell/ui/window_place.h"

#include <QApplication>
#include <QBitmap>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFontMetrics>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QTimer>

#include <algorithm>

namespace qm::ui {

namespace {
// Where_Form receives one of these two names, which differ only in case: the intro steps pass the
// first, and the logo and load steps pass the second.
constexpr const char* Frm_kanot_2_name = "Frm_kanot_2";
constexpr const char* frm_kanot_2 = "frm_kanot_2";

}  // namespace

// The cursor is built once, on the first call, and the same one is returned after that. A 4-pixel
// white halo is drawn under a thinner black lens so the pointer stays visible on both dark and
// light pictures.
QCursor Magnify_Cursor() {
  static const QCursor cursor = [] {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 4));
    p.drawEllipse(QRectF(3, 3, 17, 17));
    // The white handle reaches to 29,29, one pixel past the black one at 28,28, so a white edge
    // also frames the tip.
    p.drawLine(QPointF(18, 18), QPointF(29, 29));
    p.setPen(QPen(Qt::black, 2));
    // The alpha of 60 lightly tints the inside of the lens. The first ellipse is drawn with the
    // painter's default empty brush, so it adds only the halo outline.
    p.setBrush(QColor(255, 255, 255, 60));
    p.drawEllipse(QRectF(3, 3, 17, 17));
    p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(18, 18), QPointF(28, 28));
    p.end();
    // The circle spans 3 to 20 on both axes, so the hotspot at (11,11) sits close to its centre.
    // The point that gets clicked is the one seen through the lens.
    return QCursor(pm, 11, 11);
  }();
  return cursor;
}

// Each call paints a new 700x480 pixmap. The sky gradient fills rows 0 to 200 and the water
// gradient fills rows 200 to 480.
QPixmap Intro_Picture() {
  // Water, lane buoys and a finish line in perspective.
  QPixmap pm(700, 480);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, 200);
  sky.setColorAt(0, QColor(120, 170, 230));
  sky.setColorAt(1, QColor(220, 235, 250));
  p.fillRect(0, 0, 700, 200, sky);
  QLinearGradient water(0, 200, 0, 480);
  water.setColorAt(0, QColor(40, 110, 160));
  water.setColorAt(1, QColor(10, 50, 90));
  p.fillRect(0, 200, 700, 280, water);
  // This draws nine lane lines. Each runs from far_x on the horizon (y 205) to near_x at the
  // bottom (y 480). For example, lane 0 goes from 250 to -100 and lane 8 from 450 to 800, so the
  // outer lines run off the edges.
  for (int lane = 0; lane <= 8; ++lane) {
    const double far_x = 250 + lane * 25.0, near_x = -100 + lane * 112.5;
    for (int k = 0; k < 12; ++k) {
      // Twelve buoys are placed at t = 0 to 1 inclusive. Their radius grows from 1.5 to 6.5 and is
      // squashed to 0.7 in height. Even k gives red and odd k gives yellow.
      const double t = k / 11.0;
      const double x = far_x + (near_x - far_x) * t, y = 205 + 275 * t;
      p.setBrush(k % 2 ? QColor(255, 200, 0) : QColor(230, 40, 30));
      p.setPen(Qt::NoPen);
      const double r = 1.5 + 5 * t;
      p.drawEllipse(QPointF(x, y), r, r * 0.7);
    }
  }
  p.setPen(QPen(Qt::white, 3));
  // The finish line runs from (520,205) on the horizon to the right edge at height 330.
  p.drawLine(QPointF(520, 205), QPointF(700, 330));
  p.end();
  return pm;
}

// This asks the freedesktop screensaver service on the session D-Bus to treat the call as user
// activity. With no session bus it returns at once. NoBlock sends the call without waiting for a
// reply, so a failed call goes unseen here.
void Keep_Awake() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  const QDBusMessage m = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/ScreenSaver"),
      QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("SimulateUserActivity"));
  bus.call(m, QDBus::NoBlock);
}

// This builds a fresh titled picture and shows it at full size in Picture_intro_2. It then starts
// the animation in Picture_intro, which Intro_Step and Intro_Next drive through the event loop. A
// call while the intro is already running is ignored.
void Frm_kanot_2::Run_Intro() {
  Trapped(Where_Form("Run_Intro", Frm_kanot_2_name), [&] {
    if (intro_running_) return;
    intro_ = Intro_Picture();
    {
      // The block ends the painter before the pixmap is handed to setPixmap and later scaled by
      // each step.
      QPainter p(&intro_);
      QFont f(QStringLiteral("Arial"));
      f.setPixelSize(128);
      p.setFont(f);
      p.setPen(QColor(0, 0, 255));
      // Adding the ascent puts the top of the letters, rather than the baseline, at one twentieth
      // in. For 700x480 that is x 35, with the baseline at 24 plus the ascent.
      p.drawText(QPoint(intro_.width() / 20, intro_.height() / 20 + QFontMetrics(f).ascent()),
                 QStringLiteral("Quaymark"));
    }
    Picture_intro_2->setPixmap(intro_);
    Picture_intro_2->resize(intro_.size());
    // Resetting the counter makes the next Intro_Step start growing the picture from step 1.
    intro_step_ = 0;
    intro_running_ = true;
    // Steps run from the event loop: the window stays drawn and usable, and
    // a click or any key ends the intro.
    qApp->installEventFilter(this);
    // The first step runs at once; every later step comes from the timer.
    Intro_Step();
  });
}

// This schedules the next step after ms milliseconds. When intro_pause is set, its result replaces
// the wait, and negative values are clamped to 0. The single-shot timer is created once, owned by
// the window, and restarted on each call, so only one step is ever pending.
void Frm_kanot_2::Intro_Next(int ms) {
  const int wait = intro_pause ? intro_pause(ms) : ms;
  if (!intro_timer_) {
    intro_timer_ = new QTimer(this);
    intro_timer_->setSingleShot(true);
    connect(intro_timer_, &QTimer::timeout, this, [this] { Intro_Step(); });
  }
  intro_timer_->start(std::max(0, wait));
}

// The step counter drives four phases. Steps 1 to 30 grow the picture. Steps 31 to 58 add the
// subtitle's 28 characters one at a time. Step 59 holds for a second, and step 60 ends the intro.
// That is about 1800 + 1680 + 1000 ms in all.
void Frm_kanot_2::Intro_Step() {
  Trapped(Where_Form("Run_Intro_Loop", Frm_kanot_2_name), [&] {
    // A timeout that arrives after End_Intro finds intro_running_ false and does nothing.
    if (!intro_running_) return;
    constexpr int Grow_Steps = 30;
    static const QString text = QStringLiteral("Regatta Timing & Photofinish");
    const int step = ++intro_step_;
    if (step <= Grow_Steps) {
      const QPoint centre(width() / 2, height() / 2);
      // Each step is step/35 of full size, so growth stops at 30/35. For 700x480 that gives
      // 600x411 (integer division), centred in the window.
      const QSize s(intro_.width() * step / 35, intro_.height() * step / 35);
      Picture_intro->setGeometry(
          QRect(QPoint(centre.x() - s.width() / 2, centre.y() - s.height() / 2), s));
      // Every step scales from the unscaled intro_, so repeated scaling never compounds its blur.
      Picture_intro->setPixmap(intro_.scaled(s, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
      Picture_intro->show();
      Picture_intro->raise();
      Intro_Next(60);
      return;
    }
    // letter counts from 1, and step letter draws the character at index letter - 1.
    const int letter = step - Grow_Steps;
    if (letter <= text.size()) {
      // Painting on a copy of what is already shown lets each step add one letter on top of the
      // earlier ones.
      QPixmap shown = Picture_intro->pixmap().copy();
      QFont f(QStringLiteral("Arial"));
      f.setPixelSize(36);
      const QFontMetrics fm(f);
      QPainter p(&shown);
      p.setFont(f);
      p.setPen(QColor(0, 0, 255));
      // Each letter's x is offset by the advance of the letters before it, so it lands where
      // drawing the whole string would put it. The origin is at 5% across and 60% down, measured
      // on intro_'s full size.
      p.drawText(QPoint(intro_.width() * 5 / 100 + fm.horizontalAdvance(text.left(letter - 1)),
                        intro_.height() * 60 / 100),
                 text.mid(letter - 1, 1));
      p.end();
      Picture_intro->setPixmap(shown);
      Intro_Next(60);
      return;
    }
    // The first step after the last letter holds the finished picture for 1000 ms; the step after
    // that ends the intro.
    if (letter == text.size() + 1) {
      Intro_Next(1000);
      return;
    }
    End_Intro();
  });
}

// Repeated calls are harmless because intro_running_ is checked first. Stopping the timer prevents
// a late step. Removing the application filter lets keys and clicks reach widgets again. Only
// Picture_intro is hidden.
void Frm_kanot_2::End_Intro() {
  if (!intro_running_) return;
  intro_running_ = false;
  if (intro_timer_) intro_timer_->stop();
  qApp->removeEventFilter(this);
  Picture_intro->hide();
  Set_Focus();
}

// The logo comes from the results output's printer part. Without an output, or with a null image,
// the box is cleared and hidden.
void Frm_kanot_2::Show_Logo() {
  Trapped(Where_Form("Load_logo", frm_kanot_2), [&] {
    const QImage logo = output ? output->Printer().Event_logo : QImage();
    if (logo.isNull()) {
      Picture_logo->clear();
      Picture_logo->hide();
      return;
    }
    // Scaled to fit the box, keeping its proportions.
    const double scale = std::min(double(Picture_logo->width()) / logo.width(),
                                  double(Picture_logo->height()) / logo.height());
    // The max(1, ...) keeps each side at least one pixel, so a very thin logo does not scale to an
    // empty size.
    const QSize size(std::max(1, int(logo.width() * scale)),
                     std::max(1, int(logo.height() * scale)));
    Picture_logo->setPixmap(
        QPixmap::fromImage(logo.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    Picture_logo->show();
  });
}

void Frm_kanot_2::item_select_logo_file_Click() {
  Trapped(Where_Form("item_select_logo_file_Click", frm_kanot_2), [&] {
    if (!output) return;
    output->Printer().item_select_logo_file_Click();
    // The box is redrawn and the frames are arranged again, because the new logo may show or hide
    // the box.
    Show_Logo();
    Arrange_frames();
  });
}

// This runs the main window's start-up. It returns false, so start-up should stop, when the ini
// check, the codec check or the single-instance check fails, or when Trapped catches an error
// (false is its fallback). When Exit_Requested is already set, it returns true early and skips
// everything after the trace lines.
bool Frm_kanot_2::Form_Load(Instance_Lock* instance) {
  Trace_Text(QStringLiteral("Frm_kanot2 Form_Load start"));
  // When Product_Name is empty, initialization runs before the trapped block so the app() fields
  // traced below are filled. It runs once more further down.
  if (app().Product_Name.isEmpty()) Quaymark_Initialization();
  return Trapped(Where_Form("Form_Load", frm_kanot_2), false, [&] {
    Trace_Text(QStringLiteral("Program_version = ") + app().Version_String);
    Trace_Text(QStringLiteral("Compile_date  = ") + app().Build_Stamp);
    Test_Compiled();
    core.Set_Rotated_View(true);
    app().Start_Tick = Tick_Count();
    Trace_Text(QStringLiteral("*Frm_Kanot, Form_load_2 start ************"));
    Trace_Text(QStringLiteral("Quaymark ") + app().Version_String);
    if (app().Exit_Requested) {
      Trace_Text(QStringLiteral("*Frm_Kanot_2, Form_load start ending = true"));
      return true;
    }
    // The last folder is read from key last_dir in section Canoe; it stays empty when the key is
    // missing.
    app().Last_Folder = Read_Ini_String(QStringLiteral("Canoe"), QStringLiteral("last_dir"), {});
    Quaymark_Initialization();
    core.Update_Form_Caption();
    Chk_reverse_lanes->setEnabled(false);
    item_video_capture->setVisible(false);
    item_give_event_name->setVisible(false);
    item_open_last->setVisible(false);
    Trace_Text(QStringLiteral("*before Check_Printer"));
    // When ask_printer is set, its answer replaces the query for the system default printer.
    Check_Printer(ask_printer ? ask_printer() : Query_Default_Printer());
    Trace_Text(QStringLiteral("*after Check_Printer"));
    Trace_Text(QStringLiteral("*after Printers_Num"));
    menu_result->menuAction()->setVisible(false);
    Compute_Print_Margins();
    // The print preview window comes with the results output's windows.
    Trace_Text(QStringLiteral("*before Load Form_LCS_preview"));
    Trace_Text(QStringLiteral("*after Load Form_LCS_preview"));
    app().Extra_Data_Offset = 12000;
    KVS_Error_Initialize();
    if (!Check_Ini_File()) return false;
    // Without a DV codec no heat can be shown: the program ends here.
    if (!Eval_Codecs()) return false;
    Trace_Text(QStringLiteral("*after Eval_Codecs"));
    memory_status().Read();
    // The single-instance check runs only when a lock is given; a null instance skips it.
    if (instance && !Check_Single_Instance(*instance)) return false;
    {
      QFont f(QStringLiteral("Times New Roman"));
      f.setPointSize(48);
      const QFontMetrics fm(f);
      // The heat-time box takes the width of the sample "-11.22.33" in 48-point Times New Roman,
      // and 85% of the font's line height.
      Pict_heat_time->resize(fm.horizontalAdvance(QStringLiteral("-11.22.33")),
                             static_cast<int>(0.85 * fm.height()));
    }
    core.session.Goal_line = {100, 100, 505, 100};
    core.Update_Form_Caption();
    // No file yet: the results window names the program-wide event.
    core.session.Set_Captions();
    menu_debug->menuAction()->setVisible(false);
    Trace_Text(QStringLiteral("*Calling Arrange_Frames"));
    Arrange_layout();
    // Where the operator left it, once its size is known.
    Place_Window(*this, QStringLiteral("Frm_kanot_2"), Screen_Origin());
    menu_specials->menuAction()->setVisible(false);
    Slider_play->setToolTipDuration(0);
    print_setup().Print_footer = Make_Print_footer();
    if (output) output->Show_Printer_Choice();
    if (output) output->Printer().Load_logo();
    Show_Logo();
    if (!Key_State::Instance().Ctrl_Held()) {
      menu_debug->menuAction()->setVisible(false);
      menu_specials->menuAction()->setVisible(false);
    }
    // A final refresh draws the picture with the start-up state set above.
    core.Refresh_picture();
    return true;
  });
}

}  // namespace qm::ui
