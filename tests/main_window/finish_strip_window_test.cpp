// The "Finish strip" window over the real main window: opened from the menu
// with the mouse, a click in the strip shows that field in the main window,
// the arrow keys move the hairline, the proposal marker is drawn, and the
// strip lets go of a file that is closed.
#include "picture_display/ui/finish_strip_window.h"
#include "capture_file/demo_heat.h"
#include "main_window_support.h"
#include "race_timing/mill_time.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QSlider>

namespace {

using qmtest::Main_Window_Test;
using Finish_Strip_Window_Test = Main_Window_Test;

void Wait_Built(qm::ui::Finish_Strip_Window* s) {
  // Built by the workers while the event loop runs; no timing is asserted.
  while (!s->Strip().Finished()) QApplication::processEvents(QEventLoop::AllEvents, 20);
  QApplication::processEvents();
}

int Magenta_Columns(const QImage& img, int y) {
  int n = 0;
  for (int x = 0; x < img.width(); ++x) {
    const QRgb c = img.pixel(x, y);
    n += qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) > 200;
  }
  return n;
}

TEST_F(Finish_Strip_Window_Test, Click_Shows_The_Field_And_Arrows_Move_The_Hairline) {
  qm::Demo_Options o;
  o.seconds = 4;
  const QString path = Tmp("demo.kv2");
  const qm::Demo_Truth truth = qm::Make_Demo_Heat(path, o);
  const qm::Demo_Clock clock = qm::Make_Demo_Clock(o);
  Open(path);
  ASSERT_TRUE(qmtest::Click_Menu(w, w->menu_file, QStringLiteral("Finish strip")));
  qm::ui::Finish_Strip_Window* s = w->finish_strip;
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->isVisible());
  EXPECT_EQ(s->windowTitle(), QStringLiteral("Finish strip"));
  Wait_Built(s);
  qm::ui::Strip_View* view = s->View();
  EXPECT_EQ(s->Strip().Field_Count(), 200);

  // A click on the column of a boat's truth field shows that field, with its
  // own time, in the main window.
  const qm::Demo_Lane_Truth& boat = truth.lanes.at(2);
  const int x = static_cast<int>(view->X_Of_Column(s->Strip().Column_Of_Field(boat.field) + 0.5));
  ASSERT_LT(x, view->width());
  qmtest::Mouse_Click(view, Qt::LeftButton, QPoint(x, 100));
  EXPECT_EQ(Field(), boat.field);
  EXPECT_EQ(w->Slider_play->value(), boat.field);
  EXPECT_EQ(w->Lbl_elapsed_time->text(),
            qm::Display_Mill_Time(clock.Field_Instant(boat.field), false));
  EXPECT_EQ(s->Hairline_Field(), boat.field);

  // Arrow keys move the hairline a column; Enter shows its field.
  qmtest::Key_Click(view, Qt::Key_Right);
  qmtest::Key_Click(view, Qt::Key_Right);
  EXPECT_EQ(s->Hairline_Field(), boat.field + 2);
  qmtest::Key_Click(view, Qt::Key_Left);
  EXPECT_EQ(s->Hairline_Field(), boat.field + 1);
  EXPECT_EQ(Field(), boat.field);  // the keys alone leave the main window
  qmtest::Key_Click(view, Qt::Key_Return);
  EXPECT_EQ(Field(), boat.field + 1);

  // The proposal marker is drawn at its instant and goes away again.
  s->Set_Proposal_Marker(boat.crossing_ms, QStringLiteral("proposal"));
  const int row = view->height() / 2;
  EXPECT_GT(Magenta_Columns(view->grab().toImage(), row), 0);
  s->Set_Proposal_Marker(std::nullopt, {});
  EXPECT_EQ(Magenta_Columns(view->grab().toImage(), row), 0);

  // Closing the file empties the strip.
  ASSERT_TRUE(qmtest::Click_Menu(w, w->menu_file, QStringLiteral("Close File")));
  EXPECT_TRUE(s->Path().isEmpty());
  EXPECT_FALSE(s->Strip().Started());
}

}  // namespace
