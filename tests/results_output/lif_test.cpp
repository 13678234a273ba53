// The LIF result file, byte for byte and read back by a reader of its own,
// with and without a start list; its export command and what the start list
// lacked; the CSV and XML files unchanged beside it.
#include "platform/app_globals.h"
#include "platform/date_time.h"
#include "platform/settings.h"
#include "race_timing/lane_result.h"
#include "race_timing/result_rows.h"
#include "results_output/heat_facts.h"
#include "results_output/lif_export.h"
#include "results_output/results_export.h"
#include "support/test_env.h"
#include "test_heat.h"

#include <QDir>
#include <QFile>

namespace {

QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Times in ms from the heat start, corrected by 1230 ms: lanes 3 and 5 tie
// to the hundredth (82220 and 82226 ms), lane 6 is far behind; one lane of
// each status.
constexpr int32_t Correction = 1230;
struct Heat {
  Heat() { facts.correction_ms = Correction; }
  qm::Heat_Facts facts =
      qmtest::Regatta_Facts(QStringLiteral("/data/heats/Heat12_final.kv2"), QStringLiteral("12"));
  qm::Result_Rows rows =
      qmtest::Ranked_Rows({{3, 83450},
                           {5, 83456},
                           {6, 125000},
                           {1, qm::Status_DSQ},
                           {2, qm::Status_DNS},
                           {4, qm::Status_DNF}},
                          Correction, QStringLiteral("12"), QStringLiteral("12-06-09 10:41"));
};

// The office's start list: UTF-8, a comment, an affiliation with a comma,
// a name with a quote, lane 4 empty, and one line that does not parse.
const QByteArray Evt =
    "; Sj\xC3\xB6\xC3\xA5 Regatta\r\n"
    "12,1,1,\"Men K1 200m, Final A\"\r\n"
    ",101,3,Nilsson,\xC3\x85ke,\"Kanot, Sj\xC3\xB6\xC3\xA5\"\r\n"
    ",102,5,\"O\"\"Brien\",Sean,IRL\r\n"
    ",103,6,Berg,Ola,NOR\r\n"
    ",104,1,Dupont,Luc,FRA\r\n"
    ",105,x,Broken,Lane,GER\r\n"
    ",106,2,Weiss,Jan,GER\r\n"
    "12,1,2,Men K1 200m Final B\r\n"
    ",201,3,Other,Heat,SWE\r\n";

// A reader of the file as the format describes it, written apart from the
// writer: comma-separated fields, double quotes around a field with a comma.
QStringList Fields(const QString& line) {
  QStringList out;
  QString f;
  bool q = false;
  for (int i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    if (q && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      f += '"';
      ++i;
    } else if (c == '"') {
      q = !q;
    } else if (c == ',' && !q) {
      out << f;
      f.clear();
    } else {
      f += c;
    }
  }
  out << f;
  return out;
}
// "m:ss.hh" or "h:mm:ss.hh" in ms.
int64_t Ms(const QString& t) {
  const QStringList p = t.split(':');
  int64_t ms = 0;
  for (int i = 0; i + 1 < p.size(); ++i) ms = ms * 60 + p[i].toInt();
  return ms * 60000 + static_cast<int64_t>(p.last().toDouble() * 1000 + 0.5);
}

class Lif_Test : public qmtest::Test {
 protected:
  void SetUp() override {
    qmtest::Test::SetUp();
    out = Tmp("results");
    lists = Tmp("lists");
    QDir().mkpath(out);
    QDir().mkpath(lists);
    x.Export_folder = out;
    x.Opt_exp_format = qm::Export_Format::LIF;
    qm::Write_Ini_String("Settings", "Time_decimals", "2");
    qm::app().Export_event_name.clear();
  }
  Heat heat;
  qm::Results_Export x;
  QString out, lists;
};

TEST_F(Lif_Test, FileWithoutStartListIsByteForByteTheLayout) {
  qm::Write_Ini_String("Settings", "Startlist_folder", "");
  ASSERT_TRUE(x.Cmd_export_Click(false, heat.facts, heat.rows));
  EXPECT_EQ(x.Last_export_file, out + "/012-1-01.lif");
  const QByteArray expected =
      "12,1,1,Sj\xF6\xE5 Regatta,,,10:46:34.230\r\n"
      "1,,3,,,,1:22.22,,1:22.22,,,,,,\r\n"
      "2,,5,,,,1:22.22,,0:00.00,,,,,,\r\n"
      "3,,6,,,,2:03.77,,0:41.55,,,,,,\r\n"
      "DQ,,1,,,,,,,,,,,,\r\n"
      "DNS,,2,,,,,,,,,,,,\r\n"
      "DNF,,4,,,,,,,,,,,,\r\n";
  EXPECT_EQ(Read(x.Last_export_file), expected);
  EXPECT_EQ(x.Text_export_mess, "Exported results to file:\r\n" + x.Last_export_file);
  EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList("012-1-01.lif"));
  Expect_No_Reports();
}

TEST_F(Lif_Test, FileWithStartListIsByteForByteAndReadsBack) {
  Write(lists + "/lynx.evt", Evt);
  qm::Write_Ini_String("Settings", "Startlist_folder", lists);
  ASSERT_TRUE(x.Cmd_export_Click(false, heat.facts, heat.rows));
  const QByteArray bytes = Read(out + "/012-1-01.lif");
  const QByteArray expected =
      "12,1,1,\"Men K1 200m, Final A\",,,10:46:34.230\r\n"
      "1,101,3,Nilsson,\xC3\x85ke,\"Kanot, Sj\xC3\xB6\xC3\xA5\",1:22.22,,1:22.22,,,,,,\r\n"
      "2,102,5,\"O\"\"Brien\",Sean,IRL,1:22.22,,0:00.00,,,,,,\r\n"
      "3,103,6,Berg,Ola,NOR,2:03.77,,0:41.55,,,,,,\r\n"
      "DQ,104,1,Dupont,Luc,FRA,,,,,,,,,\r\n"
      "DNS,106,2,Weiss,Jan,GER,,,,,,,,,\r\n"
      "DNF,,4,,,,,,,,,,,,\r\n";
  EXPECT_EQ(bytes, expected);
  // The broken line is named in the export message.
  EXPECT_TRUE(x.Text_export_mess.contains("lynx.evt line 7")) << x.Text_export_mess.toStdString();

  // Read back as the office would: the truth is the heat's stored times.
  const QStringList lines = QString::fromUtf8(bytes).split("\r\n", Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 7);
  const QStringList head = Fields(lines[0]);
  EXPECT_EQ(head.mid(0, 4), QStringList({"12", "1", "1", "Men K1 200m, Final A"}));
  EXPECT_EQ(Ms(head[6]), heat.facts.start_local_ms + Correction);
  struct Want {
    const char* place;
    const char* id;
    int lane;
    const char* last;
    const char* first;
    int32_t stored;  // 0: a status, no time
  };
  const Want want[] = {
      {"1", "101", 3, "Nilsson", "Åke", 83450}, {"2", "102", 5, "O\"Brien", "Sean", 83456},
      {"3", "103", 6, "Berg", "Ola", 125000},   {"DQ", "104", 1, "Dupont", "Luc", 0},
      {"DNS", "106", 2, "Weiss", "Jan", 0},     {"DNF", "", 4, "", "", 0}};
  int64_t ahead = 0;
  for (int i = 0; i < 6; ++i) {
    const QStringList f = Fields(lines[i + 1]);
    ASSERT_EQ(f.size(), 15) << lines[i + 1].toStdString();
    const Want& w = want[i];
    EXPECT_EQ(f[0], w.place);
    EXPECT_EQ(f[1], w.id);
    EXPECT_EQ(f[2].toInt(), w.lane);
    EXPECT_EQ(f[3], QString::fromUtf8(w.last));
    EXPECT_EQ(f[4], QString::fromUtf8(w.first));
    if (w.stored == 0) {
      EXPECT_EQ(f[6], "");
      EXPECT_EQ(f[8], "");
      continue;
    }
    const int64_t shown = (w.stored - Correction) / 10 * 10;  // hundredths, truncated
    EXPECT_EQ(Ms(f[6]), shown) << f[6].toStdString();
    EXPECT_EQ(Ms(f[8]), shown - ahead) << f[8].toStdString();
    ahead = shown;
  }
}

TEST_F(Lif_Test, TimesNamesAndThousandths) {
  struct Case {
    int64_t ms;
    int decimals;
    const char* text;
  };
  const Case cases[] = {{83456, 2, "1:23.45"},      {45120, 2, "0:45.12"},
                        {3723450, 2, "1:02:03.45"}, {83456, 3, "1:23.456"},
                        {5, 3, "0:00.005"},         {-500, 2, "-0:00.50"},
                        {600000, 2, "10:00.00"},    {3600000, 3, "1:00:00.000"}};
  for (const Case& c : cases) EXPECT_EQ(qm::Lif_Time_Text(c.ms, c.decimals), c.text) << c.ms;
  EXPECT_EQ(qm::Lif_File_Name({12, 1, 1}), "012-1-01.lif");
  EXPECT_EQ(qm::Lif_File_Name({7, 2, 10}), "007-2-10.lif");
  EXPECT_EQ(qm::Lif_File_Name({1234, 3, 2}), "1234-3-02.lif");

  // Time_decimals 3: thousandths, the tie parted by 6 ms.
  qm::Write_Ini_String("Settings", "Time_decimals", "3");
  const qm::Lif_Export lif = qm::Make_Lif_Export(out, "", heat.facts, heat.rows, 3);
  const QList<QByteArray> lines = lif.bytes.split('\n');
  EXPECT_EQ(lines[1], "1,,3,,,,1:22.220,,1:22.220,,,,,,\r");
  EXPECT_EQ(lines[2], "2,,5,,,,1:22.226,,0:00.006,,,,,,\r");
}

TEST_F(Lif_Test, HeatFoundByEventNameUnmatchedAndRefused) {
  Write(lists + "/lynx.evt", Evt);
  qm::Write_Ini_String("Settings", "Startlist_folder", lists);
  // A heat ID that is an event name takes the numbers of that event.
  heat.facts.heat_id = "Men K1 200m Final B";
  ASSERT_TRUE(x.Cmd_export_Click(false, heat.facts, heat.rows));
  EXPECT_EQ(x.Last_export_file, out + "/012-1-02.lif");
  EXPECT_TRUE(Read(x.Last_export_file).startsWith("12,1,2,Men K1 200m Final B,,,"));
  EXPECT_TRUE(Read(x.Last_export_file).contains("\r\n1,201,3,Other,Heat,SWE,"));

  // A heat the start list does not hold: written without names, and said.
  heat.facts.heat_id = "12-3";
  ASSERT_TRUE(x.Cmd_export_Click(false, heat.facts, heat.rows));
  EXPECT_EQ(x.Last_export_file, out + "/012-3-01.lif");
  EXPECT_TRUE(Read(x.Last_export_file).startsWith("12,3,1,Sj\xC3\xB6\xC3\xA5 Regatta,,,"));
  EXPECT_TRUE(Read(x.Last_export_file).contains("\r\n1,,3,,,,1:22.22,"));
  EXPECT_TRUE(x.Text_export_mess.contains("Heat 12-3 is not in the start list"));

  // Neither numbers nor an event's name: nothing to name the file by.
  const QStringList before = QDir(out).entryList(QDir::Files | QDir::Hidden);
  heat.facts.heat_id = "H7";
  EXPECT_FALSE(x.Cmd_export_Click(false, heat.facts, heat.rows));
  ASSERT_EQ(dialogs.Texts().size(), 1);
  EXPECT_TRUE(dialogs.Texts()[0].startsWith("No event number for heat ID \"H7\""));
  EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), before);

  // Nothing ranked, as for CSV.
  heat.facts.heat_id = "12";
  EXPECT_FALSE(x.Cmd_export_Click(false, heat.facts, qm::Result_Rows{}));
  EXPECT_EQ(dialogs.Texts().last(), "Nothing to export!");
  Expect_No_Reports();
}

// The CSV and XML files are what they were, whichever road writes them.
TEST_F(Lif_Test, CsvAndXmlFilesUnchangedByHandAndAfterEveryChange) {
  Write(lists + "/lynx.evt", Evt);
  qm::Write_Ini_String("Settings", "Startlist_folder", lists);
  Heat csv_heat;  // the CSV file's own heat, corrected by one second
  csv_heat.facts.correction_ms = 1000;
  csv_heat.rows = qmtest::Ranked_Rows({{3, 83450},
                                       {5, 84020},
                                       {6, 125000},
                                       {1, qm::Status_DSQ},
                                       {2, qm::Status_DNS},
                                       {4, qm::Status_DNF}},
                                      1000, "12", "12-06-09 10:41");
  const QByteArray host = qm::app().Computer_Name.toLatin1();
  const QByteArray expected_csv =
      "Sj\xF6\xE5 Regatta;12;2012-06-09 10:41;10:46:33;2012-06-09 10:52:10;" + host +
      "\r\n"
      "1;3;01:22,45;+0,00\r\n"
      "2;5;01:23,02;+0,57\r\n"
      "3;6;02:04,00;+41,55\r\n"
      "4;1;DSQ\r\n"
      "5;2;DNS\r\n"
      "6;4;DNF\r\n"
      "end\r\n";
  const QString csv = out + "/QM_Result_Heat12.csv";
  x.Opt_exp_format = qm::Export_Format::CSV;
  ASSERT_TRUE(x.Cmd_export_Click(false, csv_heat.facts, csv_heat.rows));
  EXPECT_EQ(Read(csv), expected_csv);
  QFile::remove(csv);
  x.Auto_export = true;
  ASSERT_TRUE(x.Auto_Export(csv_heat.facts, csv_heat.rows));
  EXPECT_EQ(Read(csv), expected_csv);

  const qm::Fixed_Now now(QDateTime(QDate(2012, 6, 9), QTime(10, 53)));
  x.Opt_exp_format = qm::Export_Format::XML;
  const QString xml = out + "/QM_Result_Heat12.xml";
  ASSERT_TRUE(x.Cmd_export_Click(false, csv_heat.facts, csv_heat.rows));
  const QByteArray by_hand = Read(xml);
  ASSERT_FALSE(by_hand.isEmpty());
  QFile::remove(xml);
  ASSERT_TRUE(x.Auto_Export(csv_heat.facts, csv_heat.rows));
  EXPECT_EQ(Read(xml), by_hand);
  EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden),
            QStringList({"QM_Result_Heat12.csv", "QM_Result_Heat12.xml"}));
  Expect_No_Reports();
}

}  // namespace
