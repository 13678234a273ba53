// "Export after every change" in the real windows: the start list folder
// chosen from "Settings", the LIF file written again after a timing command,
// an override and a correction; an export folder that vanishes is told once
// in the results window, never in a message box, and the next change after
// it comes back writes the file.
#include "main_window_support.h"
#include "platform/settings.h"
#include "platform/trace.h"
#include "results_output/ui/results_output_frames.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

namespace {

class Auto_Export : public qmtest::Main_Window_Test {
 protected:
  void SetUp() override {
    qmtest::Main_Window_Test::SetUp();
    folder_before = qm::Read_Ini_String("Canoe", "export_folder", "");
  }
  // The settings this test changes go back for the tests after it.
  void TearDown() override {
    qm::Write_Ini_String("Canoe", "export_folder", folder_before);
    qm::Write_Ini_String("Canoe", "expformat", "1");
    qm::Write_Ini_String("Settings", "Auto_export", "0");
    qm::Write_Ini_String("Settings", "Startlist_folder", "");
    qmtest::Main_Window_Test::TearDown();
  }
  QString folder_before;
};

QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The lines of the file, split as the format says (no field here holds a
// comma).
QList<QStringList> Lif_Lines(const QString& path) {
  QList<QStringList> out;
  for (const QString& l : QString::fromLatin1(Read(path)).split("\r\n", Qt::SkipEmptyParts))
    out << l.split(',');
  return out;
}

// "m:ss.hh" in ms.
int32_t Ms(const QString& t) {
  const QStringList p = t.split(':');
  return p.size() == 2 ? p[0].toInt() * 60000 + qRound(p[1].toDouble() * 1000) : -1;
}

TEST_F(Auto_Export, LifWrittenAfterEveryChangeAndAVanishedFolderToldOnce) {
  recipe.heat_id = "12-1-3";
  const QString path = Heat("heat_1.kv2", recipe);
  const QString out = Tmp("office");
  const QString lists = Tmp("lists");
  QDir().mkpath(out);
  QDir().mkpath(lists);
  {
    QFile f(lists + "/lynx.evt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("12,1,3,K2 500m\r\n,21,1,Lund,Eva,SWE\r\n,22,2,Berg,Ola,NOR\r\n");
  }
  auto& frames = *w->output;
  // Settings -> "Start list folder", the export folder, LIF and the check
  // item, all with the mouse.
  dialogs.File_With(lists);
  ASSERT_TRUE(qmtest::Click_Menu(w, w->menu_settings, "Start list folder"));
  EXPECT_EQ(qm::Read_Ini_String("Settings", "Startlist_folder", ""), lists);
  dialogs.File_With(out);
  QTest::mouseClick(frames.Lbl_export_folder, Qt::LeftButton);
  EXPECT_EQ(frames.Export().Export_folder, out);
  QTest::mouseClick(frames.Opt_exp_format[2], Qt::LeftButton);
  QTest::mouseClick(frames.Chk_auto_export, Qt::LeftButton);
  EXPECT_TRUE(frames.Chk_auto_export->isChecked());
  EXPECT_EQ(qm::Read_Ini_String("Settings", "Auto_export", "0"), "-1");

  Open(path);
  QCoreApplication::processEvents();
  const QString lif = out + "/012-1-03.lif";
  EXPECT_FALSE(QFile::exists(lif));  // opening a heat changes nothing

  // A timing command.
  while (Field() < 9) Key(Qt::Key_Right);
  Key(Qt::Key_2);
  QCoreApplication::processEvents();
  QList<QStringList> l = Lif_Lines(lif);
  ASSERT_EQ(l.size(), 2) << Read(lif).toStdString();
  EXPECT_EQ(l[0].mid(0, 4), QStringList({"12", "1", "3", "K2 500m"}));
  EXPECT_EQ(l[1].mid(0, 6), QStringList({"1", "22", "2", "Berg", "Ola", "NOR"}));
  EXPECT_EQ(Ms(l[1][6]), Field_Time(recipe, 9) / 10 * 10);

  // An override of that lane.
  while (Field() < 13) Key(Qt::Key_Right);
  dialogs.Answer_With(qm::Answer::OK);
  Key(Qt::Key_2);
  QCoreApplication::processEvents();
  ASSERT_TRUE(dialogs.Texts().contains("Override existing result?"));
  l = Lif_Lines(lif);
  ASSERT_EQ(l.size(), 2);
  EXPECT_EQ(Ms(l[1][6]), Field_Time(recipe, 13) / 10 * 10);

  // A correction typed with Ctrl+K: the times and the start follow.
  dialogs.Input_With(QString("0:01,00"));
  Key(Qt::Key_K, Qt::ControlModifier);
  QCoreApplication::processEvents();
  l = Lif_Lines(lif);
  ASSERT_EQ(l.size(), 2);
  EXPECT_EQ(Ms(l[1][6]), (Field_Time(recipe, 13) - 1000) / 10 * 10);
  const int32_t start = recipe.local_start_ms + 1000;
  EXPECT_EQ(l[0][6], QString::asprintf("%02d:%02d:%02d.%03d", start / 3600000, start / 60000 % 60,
                                       start / 1000 % 60, start % 1000));
  const int messages = static_cast<int>(dialogs.Texts().size());
  EXPECT_TRUE(frames.Lbl_export_status->isVisible());
  EXPECT_TRUE(frames.Lbl_export_status->text().contains(lif));

  // The folder vanishes: two changes, no message box, the status says it.
  const QByteArray kept = Read(lif);
  ASSERT_TRUE(QDir().rename(out, out + "_away"));
  while (Field() < 15) Key(Qt::Key_Right);
  Key(Qt::Key_1);
  QCoreApplication::processEvents();
  const QString told = frames.Lbl_export_status->text();
  EXPECT_TRUE(told.startsWith("Automatic export failed")) << told.toStdString();
  EXPECT_TRUE(told.contains(out));
  while (Field() < 17) Key(Qt::Key_Right);
  Key(Qt::Key_3);
  QCoreApplication::processEvents();
  EXPECT_EQ(frames.Lbl_export_status->text(), told);
  EXPECT_EQ(dialogs.Texts().size(), messages);
  EXPECT_TRUE(frames.Frm_export_mess->isHidden());

  // Back again: the next change writes every result.
  ASSERT_TRUE(QDir().rename(out + "_away", out));
  EXPECT_EQ(Read(lif), kept);
  while (Field() < 19) Key(Qt::Key_Right);
  Key(Qt::Key_4);
  QCoreApplication::processEvents();
  l = Lif_Lines(lif);
  ASSERT_EQ(l.size(), 5) << Read(lif).toStdString();
  EXPECT_EQ(l[1][2], "2");
  EXPECT_EQ(l[2].mid(1, 4), QStringList({"21", "1", "Lund", "Eva"}));
  EXPECT_EQ(l[4][2], "4");
  EXPECT_EQ(Ms(l[4][6]), (Field_Time(recipe, 19) - 1000) / 10 * 10);
  EXPECT_TRUE(frames.Lbl_export_status->text().startsWith("Exported automatically"));
  EXPECT_EQ(dialogs.Texts().size(), messages);
  EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList("012-1-03.lif"));
  Expect_No_Reports();
}

}  // namespace
