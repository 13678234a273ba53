// The main window driven headless: open, step, time, zoom, play, lay out.
#include "main_window_support.h"

#include "capture_file/avi_handler.h"
#include "capture_file/demo_heat.h"
#include "fixtures/kv_fixtures.h"
#include "platform/app_globals.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "race_timing/lane_result.h"
#include "race_timing/mill_time.h"
#include "shell/ui/key_state.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>

using qm::Display_Mill_Time;

namespace qmtest {
namespace {

// Saves the window beside the results window when QM_SCREENSHOTS names a folder.
void Screenshot(qm::ui::Frm_kanot_2& w, const QString& name) {
  // With the variable unset or empty, nothing is grabbed or written.
  const QString dir = qEnvironmentVariable("QM_SCREENSHOTS");
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  QPixmap main = w.grab();
  QWidget* results = w.results_window;
  QPixmap side = results ? results->grab() : QPixmap();
  // The canvas is as wide as both grabs together and as tall as the taller one; dark grey fills
  // whatever the shorter grab leaves uncovered.
  QPixmap both(main.width() + side.width(), std::max(main.height(), side.height()));
  both.fill(Qt::darkGray);
  QPainter p(&both);
  p.drawPixmap(0, 0, main);
  if (!side.isNull()) p.drawPixmap(main.width(), 0, side);
  p.end();
  both.save(dir + "/" + name + ".png");
}

using Main_Window = Main_Window_Test;

TEST_F(Main_Window, Open_Shows_Field_1_With_Its_Labels_And_Caption) {
  const QString path = Heat("heat_1.kv2", recipe);
  Open(path);
  EXPECT_EQ(w->windowTitle(), qm::app().Product_Name + " file = " + path);
  EXPECT_EQ(w->Label_heatID->text(), "H7");
  EXPECT_EQ(w->Label_start_time->text(), Display_Mill_Time(recipe.local_start_ms, false));
  EXPECT_EQ(w->Lbl_frameno->text(), "0001");
  EXPECT_EQ(w->Lbl_elapsed_time->text(), Display_Mill_Time(Field_Time(recipe, 1), false));
  EXPECT_EQ(w->Lbl_filesize->text(), qm::File_Size_Text(qm::File_Length(path)));
  EXPECT_EQ(w->Slider_play->minimum(), 1);
  // Each frame holds two fields, numbered from 1, so a 12-frame recipe gives slider values 1 to
  // 24.
  EXPECT_EQ(w->Slider_play->maximum(), 2 * recipe.frames);
  EXPECT_EQ(qm::app().Run_Mode, 10);
  EXPECT_EQ(qm::Read_Ini_String("Canoe", "last_dir", ""), tmp.path());
  // The heat's lanes each need a marker; more markers than lanes are allowed.
  EXPECT_EQ(w->core.session.markers.Count() >= recipe.lanes, true);
  // Keys reach the slider.
  EXPECT_EQ(QApplication::focusWidget(), w->Slider_play);
  Expect_No_Reports();
}

// "Convert file" of a VDV file beside the open heat of the same name: the
// open file is kept, and later results still reach it on disk.
TEST_F(Main_Window, Convert_File_Beside_The_Open_Heat_Keeps_It_And_Its_Results) {
  const QString path = Heat("heat12.kv2", recipe);
  Open(path);
  while (Field() < 5) Key(Qt::Key_Right);
  // Lane 1 is timed at field 5 before the conversion, so the test can check that this result
  // survives it.
  Key(Qt::Key_1);
  ASSERT_EQ(Result_Of(1), Field_Time(recipe, 5));
  // The VDV file shares the base name heat12, so its converted output would clash with the open
  // heat12.kv2.
  Make_Old_VDV(Tmp("heat12.vdv"));  // 4 frames

  // Ctrl held while a menu opens shows "Specials".
  Key_Press(w->Slider_play, Qt::Key_Control);
  // Ctrl is still held when the menu opens, which is what reveals "Specials"; the menu is hidden
  // before Ctrl is released.
  ASSERT_TRUE(Open_Menu(w, w->menu_help));
  w->menu_help->hide();
  Key_Release(w->Slider_play, Qt::Key_Control);
  ASSERT_TRUE(w->menu_specials->menuAction()->isVisible());
  dialogs.Clear();
  dialogs.File_With(Tmp("heat12.vdv"));
  ASSERT_TRUE(Click_Menu(w, w->menu_specials, QStringLiteral("Convert file")));
  // Entry 0 is the scripted file dialog and entry 1 the report that follows it; value() gives an
  // empty string if there is no entry 1, so a missing report fails the comparison instead of
  // crashing.
  EXPECT_EQ(dialogs.Texts().value(1),
            "4 frames converted!\r\nheat12.kv2 already exists and is left as it is; the new "
            "file is heat12_1.kv2");
  ASSERT_TRUE(w->core.File_Is_Open());

  while (Field() < 9) Key(Qt::Key_Right);
  Key(Qt::Key_2);
  // A separate handler reads the file from disk, so the check covers what was written and not just
  // the window's copy in memory.
  qm::cls_AVI_handler other;
  ASSERT_TRUE(other.Open_File(path));
  EXPECT_EQ(other.num_frames(), recipe.frames);
  EXPECT_EQ(other.Heat_time(1, 1), Field_Time(recipe, 5));
  EXPECT_EQ(other.Heat_time(1, 2), Field_Time(recipe, 9));
  ASSERT_TRUE(other.Open_File(Tmp("heat12_1.kv2")));
  EXPECT_EQ(other.num_frames(), 4);
  Expect_No_Reports();
}

// Field steps start at 1; a plain or Ctrl arrow sets the step that the next arrow press uses.
TEST_F(Main_Window, Arrow_Keys_Step_One_Field_And_Four_With_Ctrl_From_The_Next_Press) {
  Open(Heat("heat_1.kv2", recipe));
  Key(Qt::Key_Right);
  EXPECT_EQ(Field(), 2);
  // The step set by a field display applies to the next key.
  Key(Qt::Key_Right, Qt::ControlModifier);
  // The first Ctrl press still steps by 1 (2 to 3); the field it displays sets the step to 4.
  EXPECT_EQ(Field(), 3);
  Key(Qt::Key_Right, Qt::ControlModifier);
  // Now the step is 4: 3 + 4 = 7.
  EXPECT_EQ(Field(), 7);
  Key(Qt::Key_Right);
  // This plain press still uses the step of 4 (7 to 11), and its display sets the step back to 1,
  // so the next press gives 12.
  EXPECT_EQ(Field(), 11);
  Key(Qt::Key_Right);
  EXPECT_EQ(Field(), 12);
  Key(Qt::Key_Left);
  EXPECT_EQ(Field(), 11);
  EXPECT_EQ(w->Lbl_frameno->text(), "0011");
  EXPECT_EQ(w->Lbl_elapsed_time->text(), Display_Mill_Time(Field_Time(recipe, 11), false));
  Key(Qt::Key_Home);
  // Home goes to field 1; Left from field 1 stays at 1.
  EXPECT_EQ(Field(), 1);  // never field 0
  Key(Qt::Key_Left);
  EXPECT_EQ(Field(), 1);
  Key(Qt::Key_End);
  EXPECT_EQ(Field(), 2 * recipe.frames);
  Expect_No_Reports();
}

TEST_F(Main_Window, Delta_Time_Counts_From_The_Clicked_Field_And_Shows_Dashes_Before_It) {
  Open(Heat("heat_1.kv2", recipe));
  // Six steps of 1 from field 1 reach field 7.
  for (int i = 0; i < 6; ++i) Key(Qt::Key_Right);
  Mouse_Click(w->Lbl_delta_time, Qt::LeftButton);
  EXPECT_EQ(w->core.session.Delta_Reference, Field_Time(recipe, 7));
  EXPECT_EQ(w->Lbl_delta_time->text(), Display_Mill_Time(0, false));
  Key(Qt::Key_Right);
  // One field later the delta reads 20, so neighbouring fields of this recipe lie 20 ms apart.
  EXPECT_EQ(w->Lbl_delta_time->text(), Display_Mill_Time(20, false));
  Key(Qt::Key_Left);
  Key(Qt::Key_Left);
  // Two steps back is field 6, before the reference, so the label shows dashes rather than a
  // negative time.
  EXPECT_EQ(w->Lbl_delta_time->text(), "---");
}

// The road of a timing command: three lanes timed three ways, ranked, kept.
TEST_F(Main_Window, Three_Lanes_Timed_By_F_Press_Digit_And_Menu_Are_Ranked_And_Kept) {
  const QString path = Heat("heat_1.kv2", recipe);
  Open(path);
  for (int i = 0; i < 4; ++i) Key(Qt::Key_Right);
  ASSERT_EQ(Field(), 5);
  // F is held across the whole left press and release, so the press on marker 1 times lane 1 at
  // field 5.
  Key_Press(w->Slider_play, Qt::Key_F);
  Press(Qt::LeftButton, Marker(1));
  Release(Marker(1));
  Key_Release(w->Slider_play, Qt::Key_F);
  EXPECT_EQ(Result_Of(1), Field_Time(recipe, 5));

  while (Field() < 9) Key(Qt::Key_Right);
  // A bare digit times that lane at the current field, here lane 2 at field 9.
  Key(Qt::Key_2);
  EXPECT_EQ(Result_Of(2), Field_Time(recipe, 9));

  while (Field() < 13) Key(Qt::Key_Right);
  // The scripted pop-up triggers "Set time" for the lane whose marker was right-pressed.
  pick = w->item_result[0];  // "Set time"
  Press(Qt::RightButton, Marker(3));
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(Result_Of(3), Field_Time(recipe, 13));

  const qm::Result_Rows& rows = w->core.session.rows;
  // Lanes 1 to 3 were timed at fields 5, 9 and 13, so times rise with the lane number, and rank
  // r+1 holds lane r+1.
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(results->Lbl_result_rank[r]->text(), QString::number(r + 1));
    EXPECT_EQ(results->Lbl_result_lane[r]->text(), QString::number(r + 1));
    EXPECT_EQ(results->Lbl_result_time[r]->text(),
              Display_Mill_Time(Field_Time(recipe, 5 + 4 * r), false));
  }
  // The fourth row stays empty because lane 4 was never timed.
  EXPECT_EQ(results->Lbl_result_lane[3]->text(), "");
  Screenshot(*w, "timed_heat_portrait");

  // The file holds them: read by an object of its own, and after a reopen.
  {
    qm::cls_AVI_handler other;
    ASSERT_TRUE(other.Open_File(path));
    EXPECT_EQ(other.Heat_time(1, 1), Field_Time(recipe, 5));
    EXPECT_EQ(other.Heat_time(1, 2), Field_Time(recipe, 9));
    EXPECT_EQ(other.Heat_time(1, 3), Field_Time(recipe, 13));
    EXPECT_EQ(other.Heat_time(1, 4), qm::No_result);
  }
  // rows is a reference into the session, so it still shows the state after the close: the rows
  // are emptied.
  w->item_close->trigger();
  EXPECT_FALSE(w->core.File_Is_Open());
  EXPECT_FALSE(rows.rows[0].Filled());
  EXPECT_EQ(w->windowTitle(), qm::app().Product_Name);
  Open(path);
  // The results come back from the file alone, because closing emptied every row.
  for (int r = 0; r < 3; ++r)
    EXPECT_EQ(results->Lbl_result_lane[r]->text(), QString::number(r + 1));
  // Opening moves the player to place 1's finishing field.
  EXPECT_EQ(Field(), 5);
  Expect_No_Reports();
}

// The demo heat: boats filmed crossing at known instants; each lane timed at
// its first field on the line ranks in crossing order, whichever way it was timed.
TEST_F(Main_Window, Demo_Heat_Timed_Three_Ways_Ranks_In_Crossing_Order) {
  // The same steps run once for a landscape heat and once for a rotated one.
  for (bool rotated : {false, true}) {
    qm::Demo_Options o;
    o.lanes = 6;
    o.seconds = 4;
    o.rotated = rotated;
    const QString path = Tmp(rotated ? "demo_portrait.kv2" : "demo_landscape.kv2");
    const qm::Demo_Truth truth = qm::Make_Demo_Heat(path, o);
    Open(path);
    std::vector<qm::Demo_Lane_Truth> order = truth.lanes;
    // After sorting by crossing field, order[0] is the first boat over the line; order[3] is used
    // only for the pop-up screenshot, which six lanes cover.
    std::sort(order.begin(), order.end(),
              [](const auto& a, const auto& b) { return a.field < b.field; });
    ASSERT_GE(order.size(), 3u);
    // With no Ctrl press in this test the arrow step stays 1, so each loop lands exactly on the
    // field.
    auto go_to = [&](int32_t field) {
      while (Field() < field) Key(Qt::Key_Right);
      while (Field() > field) Key(Qt::Key_Left);
    };
    auto marker = [&](int lane) {
      const qm::Cls_lane* m = w->core.session.markers.By_Lane_number(lane);
      // A lane with no marker gives the point (0,0).
      return m ? QPoint(m->X(), m->Y()) : QPoint();
    };
    go_to(order[0].field);
    Key_Press(w->Slider_play, Qt::Key_F);
    Press(Qt::LeftButton, marker(order[0].lane));
    Release(marker(order[0].lane));
    Key_Release(w->Slider_play, Qt::Key_F);
    go_to(order[1].field);
    // Qt digit keys are consecutive, so Key_0 plus the lane number gives that lane's digit; six
    // lanes keep it to one digit.
    Key(static_cast<Qt::Key>(Qt::Key_0 + order[1].lane));
    go_to(order[2].field);
    pick = w->item_result[0];
    Press(Qt::RightButton, marker(order[2].lane));
    Release(marker(order[2].lane));
    for (int r = 0; r < 3; ++r) {
      EXPECT_EQ(results->Lbl_result_lane[r]->text(), QString::number(order[r].lane)) << r;
      EXPECT_EQ(Result_Of(order[r].lane), w->core.file.Heat_time(1, order[r].lane));
    }
    Screenshot(*w, rotated ? "demo_timed_portrait" : "demo_timed_landscape");
    // Zoom is turned on, centred on the goal line by a press there, checked, and then turned off
    // by the second trigger.
    w->item_zoom->trigger();
    Press(Qt::LeftButton, QPoint(truth.goal_x, 20));
    Release(QPoint(truth.goal_x, 20));
    EXPECT_TRUE(w->core.zoom.Within_Zoom(truth.goal_x, 20));
    Screenshot(*w, rotated ? "demo_zoom_portrait" : "demo_zoom_landscape");
    w->item_zoom->trigger();
    if (!qEnvironmentVariableIsEmpty("QM_SCREENSHOTS")) {
      // This branch runs only when screenshots are asked for; the scripted pop-up is kept here and
      // put back once the shot is taken.
      const auto scripted_popup = w->popup;
      // The pop-up as it opens over the picture.
      w->popup = [&](QMenu* menu, const QPoint&) {
        menu->popup(w->Picture_large->mapToGlobal(marker(order[3].lane)));
        QCoreApplication::processEvents();
        QPixmap shot = w->grab();
        QPainter p(&shot);
        p.drawPixmap(w->mapFromGlobal(menu->pos()), menu->grab());
        p.end();
        shot.save(qEnvironmentVariable("QM_SCREENSHOTS") + "/result_menu.png");
        // The menu is hidden without choosing an item, so no result is stored for order[3]'s lane.
        menu->hide();
      };
      Press(Qt::RightButton, marker(order[3].lane));
      Release(marker(order[3].lane));
      w->popup = scripted_popup;
    }
  }
  Expect_No_Reports();
}

TEST_F(Main_Window, Result_Menu_Pops_Up_Only_On_Locked_Markers) {
  Open(Heat("locked.kv2", recipe));
  // "Disqualified" stores Status_DSQ instead of a time, and the results window shows it as "DSQ"
  // in the first row, the only result.
  pick = w->item_result[1];  // "Disqualified"
  Press(Qt::RightButton, Marker(2));
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(Result_Of(2), qm::Status_DSQ);
  EXPECT_EQ(results->Lbl_result_time[0]->text(), "DSQ");
  // Beside the markers nothing pops up.
  Press(Qt::RightButton, QPoint(300, 100));
  EXPECT_EQ(popups, 1);

  Heat_Recipe unlocked = recipe;
  unlocked.lanes_locked = false;
  Open(Heat("unlocked.kv2", unlocked));
  // With unlocked markers a right press opens no menu, and nothing is stored.
  Press(Qt::RightButton, Marker(2));
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(Result_Of(2), qm::No_result);
}

TEST_F(Main_Window, Digit_Of_A_Lane_The_Heat_Does_Not_Have_Stores_Nothing) {
  const QString path = Heat("four_lanes.kv2", recipe);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The file's bytes are kept so the test can later show that a real result changes the file on
  // disk.
  const QByteArray before = f.readAll();
  f.close();
  Open(path);
  while (Field() < 5) Key(Qt::Key_Right);
  Key(Qt::Key_7);
  EXPECT_EQ(dialogs.Texts(), QStringList{"Lane 7 is not in this heat: nothing stored."});
  // Lanes 0 to 15 are all checked, so the refused lane 7 left no stray result anywhere.
  for (int lane = 0; lane < 16; ++lane) EXPECT_EQ(Result_Of(lane), qm::No_result) << lane;
  EXPECT_EQ(results->Lbl_result_lane[0]->text(), "");
  // The next digit of a real lane is timed as ever.
  Key(Qt::Key_4);
  EXPECT_EQ(Result_Of(4), Field_Time(recipe, 5));
  w->item_close->trigger();
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // After the close the file differs from its first bytes because lane 4's result was written.
  EXPECT_NE(f.readAll(), before);
  Expect_No_Reports();
}

TEST_F(Main_Window, Heat_Whose_Lane_Result_Cannot_Be_Read_Takes_No_Timing_Key) {
  const QString path = Heat("damaged.kv2", recipe);
  {
    qm::cls_AVI_handler h;
    ASSERT_TRUE(h.Open_File(path));
    // Lane 2 gets a stored time at goal field 11; lane 1's goal field of 40000 cannot be read
    // back, so opening the file reports an error.
    h.Heat_result(1, 2, 44000);
    h.Heat_Goalfield(1, 2, 11);
    h.Heat_Goalfield(1, 1, 40000);  // beyond the 16 bits a goal field has
    ASSERT_TRUE(h.Write_XML_header());
  }
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray before = f.readAll();
  f.close();
  Open(path);
  EXPECT_FALSE(reports.empty());
  // The report from opening is cleared so that Expect_No_Reports at the end judges only the steps
  // after it.
  reports.clear();
  while (Field() < 5) Key(Qt::Key_Right);
  // Both the digit for lane 3 and the F-press on lane 4 are refused, one message each, which gives
  // the two texts expected below.
  Key(Qt::Key_3);
  Key_Press(w->Slider_play, Qt::Key_F);
  Press(Qt::LeftButton, Marker(4));
  Release(Marker(4));
  Key_Release(w->Slider_play, Qt::Key_F);
  const QString refused =
      "Could not read the result of lane 1 of this file (" + path +
      "): its results are not stored, exported or printed until it is opened again without "
      "errors.";
  EXPECT_EQ(dialogs.Texts(), QStringList({refused, refused}));
  // Lane 2's stored result is still shown; the file is as it was.
  EXPECT_EQ(results->Lbl_result_lane[0]->text(), "2");
  w->item_close->trigger();
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The file has the same bytes as before it was opened, so neither refused timing wrote anything.
  EXPECT_EQ(f.readAll(), before);
  Expect_No_Reports();
}

TEST_F(Main_Window, Press_With_No_File_Open_Does_Nothing_Even_With_F_Held) {
  Key_Press(w->Slider_play, Qt::Key_F);
  Press(Qt::LeftButton, Marker(1));
  Press(Qt::RightButton, Marker(1));
  Key_Release(w->Slider_play, Qt::Key_F);
  EXPECT_EQ(popups, 0);
  // -1 means no lane is picked.
  EXPECT_EQ(w->core.session.Picked_lane, -1);
  Expect_No_Reports();
}

TEST_F(Main_Window, Dragging_An_Unlocked_Marker_Stops_Inside_The_Picture) {
  Heat_Recipe unlocked = recipe;
  unlocked.lanes_locked = false;
  Open(Heat("unlocked.kv2", unlocked));
  const QPoint m = Marker(1);
  Press(Qt::LeftButton, m);
  EXPECT_EQ(w->core.Drag_lane, 1);
  // Moving to x = 1 is accepted; the moves to x = 0 and past the right edge are refused and leave
  // the marker at x = 1.
  Move_Held(m + QPoint(-(m.x() - 1), 0));  // x = 1 is taken
  const qm::Cls_lane& lane = w->core.session.markers.Item(1);
  EXPECT_EQ(lane.X(), 1);
  Move_Held(m + QPoint(-m.x(), 0));  // x = 0 is not
  EXPECT_EQ(lane.X(), 1);
  Move_Held(QPoint(m.x() + 1000, m.y()));  // beyond the picture
  EXPECT_EQ(lane.X(), 1);
  Move_Held(m + QPoint(-(m.x() - 1), -(m.y() - 1)));
  EXPECT_EQ(lane.Y(), 1);
  Release(QPoint(1, 1));
  // Releasing ends the drag: both Drag_lane and Picked_lane go back to -1.
  EXPECT_EQ(w->core.Drag_lane, -1);
  EXPECT_EQ(w->core.session.Picked_lane, -1);
  // The marker put down is a change like any other: in the file at once,
  // and taken back by an undo.
  EXPECT_EQ(w->core.file.LaneX(1), 1);
  EXPECT_EQ(w->core.file.LaneY(1), 1);
  // Ctrl+Z undoes the move in the file and in the marker list together.
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(w->core.file.LaneX(1), Marker_X(unlocked, 1));
  EXPECT_EQ(lane.X(), Marker_X(unlocked, 1));
  EXPECT_EQ(lane.Y(), Marker_Y(unlocked, 1));
  Expect_No_Reports();
}

TEST_F(Main_Window, Presses_Keys_And_Place_Rows_Jump_To_Finishing_Fields) {
  Open(Heat("heat_1.kv2", recipe));
  while (Field() < 5) Key(Qt::Key_Right);
  // Lane 3 at field 5 takes place 1, and lane 1 at field 9 takes place 2.
  Key(Qt::Key_3);  // lane 3 first
  while (Field() < 9) Key(Qt::Key_Right);
  Key(Qt::Key_1);  // lane 1 second
  Key(Qt::Key_Home);

  struct Case {
    const char* what;
    std::function<void()> act;
    int32_t field;
  };
  const std::vector<Case> cases = {
      {"left press on lane 1 (place 2)", [&] { Press(Qt::LeftButton, Marker(1)); }, 9},
      {"Ctrl+1: place 1", [&] { Key(Qt::Key_1, Qt::ControlModifier); }, 5},
      {"Alt+1: lane 1", [&] { Key(Qt::Key_1, Qt::AltModifier); }, 9},
      {"place row 1", [&] { Mouse_Click(results->Lbl_result_rank[0], Qt::LeftButton); }, 5},
      {"place row 2", [&] { Mouse_Click(results->Lbl_result_rank[1], Qt::LeftButton); }, 9},
  };
  // Each case starts from field 1 and ends with a release, so no press or drag carries into the
  // next case.
  for (const Case& c : cases) {
    Key(Qt::Key_Home);
    c.act();
    Release(QPoint(1, 1));
    EXPECT_EQ(Field(), c.field) << c.what;
  }
  // A lane without a time changes nothing.
  Key(Qt::Key_Home);
  // Lane 4 has no time, so pressing its marker neither moves the player nor, without F held, times
  // it.
  Press(Qt::LeftButton, Marker(4));
  EXPECT_EQ(Field(), 1);
  EXPECT_EQ(Result_Of(4), qm::No_result);
  Expect_No_Reports();
}

TEST_F(Main_Window, Zoom_Frames_A_Strip_And_Follows_Presses_And_Moves) {
  Open(Heat("heat_1.kv2", recipe));
  // pic is a reference to the image the picture is drawn from, so it shows the picture as it is
  // after each later step.
  const QImage& pic = w->core.picture.Image();
  const QColor yellow(255, 255, 16);
  w->item_zoom->trigger();
  EXPECT_TRUE(w->core.zoom.Zoom_On);
  EXPECT_TRUE(w->item_zoom->isChecked());
  // No point chosen yet: the window at the left edge.
  EXPECT_EQ(w->core.zoom.Window().window_left, 0);
  // With the zoom window at the left edge, the yellow frame of the strip appears at x = 1 and x =
  // 448.
  EXPECT_EQ(pic.pixelColor(1, 300), yellow);
  EXPECT_EQ(pic.pixelColor(448, 300), yellow);

  Press(Qt::LeftButton, QPoint(300, 100));  // beside the markers
  EXPECT_EQ(w->core.zoom.Zoom_X, 300);
  // A press at x = 300 gives window_left 75 (300 - 225) and source_left 225 (300 - 75).
  EXPECT_EQ(w->core.zoom.Window().window_left, 75);
  EXPECT_EQ(w->core.zoom.Window().source_left, 225);
  EXPECT_EQ(pic.pixelColor(76, 10), yellow);
  Move_Held(QPoint(560, 50));  // near the right edge: pushed inwards
  // x = 560 would give window_left 335 and source_left 485; on a 576-wide picture these are capped
  // at 576 - 454 = 122 and 576 - 152 = 424.
  EXPECT_EQ(w->core.zoom.Window().window_left, 576 - 454);
  EXPECT_EQ(w->core.zoom.Window().source_left, 576 - 152);
  EXPECT_EQ(w->Picture_large->cursor().shape(), Qt::BitmapCursor);
  Screenshot(*w, "zoom_on");
  Release(QPoint(560, 50));

  w->item_zoom->trigger();
  EXPECT_FALSE(w->core.zoom.Zoom_On);
  // Once zoom is off, the frame no longer shows near the old window_left of 122.
  EXPECT_NE(pic.pixelColor(123, 300), yellow);
  EXPECT_NE(w->Picture_large->cursor().shape(), Qt::BitmapCursor);
  Expect_No_Reports();
}

TEST_F(Main_Window, Zoom_Geometry_At_The_Edges) {
  struct Case {
    float x;
    int width, source_left, window_left;
  } cases[] = {{0, 720, 0, 0}, {360, 720, 285, 135}, {700, 720, 568, 266}, {75, 576, 0, 0}};
  for (const Case& c : cases) {
    const qm::Zoom_Geometry g = qm::Zoom_Geometry_For(c.x, c.width, 576);
    EXPECT_EQ(g.source_left, c.source_left) << c.x;
    EXPECT_EQ(g.window_left, c.window_left) << c.x;
    EXPECT_EQ(g.window_height, 576);
  }
}

TEST_F(Main_Window, Play_Runs_Every_Frame_And_Ends_On_The_Last_Frames_Second_Field) {
  recipe.frames = 6;
  Open(Heat("short.kv2", recipe));
  std::vector<int32_t> shown;
  w->core.player.hooks.on_frame = [&](int32_t n) { shown.push_back(n); };
  Mouse_Click(w->Cmd_play, Qt::LeftButton);
  EXPECT_EQ(shown, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
  // Six frames end on field 12, the second field of frame 6.
  EXPECT_EQ(Field(), 12);
  EXPECT_EQ(w->Lbl_frameno->text(), "0012");
  EXPECT_TRUE(w->Cmd_play->isEnabled());

  // Held keys: any stops play, Ctrl and F4 do not.
  struct Case {
    int key;
    int32_t last_field;
  } cases[] = {{'A', 4}, {1, 4}, {17, 12}, {115, 12}};
  for (const Case& c : cases) {
    shown.clear();
    // c is captured by reference and held_key returns 0 until two frames have been shown, so only
    // the key under test is seen after frame 2.
    w->core.player.hooks.held_key = [&] { return shown.size() >= 2 ? c.key : 0; };
    w->item_play->trigger();
    // 'A' and 1 stop play at field 4, the end of frame 2; 17 and 115 let it run on to field 12.
    EXPECT_EQ(Field(), c.last_field) << c.key;
    EXPECT_TRUE(w->Cmd_play->isEnabled());
  }
  Expect_No_Reports();
}

TEST_F(Main_Window, Play_Is_Paced_Against_Its_Start_Without_Skipping) {
  recipe.frames = 5;
  Open(Heat("short.kv2", recipe));
  // A clock that a slow frame 2 pushes 100 ms on.
  uint32_t now = 5000;
  std::vector<uint32_t> waits;
  auto& h = w->core.player.hooks;
  h.tick = [&] { return now; };
  h.sleep = [&](uint32_t ms) {
    waits.push_back(ms);
    now += ms;
  };
  h.on_frame = [&](int32_t n) {
    if (n == 2) now += 100;
  };
  w->Cmd_play_Click();
  // Frame n + 1 waits for start + 2n x 20 ms; the slow frame is made up later.
  EXPECT_EQ(waits, (std::vector<uint32_t>{40, 20, 40}));
  EXPECT_EQ(now, 5000u + 200u);
  // No frame is skipped: play ends on field 10, the second field of frame 5.
  EXPECT_EQ(Field(), 10);
}

TEST_F(Main_Window, Landscape_File_After_Start_Up_Widens_The_Window) {
  const int portrait_width = w->width();
  // Start-up lays the window out for a portrait picture, 576 wide and 720 tall.
  EXPECT_EQ(w->Picture_large->size(), QSize(576, 720));
  Heat_Recipe landscape = recipe;
  landscape.rotated = false;
  Open(Heat("landscape.kv2", landscape));
  EXPECT_FALSE(w->core.Rotated_View_);
  EXPECT_EQ(w->Picture_large->size(), QSize(720, 576));
  EXPECT_EQ(w->frm_DV_AUX->x(), 730);
  // The width is the right edge of frm_DV_AUX plus a 250-twip margin, converted to pixels.
  EXPECT_EQ(w->width(), w->frm_DV_AUX->geometry().right() + 1 + 250 / qm::Twips_Per_Pixel);
  // The window grows by 144 pixels, the difference between a 720-wide and a 576-wide picture.
  EXPECT_EQ(w->width(), portrait_width + 144);
  // Landscape stacks "Time" under the logo and "Video Play" under "Time".
  EXPECT_GT(w->Frm_time->y(), w->Picture_logo->y());
  EXPECT_GT(w->Frm_play->y(), w->Frm_time->y());
  Screenshot(*w, "landscape");
  Open(Heat("portrait.kv2", recipe));
  EXPECT_EQ(w->width(), portrait_width);
  // Back in portrait the window returns to its start-up width, and "Video Play" ends level with
  // the bottom of the picture.
  EXPECT_EQ(w->Frm_play->geometry().bottom(), w->Picture_large->geometry().bottom());
}

TEST_F(Main_Window, F_Key_Is_Released_When_The_Application_Loses_Focus) {
  Open(Heat("heat_1.kv2", recipe));
  auto& keys = qm::ui::Key_State::Instance();
  Key_Press(w->Slider_play, Qt::Key_F);
  EXPECT_TRUE(keys.F_Held());
  QApplicationStateChangeEvent inactive(Qt::ApplicationInactive);
  // An application-inactive state change clears the held F, because its key release would go to
  // another application.
  QCoreApplication::sendEvent(qApp, &inactive);
  EXPECT_FALSE(keys.F_Held());
  // The release went elsewhere: a press now does not time the lane.
  Press(Qt::LeftButton, Marker(1));
  EXPECT_EQ(Result_Of(1), qm::No_result);
}

TEST_F(Main_Window, Open_Refusals_Leave_The_Window_Without_A_File) {
  Open(Heat("good.kv2", recipe));
  const QString last = qm::Read_Ini_String("Canoe", "last_dir", "");
  w->core.Handle_Open_File(Tmp("missing.kv2"));
  EXPECT_FALSE(w->core.File_Is_Open());
  // Refused opens are checked through the last message and through the window having no file.
  EXPECT_EQ(dialogs.Texts().last(), "File does not exist!\r\nFile: " + Tmp("missing.kv2"));

  QDir().mkpath(Tmp("other"));
  Heat_Recipe empty = recipe;
  empty.frames = 0;
  ASSERT_TRUE(Write_Heat(Tmp("other/empty.kv2"), empty));
  w->core.Handle_Open_File(Tmp("other/empty.kv2"));
  EXPECT_FALSE(w->core.File_Is_Open());
  EXPECT_EQ(dialogs.Texts().last(), "No video frames in this file!");
  // A refused open does not store its folder as last_dir.
  EXPECT_EQ(qm::Read_Ini_String("Canoe", "last_dir", ""), last);
  EXPECT_EQ(w->windowTitle(), qm::app().Product_Name);

  // A cancelled open dialog says nothing.
  const auto said = dialogs.records().size();
  w->item_open->trigger();
  // The only new record is the open dialog itself: a cancel adds no message.
  EXPECT_EQ(dialogs.records().size(), said + 1);  // the dialog itself
  EXPECT_FALSE(w->core.File_Is_Open());
}

TEST_F(Main_Window, Newest_Files_Lists_The_Four_Newest_Big_kv2_Files) {
  w->core.Update_Recent_Files();
  qm::Write_Ini_String("Canoe", "last_dir", Tmp("none"));
  // aboutToShow is emitted directly, which fills the menu without showing it; a missing last_dir
  // gives the single caption "[no files]".
  w->menu_newest->aboutToShow();
  EXPECT_EQ(w->item_newest[0]->text(), "[no files]");

  const QString dir = Tmp("heats");
  QDir().mkpath(dir);
  const QDateTime base = QDateTime::currentDateTime().addDays(-1);
  auto make = [&](const QString& name, int seconds, qint64 size) {
    QFile f(dir + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.resize(size);
    f.close();
    // The file is opened again before setFileTime, which sets the modification time of an open
    // file.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(base.addSecs(seconds), QFileDevice::FileModificationTime);
  };
  make("a.kv2", 1, 2000000);
  make("b.kv2", 2, 2000000);
  make("c.kv2", 3, 2000000);
  make("d.kv2", 3, 2000000);  // same second: by name, descending
  make("e.kv2", 4, 2000000);
  make("small.kv2", 9, 1048576);
  make("CAPS.KV2", 9, 2000000);
  qm::Write_Ini_String("Canoe", "last_dir", dir);
  w->menu_newest->aboutToShow();
  QStringList captions;
  for (QAction* a : w->item_newest) captions << a->text();
  // small.kv2 is newer but only 1048576 bytes, and CAPS.KV2 has an upper-case extension; neither
  // is listed, and d.kv2 comes before c.kv2 in the same second.
  EXPECT_EQ(captions, (QStringList{"e.kv2", "d.kv2", "c.kv2", "b.kv2"}));

  const QStringList entries = qm::fso_Youngest_files(dir);
  // The list has one slot for each of the seven files; the first slot begins with e.kv2's time,
  // base + 4 s, and the last slot is empty.
  EXPECT_EQ(entries.size(), 7);  // a slot per file
  EXPECT_EQ(entries.last(), "");
  EXPECT_EQ(entries[0].left(19), base.addSecs(4).toString("yyyy-MM-dd HH:mm:ss"));
}

TEST_F(Main_Window, Delete_File_Closes_And_Refuses_A_Read_Only_File) {
  const QString path = Heat("heat_1.kv2", recipe);
  Open(path);
  qm::Set_Read_Only(path, true);
  // The read-only file is still closed first; the refusal comes after the close.
  w->core.item_delete_file_Click();
  EXPECT_FALSE(w->core.File_Is_Open());
  EXPECT_TRUE(QFile::exists(path));
  EXPECT_EQ(dialogs.Texts().last(),
            "Could not delete file: " + path + ", the file is probably read-only!");
  qm::Set_Read_Only(path, false);
  Open(path);
  w->core.item_delete_file_Click();
  EXPECT_FALSE(QFile::exists(path));
}

TEST_F(Main_Window, File_Properties_Text_Names_The_Files_Values) {
  const QString path = Heat("heat_1.kv2", recipe);
  Open(path);
  const QStringList lines = w->core.File_Properties_Text().split("\r\n");
  EXPECT_EQ(lines[0], "File name = " + path);
  // The recipe has 12 frames.
  EXPECT_EQ(lines[1], "Number of DV frames = 12");
  EXPECT_EQ(lines[5], "Rotated = True");
  EXPECT_EQ(lines[6], "Lanes locked = True");
  EXPECT_EQ(lines[8], "Lane count = 4");
  EXPECT_EQ(lines[9], "Lane positions: 60,400  160,400  260,400  360,400  ");
  EXPECT_TRUE(lines[15].startsWith("Heat_ID 1=H7 Start Local time = " +
                                   Display_Mill_Time(recipe.local_start_ms, false)));
  // The heat's results line holds sixteen values, one for each lane slot, each followed by a
  // comma.
  EXPECT_EQ(lines[16],
            "999999999,999999999,999999999,999999999,999999999,999999999,999999999,"
            "999999999,999999999,999999999,999999999,999999999,999999999,999999999,"
            "999999999,999999999,");
}

TEST_F(Main_Window, Window_Managers_Close_Asks_Through_The_Exit_Sequence) {
  w->close();
  QCoreApplication::processEvents();
  // The window manager's close goes through the same exit question, and the scripted answer leaves
  // the window open and no exit requested.
  EXPECT_TRUE(dialogs.Texts().contains("Exiting Quaymark, are you sure?"));
  EXPECT_TRUE(w->isVisible());
  EXPECT_FALSE(qm::app().Exit_Requested);
}

// Ctrl+K on the slider types the start correction: the results and the file
// take it, the main window shows it beside the elapsed time, and the
// player's own time stays as filmed.
TEST_F(Main_Window, Ctrl_K_Types_The_Correction_Shown_Beside_The_Uncorrected_Elapsed_Time) {
  const QString path = Heat("heat_1.kv2", recipe);
  Open(path);
  while (Field() < 9) Key(Qt::Key_Right);
  Key(Qt::Key_2);
  const QString elapsed = w->Lbl_elapsed_time->text();
  EXPECT_EQ(elapsed, Display_Mill_Time(Field_Time(recipe, 9), false));
  EXPECT_EQ(w->Lbl_correction->text(), "");
  EXPECT_EQ(w->Lbl_correction->accessibleName(), "Start correction in use");
  // stored reads the file afresh each time and checks that lane 2's own time never changes; only
  // the correction changes.
  auto stored = [&] {
    qm::cls_AVI_handler other;
    EXPECT_TRUE(other.Open_File(path));
    EXPECT_EQ(other.Heat_time(1, 2), Field_Time(recipe, 9));  // the lane's time is not touched
    return other.Heat_Start_Correction(1);
  };
  // Only input dialogs titled "Start correction" are counted.
  auto asked = [&] {
    int n = 0;
    for (const auto& r : dialogs.records())
      n += r.kind == qm::Scripted_Dialogs::Record::Kind::Input && r.title == "Start correction";
    return n;
  };

  dialogs.Input_With(QString("-1,50"));
  Key(Qt::Key_K, Qt::ControlModifier);
  EXPECT_EQ(asked(), 1);
  // "-1,50" is stored as -1500 ms, and the lane's result then shows 1500 ms more than the filmed
  // time.
  EXPECT_EQ(stored(), -1500);
  EXPECT_EQ(w->Lbl_correction->text(), "corr. -1,50");
  EXPECT_EQ(results->Lbl_result_time[0]->text(),
            Display_Mill_Time(Field_Time(recipe, 9) + 1500, false));
  EXPECT_EQ(w->Lbl_elapsed_time->text(), elapsed);
  Screenshot(*w, "correction_typed");

  // Refused text stores nothing; the question comes again and is cancelled.
  dialogs.Input_With(QString("1,5 s"));
  Key(Qt::Key_K, Qt::ControlModifier);
  // The count goes from 1 to 3: one for the refused answer and one for the repeated question.
  EXPECT_EQ(asked(), 3);
  EXPECT_TRUE(dialogs.Texts().join("|").contains("\"1,5 s\" is not a time"));
  EXPECT_EQ(stored(), -1500);
  EXPECT_EQ(w->Lbl_correction->text(), "corr. -1,50");

  dialogs.Input_With(QString("0:02,00"));
  Key(Qt::Key_K, Qt::ControlModifier);
  EXPECT_EQ(stored(), 2000);
  EXPECT_EQ(w->Lbl_correction->text(), "corr. +2,00");
  // A correction of +2000 ms takes 2000 ms off the shown result.
  EXPECT_EQ(results->Lbl_result_time[0]->text(),
            Display_Mill_Time(Field_Time(recipe, 9) - 2000, false));
  EXPECT_EQ(w->Lbl_elapsed_time->text(), elapsed);

  // The longest correction still fits beside the caption.
  dialogs.Input_With(QString("-23:59:59,99"));
  Key(Qt::Key_K, Qt::ControlModifier);
  EXPECT_EQ(w->Lbl_correction->text(), "corr. -23:59:59,99");
  EXPECT_LE(w->Lbl_correction->fontMetrics().horizontalAdvance(w->Lbl_correction->text()),
            w->Lbl_correction->contentsRect().width());
  // The caption Label5 must fit its own width and end at or before the correction label's left
  // edge, so the two never overlap.
  EXPECT_LE(w->Label5->fontMetrics().horizontalAdvance(w->Label5->text()), w->Label5->width());
  EXPECT_LE(w->Label5->geometry().right(), w->Lbl_correction->geometry().left());

  // Closed, and with no file open, the key asks nothing.
  w->item_close->trigger();
  EXPECT_EQ(w->Lbl_correction->text(), "");
  Key(Qt::Key_K, Qt::ControlModifier);
  // From 3, the "0:02,00" and "-23:59:59,99" questions bring the count to 5; the Ctrl+K after the
  // close asks nothing, so it stays 5.
  EXPECT_EQ(asked(), 5);
  Expect_No_Reports();
}

TEST_F(Main_Window, Start_Up_Hides_The_Menus_The_Program_Never_Shows) {
  EXPECT_FALSE(w->menu_result->menuAction()->isVisible());
  EXPECT_FALSE(w->menu_debug->menuAction()->isVisible());
  EXPECT_FALSE(w->menu_specials->menuAction()->isVisible());
  EXPECT_FALSE(w->item_video_capture->isVisible());
  EXPECT_FALSE(w->item_give_event_name->isVisible());
  EXPECT_FALSE(w->Chk_reverse_lanes->isEnabled());
  EXPECT_EQ(w->item_open->shortcut(), QKeySequence("Ctrl+O"));
  EXPECT_EQ(w->item_close->shortcut(), QKeySequence("Ctrl+F4"));
  // "Help" opened with Ctrl held brings "Specials" out.
  w->menu_help->aboutToShow();
  EXPECT_FALSE(w->menu_specials->menuAction()->isVisible());
  Key_Press(w->Slider_play, Qt::Key_Control);
  w->menu_help->aboutToShow();
  Key_Release(w->Slider_play, Qt::Key_Control);
  EXPECT_TRUE(w->menu_specials->menuAction()->isVisible());
  EXPECT_EQ(w->Picture_large->size(), QSize(576, 720));
}

}  // namespace
}  // namespace qmtest

namespace qmtest {
namespace {

TEST_F(Main_Window_Test, Give_Event_Name_Keeps_The_Answer_And_A_Cancel_Empties_It) {
  dialogs.Input_With(QString("Spring Regatta"));
  w->item_give_event_name->trigger();
  EXPECT_EQ(qm::app().Export_event_name, "Spring Regatta");
  EXPECT_EQ(qm::Read_Ini_String("Canoe", "event_name", ""), "Spring Regatta");
  // std::nullopt answers the input dialog as cancelled, which empties the event name.
  dialogs.Input_With(std::nullopt);
  w->item_give_event_name->trigger();
  EXPECT_EQ(qm::app().Export_event_name, "");
}

TEST_F(Main_Window_Test, Intro_Grows_Types_And_Hides_Again) {
  int pauses = 0, longest = 0;
  w->intro_pause = [&](int ms) {
    ++pauses;
    longest = std::max(longest, ms);
    return 0;
  };
  w->Run_Intro();
  EXPECT_TRUE(w->Picture_intro->isVisible());
  // Events are pumped in 5 ms slices, at most 1000 times, until the intro stops running.
  for (int spin = 0; spin < 1000 && w->Intro_Running(); ++spin)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_FALSE(w->Intro_Running());
  // 30 growth steps, one pause a letter, the final second.
  EXPECT_EQ(pauses, 30 + int(QString("Regatta Timing & Photofinish").size()) + 1);
  // The longest pause is the final 1000 ms.
  EXPECT_EQ(longest, 1000);
  EXPECT_FALSE(w->Picture_intro->isVisible());
  // The intro's second picture keeps its pixmap after the intro is hidden.
  EXPECT_FALSE(w->Picture_intro_2->pixmap().isNull());
  Expect_No_Reports();
}

}  // namespace
}  // namespace qmtest
