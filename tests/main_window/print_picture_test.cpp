// Printed pictures from the results window's "Form" menu, through the real
// windows: what the page says about the picture and where it lies on it.
#include "main_window_support.h"

#include "race_timing/mill_time.h"
#include "results_output/print_page.h"
#include "results_output/ui/form_lcs_preview.h"
#include "results_output/ui/results_output_frames.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace qmtest {
namespace {

class Print_Picture : public Main_Window_Test {
 protected:
  const std::vector<qm::Page_Item>& Page() const { return w->output->Preview()->Page().Items(); }
  QStringList Page_Texts() const {
    QStringList out;
    for (const qm::Page_Item& i : Page())
      if (i.kind == qm::Page_Item::Kind::Text) out << i.text;
    return out;
  }
  void Print_Single() {
    ASSERT_TRUE(Click_Menu(results, results->menu_form, QStringLiteral("Print single picture")));
    ASSERT_TRUE(w->output->Preview()->isVisible());
  }
};

// Columns painted top to bottom in the zoom frame's yellow, RGB(255, 255,
// 16): the frame's sides. The field's own colours never fill a whole column.
int Frame_Columns(const QImage& image) {
  int columns = 0;
  for (int x = 0; x < image.width(); ++x) {
    int yellow = 0;
    for (int y = 0; y < image.height(); ++y) {
      const QRgb c = image.pixel(x, y);
      if (qRed(c) > 235 && qGreen(c) > 235 && qBlue(c) < 60) ++yellow;
    }
    if (yellow > image.height() * 95 / 100) ++columns;
  }
  return columns;
}

// The field pictures on the page (the program logo is smaller).
std::vector<QImage> Field_Pictures(const std::vector<qm::Page_Item>& page) {
  std::vector<QImage> out;
  for (const qm::Page_Item& i : page)
    if (i.kind == qm::Page_Item::Kind::Picture && i.picture.width() >= 576)
      out.push_back(i.picture);
  return out;
}

TEST_F(Print_Picture, Zoom_Frame_Stays_On_The_Screen_And_Off_The_Paper) {
  Open(Heat("heat_1.kv2", recipe));
  // Two timed lanes for the series.
  for (int i = 0; i < 4; ++i) Key(Qt::Key_Right);
  Key(Qt::Key_1);
  for (int i = 0; i < 2; ++i) Key(Qt::Key_Right);
  Key(Qt::Key_2);
  ASSERT_TRUE(Click_Menu(w, w->menu_file, QStringLiteral("Zoom")));
  ASSERT_TRUE(w->core.zoom.Zoom_On);
  Mouse_Click(w->Picture_large, Qt::LeftButton, {300, 200});
  const int on_screen = Frame_Columns(w->Picture_large->grab().toImage());
  ASSERT_GE(on_screen, 2 * 3);  // both sides, the pen 4 pixels wide

  Print_Single();
  std::vector<QImage> printed = Field_Pictures(Page());
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(Frame_Columns(printed[0]), 0);
  // The screen keeps its frame.
  EXPECT_EQ(Frame_Columns(w->Picture_large->grab().toImage()), on_screen);

  ASSERT_TRUE(Click_Menu(results, results->menu_form, QStringLiteral("Print picture series")));
  printed = Field_Pictures(Page());
  ASSERT_EQ(printed.size(), 2u);
  for (const QImage& pic : printed) EXPECT_EQ(Frame_Columns(pic), 0);
  EXPECT_EQ(Frame_Columns(w->Picture_large->grab().toImage()), on_screen);
  Expect_No_Reports();
}

TEST_F(Print_Picture, Single_Picture_Names_The_Fields_Time) {
  Open(Heat("heat_1.kv2", recipe));
  for (int i = 0; i < 6; ++i) Key(Qt::Key_Right);
  ASSERT_EQ(Field(), 7);
  const QString shown = w->Lbl_elapsed_time->text();
  ASSERT_EQ(shown, qm::Display_Mill_Time(Field_Time(recipe, 7), false));
  Print_Single();
  const QStringList texts = Page_Texts();
  EXPECT_TRUE(texts.contains(QStringLiteral("Video field no: 7"))) << texts.join('|').toStdString();
  EXPECT_TRUE(texts.contains(QStringLiteral("Elapsed time: ") + shown))
      << texts.join('|').toStdString();
  Expect_No_Reports();
}

TEST_F(Print_Picture, Single_Picture_Stays_Inside_The_Page_Frame_In_Proportion) {
  struct Case {
    bool rotated;
    QSizeF natural;  // the picture at its screen size, 15 twips a pixel
  };
  for (const Case& c :
       {Case{false, QSizeF(720 * 15, 576 * 15)}, Case{true, QSizeF(576 * 15, 720 * 15)}}) {
    SCOPED_TRACE(c.rotated ? "rotated" : "landscape");
    recipe.rotated = c.rotated;
    Open(Heat(c.rotated ? "heat_r.kv2" : "heat_l.kv2", recipe));
    Print_Single();
    QRectF frame, picture;
    for (const qm::Page_Item& i : Page()) {
      if (i.kind == qm::Page_Item::Kind::Rect && frame.isNull()) frame = i.box;  // drawn first
      if (i.kind == qm::Page_Item::Kind::Picture && i.picture.width() >= 576) picture = i.box;
    }
    ASSERT_FALSE(frame.isNull());
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(frame.contains(picture)) << picture.right() << " > " << frame.right();
    EXPECT_LT(picture.bottom(), frame.bottom() - 200);  // clear of the footer line
    EXPECT_NEAR(picture.width() / picture.height(), c.natural.width() / c.natural.height(), 1e-3);
    // A picture that fits keeps its screen size.
    if (c.natural.width() < frame.width() - 200) {
      EXPECT_EQ(picture.size(), c.natural);
    }
  }
  Expect_No_Reports();
}

TEST_F(Print_Picture, Save_As_Pdf_Proposes_The_Heats_Name_In_The_Export_Folder) {
  recipe.heat_id = QStringLiteral("A-3");
  Open(Heat("heat_1.kv2", recipe));
  // The export folder, chosen as the operator does.
  const QString folder = Tmp("results");
  ASSERT_TRUE(QDir().mkpath(folder));
  dialogs.File_With(folder);
  Mouse_Click(w->output->Lbl_export_folder, Qt::LeftButton);
  ASSERT_EQ(w->output->Lbl_export_folder->toolTip(), folder);

  ASSERT_TRUE(Click_Menu(results, results->menu_form, QStringLiteral("Print results")));
  qm::ui::Form_LCS_preview* preview = w->output->Preview();
  ASSERT_TRUE(preview->isVisible());
  const QString proposed = folder + QStringLiteral("/QM_Result_HeatA_3.pdf");
  dialogs.File_With(proposed);
  Mouse_Click(preview->Cmd_save_pdf, Qt::LeftButton);
  ASSERT_FALSE(dialogs.records().empty());
  const auto& asked = dialogs.records().back();
  EXPECT_EQ(asked.text, QStringLiteral("Save as PDF"));
  EXPECT_EQ(asked.title, proposed);  // the dialog's starting path
  EXPECT_GT(QFileInfo(proposed).size(), 0);
  Expect_No_Reports();
}

}  // namespace
}  // namespace qmtest
