// The marathon windows with the real main window, headless: the "Marathon"
// item, typing into the sheet and the set-time window, the duplicate
// window's buttons and the results grid.
#include "fixtures/kv_fixtures.h"
#include "marathon/ui/form_marathon_flexgrid.h"
#include "marathon/ui/form_quaymark_marathon.h"
#include "marathon/ui/frm_settime.h"
#include "marathon/ui/marathon_windows.h"
#include "platform/app_globals.h"
#include "platform/files.h"
#include "race_timing/ui/frm_results.h"
#include "shell/ui/application.h"
#include "shell/ui/main_window.h"
#include "support/ini_file.h"
#include "support/menu_click.h"
#include "support/test_env.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace qmtest {
namespace {

// Sends only key-press events, one per character, carrying text but no key code. No release events
// are sent.
void Type(QWidget* w, const QString& text) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
  }
}

// Sends a single press with no release. With no point given, the press lands at the widget's
// centre.
void Press(QWidget* w, Qt::MouseButton button = Qt::LeftButton, QPoint at = {},
           Qt::KeyboardModifiers mods = Qt::NoModifier) {
  if (at.isNull()) at = w->rect().center();
  QMouseEvent e(QEvent::MouseButtonPress, QPointF(at), w->mapToGlobal(QPointF(at)), button, button,
                mods);
  QApplication::sendEvent(w, &e);
}

// Saves the window when QM_SCREENSHOTS names a folder.
void Screenshot(QWidget* w, const QString& name) {
  const QString dir = qEnvironmentVariable("QM_SCREENSHOTS");
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  w->grab().save(dir + "/" + name + ".png");
}

// Uses the real main window and its window set, with the sheet and results files at their fixed
// places.
class Marathon_Windows_Test : public Test {
 protected:
  void SetUp() override {
    Test::SetUp();
    ASSERT_TRUE(qmtest::Ensure_Ini_File());
    // The fixed places of the sheet and the results, fresh for each test.
    QDir(qm::app().Data_Folder).removeRecursively();
    for (const QString& f :
         QDir(QDir::homePath()).entryList({"QuaymarkMarathon_Temp.xml*", "MarathonResults*"}))
      QFile::remove(QDir::homePath() + "/" + f);
    set = std::make_unique<qm::ui::Window_Set>();
    w = set->main.get();
    // The intro, its pause and the printer question are replaced, so that Form_Load and show do
    // not block a headless run.
    w->Intro_On_Activate = false;
    w->intro_pause = [](int) { return 0; };
    w->ask_printer = [] { return qm::Printer_Query{}; };
    ASSERT_TRUE(w->Form_Load(nullptr));
    w->show();
    set->results->show();
    w->activated = true;
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    for (qm::Loaded_Window* l : qm::Loaded_Windows()) l->Unload();
    set.reset();
    Test::TearDown();
  }
  // Six frames, the first at 36,000,000 ms, which is 10:00:00.
  QString Heat() {
    KV2_Options o;
    o.frames = 6;
    o.first_frame_time = 36000000;  // 10:00:00
    const KV2_Written kv = Make_KV2(Tmp("heat.kv2"), o);
    EXPECT_TRUE(kv.ok);
    return kv.path;
  }
  // The heat open, a sheet made through the window with class 101 started
  // at 09:30:00 in row 0 and class 102 without a start in row 1, marathon
  // mode on and field 4 (10:00:00,06) on show.
  void Sheet_And_Heat() {
    w->core.Handle_Open_File(Heat());
    ASSERT_TRUE(w->core.File_Is_Open());
    // The first trigger finds no sheet, so it shows the sheet window and leaves marathon mode off.
    // The second trigger, once the sheet exists, turns it on.
    w->item_marathon->trigger();  // no sheet yet
    Sheet().item_create->trigger();
    QTest::keyClicks(Sheet().Text_heat[0], "101");
    QTest::keyClicks(Sheet().Text_start[0], "09:30:00");
    QTest::keyClicks(Sheet().Text_heat[1], "102");
    w->item_marathon->trigger();
    ASSERT_TRUE(w->item_marathon->isChecked());
    w->Slider_play->setValue(4);
    dialogs.Clear();
  }
  void Set_Time(const QString& competitor) {
    // The box is cleared first, so a number left from an earlier call is not extended.
    Settime().Text_kanoe_num->clear();
    QTest::keyClicks(Settime().Text_kanoe_num, competitor);
    // A duplicate window here means an entry was stored that should not
    // have been: answered, so that the test fails instead of waiting.
    QTimer::singleShot(0, [window = QPointer<qm::ui::Frm_Quaymark_Marathon_settime>(&Settime())] {
      if (!window || !window->dualentry || !window->dualentry->isVisible()) return;
      ADD_FAILURE() << "unexpected duplicate entry";
      QTest::mouseClick(window->dualentry->Command_nothing, Qt::LeftButton);
    });
    QTest::mouseClick(Settime().Command_XML, Qt::LeftButton);
  }
  // Sentinels separate a results file that does not load from a node that is missing.
  static QString Stored(const QString& xpath) {
    qm::Xml_Document d;
    if (!d.Load_File(qm::Marathon_Result_Path())) return "<unreadable>";
    const qm::Xml_Node n = d.Select_Single_Node(xpath);
    return n.Is_None() ? "<none>" : n.Text();
  }
  static QByteArray Results_Bytes() {
    QFile f(qm::Marathon_Result_Path());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // These windows are reached through the main window's marathon object rather than kept in
  // fields.
  qm::ui::Form_Quaymark_marathon& Sheet() { return w->Marathon().Sheet_Window(); }
  qm::ui::Frm_Quaymark_Marathon_settime& Settime() { return w->Marathon().Settime_Window(); }

  std::unique_ptr<qm::ui::Window_Set> set;
  qm::ui::Frm_kanot_2* w = nullptr;
};

// The two messages come from one trigger: the folder was created, then no sheet was found at the
// named path, with the menu item to use.
TEST_F(Marathon_Windows_Test, Marathon_Without_A_Sheet_Stays_Off_With_The_Sheet_Shown) {
  w->item_marathon->trigger();
  // Said once, with the place looked at and what to do about it.
  const QStringList said = dialogs.Texts();
  ASSERT_EQ(said.size(), 2) << said.join("|").toStdString();
  EXPECT_EQ(said[0], "Folder " + qm::app().Data_Folder + " Not found, folder was created");
  EXPECT_TRUE(said[1].startsWith("No Marathon XML file found!\r\n" + qm::app().Data_Folder +
                                 "/marathon.xml\r\n"))
      << said[1].toStdString();
  EXPECT_TRUE(said[1].contains("\"Create marathon file\"")) << said[1].toStdString();
  EXPECT_FALSE(w->item_marathon->isChecked());
  EXPECT_FALSE(w->core.Marathon_checked);
  EXPECT_TRUE(Sheet().isVisible());
  EXPECT_FALSE(w->Marathon().Settime_Loaded());
  EXPECT_TRUE(set->results->isVisible());
  // Without a sheet the class boxes take no keys.
  Type(Sheet().Text_heat[0], "5");
  EXPECT_EQ(Sheet().Text_heat[0]->text(), "");
  Screenshot(&Sheet(), "marathon_sheet_empty");
  Expect_No_Reports();
}

TEST_F(Marathon_Windows_Test, A_Competitor_Timed_Through_The_Windows) {
  w->core.Handle_Open_File(Heat());
  ASSERT_TRUE(w->core.File_Is_Open());
  w->item_marathon->trigger();  // no sheet yet
  // The race name box is cleared first so that the typed name replaces its initial text.
  Sheet().Text_racename->setText("");
  Type(Sheet().Text_racename, "Lake Race");
  Sheet().item_create->trigger();
  dialogs.Clear();

  Type(Sheet().Text_heat[0], "101");
  Type(Sheet().Text_heat_name[0], "Men K1");
  Sheet().Text_start[0]->setText("");
  Type(Sheet().Text_start[0], "09:30:00");
  Type(Sheet().Text_heat[1], "102");
  // Leaving a name box saves the sheet.
  QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(Sheet().Text_heat_name[0], &leave);
  qm::Xml_Document sheet_file;
  ASSERT_TRUE(sheet_file.Load_File(qm::app().Marathon_Sheet_Path));
  EXPECT_EQ(sheet_file.Select_Single_Node("//heat[@id='1']/heat_name").Text(), "Men K1");
  EXPECT_EQ(sheet_file.Select_Single_Node("//event_name").Text(), "Lake Race");

  // Turning marathon mode on hides the regatta results window, shows the set-time window, disables
  // the main window's elapsed and start labels, and creates a new results file.
  w->item_marathon->trigger();
  ASSERT_TRUE(w->item_marathon->isChecked());
  EXPECT_FALSE(set->results->isVisible());
  EXPECT_TRUE(Settime().isVisible());
  EXPECT_FALSE(w->Lbl_elapsed_time->isEnabled());
  EXPECT_FALSE(w->Label_start_time->isEnabled());
  EXPECT_EQ(dialogs.Texts(), QStringList({"Created a new Marathon result file"}));

  // Ctrl keeps the first class; the last one clicked is timed.
  Press(Sheet().Text_heat[0]);
  Press(Sheet().Text_heat[1], Qt::LeftButton, {}, Qt::ControlModifier);
  EXPECT_EQ(Sheet().Text_heat[0]->palette().color(QPalette::Base), QColor(128, 255, 128));
  EXPECT_EQ(Sheet().Text_heat[1]->palette().color(QPalette::Base), QColor(128, 255, 128));
  EXPECT_EQ(Settime().Lbl_heatID->text(), "102");
  Press(Sheet().Text_heat[0]);
  EXPECT_EQ(Sheet().Text_heat[1]->palette().color(QPalette::Base), QColor(Qt::white));
  EXPECT_EQ(Settime().Lbl_heatID->text(), "101");
  EXPECT_EQ(Settime().Lbl_heatname->text(), "Men K1");

  w->Slider_play->setValue(4);  // frame 2, second field: 10:00:00,06
  // Elapsed time is the field time minus the class start: 10:00:00,06 − 09:30:00 = 30:00,06.
  EXPECT_EQ(Settime().Label_heattime->text(), " 10:00:00,06");
  EXPECT_EQ(Settime().Label_starttime->text(), "09:30:00");
  EXPECT_EQ(Settime().Label_elapsed->text(), " 30:00,06");
  Type(Settime().Text_kanoe_num, "42");
  Settime().Command_XML->click();
  EXPECT_EQ(Settime().Label_num_competitors->text(), "1 entries");
  Screenshot(&Sheet(), "marathon_sheet");
  Screenshot(&Settime(), "marathon_settime");

  // The same competitor again: the duplicate window, answered "Override".
  w->Slider_play->setValue(5);
  QString caption, label;
  bool current_enabled = true;
  // The timer fires inside the duplicate window's modal loop. It records the window as shown, then
  // presses Override to close it.
  QTimer::singleShot(0, [&] {
    qm::ui::frm_dualentry* d = Settime().dualentry;
    ASSERT_NE(d, nullptr);
    caption = d->windowTitle();
    label = d->Label1->text();
    current_enabled = d->Command_current->isEnabled();
    Screenshot(d, "marathon_duplicate");
    d->Command_override->click();
  });
  Settime().Command_XML->click();
  EXPECT_EQ(caption, "Duplicate entry");
  EXPECT_EQ(label, "This Heat/Competitor has already been assigned a time!");
  EXPECT_FALSE(current_enabled);
  EXPECT_FALSE(Settime().dualentry->isVisible());
  EXPECT_EQ(dialogs.Texts().last(), "New result saved");
  qm::Xml_Document d;
  ASSERT_TRUE(d.Load_File(QDir::homePath() + "/QuaymarkMarathon_Temp.xml"));
  // After Override, the stored video frame is the new one, 0005.
  EXPECT_EQ(d.Select_Single_Node("//result[@id='101']/competitor[@nbr='42']/video_frame").Text(),
            "0005");

  // Minimised, the marathon windows go with the main window.
  w->setWindowState(Qt::WindowMinimized);
  EXPECT_FALSE(Settime().isVisible());
  EXPECT_FALSE(Sheet().isVisible());
  w->setWindowState(Qt::WindowNoState);
  EXPECT_TRUE(Settime().isVisible());
  EXPECT_TRUE(Sheet().isVisible());
  EXPECT_FALSE(set->results->isVisible());

  // Off again: the regatta windows come back.
  w->item_marathon->trigger();
  EXPECT_FALSE(Settime().isVisible());
  EXPECT_FALSE(Sheet().isVisible());
  EXPECT_TRUE(set->results->isVisible());
  EXPECT_TRUE(w->Lbl_elapsed_time->isEnabled());
  Expect_No_Reports();
}

TEST_F(Marathon_Windows_Test, The_Grid_Lists_And_Deletes_Entries) {
  Sheet_And_Heat();
  QTest::mouseClick(Sheet().Text_heat[0], Qt::LeftButton);
  for (const char* nbr : {"1", "2"}) Set_Time(nbr);
  w->item_show_flexgrid->trigger();
  qm::ui::Form_Marathon_flexgrid& g = w->Marathon().Grid_Window();
  EXPECT_TRUE(g.isVisible());
  EXPECT_TRUE(w->item_show_flexgrid->isChecked());
  // Two entries give two table rows. Column 1 holds the competitor, so row 1 shows "2".
  ASSERT_EQ(g.MSFlexGrid1->rowCount(), 2);
  EXPECT_EQ(g.MSFlexGrid1->horizontalHeaderItem(0)->text(), "Heat Id");
  EXPECT_EQ(g.MSFlexGrid1->item(1, 1)->text(), "2");
  EXPECT_EQ(g.grid.Label_file, "File: " + w->Marathon().entry.Result_File + "\r\n2 entries");
  EXPECT_TRUE(g.Label_file->text().endsWith("\n2 entries"));
  Screenshot(&g, "marathon_grid");

  dialogs.Clear();
  dialogs.Answer_With(qm::Answer::OK);
  const QRect first = g.MSFlexGrid1->visualItemRect(g.MSFlexGrid1->item(0, 1));
  // A right-button press on row 0 asks for confirmation. With OK answered, it removes competitor 1
  // and leaves "2" as the only row.
  Press(g.MSFlexGrid1->viewport(), Qt::RightButton, first.center());
  EXPECT_EQ(dialogs.Texts(), QStringList({"Do you want do delete this entry?"}));
  ASSERT_EQ(g.MSFlexGrid1->rowCount(), 1);
  EXPECT_EQ(g.MSFlexGrid1->item(0, 1)->text(), "2");

  // Hiding from the grid window's own menu also unchecks the main window's menu item.
  g.item_hide->trigger();
  EXPECT_FALSE(w->item_show_flexgrid->isChecked());
  Expect_No_Reports();
}

TEST_F(Marathon_Windows_Test, The_Race_Sheet_Menu_Reaches_The_Results_Grid) {
  Sheet_And_Heat();
  QTest::mouseClick(Sheet().Text_heat[0], Qt::LeftButton);
  Set_Time("7");
  qm::ui::Form_Marathon_flexgrid& g = w->Marathon().Grid_Window();
  g.hide();
  // The grid is hidden first, so that only the sheet window's menu item can make it visible again.
  ASSERT_TRUE(qmtest::Click_Menu(&Sheet(), Sheet().menu_form, "Results grid"));
  QCoreApplication::processEvents();
  EXPECT_TRUE(g.isVisible());
  ASSERT_EQ(g.MSFlexGrid1->rowCount(), 1);
  EXPECT_EQ(g.MSFlexGrid1->item(0, 1)->text(), "7");
  Expect_No_Reports();
}

// The sheet is created with empty class boxes and marathon mode is turned on, which creates a
// non-empty results file. Every refused entry must leave those bytes unchanged.
TEST_F(Marathon_Windows_Test, Set_Time_Refuses_A_Class_Without_Number_Or_Start) {
  w->core.Handle_Open_File(Heat());
  w->item_marathon->trigger();
  Sheet().item_create->trigger();
  w->item_marathon->trigger();
  ASSERT_TRUE(w->item_marathon->isChecked());
  w->Slider_play->setValue(3);
  const QByteArray before = Results_Bytes();
  ASSERT_FALSE(before.isEmpty());
  struct Step {
    int row;
    const char* number;  // typed into the row's number box first
    QString message;
  };
  // The window still shows its first captions: nothing of them is stored.
  const std::vector<Step> steps = {
      {0, "", "No class number in row 1 of the race sheet."},
      {2, "", "No class number in row 3 of the race sheet."},
      {2, "7", "No start time for class 7."},
  };
  // Each step types the number, if any, then clicks the row. The message counts rows from 1.
  for (const Step& s : steps) {
    QTest::keyClicks(Sheet().Text_heat[s.row], s.number);
    QTest::mouseClick(Sheet().Text_heat[s.row], Qt::LeftButton);
    dialogs.Clear();
    Set_Time("42");
    EXPECT_EQ(dialogs.Texts(), QStringList({s.message})) << s.row << s.number;
    EXPECT_TRUE(Results_Bytes() == before) << s.row << s.number;
  }
  EXPECT_EQ(Settime().Label_num_competitors->text(), "0 entries");
  Expect_No_Reports();
}

// Row 1 has a class number but no start. The start of class 101, still shown from the click
// before, must not be used for it.
TEST_F(Marathon_Windows_Test, A_Class_Without_Start_Is_Not_Timed_From_The_Class_Before) {
  Sheet_And_Heat();
  QTest::mouseClick(Sheet().Text_heat[0], Qt::LeftButton);
  EXPECT_EQ(Settime().Label_starttime->text(), "09:30:00");
  QTest::mouseClick(Sheet().Text_heat[1], Qt::LeftButton);
  EXPECT_EQ(Settime().Lbl_heatID->text(), "102");
  const QByteArray before = Results_Bytes();
  Set_Time("42");
  EXPECT_EQ(dialogs.Texts(), QStringList({"No start time for class 102."}));
  EXPECT_TRUE(Results_Bytes() == before);

  // Given a start, the class is timed from its own.
  QTest::keyClicks(Sheet().Text_start[1], "09:45:00");
  dialogs.Clear();
  Set_Time("42");
  EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join("|").toStdString();
  // Row 1 now starts at 09:45:00, so 10:00:00,06 − 09:45:00 = 15:00,06. The start is also stored
  // as an attribute of the heat element.
  EXPECT_EQ(Stored("//result[@id='102']/competitor[@nbr='42']/elapsed_time"), "15:00,06");
  qm::Xml_Document d;
  ASSERT_TRUE(d.Load_File(qm::Marathon_Result_Path()));
  EXPECT_EQ(d.Select_Single_Node("//heat[@id='102']").Attribute("start_time"), "09:45:00");
  EXPECT_EQ(d.Select_Nodes("//competitor").size(), 1u);
  Expect_No_Reports();
}

TEST_F(Marathon_Windows_Test, The_Class_Number_Is_Read_When_The_Time_Is_Set) {
  Sheet_And_Heat();
  // Clicked while the box still reads "10", finished afterwards.
  QTest::mouseClick(Sheet().Text_heat[0], Qt::LeftButton);
  QTest::keyClick(Sheet().Text_heat[0], Qt::Key_End);
  QTest::keyClick(Sheet().Text_heat[0], Qt::Key_Backspace);
  EXPECT_EQ(Sheet().Text_heat[0]->text(), "10");
  QTest::keyClicks(Sheet().Text_heat[0], "7");
  EXPECT_EQ(Settime().Lbl_heatID->text(), "107");
  Set_Time("42");
  EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join("|").toStdString();
  // The entry is stored under 107, the number the box holds when the time is set. No result for
  // 101 or 10 is created.
  EXPECT_EQ(Stored("//result[@id='107']/competitor[@nbr='42']/elapsed_time"), "30:00,06");
  qm::Xml_Document d;
  ASSERT_TRUE(d.Load_File(qm::Marathon_Result_Path()));
  EXPECT_EQ(d.Select_Nodes("//result").size(), 1u);
  EXPECT_EQ(d.Select_Single_Node("//heats/heat").Attribute("id"), "107");
  Expect_No_Reports();
}

}  // namespace
}  // namespace qmtest
