// The operator's workplace: both windows fit the screen side by side, the
// keys come back to the player, captions fit and read as written, every
// control has a name for screen readers and desktop automation.
#include "main_window_support.h"

#include "capture_file/avi_handler.h"
#include "marathon/ui/form_marathon_flexgrid.h"
#include "marathon/ui/form_quaymark_marathon.h"
#include "marathon/ui/frm_settime.h"
#include "marathon/ui/marathon_windows.h"
#include "platform/app_globals.h"
#include "platform/settings.h"
#include "results_output/ui/form_lcs_preview.h"
#include "results_output/ui/results_output_frames.h"
#include "shell/error_report.h"
#include "shell/ui/error_form.h"
#include "shell/ui/form_properties.h"
#include "shell/ui/frm_about.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

namespace qmtest {
namespace {

// What a window manager adds around a window: a title bar and thin borders.
constexpr int Title_Bar = 32;
constexpr int Border = 2;

QRect Framed(const QWidget* window) {
  const QRect g = window->frameGeometry();
  return g.adjusted(-Border, -Title_Bar, Border, Border);
}

class Screen_Fit : public Main_Window_Test {
 protected:
  // The operator's click on a widget, through its window as the window
  // system delivers it.
  static void Click(QWidget* widget) {
    ASSERT_TRUE(widget->isVisible());
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
  }
  // A key on whatever holds the keyboard focus, as the keyboard sends it.
  static void Typed(Qt::Key key) {
    QTest::keyClick(static_cast<QWidget*>(nullptr), key);
    QCoreApplication::processEvents();
  }
  // Field 9, lane 2 timed with its digit key, then "Export" clicked.
  void Time_And_Export() {
    while (Field() < 9) Key(Qt::Key_Right);
    Key(Qt::Key_2);
    ASSERT_FALSE(results->Lbl_result_rank[0]->text().isEmpty());
    set->output->Export().Export_folder = tmp.path();
    // The operator works in the results window now: it is the active one.
    results->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(results));
    Click(set->output->Cmd_export);
    ASSERT_TRUE(set->output->Frm_export_mess->isVisible())
        << dialogs.Texts().join("|").toStdString();
  }
  // Every visible control of the results window lies inside it.
  void Expect_Every_Control_Inside_Results() {
    const QRect inside = results->rect();
    for (QWidget* c : results->findChildren<QWidget*>()) {
      if (!c->isVisibleTo(results) || c->parentWidget() == nullptr) continue;
      if (!(qobject_cast<QAbstractButton*>(c) || qobject_cast<QLabel*>(c) ||
            qobject_cast<QPlainTextEdit*>(c)))
        continue;
      const QRect r(c->mapTo(results, QPoint(0, 0)), c->size());
      EXPECT_TRUE(inside.contains(r))
          << c->metaObject()->className() << " " << c->accessibleName().toStdString() << " at "
          << r.y() << "+" << r.height() << " of " << inside.height();
    }
  }
};

TEST_F(Screen_Fit, Both_Windows_Fit_Side_By_Side_On_1600_By_900_With_The_Export_Message) {
  for (const bool rotated : {true, false}) {
    SCOPED_TRACE(rotated ? "rotated heat" : "landscape heat");
    recipe.rotated = rotated;
    Open(Heat(rotated ? "rotated.kv2" : "landscape.kv2", recipe));
    w->move(0, Title_Bar);
    results->Place_Beside_Main();
    QCoreApplication::processEvents();
    const QRect screen(0, 0, 1600, 900);
    const int height_before = results->frameGeometry().height();

    Time_And_Export();
    QCoreApplication::processEvents();
    const QRect main_frame = Framed(w), results_frame = Framed(results);
    EXPECT_EQ(results->frameGeometry().height(), height_before);  // the message takes no room
    EXPECT_LE(main_frame.width() + results_frame.width(), screen.width());
    EXPECT_LE(results_frame.height(), screen.height());
    EXPECT_LE(main_frame.height(), screen.height());
    EXPECT_FALSE(w->frameGeometry().intersects(results->frameGeometry()));
    EXPECT_EQ(results->frameGeometry().left(), w->frameGeometry().right() + 1);

    // The message lies over the window at 3480 twips, 50 from the left.
    QWidget* mess = set->output->Frm_export_mess;
    const QPoint at = mess->mapTo(results->centralWidget(), QPoint(0, 0));
    EXPECT_EQ(at, QPoint(50 / 15, 3480 / 15));
    EXPECT_EQ(mess->height(), 3015 / 15);
    EXPECT_EQ(mess->width(), results->width() - 200 / 15);
    EXPECT_TRUE(
        set->output->Text_export_mess->toPlainText().startsWith("Exported results to file:\n"));
    Expect_Every_Control_Inside_Results();
    Click(set->output->Cmd_result_export_OK);
    EXPECT_FALSE(mess->isVisible());
    w->core.item_close_Click();
  }
  Expect_No_Reports();
}

TEST_F(Screen_Fit, After_The_Export_Message_Arrows_And_Digits_Reach_The_Player_At_Once) {
  Open(Heat("heat.kv2", recipe));
  Time_And_Export();
  ASSERT_EQ(QApplication::activeWindow(), results);
  EXPECT_EQ(QApplication::focusWidget(), set->output->Cmd_result_export_OK)
      << QApplication::focusWidget()->metaObject()->className();
  Click(set->output->Cmd_result_export_OK);
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), w);
  EXPECT_EQ(QApplication::focusWidget(), w->Slider_play)
      << QApplication::focusWidget()->metaObject()->className() << " "
      << QApplication::focusWidget()->accessibleName().toStdString();
  // The keyboard's next keys: one field on, then lane 3 timed there.
  Typed(Qt::Key_Right);
  EXPECT_EQ(Field(), 10);
  Typed(Qt::Key_3);
  EXPECT_EQ(Result_Of(3), Field_Time(recipe, 10));
  Expect_No_Reports();
}

TEST_F(Screen_Fit, DV_Data_Captions_And_Values_Fit_Their_Boxes) {
  Open(Heat("heat.kv2", recipe));
  // The longest values these boxes hold: a camera date and time, and a
  // capture time with its seconds.
  w->Lbl_cam_time->setText(QStringLiteral("28-12-99 23:59:58"));
  w->Lbl_capture_time->setText(QStringLiteral("2026-06-02 15:04:49"));
  const std::vector<QLabel*> labels{w->Label3, w->Lbl_exp_time,     w->Label2, w->Lbl_cam_time,
                                    w->Label1, w->Lbl_capture_time, w->Label7, w->Lbl_filesize};
  for (QLabel* l : labels) {
    SCOPED_TRACE(l->text().toStdString());
    EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->contentsRect().width());
    EXPECT_TRUE(w->frm_DV_AUX->rect().contains(l->geometry()));
    for (QLabel* other : labels)
      if (other != l) {
        EXPECT_FALSE(l->geometry().intersects(other->geometry()));
      }
  }
  // The column still fits beside the rotated picture.
  EXPECT_LE(w->Frm_options->geometry().bottom(), w->Frm_time->geometry().top());
}

TEST_F(Screen_Fit, Captions_As_Written_And_Closing_Blanks_The_Heat) {
  // Start-up: the goal line is shown; the Specials caption keeps its "&".
  EXPECT_TRUE(w->Chk_Show_Goalline->isChecked());
  QAction* clear_bc = nullptr;
  for (QAction* a : w->menu_specials->actions())
    if (a->iconText() == "Clear heats B&C") clear_bc = a;
  EXPECT_NE(clear_bc, nullptr);

  // An export takes the file's event name; with the file closed the results
  // window still names that event, and the heat ID and start time go.
  Open(Heat("heat.kv2", recipe));
  const QString event = w->core.file.Event_name();
  ASSERT_FALSE(event.isEmpty());
  EXPECT_EQ(results->Lbl_event_name->text(), event);
  EXPECT_FALSE(w->Label_start_time->text().isEmpty());
  Time_And_Export();
  Click(set->output->Cmd_result_export_OK);
  EXPECT_EQ(qm::app().Export_event_name, event);
  Key(Qt::Key_F4, Qt::ControlModifier);
  ASSERT_FALSE(w->core.File_Is_Open());
  EXPECT_EQ(results->Lbl_event_name->text(), event);
  EXPECT_EQ(w->Label_heatID->text(), "");
  EXPECT_EQ(w->Label_start_time->text(), "");
  EXPECT_EQ(results->Lbl_heat->text(), "");
  Expect_No_Reports();
}

// ---- Accessible names ---------------------------------------------------------

QString Name_Of(QWidget* widget) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
  return a ? a->text(QAccessible::Name) : QString();
}

// Controls an operator works with or reads: buttons, check and option
// boxes, text boxes, sliders, grids, labels and pictures. Parts of other
// controls (scroll bars, headers, viewports) go by their owner.
bool Is_Control(QWidget* w) {
  // Qt's own helpers (the menu bar's overflow button) are not ours to name.
  if (w->objectName().startsWith(QLatin1String("qt_"))) return false;
  if (qobject_cast<QScrollBar*>(w) || qobject_cast<QHeaderView*>(w)) return false;
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (qobject_cast<QAbstractItemView*>(p) || qobject_cast<QPlainTextEdit*>(p)) return false;
  return qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractSlider*>(w) ||
         qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
         qobject_cast<QAbstractItemView*>(w) || qobject_cast<QLabel*>(w) ||
         w->objectName() == "Picture_large";
}

// Every control of the window (hidden ones too) has a name.
void Expect_Every_Control_Named(QWidget* window) {
  ASSERT_NE(window, nullptr);
  int controls = 0;
  for (QWidget* c : window->findChildren<QWidget*>()) {
    if (!Is_Control(c) || qobject_cast<QMenu*>(c->window())) continue;
    ++controls;
    EXPECT_FALSE(Name_Of(c).trimmed().isEmpty())
        << window->metaObject()->className() << ": " << c->metaObject()->className() << " "
        << c->objectName().toStdString() << " text \""
        << (qobject_cast<QLabel*>(c) ? qobject_cast<QLabel*>(c)->text().toStdString() : "") << "\"";
  }
  EXPECT_GT(controls, 0) << window->metaObject()->className();
}

TEST_F(Screen_Fit, Every_Control_Of_Every_Window_Has_A_Name) {
  // The names given for the controls without a caption.
  EXPECT_EQ(Name_Of(results->Cmd_time[0]), "Correction up");
  EXPECT_EQ(Name_Of(results->Cmd_time[1]), "Correction down");
  const char* units[] = {"hours", "minutes", "seconds", "hundredths"};
  for (size_t k = 0; k < 4; ++k)
    EXPECT_EQ(Name_Of(results->Lbl_hms_correction[k]), QString("Correction ") + units[k]);
  EXPECT_EQ(Name_Of(w->Picture_large), "Picture");
  for (size_t r = 0; r < 16; ++r)
    EXPECT_EQ(Name_Of(results->Lbl_result_rank[r]), QString("Results row %1").arg(r + 1));
  // Captioned controls go by their caption.
  EXPECT_EQ(Name_Of(w->Chk_Show_Goalline), "Show goalline");
  EXPECT_EQ(Name_Of(w->Cmd_play), "Play");
  EXPECT_EQ(Name_Of(set->output->Cmd_export), "Export");

  // With no file open the read-outs are empty: their names still say what they are.
  Expect_Every_Control_Named(w);
  Expect_Every_Control_Named(results);
  Expect_Every_Control_Named(set->output->Preview());

  Key(Qt::Key_A, Qt::ControlModifier);  // "About"
  Expect_Every_Control_Named(w->about);

  Open(Heat("heat.kv2", recipe));
  auto* properties = new qm::ui::Form_properties(QStringLiteral("text"), w);
  Expect_Every_Control_Named(properties);
  delete properties;

  qm::ui::KVS_error_form error_form;
  Expect_Every_Control_Named(&error_form);

  qm::ui::Marathon_Windows& m = w->Marathon();
  m.item_Marathon_Click();
  m.item_show_flexgrid_Click();
  for (QWidget* win : QApplication::topLevelWidgets()) {
    if (qobject_cast<qm::ui::Form_Quaymark_marathon*>(win) ||
        qobject_cast<qm::ui::Frm_Quaymark_Marathon_settime*>(win) ||
        qobject_cast<qm::ui::Form_Marathon_flexgrid*>(win)) {
      SCOPED_TRACE(win->metaObject()->className());
      Expect_Every_Control_Named(win);
    }
  }
  m.item_Marathon_Click();
}

}  // namespace
}  // namespace qmtest
