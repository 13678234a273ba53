// The results window over a race session: rows, correction panel, presses.
#include "capture_file/avi_handler.h"
#include "fixtures/kv_fixtures.h"
#include "race_timing/file_player.h"
#include "race_timing/mill_time.h"
#include "race_timing/race_session.h"
#include "race_timing/ui/frm_results.h"
#include "support/test_env.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

namespace {

class Results_Window_Test : public qmtest::Test {
 protected:
  qmtest::KV2_Written w;
  qm::cls_AVI_handler file;
  qm::Race_Session race;
  qm::File_Player player{file};

  void Open(int lanes, const QString& name = QStringLiteral("Heat5_0001.kv2")) {
    qmtest::KV2_Options o;
    o.frames = 20;
    o.lanes = static_cast<int16_t>(lanes);
    o.start_local_mill = 10 * 3600000 + 46 * 60000 + 33000;
    w = qmtest::Make_KV2(Tmp(name), o);
    ASSERT_TRUE(w.ok);
    ASSERT_TRUE(qm::Open_For_Timing(w.path, file, race, player));
  }
  static void Press(QWidget* target, Qt::MouseButton b = Qt::LeftButton) {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(3, 3), target->mapToGlobal(QPointF(3, 3)), b, b,
                  Qt::NoModifier);
    QApplication::sendEvent(target, &e);
  }

  // The window shown, as the program shows it; presses then go through the
  // window system's path (implicit grab, double clicks) to whatever widget
  // lies under the point.
  static void Show(qm::ui::Frm_results& window) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  static QPoint On(QWidget* widget, QPoint local) { return widget->mapTo(widget->window(), local); }
  static void Window_Press(QWidget* window, QPoint at) {
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
  }
  static void Window_Release(QWidget* window, QPoint at) {
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
  }

  // The correction the panel shows: "-" and the four two-digit labels.
  static int32_t Shown_Correction(const qm::ui::Frm_results& window) {
    const std::array<int32_t, 4> unit{3600000, 60000, 1000, 10};
    int32_t ms = 0;
    for (size_t k = 0; k < 4; ++k) ms += window.Lbl_hms_correction[k]->text().toInt() * unit[k];
    return window.Lbl_Minus->isVisibleTo(&window) ? -ms : ms;
  }
  // The correction the file holds, read by an object of its own.
  int32_t Stored_Correction() const {
    qm::cls_AVI_handler again;
    EXPECT_TRUE(again.Open_File(w.path));
    return again.Heat_Start_Correction(1);
  }
  // Row 0 shows lane 2's stored time less the stored correction.
  void Expect_Row_Follows_File(const qm::ui::Frm_results& window) const {
    qm::cls_AVI_handler again;
    ASSERT_TRUE(again.Open_File(w.path));
    EXPECT_EQ(window.Lbl_result_time[0]->text(),
              qm::Display_Mill_Time(again.Heat_time(1, 2) - again.Heat_Start_Correction(1), false));
  }
  // Seconds chosen, the correction at `start`, lane 2 timed.
  void Seconds_From(qm::ui::Frm_results& window, int32_t start) {
    player.Show_Field(9);
    race.Attach_Time(2, 0, false);
    race.Set_Correction(start);
    Press(window.Lbl_hms_correction[2]);
    ASSERT_EQ(race.correction.Correction_step, 1000);
  }
  // Lets the events run for a while: a hold that is over changes nothing more.
  static void Settle() { QTest::qWait(400); }
};

TEST_F(Results_Window_Test, ShowsSixteenRankedRowsAndTheCorrection) {
  Open(16);
  // 15 timed lanes and one disqualified: every row is shown.
  for (int16_t lane = 1; lane <= 16; ++lane) {
    player.Show_Field(40 - 2 * lane);
    race.Attach_Time(lane, lane == 9 ? qm::Status_DSQ : 0, false);
  }
  race.Set_Correction(-1500);
  qm::ui::Frm_results window(race);
  window.show();
  EXPECT_EQ(window.windowTitle(), "Quaymark Results");
  EXPECT_EQ(window.Lbl_result_rank[15]->text(), "16");
  EXPECT_EQ(window.Lbl_result_time[15]->text(), "DSQ");
  EXPECT_EQ(window.Lbl_result_lane[0]->text(), "16");  // field 8, the earliest
  EXPECT_EQ(window.Lbl_result_lane[1]->text(), "15");
  EXPECT_EQ(window.Lbl_result_time[0]->text(), race.rows.rows[0].time);
  EXPECT_EQ(window.Lbl_result_delta_time[1]->text(), "+0,04");
  EXPECT_EQ(window.Lbl_heat->text(), "H1");
  EXPECT_EQ(window.Lbl_event_name->text(), "Fixture Regatta");
  EXPECT_TRUE(window.Lbl_Minus->isVisibleTo(&window));
  EXPECT_EQ(window.Lbl_hms_correction[2]->text(), "01");
  EXPECT_EQ(window.Lbl_hms_correction[3]->text(), "50");
  EXPECT_EQ(window.Lbl_hms[0]->text(), "10");
  EXPECT_EQ(window.Lbl_hms_corrected[2]->text(), "31");
  // Every row lies above the correction panel: the window grew to hold them.
  const int last_row_bottom = window.Lbl_result_rank[15]
                                  ->mapTo(&window, QPoint(0, window.Lbl_result_rank[15]->height()))
                                  .y();
  EXPECT_LE(last_row_bottom, window.Frm_time_select->mapTo(&window, QPoint(0, 0)).y());
  EXPECT_GE(window.height(), window.Frm_time_select->mapTo(&window, QPoint(0, 0)).y() +
                                 window.Frm_time_select->height());
  const QString png = qEnvironmentVariable("QM_RESULTS_PNG");
  if (!png.isEmpty()) {
    EXPECT_TRUE(window.grab().save(png));
  }
  Expect_No_Reports();
}

TEST_F(Results_Window_Test, PanelPressesGoThroughTheSession) {
  Open(6);
  player.Show_Field(9);
  race.Attach_Time(2, 0, false);
  qm::ui::Frm_results window(race);
  // Minutes chosen, upper button pressed and released: one step, written.
  Press(window.Lbl_hms_correction[1]);
  EXPECT_EQ(race.correction.Selected(), 1);
  EXPECT_EQ(window.Lbl_hms_correction[1]->palette().color(QPalette::Window), QColor(255, 128, 0));
  Show(window);
  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                    On(window.Cmd_time[0], window.Cmd_time[0]->rect().center()));
  EXPECT_EQ(race.correction.Correction_ms, 60000);
  EXPECT_FALSE(window.repeat_timer->isActive());
  EXPECT_EQ(Stored_Correction(), 60000);
  EXPECT_EQ(window.Lbl_hms_correction[1]->text(), "01");
  // Pressed without the mouse (as accessibility tools do): one step too.
  window.Cmd_time[1]->click();
  EXPECT_EQ(Stored_Correction(), 0);
  window.Cmd_time[0]->click();
  EXPECT_EQ(Stored_Correction(), 60000);
  // A press on a frame deselects; a right press on a label resets.
  Press(window.Frm_orig_time);
  EXPECT_EQ(race.correction.Selected(), -1);
  Press(window.Lbl_hms_correction[0], Qt::RightButton);
  EXPECT_EQ(race.correction.Correction_ms, 0);
  // A press on place 1 shows the lane's finishing field.
  player.Show_Field(1);
  Press(window.Lbl_result_rank[0]);
  EXPECT_EQ(player.Current_Field(), 9);
  EXPECT_EQ(player.last_place_string, "1");
  Expect_No_Reports();
}

// A held button steps the correction across zero, where the "-" comes or
// goes; the release, at the very point of the press, ends the repeat and the
// value written is the value shown.
TEST_F(Results_Window_Test, HoldAcrossZeroEndsAtTheReleaseAndWritesTheShownValue) {
  struct Case {
    const char* name;
    int32_t start;
    int button;  // 0 upper (up), 1 lower (down)
    bool left;   // pressed at the button's left edge, else its right edge
  };
  // At the edge the "-" would push the button from under a pointer standing still.
  for (const Case c :
       {Case{"down from +1 s", 1000, 1, true}, Case{"up from -1 s", -1000, 0, false}}) {
    SCOPED_TRACE(c.name);
    Open(6, QString::fromLatin1(c.name) + ".kv2");
    qm::ui::Frm_results window(race);
    Show(window);
    Seconds_From(window, c.start);
    QPushButton* button = window.Cmd_time[c.button];
    const QPoint at = On(button, QPoint(c.left ? 0 : button->width() - 1, button->height() / 2));
    const QPoint button_at = On(button, QPoint(0, 0));

    Window_Press(&window, at);
    EXPECT_EQ(race.correction.Correction_ms, 0);  // the first step comes with the press
    // The repeat runs through the event loop until it has crossed zero.
    ASSERT_TRUE(QTest::qWaitFor([&] {
      return c.start > 0 ? race.correction.Correction_ms < 0 : race.correction.Correction_ms > 0;
    }));
    EXPECT_EQ(On(button, QPoint(0, 0)), button_at);  // nothing moved under the pointer
    Window_Release(&window, at);
    const int32_t released = race.correction.Correction_ms;
    Settle();

    EXPECT_FALSE(window.repeat_timer->isActive());
    EXPECT_EQ(race.correction.Correction_ms, released);
    EXPECT_EQ(Shown_Correction(window), released);
    EXPECT_EQ(Stored_Correction(), released);
    EXPECT_EQ(window.Lbl_Minus->isVisibleTo(&window), released < 0);
    Expect_Row_Follows_File(window);
    EXPECT_FALSE(button->isDown());

    // The next press starts from the written value, one step.
    QPushButton* other = window.Cmd_time[1 - c.button];
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      On(other, other->rect().center()));
    const int32_t next = released + (c.button == 0 ? -1000 : 1000);
    EXPECT_EQ(Shown_Correction(window), next);
    EXPECT_EQ(Stored_Correction(), next);
    Expect_Row_Follows_File(window);
  }
  Expect_No_Reports();
}

// The release may never come to the button: the pointer let go over another
// window, the window lost the focus, a pop-up took the mouse. The repeat ends
// at once and writes what it shows.
TEST_F(Results_Window_Test, HoldEndsWhenTheReleaseFocusOrGrabGoesElsewhere) {
  QWidget elsewhere;
  elsewhere.resize(200, 100);
  elsewhere.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&elsewhere));
  QMenu popup;
  popup.addAction(QStringLiteral("Something"));
  struct Case {
    const char* name;
    std::function<void(qm::ui::Frm_results&)> end;
    bool release_after;  // the button is let go later, somewhere
  };
  const std::vector<Case> cases{
      {"released over another window",
       [&](qm::ui::Frm_results&) { Window_Release(&elsewhere, QPoint(50, 50)); }, false},
      {"window deactivated",
       [&](qm::ui::Frm_results&) {
         elsewhere.activateWindow();
         ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
       },
       true},
      {"application inactive",
       [&](qm::ui::Frm_results&) {
         QApplicationStateChangeEvent inactive(Qt::ApplicationInactive);
         QCoreApplication::sendEvent(qApp, &inactive);
       },
       true},
      {"pop-up takes the mouse",
       [&](qm::ui::Frm_results& window) { popup.popup(window.mapToGlobal(QPoint(10, 10))); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(6, QString::fromLatin1(c.name) + ".kv2");
    qm::ui::Frm_results window(race);
    Show(window);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    Seconds_From(window, 0);
    QPushButton* button = window.Cmd_time[0];
    const QPoint at = On(button, button->rect().center());
    Window_Press(&window, at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return race.correction.Correction_ms >= 2000; }));
    c.end(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.repeat_timer->isActive(); }));
    const int32_t ended = race.correction.Correction_ms;
    Settle();
    EXPECT_EQ(race.correction.Correction_ms, ended);
    EXPECT_EQ(Shown_Correction(window), ended);
    EXPECT_EQ(Stored_Correction(), ended);
    EXPECT_FALSE(button->isDown());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    popup.close();
    // A late release writes nothing more and starts nothing.
    if (c.release_after) Window_Release(&window, at);
    Settle();
    EXPECT_EQ(Shown_Correction(window), ended);
    EXPECT_EQ(Stored_Correction(), ended);
  }
  Expect_No_Reports();
}

// A double click on the correction asks for it as a time text; the answer is
// stored as a release stores it, and text that is not a time stores nothing.
TEST_F(Results_Window_Test, DoubleClickTypesTheCorrection) {
  struct Case {
    const char* name;
    std::vector<std::optional<QString>> answers;
    int32_t expected;  // from 2000
    int refusals;
  };
  const std::vector<Case> cases{
      {"negative hundredths", {"-1,50"}, -1500, 0},
      {"minutes form", {"0:01,00"}, 1000, 0},
      {"typographic minus, tenths", {QString::fromUtf8("\u22121:00:02.5")}, -3602500, 0},
      {"refused, then cancelled", {"1,5x", std::nullopt}, 2000, 1},
      {"bare number refused", {"1500", std::nullopt}, 2000, 1},
      {"refused, then corrected", {"90,00", "1,5"}, 1500, 1},
      {"cancelled", {std::nullopt}, 2000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(6, QString::fromLatin1(c.name) + ".kv2");
    qm::ui::Frm_results window(race);
    Show(window);
    Seconds_From(window, 2000);
    dialogs.Clear();
    for (const auto& a : c.answers) dialogs.Input_With(a);
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                       On(window.Lbl_hms_correction[3], QPoint(5, 5)));
    ASSERT_TRUE(dialogs.Script_Empty());
    ASSERT_FALSE(dialogs.records().empty());
    EXPECT_EQ(dialogs.records()[0].kind, qm::Scripted_Dialogs::Record::Kind::Input);
    EXPECT_EQ(dialogs.records()[0].detail, "2,00");  // the current correction
    int refusals = 0;
    for (const auto& r : dialogs.records())
      if (r.kind == qm::Scripted_Dialogs::Record::Kind::Message) {
        ++refusals;
        EXPECT_TRUE(r.text.contains("is not a time")) << r.text.toStdString();
      }
    EXPECT_EQ(refusals, c.refusals);
    EXPECT_EQ(race.correction.Correction_ms, c.expected);
    EXPECT_EQ(Shown_Correction(window), c.expected);
    EXPECT_EQ(Stored_Correction(), c.expected);
    Expect_Row_Follows_File(window);
  }
  Expect_No_Reports();
}

TEST_F(Results_Window_Test, MenuItemsOfLaterPartsSayTheyAreNotThereYet) {
  Open(6);
  qm::ui::Frm_results window(race);
  bool printed = false;
  window.Set_Command(qm::ui::Frm_results::Command::Print_results, [&] { printed = true; });
  for (QAction* a : window.menu_form->actions()) {
    if (a->text() == "Print results" || a->text() == "Print picture series") a->trigger();
  }
  EXPECT_TRUE(printed);
  EXPECT_EQ(dialogs.Texts(), QStringList{"Print picture series is not available yet"});
  EXPECT_FALSE(window.item_export_results->isVisible());
  EXPECT_EQ(window.item_exit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_X));
}

}  // namespace

namespace {

TEST(Print_Place_string, WhiteTextInTheLowerRightBox) {
  const qm::Place_String_Layout r = qm::Place_String_Rect(720, 576);
  EXPECT_EQ(r.left, 576);
  EXPECT_EQ(r.top, 461);     // 460.8
  EXPECT_EQ(r.right, 698);   // 698.4
  EXPECT_EQ(r.bottom, 547);  // 547.2
  QImage picture(720, 576, QImage::Format_RGB888);
  picture.fill(Qt::black);
  qm::Draw_Place_String(picture, QStringLiteral("1"));
  int white = 0, white_outside = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      if (picture.pixelColor(x, y) != QColor(255, 255, 255)) continue;
      ++white;
      if (x < r.left || x >= r.right || y < r.top) ++white_outside;
    }
  EXPECT_GT(white, 500);  // a digit 120 pixels high
  EXPECT_EQ(white_outside, 0);
}

}  // namespace
