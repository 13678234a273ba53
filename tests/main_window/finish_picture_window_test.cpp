// "Save finish picture" in the results window's "Form" menu, through the
// real windows: the field on show while nothing is timed, the finish strip
// once lanes are timed, the ranking read back by the exiv2 tool.
#include "main_window_support.h"

#include "results_output/ui/results_output_frames.h"
#include "support/run_program.h"

#include <QFileInfo>
#include <QImage>
#include <QPlainTextEdit>

namespace qmtest {
namespace {

QString Exiv2_Value(const QString& jpeg, const char* key) {
  const Run_Result r =
      Run_Program(QStringLiteral("exiv2"), {QStringLiteral("-q"), QStringLiteral("-K"),
                                            QString::fromLatin1(key), QStringLiteral("-Pv"), jpeg});
  EXPECT_NE(r.status, -1) << key;
  QString v = QString::fromUtf8(r.out);
  if (v.endsWith(QLatin1Char('\n'))) v.chop(1);
  return v;
}

// "mm:ss,hh" of a time below an hour, truncated.
QString Shown_Time(int32_t ms) {
  return QStringLiteral("%1:%2,%3")
      .arg(ms / 60000, 2, 10, QLatin1Char('0'))
      .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
      .arg(ms % 1000 / 10, 2, 10, QLatin1Char('0'));
}

using Finish_Picture_Window = Main_Window_Test;

TEST_F(Finish_Picture_Window, Field_On_Show_Then_Strip_With_The_Ranking) {
  Open(Heat("heat_1.kv2", recipe));
  const QString untimed = Tmp("untimed.jpg");
  dialogs.File_With(untimed);
  ASSERT_TRUE(Click_Menu(results, results->menu_form, QStringLiteral("Save finish picture")));
  const auto& asked = dialogs.records().back();
  EXPECT_EQ(asked.kind, qm::Scripted_Dialogs::Record::Kind::File);
  EXPECT_EQ(asked.text, QStringLiteral("Save finish picture"));
  ASSERT_TRUE(QFileInfo::exists(untimed));
  // Nothing timed: the field on show, the rotated box.
  EXPECT_EQ(QImage(untimed, "JPG").size(), QSize(576, 720));
  EXPECT_EQ(Exiv2_Value(untimed, "Iptc.Application2.Caption"), QString());
  EXPECT_EQ(Exiv2_Value(untimed, "Iptc.Application2.Headline"), QStringLiteral("10:46:33.000"));
  EXPECT_TRUE(w->output->Text_export_mess->toPlainText().endsWith(untimed));

  for (int i = 0; i < 4; ++i) Key(Qt::Key_Right);
  Key(Qt::Key_2);
  for (int i = 0; i < 2; ++i) Key(Qt::Key_Right);
  Key(Qt::Key_1);
  ASSERT_EQ(Result_Of(2), Field_Time(recipe, 5));
  ASSERT_EQ(Result_Of(1), Field_Time(recipe, 7));

  const QString timed = Tmp("timed");  // no suffix: ".jpg" is added
  dialogs.File_With(timed);
  ASSERT_TRUE(Click_Menu(results, results->menu_form, QStringLiteral("Save finish picture")));
  const QString jpg = timed + QStringLiteral(".jpg");
  ASSERT_TRUE(QFileInfo::exists(jpg));
  // The strip around the finish: wider than high, unlike the rotated field.
  const QImage strip(jpg, "JPG");
  ASSERT_FALSE(strip.isNull());
  EXPECT_GT(strip.width(), strip.height());
  EXPECT_EQ(Exiv2_Value(jpg, "Iptc.Application2.Caption"),
            QStringLiteral("1;;2;;;;%1\n2;;1;;;;%2")
                .arg(Shown_Time(Field_Time(recipe, 5)), Shown_Time(Field_Time(recipe, 7))));
  EXPECT_EQ(Exiv2_Value(jpg, "Xmp.photoshop.Headline"), QStringLiteral("10:46:33.000"));
  EXPECT_EQ(w->output->Text_export_mess->toPlainText(),
            QStringLiteral("Saved finish picture to file:\n") + jpg);

  // Cancelled: nothing written, no report.
  const size_t asked_before = dialogs.records().size();
  ASSERT_TRUE(Click_Menu(results, results->menu_form, QStringLiteral("Save finish picture")));
  EXPECT_EQ(dialogs.records().size(), asked_before + 1);
  Expect_No_Reports();
}

}  // namespace
}  // namespace qmtest
