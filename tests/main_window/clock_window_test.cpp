// The clock verdict beside the capture time, its list, and the note a lane
// timed beside a dropped frame leaves.
#include "main_window_support.h"

#include "shell/ui/clock_list.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace qmtest {
namespace {

class Clock_Window : public Main_Window_Test {};

TEST_F(Clock_Window, VerdictOpensTheListAndATimeBesideTheGapIsFlagged) {
  recipe.dropped_after = 5;  // frame 6 holds fields 11 and 12
  Open(Heat("dropped.kv2", recipe));
  EXPECT_EQ(w->Lbl_clock->text(), QStringLiteral("Clock: 1 gap, largest 80 ms at field 11"));
  EXPECT_EQ(w->Lbl_clock->accessibleName(), QStringLiteral("Clock check"));

  ASSERT_TRUE(w->Lbl_clock->isVisible());
  QTest::mouseClick(w->Lbl_clock, Qt::LeftButton, Qt::NoModifier, w->Lbl_clock->rect().center());
  ASSERT_NE(w->clock_list, nullptr);
  ASSERT_TRUE(w->clock_list->isVisible());
  const QTableWidget* grid = w->clock_list->Grid_findings;
  ASSERT_EQ(grid->rowCount(), 1);
  EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("11"));
  EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("Gap of 80 ms"));
  EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral("10 - 11"));
  EXPECT_TRUE(w->clock_list->Lbl_summary->text().contains(QStringLiteral("25 fps")));
  QTest::mouseClick(w->clock_list->Cmd_close, Qt::LeftButton);
  EXPECT_FALSE(w->clock_list->isVisible());

  // Lane 1 on the first field after the gap: the file's own time is stored,
  // nothing is made up, and the operator is told.
  w->activateWindow();
  w->Slider_play->setFocus();
  while (Field() < 11) Key(Qt::Key_Right);
  Key(Qt::Key_1);
  EXPECT_EQ(Result_Of(1), Field_Time(recipe, 11));
  ASSERT_NE(w->Lbl_timing_note, nullptr);
  EXPECT_TRUE(w->Lbl_timing_note->isVisible());
  EXPECT_TRUE(w->Lbl_timing_note->text().startsWith(
      QStringLiteral("Field 11 lies next to a gap of 80 ms in the file's clock (fields 10 to 11)")))
      << w->Lbl_timing_note->text().toStdString();

  // Two fields on, lane 2 is timed with nothing to say.
  Key(Qt::Key_Right);
  Key(Qt::Key_Right);
  ASSERT_EQ(Field(), 13);
  Key(Qt::Key_2);
  EXPECT_EQ(Result_Of(2), Field_Time(recipe, 13));
  EXPECT_FALSE(w->Lbl_timing_note->isVisible());
  Expect_No_Reports();
}

TEST_F(Clock_Window, SteadyHeatSaysItsRateAndClosingClearsIt) {
  Open(Heat("steady.kv2", recipe));
  EXPECT_EQ(w->Lbl_clock->text(), QStringLiteral("Clock: 25 fps, no gaps"));
  QTest::mouseClick(w->Lbl_clock, Qt::LeftButton, Qt::NoModifier, w->Lbl_clock->rect().center());
  ASSERT_NE(w->clock_list, nullptr);
  EXPECT_EQ(w->clock_list->Grid_findings->rowCount(), 0);
  w->clock_list->close();
  w->core.item_close_Click();
  EXPECT_TRUE(w->Lbl_clock->text().isEmpty());
  Expect_No_Reports();
}

}  // namespace
}  // namespace qmtest
