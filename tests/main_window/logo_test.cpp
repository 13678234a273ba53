// "Settings" -> "Select Logo file": the chosen picture is the event logo of
// the main window's logo box (in proportion) and of the printed sheets;
// without one the box is hidden.
#include "main_window_support.h"

#include "platform/settings.h"
#include "results_output/printing.h"
#include "results_output/ui/results_output_frames.h"

#include <QImage>
#include <QLabel>
#include <QPainter>

namespace {

using Main_Window = qmtest::Main_Window_Test;

TEST_F(Main_Window, Select_Logo_File_Shows_The_Logo_In_Proportion_And_Cancel_Removes_It) {
  // No logo chosen: the box is hidden.
  EXPECT_FALSE(w->Picture_logo->isVisible());

  // A 400 x 100 logo: red left half, blue right half.
  QImage logo(400, 100, QImage::Format_RGB32);
  logo.fill(Qt::red);
  QPainter(&logo).fillRect(200, 0, 200, 100, Qt::blue);
  const QString path = Tmp("event_logo.bmp");
  ASSERT_TRUE(logo.save(path));

  dialogs.File_With(path);
  ASSERT_TRUE(qmtest::Click_Menu(w, w->menu_settings, QStringLiteral("Select Logo file")));
  ASSERT_EQ(dialogs.records().size(), 1u);
  EXPECT_EQ(dialogs.records()[0].text, QStringLiteral("Select Logo File"));
  EXPECT_EQ(qm::Read_Ini_String("Canoe", "event_logo", ""), path);

  // The box is 1815 x 750 twips = 121 x 50 pixels: scale min(121/400,
  // 50/100) gives 121 x 30, not the box stretched.
  ASSERT_TRUE(w->Picture_logo->isVisible());
  const QPixmap shown = w->Picture_logo->pixmap();
  EXPECT_EQ(shown.size(), QSize(121, 30));
  const QImage img = shown.toImage();
  EXPECT_EQ(QColor(img.pixel(30, 15)), QColor(Qt::red));
  EXPECT_EQ(QColor(img.pixel(90, 15)), QColor(Qt::blue));
  // The printed sheets carry it too.
  EXPECT_EQ(set->output->Printer().Event_logo.size(), QSize(400, 100));

  // Cancel: the logo is gone, and so is the setting.
  dialogs.Clear();
  ASSERT_TRUE(qmtest::Click_Menu(w, w->menu_settings, QStringLiteral("Select Logo file")));
  EXPECT_EQ(qm::Read_Ini_String("Canoe", "event_logo", ""), QStringLiteral("N/A"));
  EXPECT_FALSE(w->Picture_logo->isVisible());
  EXPECT_TRUE(set->output->Printer().Event_logo.isNull());
  Expect_No_Reports();
}

}  // namespace
