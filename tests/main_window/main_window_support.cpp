/*
 * Sends synthetic key and mouse input to widgets through QApplication::sendEvent, so
 * application-wide event filters see it before the target widget does. Main_Window_Test builds a
 * fresh Window_Set for each test. It swaps the intro pause, printer question, pop-up menu and
 * player sleep for lambdas that return at once, then loads the form and shows both windows. The
 * raw pointers w and results point into set. They are usable only between SetUp and TearDown,
 * which unloads both windows before the set is destroyed.
 */
#include "main_window_support.h"

#include "platform/app_globals.h"
#include "results_output/ui/results_output_frames.h"
#include "shell/ui/key_state.h"
#include "support/ini_file.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSlider>
#include <QTest>

namespace qmtest {

namespace {
void Send_Key(QWidget* w, QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers mods) {
  QKeyEvent e(type, key, mods);
  QApplication::sendEvent(w, &e);
}
void Send_Mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held,
                QPoint at) {
  // The position is given in widget-local pixels; the global position is mapped from it, as a real
  // event carries both.
  QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
}  // namespace

void Key_Press(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods) {
  // Modifier keys go first, with the modifier flags already set, so Ctrl or Alt is registered as
  // held before the main key arrives.
  if (mods & Qt::ControlModifier) Send_Key(w, QEvent::KeyPress, Qt::Key_Control, mods);
  if (mods & Qt::AltModifier) Send_Key(w, QEvent::KeyPress, Qt::Key_Alt, mods);
  Send_Key(w, QEvent::KeyPress, key, mods);
}

void Key_Release(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods) {
  Send_Key(w, QEvent::KeyRelease, key, mods);
  // Releases run in the reverse order of Key_Press; each modifier release carries NoModifier
  // because nothing is held once it is up.
  if (mods & Qt::AltModifier) Send_Key(w, QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
  if (mods & Qt::ControlModifier) Send_Key(w, QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
  // The application's modifier state follows synthetic presses but not
  // releases: a neutral press puts it back, or a held Ctrl would leak into
  // the tests that follow.
  if (key == Qt::Key_Control || key == Qt::Key_Alt ||
      (mods & (Qt::ControlModifier | Qt::AltModifier)))
    Send_Key(w, QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier);
}

void Key_Click(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods) {
  Key_Press(w, key, mods);
  Key_Release(w, key, mods);
}

void Mouse_Press(QWidget* w, Qt::MouseButton button, QPoint at) {
  // A press lists its own button as held; a release lists NoButton, since nothing remains down.
  Send_Mouse(w, QEvent::MouseButtonPress, button, button, at);
}

void Mouse_Release(QWidget* w, Qt::MouseButton button, QPoint at) {
  Send_Mouse(w, QEvent::MouseButtonRelease, button, Qt::NoButton, at);
}

void Mouse_Click(QWidget* w, Qt::MouseButton button, QPoint at) {
  // The default point {} is null, so it means the widget's centre; a click at exactly (0,0) cannot
  // be asked for this way.
  if (at.isNull()) at = w->rect().center();
  Mouse_Press(w, button, at);
  Mouse_Release(w, button, at);
}

void Main_Window_Test::SetUp() {
  Test::SetUp();
  // An INI file, so that start-up does not ask for one.
  ASSERT_TRUE(qmtest::Ensure_Ini_File());
  // Key_State is one instance shared by every test, so it is cleared here or a key held when an
  // earlier test ended would still count.
  qm::ui::Key_State::Instance().Clear();
  set = std::make_unique<qm::ui::Window_Set>();
  w = set->main.get();
  results = set->results.get();
  w->Intro_On_Activate = false;
  w->intro_pause = [](int) { return 0; };
  w->ask_printer = [] { return qm::Printer_Query{}; };
  // Each pop-up is counted and triggers pick at most once; pick is then reset, so a later pop-up
  // is dismissed unless the test sets pick again.
  w->popup = [this](QMenu*, const QPoint&) {
    ++popups;
    if (pick) pick->trigger();
    pick = nullptr;
  };
  // Play no longer waits in real time; tests that check pacing install their own sleep and tick
  // hooks.
  w->core.player.hooks.sleep = [](uint32_t) {};
  ASSERT_TRUE(w->Form_Load(nullptr));
  w->show();
  results->show();
  w->activateWindow();
  w->activated = true;
  // Pending show and activation events are delivered here, so each test starts with the window
  // already settled.
  QCoreApplication::processEvents();
}

void Main_Window_Test::TearDown() {
  if (set) {
    // Both windows are unloaded while w and results still point into the set; the set is reset
    // only afterwards.
    w->Unload();
    results->Unload();
    set.reset();
  }
  Test::TearDown();
}

QString Main_Window_Test::Heat(const QString& name, const Heat_Recipe& s) {
  const QString path = Tmp(name);
  EXPECT_TRUE(Write_Heat(path, s)) << name.toStdString();
  return path;
}

void Main_Window_Test::Open(const QString& path) {
  w->core.Handle_Open_File(path);
  ASSERT_TRUE(w->core.File_Is_Open()) << dialogs.Texts().join("|").toStdString();
}

void Main_Window_Test::Key(Qt::Key key, Qt::KeyboardModifiers mods) {
  // Keys go to the play slider, which holds focus once a file is open.
  Key_Click(w->Slider_play, key, mods);
}

void Main_Window_Test::Press(Qt::MouseButton button, QPoint at) {
  Mouse_Press(w->Picture_large, button, at);
}

void Main_Window_Test::Move_Held(QPoint at) {
  // A drag step: no button changes, but the left button is reported as held.
  QMouseEvent e(QEvent::MouseMove, QPointF(at), w->Picture_large->mapToGlobal(QPointF(at)),
                Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w->Picture_large, &e);
}

void Main_Window_Test::Release(QPoint at) {
  Mouse_Release(w->Picture_large, Qt::LeftButton, at);
}

int32_t Main_Window_Test::Result_Of(int lane) const {
  // Results are read for heat 1; the lane number is narrowed to the file's 16-bit lane index.
  return w->core.file.Heat_time(1, static_cast<int16_t>(lane));
}

}  // namespace qmtest
