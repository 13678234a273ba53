// The "Finish strip" window over the real main window: opened from the menu
// with the mouse, a click in the strip shows that field in the main window,
// the arrow keys move the hairline, the proposal marker is drawn, and the
// strip lets go of a file that is closed.
#include "picture_display/ui/finish_strip_window.h"
#include "capture_file/demo_heat.h"
#include "main_window_support.h"
#include "race_timing/mill_time.h"
#include "results_output/print_page.h"
#include "results_output/ui/form_lcs_preview.h"
#include "results_output/ui/results_output_frames.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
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

// Tall pictures on the printed page: the strip (the logos are lower).
std::vector<QImage> Strip_Pictures(const qm::Page_Canvas& page) {
  std::vector<QImage> out;
  for (const qm::Page_Item& i : page.Items())
    if (i.kind == qm::Page_Item::Kind::Picture && i.picture.height() > 300)
      out.push_back(i.picture);
  return out;
}

// Columns of the picture drawn mostly in the hairlines' red.
int Hairlines(const QImage& img) {
  int n = 0;
  for (int x = 0; x < img.width(); ++x) {
    int red = 0;
    for (int y = 0; y < img.height(); ++y) {
      const QRgb c = img.pixel(x, y);
      red += qRed(c) > 180 && qGreen(c) < 40 && qBlue(c) < 40;
    }
    n += red > img.height() / 2;
  }
  return n;
}

// "Print results" puts the strip around the finish below the results, with
// a hairline per timed lane; a heat without timed lanes prints as before.
TEST_F(Finish_Strip_Window_Test, Printed_Results_Carry_The_Strip_When_Lanes_Are_Timed) {
  qm::Demo_Options o;
  o.seconds = 4;
  const QString path = Tmp("demo.kv2");
  const qm::Demo_Truth truth = qm::Make_Demo_Heat(path, o);
  Open(path);
  ASSERT_TRUE(qmtest::Click_Menu(results, results->menu_form, QStringLiteral("Print results")));
  EXPECT_TRUE(Strip_Pictures(w->output->Preview()->Page()).empty());

  // Two lanes timed at their truth fields with the digit keys.
  std::vector<qm::Demo_Lane_Truth> lanes = truth.lanes;
  std::sort(lanes.begin(), lanes.end(),
            [](const auto& a, const auto& b) { return a.field < b.field; });
  for (size_t i = 0; i < 2; ++i) {
    while (Field() < lanes[i].field) Key(Qt::Key_Right);
    Key(static_cast<Qt::Key>(Qt::Key_0 + lanes[i].lane));
    ASSERT_GT(Result_Of(lanes[i].lane), 0);
  }
  ASSERT_TRUE(qmtest::Click_Menu(results, results->menu_form, QStringLiteral("Print results")));
  const qm::Page_Canvas& page = w->output->Preview()->Page();
  const std::vector<QImage> strips = Strip_Pictures(page);
  ASSERT_EQ(strips.size(), 1u);
  EXPECT_EQ(Hairlines(strips[0]), 2);
  // Below the results list, on the page.
  double list_bottom = 0, strip_top = 0, strip_bottom = 0;
  for (const qm::Page_Item& i : page.Items()) {
    if (i.kind == qm::Page_Item::Kind::Text &&
        QRegularExpression(QStringLiteral("^ +[12] ")).match(i.text).hasMatch())
      list_bottom = std::max(list_bottom, i.box.bottom());
    if (i.kind == qm::Page_Item::Kind::Picture && i.picture.height() > 300)
      strip_top = i.box.top(), strip_bottom = i.box.bottom();
  }
  EXPECT_GT(strip_top, list_bottom);
  EXPECT_LT(strip_bottom, page.Height);
  qm::Save_Page_Pdf(page, Tmp("results.pdf"), QStringLiteral("results"));
  EXPECT_GT(QFileInfo(Tmp("results.pdf")).size(), 0);
}

}  // namespace
