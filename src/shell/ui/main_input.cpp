// Frm_kanot_2: mouse on the picture, keys on the slider, small clicks.
#include "picture_display/ui/judging_loupe.h"
#include "platform/failure.h"
#include "shell/startup.h"
#include "shell/ui/key_state.h"
#include "shell/ui/main_window.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSlider>

namespace qm::ui {

namespace {
constexpr const char* frm_kanot_2 = "frm_kanot_2";
}

// Left press with B held marks a bow on the current field at the pointer and stops there.
// Otherwise the core decides from the button, the position and whether F is held if the result
// menu should open. The menu pops up at the global point only when the popup callback is set.
void Frm_kanot_2::Picture_Press(QMouseEvent* e) {
  const QPointF p = e->position();
  if (e->button() == Qt::LeftButton && Key_State::Instance().Held('B')) {
    on_bow_marked(core.Current_Field(), p);
    return;
  }
  if (e->button() == Qt::RightButton) Pict_lane_result->hide();
  const bool menu =
      core.Picture_MouseDown(e->button(), static_cast<float>(p.x()), static_cast<float>(p.y()),
                             Key_State::Instance().F_Held());
  if (menu && popup) popup(menu_result, e->globalPosition().toPoint());
}

// The loupe follows the pointer first. Then the core's answer picks the picture cursor, and
// Unchanged leaves the current cursor in place.
void Frm_kanot_2::Picture_Move(QMouseEvent* e) {
  const QPointF p = e->position();
  if (loupe) loupe->Follow_Pointer(p);
  switch (
      core.Picture_MouseMove(e->buttons(), static_cast<float>(p.x()), static_cast<float>(p.y()))) {
    case Picture_Pointer::Magnify:
      Picture_large->setCursor(Magnify_Cursor());
      break;
    case Picture_Pointer::Default:
      Picture_large->unsetCursor();
      break;
    case Picture_Pointer::Unchanged:
      break;
  }
}

void Frm_kanot_2::Picture_Release(QMouseEvent*) {
  core.Picture_MouseUp();
}

// Returning true makes eventFilter swallow the key; false lets the slider handle it, which is also
// the result when Trapped catches an error. Digit keys are passed on as the character codes 49 to
// 57, so Key_3 becomes 51.
bool Frm_kanot_2::Slider_Key(QKeyEvent* e) {
  return Trapped(Where_Form("Slider_play_KeyDown", frm_kanot_2), false, [&] {
    const int key = e->key();
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool alt = e->modifiers() & Qt::AltModifier;
    // The keypad's digits time lanes like the digit row.
    if (key >= Qt::Key_1 && key <= Qt::Key_9) {
      core.Slider_play_KeyDown(49 + (key - Qt::Key_1), ctrl, alt);
      return true;
    }
    if (key == Qt::Key_Escape && core.session.bow_offer) {
      core.session.Discard_Bow_Offer();
      return true;
    }
    Field_Player& pl = core.player;
    // Arrow keys move by the player's Small_step and page keys by the slider's pageStep. Home and
    // End jump to the player's limits. Set_Value and then Slider_play_Scroll apply the new
    // position.
    int32_t to = pl.Slider_value;
    switch (key) {
      case Qt::Key_Left:
      case Qt::Key_Down:
        to -= pl.Small_step;
        break;
      case Qt::Key_Right:
      case Qt::Key_Up:
        to += pl.Small_step;
        break;
      case Qt::Key_PageUp:
        to += Slider_play->pageStep();
        break;
      case Qt::Key_PageDown:
        to -= Slider_play->pageStep();
        break;
      case Qt::Key_Home:
        to = pl.Slider_min;
        break;
      case Qt::Key_End:
        to = pl.Slider_max;
        break;
      default:
        return false;
    }
    pl.Set_Value(to);
    pl.Slider_play_Scroll();
    return true;
  });
}

// One filter serves both the application-wide intro filter and the window's own widget filters.
// That is why the intro test comes first, and why events meant for the application object itself
// pass on unhandled.
bool Frm_kanot_2::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type t = event->type();
  // While the intro runs (filtering the whole application), a click or any
  // key ends it and does nothing else.
  if (intro_running_ && (t == QEvent::KeyPress || t == QEvent::MouseButtonPress)) {
    End_Intro();
    return true;
  }
  if (watched == qApp) return false;
  if (watched == Slider_play) {
    if (t == QEvent::KeyPress) return Slider_Key(static_cast<QKeyEvent*>(event));
    if (t == QEvent::Wheel) return true;  // the wheel does not move the player
  } else if (watched == Lbl_clock && t == QEvent::MouseButtonPress &&
             static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    Lbl_clock_Click();
    return true;
  } else if (watched == Lbl_delta_time && t == QEvent::MouseButtonPress) {
    core.player.Lbl_delta_time_Click();
    return true;
  } else if (watched == Label3 && t == QEvent::MouseButtonPress) {
    // Every press on Label3 is swallowed. Only with Ctrl, seen either on the event or through
    // Key_State, does it run Misbehave_Trapped.
    if (static_cast<QMouseEvent*>(event)->modifiers() & Qt::ControlModifier ||
        Key_State::Instance().Ctrl_Held())
      Misbehave_Trapped();
    return true;
  } else if ((watched == frm_DV_AUX || watched == Frm_options || watched == centralWidget()) &&
             t == QEvent::Enter) {
    // Entering these frames resets the picture's cursor so the magnifier does not stay set after
    // the pointer leaves the picture.
    Picture_large->unsetCursor();
  } else if (watched == centralWidget() && t == QEvent::MouseButtonPress) {
    // A press on the central widget returns focus through Set_Focus but is not swallowed.
    Set_Focus();
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace qm::ui
