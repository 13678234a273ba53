// The operator's workplace: keys and commands reachable, the start-up drawn
// at once, windows where they were left.
#include "main_window_support.h"

#include "marathon/ui/form_marathon_flexgrid.h"
#include "marathon/ui/form_quaymark_marathon.h"
#include "marathon/ui/marathon_windows.h"
#include "platform/app_globals.h"
#include "platform/codec_registry.h"
#include "platform/settings.h"
#include "race_timing/lane_result.h"
#include "shell/ui/key_state.h"
#include "support/ini_file.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSlider>

namespace qmtest {
namespace {

using Workplace = Main_Window_Test;

// Share of the picture that is not black.
double Lit_Share(const QImage& image) {
  // Lit_Share samples every fourth pixel in each direction and masks off alpha. It counts a pixel
  // as lit when any colour channel is non-zero.
  int64_t lit = 0;
  for (int y = 0; y < image.height(); y += 4)
    for (int x = 0; x < image.width(); x += 4)
      if ((image.pixel(x, y) & 0xFFFFFF) != 0) ++lit;
  // all is the number of sampled points, rounded up per axis to match the loops. For a width of
  // 721, x runs 0,4,…,720, which is 181 samples, and (721+3)/4 is 181. An empty image returns 0
  // instead of dividing by zero.
  const int64_t all = int64_t{(image.width() + 3) / 4} * ((image.height() + 3) / 4);
  return all ? double(lit) / double(all) : 0;
}

// The keypad 2 must time lane 2 at field 5 just as the digit row does. The plain 3 at field 7 is
// the comparison.
TEST_F(Workplace, Keypad_Digits_Time_Lanes_Like_The_Digit_Row) {
  Open(Heat("heat_1.kv2", recipe));
  while (Field() < 5) Key(Qt::Key_Right);
  Key(Qt::Key_2, Qt::KeypadModifier);
  EXPECT_EQ(Result_Of(2), Field_Time(recipe, 5));
  while (Field() < 7) Key(Qt::Key_Right);
  Key(Qt::Key_3);
  EXPECT_EQ(Result_Of(3), Field_Time(recipe, 7));
  Expect_No_Reports();
}

// Lane 1 holds place 1 with a time, and lane 2 holds a DSQ status. From field 9, each Ctrl or Alt
// combination in the cases aims at a lane or place without a finishing time, and the field must
// stay at 9. Alt+1 finds lane 1's time and jumps to field 5.
TEST_F(Workplace, Ctrl_Or_Alt_Digit_Without_A_Finishing_Time_Leaves_The_Player) {
  Open(Heat("heat_1.kv2", recipe));
  while (Field() < 5) Key(Qt::Key_Right);
  Key(Qt::Key_1);            // lane 1, place 1
  pick = w->item_result[1];  // "Disqualified" on lane 2: place 2 holds a status
  Press(Qt::RightButton, Marker(2));
  Release(Marker(2));
  ASSERT_EQ(Result_Of(2), qm::Status_DSQ);
  while (Field() < 9) Key(Qt::Key_Right);
  // Each case holds a key, one modifier, and a label that is printed when its check fails.
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifier mod;
    const char* what;
  };
  for (const Case& c : {Case{Qt::Key_2, Qt::AltModifier, "Alt+2: lane with a status"},
                        Case{Qt::Key_2, Qt::ControlModifier, "Ctrl+2: place with a status"},
                        Case{Qt::Key_3, Qt::AltModifier, "Alt+3: lane without a result"},
                        Case{Qt::Key_4, Qt::ControlModifier, "Ctrl+4: no such place"}}) {
    Key(c.key, c.mod);
    EXPECT_EQ(Field(), 9) << c.what;
  }
  Key(Qt::Key_1, Qt::AltModifier);
  EXPECT_EQ(Field(), 5);
  Expect_No_Reports();
}

// Cancelling Open File must leave everything as it was: the heat, the caption, field 3, lane 1's
// result, and a picture more than half lit. A queued file name then opens heat_2, and the field
// restarts at 1.
TEST_F(Workplace, Open_File_Cancelled_Keeps_The_Heat_On_Screen) {
  const QString first = Heat("heat_1.kv2", recipe);
  Open(first);
  while (Field() < 3) Key(Qt::Key_Right);
  Key(Qt::Key_1);
  const QString caption = w->windowTitle();
  // No file answer is queued, so the open dialog comes back cancelled.
  ASSERT_TRUE(Click_Menu(w, w->menu_file, "Open File"));  // the dialog is cancelled
  EXPECT_TRUE(w->core.File_Is_Open());
  EXPECT_EQ(w->windowTitle(), caption);
  EXPECT_EQ(Field(), 3);
  EXPECT_EQ(results->Lbl_result_lane[0]->text(), "1");
  EXPECT_GT(Lit_Share(w->Picture_large->grab().toImage()), 0.5);

  const QString second = Heat("heat_2.kv2", recipe);
  // File_With queues heat_2's path as the answer to the next file dialog.
  dialogs.File_With(second);
  ASSERT_TRUE(Click_Menu(w, w->menu_file, "Open File"));
  EXPECT_TRUE(w->windowTitle().endsWith("heat_2.kv2")) << w->windowTitle().toStdString();
  EXPECT_EQ(Field(), 1);
  Expect_No_Reports();
}

// With zoom on, turning rotation off must give a 720x576 picture with content, both at once and
// after a step. Turning rotation back on must give 576x720.
TEST_F(Workplace, Toggle_Rotated_With_Zoom_On_Shows_The_Field_In_The_New_Layout) {
  Open(Heat("heat_1.kv2", recipe));
  ASSERT_TRUE(Click_Menu(w, w->menu_file, "Zoom"));
  ASSERT_TRUE(w->core.zoom.Zoom_On);
  // Ctrl is pressed but not released until the help menu has opened and hidden, so it is held
  // while the menu opens.
  Key_Press(w->Slider_play, Qt::Key_Control);  // Ctrl while a menu opens shows "Specials"
  ASSERT_TRUE(Open_Menu(w, w->menu_help));
  w->menu_help->hide();
  Key_Release(w->Slider_play, Qt::Key_Control);
  ASSERT_TRUE(Click_Menu(w, w->menu_specials, "Toggle rotated"));
  EXPECT_FALSE(w->core.file.rotated());
  EXPECT_EQ(w->Picture_large->size(), QSize(720, 576));
  EXPECT_GT(Lit_Share(w->Picture_large->grab().toImage()), 0.5);
  Key(Qt::Key_Right);
  EXPECT_GT(Lit_Share(w->Picture_large->grab().toImage()), 0.5);
  ASSERT_TRUE(Click_Menu(w, w->menu_specials, "Toggle rotated"));
  EXPECT_EQ(w->Picture_large->size(), QSize(576, 720));
  EXPECT_GT(Lit_Share(w->Picture_large->grab().toImage()), 0.5);
  Expect_No_Reports();
}

// The beep hook counts calls. With no file open, "Clear all results" must beep once and raise no
// dialog.
TEST_F(Workplace, Clear_All_Results_With_No_File_Open_Beeps) {
  int beeps = 0;
  w->beep = [&] { ++beeps; };
  ASSERT_TRUE(Click_Menu(results, results->menu_form, "Clear all results"));
  EXPECT_EQ(beeps, 1);
  EXPECT_TRUE(dialogs.records().empty());
}

// The keys window's label must mention each command in the list below. The Keys action must sit in
// the help menu.
TEST_F(Workplace, Help_Keys_Lists_Every_Key_And_Mouse_Command) {
  ASSERT_NE(w->item_keys, nullptr);
  EXPECT_EQ(w->item_keys->text(), "Keys");
  EXPECT_TRUE(w->menu_help->actions().contains(w->item_keys));
  ASSERT_TRUE(Click_Menu(w, w->menu_help, "Keys"));
  ASSERT_NE(w->keys_window, nullptr);
  EXPECT_TRUE(w->keys_window->isVisible());
  auto* text = w->keys_window->findChild<QLabel*>("Lbl_keys");
  ASSERT_NE(text, nullptr);
  for (const char* command :
       {"1 ... 9", "keypad", "F + left click", "Ctrl + digit", "Alt + digit", "Left / Right arrow",
        "Ctrl + arrow", "Enter", "Right click on a lane marker", "Zoom", "Ctrl+P", "Delta time",
        "B + left click", "Escape"})
    EXPECT_TRUE(text->text().contains(command)) << command;
}

// ---- Start-up as the program runs it -----------------------------------------------

class Start_Up : public Test {
 protected:
  // Start-up tests build the real Window_Set, as the program does, instead of the shared
  // main-window fixture.
  void SetUp() override {
    Test::SetUp();
    ASSERT_TRUE(qmtest::Ensure_Ini_File());
  }
  // The codec hooks are put back first. The loaded windows are then unloaded while set still owns
  // them, and only after that is set destroyed.
  void TearDown() override {
    qm::Set_Codec_Drivers(nullptr);
    qm::Reset_DV_Codec_For_Test();
    if (set) {
      for (qm::Loaded_Window* l : qm::Loaded_Windows()) l->Unload();
      set.reset();
    }
    Test::TearDown();
  }
  // The windows made and started as Run_Application does.
  bool Start(const QString& command, bool intro = false) {
    // w is assigned before Start_Windows runs, so a test can inspect the main window even when
    // start-up fails.
    set = std::make_unique<qm::ui::Window_Set>();
    w = set->main.get();
    w->Intro_On_Activate = intro;
    // The printer query returns a default Printer_Query, and the player's sleep does nothing, so
    // play runs without waiting.
    w->ask_printer = [] { return qm::Printer_Query{}; };
    w->core.player.hooks.sleep = [](uint32_t) {};
    const bool started = qm::ui::Start_Windows(*set, nullptr, command);
    if (started) Settle();
    return started;
  }
  static void Settle() {
    // Settle makes five passes of event processing, each up to 10 ms, so start-up work queued as
    // events can run.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  // Heat writes a heat of the given number of frames into the temporary directory and returns its
  // path.
  QString Heat(const QString& name, int frames = 12) {
    Heat_Recipe s;
    s.frames = frames;
    const QString path = Tmp(name);
    EXPECT_TRUE(Write_Heat(path, s));
    return path;
  }
  std::unique_ptr<qm::ui::Window_Set> set;
  qm::ui::Frm_kanot_2* w = nullptr;
};

// A Return is pressed on a stand-alone widget and never released. Key_State, created first,
// therefore still reports it held. Play must still run to field 12 of the 6-frame heat.
TEST_F(Start_Up, Enter_Pressed_Before_The_Window_Does_Not_Stop_The_First_Play) {
  // The Enter that answered a start-up question: its release went elsewhere.
  qm::ui::Key_State::Instance();  // follows keys from the application's start
  QWidget question;
  Key_Press(&question, Qt::Key_Return);
  ASSERT_EQ(qm::ui::Key_State::Instance().First_Held(), 13);
  ASSERT_TRUE(Start(Heat("heat_1.kv2", 6)));
  ASSERT_TRUE(w->core.File_Is_Open());
  Mouse_Click(w->Cmd_play, Qt::LeftButton);
  EXPECT_EQ(w->core.player.Slider_value, 12);
  Expect_No_Reports();
}

TEST_F(Start_Up, Field_Is_Painted_First_And_The_Intro_Runs_Over_It_Until_A_Key) {
  int paints = 0, paints_at_intro = -1;
  struct Counter : QObject {
    int& n;
    explicit Counter(int& count) : n(count) {}
    // Counter counts paint events on the large picture. It returns false so that every paint still
    // reaches the widget.
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++n;
      return false;
    }
  } counter(paints);
  const QString heat = Heat("heat_1.kv2");
  set = std::make_unique<qm::ui::Window_Set>();
  w = set->main.get();
  w->Picture_large->installEventFilter(&counter);
  w->ask_printer = [] { return qm::Printer_Query{}; };
  // Long pauses: the intro stays on until something ends it.
  w->intro_pause = [&](int) {
    if (paints_at_intro < 0) paints_at_intro = paints;
    return 60000;
  };
  ASSERT_TRUE(qm::ui::Start_Windows(*set, nullptr, heat));
  // Start-up is given up to 200 rounds of event processing to reach the intro.
  for (int spin = 0; spin < 200 && !w->Intro_Running(); ++spin)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  ASSERT_TRUE(w->Intro_Running());
  EXPECT_GE(paints_at_intro, 1);  // the field was on screen before the intro began
  EXPECT_TRUE(w->Picture_intro->isVisible());
  // Input flows meanwhile: a key ends the intro and does nothing else.
  Key_Click(w->Slider_play, Qt::Key_Right);
  EXPECT_FALSE(w->Intro_Running());
  EXPECT_FALSE(w->Picture_intro->isVisible());
  EXPECT_EQ(w->core.player.Slider_value, 1);
  Key_Click(w->Slider_play, Qt::Key_Right);
  EXPECT_EQ(w->core.player.Slider_value, 2);
  Expect_No_Reports();
}

TEST_F(Start_Up, Without_A_DV_Codec_The_Program_Ends_Before_Its_Windows_Show) {
  // No_Codecs returns an empty driver name for every request. It is installed before Start so that
  // the codec check at start-up finds none.
  struct No_Codecs : qm::Codec_Driver_List {
    QString Driver_For(const QString&) override { return {}; }
  } none;
  qm::Set_Codec_Drivers(&none);
  qm::Reset_DV_Codec_For_Test();
  // Start must fail with the window never shown and exactly one message, the missing-codec one.
  EXPECT_FALSE(Start(QString()));
  EXPECT_FALSE(w->isVisible());
  ASSERT_EQ(dialogs.Texts().size(), 1);
  EXPECT_TRUE(dialogs.Texts()[0].startsWith("No DV codec installed!"));
}

// With no stored position, the grid window must open below the main menu bar and fully on the
// screen. Stored positions are then checked case by case, each in a freshly started window set.
TEST_F(Start_Up, Windows_Open_Where_They_Were_Left_And_Always_On_The_Screen) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // Never stored: beside the main window, not over its menu bar.
  ASSERT_TRUE(Start(QString()));
  // With no sheet loaded, only the sheet window opens. Its results-grid action then brings up the
  // grid window.
  w->item_marathon->trigger();  // no sheet: the sheet window shows alone
  auto& sheet = w->Marathon().Sheet_Window();
  ASSERT_TRUE(sheet.isVisible());
  sheet.item_results_grid->trigger();
  Settle();
  auto& grid = w->Marathon().Grid_Window();
  ASSERT_TRUE(grid.isVisible());
  const int menu_bottom = w->menuBar()->mapToGlobal(QPoint(0, w->menuBar()->height())).y();
  EXPECT_GT(grid.frameGeometry().top(), menu_bottom);
  EXPECT_TRUE(screen.contains(grid.frameGeometry()))
      << grid.frameGeometry().x() << "," << grid.frameGeometry().y() << " "
      << grid.frameGeometry().width() << "x" << grid.frameGeometry().height() << " in "
      << screen.width() << "x" << screen.height();
  // Each run's windows are unloaded and its set dropped, so that the next Start begins clean.
  for (qm::Loaded_Window* l : qm::Loaded_Windows()) l->Unload();
  set.reset();

  // Stored on the screen: exactly there. Stored off every screen: onto it.
  struct Case {
    QString stored;
    std::function<void(const QRect&)> expect;
  };
  // The stored values are divided by 15 on the way to the screen: "1500,2250" lands at (100,150).
  // "99999,99999" lies off every screen and is pulled onto it. "-140,1500" is off to the left, so
  // x snaps to the screen's left edge while y becomes 100.
  const std::vector<Case> cases = {
      {"1500,2250,0,0", [](const QRect& g) { EXPECT_EQ(g.topLeft(), QPoint(100, 150)); }},
      {"99999,99999,0,0", [&](const QRect& g) { EXPECT_TRUE(screen.contains(g)); }},
      {"-140,1500,0,0",
       [&](const QRect& g) { EXPECT_EQ(g.topLeft(), QPoint(screen.left(), 100)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.toStdString());
    // The position is written before Start, so that run reads the case's stored value.
    qm::Write_Ini_String("windowpos", "Form_Marathon_flexgrid", c.stored);
    ASSERT_TRUE(Start(QString()));
    w->item_marathon->trigger();
    w->Marathon().Sheet_Window().item_results_grid->trigger();
    Settle();
    c.expect(w->Marathon().Grid_Window().frameGeometry());
    for (qm::Loaded_Window* l : qm::Loaded_Windows()) l->Unload();
    set.reset();
  }
}

}  // namespace
}  // namespace qmtest
