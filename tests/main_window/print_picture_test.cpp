// Printed pictures from the results window's "Form" menu, through the real
// windows: what the page says about the picture and where it lies on it.
#include "main_window_support.h"

#include "race_timing/mill_time.h"
#include "results_output/print_page.h"
#include "results_output/ui/form_lcs_preview.h"
#include "results_output/ui/results_output_frames.h"

#include <QLabel>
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

}  // namespace
}  // namespace qmtest
