// B + press on the main picture marks a bow; the proposed time waits for the
// lane's timing key (stored with its working, marked "i" in the results),
// and Escape or another lane's key drops it.
#include "main_window_support.h"

#include "capture_file/demo_heat.h"
#include "picture_display/ui/finish_strip_window.h"
#include "picture_display/ui/judging_loupe.h"
#include "race_timing/lane_result.h"
#include "support/menu_click.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>

#include <cmath>

namespace {

using Bow_Window = qmtest::Main_Window_Test;

TEST_F(Bow_Window, BowMarkProposesTimeThatTheLanesKeyStoresAndEscapeDrops) {
  qm::Demo_Options o;
  o.lanes = 4;
  o.seconds = 3;
  o.seed = 19;
  const QString path = Tmp("bow.kv2");
  const qm::Demo_Truth truth = qm::Make_Demo_Heat(path, o);
  Open(path);
  const qm::Demo_Lane_Truth& a = truth.lanes[0];
  const qm::Demo_Lane_Truth& b = truth.lanes[1];
  auto go_to = [&](int32_t field) {
    while (Field() < field) Key(Qt::Key_Right);
    while (Field() > field) Key(Qt::Key_Left);
  };
  auto mark = [&](const qm::Demo_Lane_Truth& l) {
    go_to(l.field - 1);
    const qm::Demo_Bow_Point& bow = l.bow[4];  // the field before the crossing
    ASSERT_EQ(bow.field, l.field - 1);
    const QPoint at(static_cast<int>(std::lround(bow.x)), static_cast<int>(bow.y));
    qmtest::Key_Press(w->Slider_play, Qt::Key_B);
    Press(Qt::LeftButton, at);
    Release(at);
    qmtest::Key_Release(w->Slider_play, Qt::Key_B);
  };
  auto digit = [](int lane) { return static_cast<Qt::Key>(Qt::Key_0 + lane); };

  // Marked, then dropped with Escape: nothing stored.
  mark(a);
  ASSERT_TRUE(w->Bow_Proposal()) << (w->Lbl_bow_proposal ? w->Lbl_bow_proposal->text().toStdString()
                                                         : "");
  EXPECT_NEAR(w->Bow_Proposal()->first, a.crossing_ms, 5);
  ASSERT_NE(w->Lbl_bow_proposal, nullptr);
  EXPECT_TRUE(w->Lbl_bow_proposal->isVisible());
  EXPECT_TRUE(w->Lbl_bow_proposal->text().startsWith(QStringLiteral("Lane %1: ").arg(a.lane)));
  Key(Qt::Key_Escape);
  EXPECT_FALSE(w->Bow_Proposal());
  EXPECT_FALSE(w->Lbl_bow_proposal->isVisible());
  EXPECT_FALSE(qm::Is_Real_Time(Result_Of(a.lane)) && Result_Of(a.lane) != 0);

  // Marked again and taken by the lane's digit key: the proposal, not the
  // field on show, is the lane's time, marked "i" in the results.
  mark(a);
  ASSERT_TRUE(w->Bow_Proposal());
  const int32_t proposed = w->Bow_Proposal()->first;
  Key(digit(a.lane));
  EXPECT_EQ(Result_Of(a.lane), proposed);
  EXPECT_FALSE(w->Bow_Proposal());
  EXPECT_FALSE(w->Lbl_bow_proposal->isVisible());
  EXPECT_TRUE(results->Lbl_result_time[0]->text().endsWith(QStringLiteral("<small> i</small>")));

  // Another lane's key drops a proposal and times its own lane at the field.
  mark(b);
  ASSERT_TRUE(w->Bow_Proposal());
  const int other = truth.lanes[2].lane;
  go_to(truth.lanes[2].field);
  Key(digit(other));
  EXPECT_FALSE(w->Bow_Proposal());
  EXPECT_EQ(Result_Of(other), w->core.file.Heat_time(1, static_cast<int16_t>(other)));
  EXPECT_EQ(w->core.session.arrays.all[static_cast<size_t>(other)].goal_field,
            truth.lanes[2].field);
  EXPECT_FALSE(w->core.session.Working_Of_Lane(static_cast<int16_t>(other)));
  for (int r = 0; r < 2; ++r) {
    if (results->Lbl_result_lane[r]->text() == QString::number(other)) {
      EXPECT_FALSE(results->Lbl_result_time[r]->text().contains(QStringLiteral("<small>")));
    }
  }
  Expect_No_Reports();
}

// The loupe and the strip take part: B + press in the loupe proposes, the
// strip marks the proposed instant, the lane's key stores it and both let go.
TEST_F(Bow_Window, LoupeMarkIsProposedOnTheStripAndStoredByTheLanesKey) {
  qm::Demo_Options o;
  o.lanes = 3;
  o.seconds = 3;
  o.seed = 23;
  const QString path = Tmp("bow_loupe.kv2");
  const qm::Demo_Truth truth = qm::Make_Demo_Heat(path, o);
  Open(path);
  const qm::Demo_Lane_Truth& a = truth.lanes[1];
  while (Field() < a.field - 1) Key(Qt::Key_Right);
  while (Field() > a.field - 1) Key(Qt::Key_Left);
  ASSERT_TRUE(qmtest::Click_Menu(w, w->menu_file, QStringLiteral("Finish strip")));
  ASSERT_TRUE(qmtest::Click_Menu(w, w->menu_file, QStringLiteral("Judging loupe")));
  QCoreApplication::processEvents();
  qm::ui::Judging_Loupe* loupe = w->loupe;
  ASSERT_NE(loupe, nullptr);
  ASSERT_NE(w->finish_strip, nullptr);

  // The pointer over the bow in the main picture, then B + press on the
  // bow's block in the loupe.
  const qm::Demo_Bow_Point& bow = a.bow[4];
  ASSERT_EQ(bow.field, a.field - 1);
  const QPoint over(static_cast<int>(std::lround(bow.x)), static_cast<int>(bow.y));
  QMouseEvent move(QEvent::MouseMove, QPointF(over), w->Picture_large->mapToGlobal(QPointF(over)),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w->Picture_large, &move);
  const QPoint in_loupe = loupe->Geometry().To_Loupe(QPointF(over)).toPoint();
  qmtest::Key_Press(loupe->canvas, Qt::Key_B);
  qmtest::Mouse_Click(loupe->canvas, Qt::LeftButton, in_loupe);
  qmtest::Key_Release(loupe->canvas, Qt::Key_B);

  ASSERT_TRUE(w->Bow_Proposal()) << (w->Lbl_bow_proposal ? w->Lbl_bow_proposal->text().toStdString()
                                                         : "");
  const int32_t proposed = w->Bow_Proposal()->first;
  EXPECT_NEAR(proposed, a.crossing_ms, 5);
  EXPECT_EQ(loupe->Lbl_proposal->text(), w->Bow_Proposal()->second);
  EXPECT_EQ(w->finish_strip->View()->proposal_ms, proposed);

  Key(static_cast<Qt::Key>(Qt::Key_0 + a.lane));
  EXPECT_EQ(Result_Of(a.lane), proposed);
  EXPECT_FALSE(w->finish_strip->View()->proposal_ms);
  EXPECT_TRUE(loupe->Lbl_proposal->text().isEmpty());
  Expect_No_Reports();
}

}  // namespace
