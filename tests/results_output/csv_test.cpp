// The CSV result file, byte for byte, its name rules and the export command.
#include "platform/app_globals.h"
#include "race_timing/lane.h"
#include "race_timing/lane_result.h"
#include "race_timing/result_rows.h"
#include "results_output/csv_export.h"
#include "results_output/heat_facts.h"
#include "results_output/result_file.h"
#include "results_output/results_export.h"
#include "support/test_env.h"
#include "test_heat.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// A heat with three timed lanes, a start correction of one second and each
// status; the event name carries Latin-1 letters.
struct Heat {
  // Facts for heat "12"; the event name, date and times in the expected file come from
  // Regatta_Facts.
  qm::Heat_Facts facts =
      qmtest::Regatta_Facts(QStringLiteral("/data/heats/Heat12_final.kv2"), QStringLiteral("12"));
  // With the 1000 ms start correction taken off, 83450 ms becomes 82450 (01:22,45), 84020 becomes
  // 83020 (01:23,02) and 125000 becomes 124000 (02:04,00). The deltas to the first are 0,57 and
  // 41,55.
  qm::Result_Rows rows =
      qmtest::Ranked_Rows({{3, 83450},
                           {5, 84020},
                           {6, 125000},
                           {1, qm::Status_DSQ},
                           {2, qm::Status_DNS},
                           {4, qm::Status_DNF}},
                          1000, QStringLiteral("12"), QStringLiteral("12-06-09 10:41"));
};

QByteArray Read(const QString& path) {
  QFile f(path);
  // An unreadable or missing file yields an empty array.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class Csv_Test : public qmtest::Test {
 protected:
  void SetUp() override {
    qmtest::Test::SetUp();
    // Each test exports into its own temporary folder. The event name is cleared so that the
    // export is seen to set it.
    x.Export_folder = tmp.path();
    qm::app().Export_event_name.clear();
  }
  Heat heat;
  qm::Results_Export x;
};

TEST_F(Csv_Test, FileIsByteForByteTheLayout) {
  const QByteArray host = qm::app().Computer_Name.toLatin1();
  // Fields are separated by ";" and lines end in CRLF. The event name is written in Latin-1 bytes,
  // the date "12-06-09" becomes 2012-06-09, statuses have no time or delta, and the file closes
  // with "end".
  const QByteArray expected =
      "Sj\xF6\xE5 Regatta;12;2012-06-09 10:41;10:46:33;2012-06-09 10:52:10;" + host +
      "\r\n"
      "1;3;01:22,45;+0,00\r\n"
      "2;5;01:23,02;+0,57\r\n"
      "3;6;02:04,00;+41,55\r\n"
      "4;1;DSQ\r\n"
      "5;2;DNS\r\n"
      "6;4;DNF\r\n"
      "end\r\n";
  ASSERT_TRUE(x.Export_CSV_file(heat.facts, heat.rows));
  // The default name is QM_Result_Heat followed by the heat, placed in Export_folder.
  EXPECT_EQ(x.Last_export_file, tmp.path() + QStringLiteral("/QM_Result_Heat12.csv"));
  EXPECT_EQ(Read(x.Last_export_file), expected);
  EXPECT_EQ(qm::app().Export_event_name, heat.facts.event_name);
  // Nothing but the file is left in the folder (no temporary file).
  EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList(QStringLiteral("QM_Result_Heat12.csv")));
  // A successful export shows its message with the full path of the file.
  EXPECT_TRUE(x.Frm_export_mess_visible);
  EXPECT_EQ(x.Text_export_mess,
            QStringLiteral("Exported results to file:\r\n") + x.Last_export_file);
  Expect_No_Reports();
}

TEST_F(Csv_Test, HeaderDateAndStartRules) {
  struct Case {
    const char* date;
    int32_t start;
    const char* date_out;
    const char* start_out;
  };
  // 38793000 ms is 10 h 46 min 33 s, giving "10:46:33"; 32703000 ms is 9 h 05 min 03 s. A
  // two-digit date gets "20" in front of its year.
  const Case cases[] = {
      {"12-06-09", 38793000, "2012-06-09", "10:46:33"},
      {"2012-06-09", 38793000, "2012-06-09", "10:46:33"},
      {"", 0, "20", "00:00,00"},
      {"09-06-14", 32703000, "2009-06-14", "9:05:03,"},  // before 10:00
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qm::Export_Date_Text(QString::fromUtf8(c.date)), QString::fromUtf8(c.date_out));
    EXPECT_EQ(qm::Export_Heat_Start_Text(c.start), QString::fromUtf8(c.start_out)) << c.start;
  }
  // A character beyond Latin-1 is kept as a reference, not lost.
  heat.facts.event_name = QStringLiteral("Račice");
  // Csv_Bytes builds the file contents without writing. č is U+010D, i.e. 269, so it becomes
  // &#269;.
  const QByteArray b = qm::Csv_Bytes(heat.facts, heat.rows, heat.facts.event_name, "pc");
  EXPECT_TRUE(b.startsWith("Ra&#269;ice;12;")) << b.toStdString();
}

TEST_F(Csv_Test, NameRules) {
  struct Case {
    const char* folder;
    const char* heat;
    const char* alternative;
    const char* path;
  };
  // In the heat part, "-", ":", ",", "/" and tab become "_", while the folder is used as given,
  // including a trailing slash that doubles. An alternative name replaces the whole default name.
  const Case cases[] = {
      {"/srv/Results", "12", "", "/srv/Results/QM_Result_Heat12.csv"},
      {"/srv/results-2026,a:b", "A-3", "", "/srv/results-2026,a:b/QM_Result_HeatA_3.csv"},
      {"/srv/r", "1:2,3-4", "", "/srv/r/QM_Result_Heat1_2_3_4.csv"},
      {"/srv/r/", "12", "", "/srv/r//QM_Result_Heat12.csv"},
      {"/srv/r", "12", "Final A", "/srv/r/Final A.csv"},
      {"/srv/r", "a/b\tc", "", "/srv/r/QM_Result_Heata_b_c.csv"},
  };
  for (const Case& c : cases) {
    QString alt = QString::fromUtf8(c.alternative);
    EXPECT_EQ(qm::Csv_Export_Path(QString::fromUtf8(c.folder), QString::fromUtf8(c.heat), alt),
              QString::fromUtf8(c.path));
    EXPECT_TRUE(alt.isEmpty());  // used once
  }
  // Names that would leave the folder are refused with a report.
  const char* refused[][2] = {{"../../etc/x", ""}, {"12", "/etc/passwd"}, {"12", "a/../../b"}};
  for (const auto& r : refused) {
    QString alt = QString::fromUtf8(r[1]);
    // Trapped returns the fallback "refused" when the call fails, and each refusal leaves one
    // report, hence three below.
    const QString p = qm::Trapped(QStringLiteral("t"), QStringLiteral("refused"), [&] {
      return qm::Csv_Export_Path(QStringLiteral("/srv/r"), QString::fromUtf8(r[0]), alt);
    });
    EXPECT_EQ(p, QStringLiteral("refused")) << r[0] << " " << r[1];
  }
  EXPECT_EQ(reports.size(), 3u);
}

TEST_F(Csv_Test, RefusedName_IsReportedAndNothingIsWritten) {
  // A heat ID with "/" stays inside the folder once made safe; a typed name
  // that climbs out of it is refused.
  heat.rows.Lbl_heat = QStringLiteral("../x");
  ASSERT_TRUE(x.Export_CSV_file(heat.facts, heat.rows));
  // The slash of "../x" becomes "_", giving ".._x", a name inside the folder.
  EXPECT_EQ(x.Last_export_file, tmp.path() + QStringLiteral("/QM_Result_Heat.._x.csv"));
  QFile::remove(x.Last_export_file);
  x.Alternative_export_name = QStringLiteral("../escape");
  // The typed "../escape" is refused. The earlier file was removed above, so the empty folder
  // shows that nothing new was written, not even a temporary.
  EXPECT_FALSE(x.Export_CSV_file(heat.facts, heat.rows));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].errproc, QStringLiteral("Export_CSV_file of Form frm_kanot_2"));
  EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
  EXPECT_FALSE(QFileInfo::exists(QFileInfo(tmp.path()).path() + "/escape.csv"));
}

TEST_F(Csv_Test, RefusalsLeaveFilesAsTheyWere) {
  // Read-only target: refused, kept.
  const QString target = tmp.path() + QStringLiteral("/QM_Result_Heat12.csv");
  {
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
  }
  ::chmod(target.toLocal8Bit().constData(), 0444);
  EXPECT_FALSE(x.Export_CSV_file(heat.facts, heat.rows));
  EXPECT_EQ(Read(target), QByteArray("old"));
  EXPECT_EQ(dialogs.Texts(), QStringList(QStringLiteral("A write-protected file already exists!")));
  ::chmod(target.toLocal8Bit().constData(), 0644);
  // Writable: overwritten without a question.
  dialogs.Clear();
  EXPECT_TRUE(x.Export_CSV_file(heat.facts, heat.rows));
  EXPECT_TRUE(Read(target).startsWith("Sj\xF6"));

  dialogs.Clear();
  qm::Result_Rows empty;
  // No rows and then a missing folder are each refused with their own dialog. Both texts are
  // collected because the dialogs are not cleared between the two calls.
  EXPECT_FALSE(x.Export_CSV_file(heat.facts, empty));
  x.Export_folder = Tmp("missing");
  EXPECT_FALSE(x.Export_CSV_file(heat.facts, heat.rows));
  EXPECT_EQ(dialogs.Texts(), QStringList({QStringLiteral("Nothing to export!"),
                                          "Can't find export folder!\r\n" + Tmp("missing")}));
  Expect_No_Reports();
}

TEST_F(Csv_Test, ExportCommandWithAlternativeNameAndFormats) {
  // Alt held: the typed name once; the prompt proposes "Heat" + the heat.
  dialogs.Input_With(QStringLiteral("Final A"));
  // The first argument true stands for Alt held; the typed name is used for this one export only.
  EXPECT_TRUE(x.Cmd_export_Click(true, heat.facts, heat.rows));
  EXPECT_EQ(dialogs.records()[0].text, QStringLiteral("Give alternative export file name"));
  EXPECT_EQ(dialogs.records()[0].title, QStringLiteral("Enter filename"));
  EXPECT_TRUE(QFileInfo::exists(tmp.path() + QStringLiteral("/Final A.csv")));
  EXPECT_TRUE(x.Cmd_export_Click(false, heat.facts, heat.rows));
  EXPECT_EQ(x.Last_export_file, tmp.path() + QStringLiteral("/QM_Result_Heat12.csv"));

  // The XML format ignores the typed name, which stays for the next CSV.
  x.Opt_exp_format_Click(2);
  dialogs.Input_With(QStringLiteral("Kept"));
  EXPECT_TRUE(x.Cmd_export_Click(true, heat.facts, heat.rows));
  EXPECT_EQ(x.Last_export_file, tmp.path() + QStringLiteral("/QM_Result_Heat12.xml"));
  EXPECT_EQ(x.Alternative_export_name, QStringLiteral("Kept"));
  x.Load_Export_format();
  EXPECT_EQ(x.Opt_exp_format, qm::Export_Format::XML);
  x.Opt_exp_format_Click(1);
  // Back on format 1 (CSV), the name kept from the XML export is used even though Alt is not held.
  EXPECT_TRUE(x.Cmd_export_Click(false, heat.facts, heat.rows));
  EXPECT_EQ(x.Last_export_file, tmp.path() + QStringLiteral("/Kept.csv"));

  // A missing folder stops the command before anything is written.
  dialogs.Clear();
  x.Export_folder = Tmp("nowhere");
  EXPECT_FALSE(x.Cmd_export_Click(false, heat.facts, heat.rows));
  EXPECT_EQ(dialogs.Texts(),
            QStringList(QStringLiteral("Result export folder not found!\r\n") + Tmp("nowhere")));
  Expect_No_Reports();
}

TEST_F(Csv_Test, AnExportFolderGoneSinceSetUpIsNamedAndWorksOnceBack) {
  const QString folder = Tmp("results");
  ASSERT_TRUE(QDir().mkdir(folder));
  x.Export_folder = folder;
  // The folder is renamed away after being set, so the export command finds it gone and writes
  // nothing.
  ASSERT_TRUE(QDir().rename(folder, Tmp("unmounted")));
  EXPECT_FALSE(x.Cmd_export_Click(false, heat.facts, heat.rows));
  EXPECT_EQ(dialogs.Texts(), QStringList("Result export folder not found!\r\n" + folder));
  EXPECT_TRUE(QDir(Tmp("unmounted")).entryList(QDir::Files | QDir::Hidden).isEmpty());
  EXPECT_FALSE(QFileInfo::exists(folder));
  // Gone between the check and the write: the write layer names it.
  EXPECT_THROW(qm::Write_Result_File(folder + "/QM_Result_Heat12.csv", "x"), qm::Failure);
  EXPECT_FALSE(QFileInfo::exists(folder));
  ASSERT_TRUE(QDir().rename(Tmp("unmounted"), folder));
  dialogs.Clear();
  // With the folder back under its old name, the same command succeeds, and the folder holds only
  // the result file.
  EXPECT_TRUE(x.Cmd_export_Click(false, heat.facts, heat.rows));
  EXPECT_EQ(x.Last_export_file, folder + "/QM_Result_Heat12.csv");
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
            QStringList("QM_Result_Heat12.csv"));
  Expect_No_Reports();
}

TEST_F(Csv_Test, TemporariesLeftByACrashGoWithTheNextExportIntoTheFolder) {
  // Writes a partial file and sets its modification time seconds_old in the past.
  const auto touch = [&](const QString& name, int seconds_old) {
    const QString p = tmp.path() + "/" + name;
    QFile f(p);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("half a file");
    f.close();
    EXPECT_TRUE(f.open(QIODevice::ReadWrite));
    EXPECT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-seconds_old),
                              QFileDevice::FileModificationTime));
    return p;
  };
  // An hour beyond Stale_Temp_Seconds counts as left by a crash.
  const int stale = qm::Stale_Temp_Seconds + 3600;
  const QString crashed_csv = touch(".QM_Result_Heat12.csv.part", stale);
  const QString crashed_xml = touch(".QM_Result_Heat3.xml.part", stale);
  // Another station's write in progress on a shared folder, and a file of
  // somebody else's: both stay.
  const QString in_progress = touch(".QM_Result_Heat4.csv.part", 0);
  const QString foreign = touch(".notes.part", stale);
  // Only stale temporaries named like result files are removed; the fresh one and the foreign
  // .part file stay.
  EXPECT_TRUE(x.Export_CSV_file(heat.facts, heat.rows));
  EXPECT_FALSE(QFileInfo::exists(crashed_csv));
  EXPECT_FALSE(QFileInfo::exists(crashed_xml));
  EXPECT_TRUE(QFileInfo::exists(in_progress));
  EXPECT_TRUE(QFileInfo::exists(foreign));
  EXPECT_TRUE(Read(tmp.path() + "/QM_Result_Heat12.csv").startsWith("Sj\xF6"));
  Expect_No_Reports();
}

TEST_F(Csv_Test, FailedWriteKeepsThePreviousFile) {
  // The target's name is taken by a folder: the write fails and is reported;
  // no temporary file is left behind.
  QDir().mkpath(tmp.path() + QStringLiteral("/QM_Result_Heat12.csv"));
  // A folder with the target's name makes the write fail, so the export returns false with one
  // report.
  EXPECT_FALSE(x.Export_CSV_file(heat.facts, heat.rows));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].errproc, QStringLiteral("Export_CSV_file of Form frm_kanot_2"));
  EXPECT_FALSE(QFileInfo::exists(qm::Result_Temp_Path(tmp.path() + "/QM_Result_Heat12.csv")));
  // The temporary sits beside the target, named with a leading dot and a .part suffix.
  EXPECT_EQ(qm::Result_Temp_Path(QStringLiteral("/r/QM_Result_Heat12.csv")),
            QStringLiteral("/r/.QM_Result_Heat12.csv.part"));
}

}  // namespace
