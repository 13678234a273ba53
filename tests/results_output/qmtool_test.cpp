// qmtool export and print, each in its own process, on a KV2 file written by
// our own writer.
#include "fixtures/kv_fixtures.h"
#include "platform/settings.h"
#include "support/run_program.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

using qmtest::Qmtool;
using qmtest::Run_Result;

// Returns the whole file, or an empty array when it cannot be opened, so a missing output file
// fails the content checks that follow instead of stopping the test.
QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test gets a fresh KV2 file with ten frames and six lanes in its temporary folder, plus an
// existing but empty "out" folder to export into.
class Qmtool_Output_Test : public qmtest::Test {
 protected:
  void SetUp() override {
    qmtest::Test::SetUp();
    qmtest::KV2_Options o;
    o.frames = 10;
    o.lanes = 6;
    // A failed write is a fatal failure in SetUp, so the test body does not run against a
    // half-written file.
    w = qmtest::Make_KV2(Tmp("Final_Heat2_0001.kv2"), o);
    ASSERT_TRUE(w.ok);
    out = Tmp("out");
    QDir().mkpath(out);
  }
  // Sets results through separate qmtool runs. Lanes 4, 2 and 1 get finish fields 7, 9 and 12, and
  // lane 5 gets a DSQ status. That gives three timed lanes, with lane 4 placed first because its
  // field is earliest, and the disqualified lane placed fourth.
  void Time_Lanes() {
    for (const auto& [lane, field] : {std::pair{"4", "7"}, {"2", "9"}, {"1", "12"}})
      ASSERT_EQ(Qmtool({"set-result", w.path, "--lane", lane, "--field", field}).status, 0);
    ASSERT_EQ(Qmtool({"set-result", w.path, "--lane", "5", "--status", "DSQ"}).status, 0);
  }
  qmtest::KV2_Written w;
  QString out;
};

// With no results set, export exits with 1, writes its reason to stderr and nothing to stdout, and
// a missing folder also exits with 1. Giving two formats or none is a usage error with status 2.
// The Hidden flag in the final check means even a stray temporary file would make it fail.
TEST_F(Qmtool_Output_Test, ExportRefusalsAndUsage) {
  Run_Result r = Qmtool({"export", w.path, "--csv", "--folder", out});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.contains("Nothing to export!")) << r.err.toStdString();
  EXPECT_TRUE(r.out.isEmpty());
  r = Qmtool({"export", w.path, "--csv", "--folder", Tmp("missing")});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.contains("Result export folder not found!"));
  EXPECT_EQ(Qmtool({"export", w.path, "--csv", "--xml"}).status, 2);
  EXPECT_EQ(Qmtool({"export", w.path}).status, 2);
  EXPECT_TRUE(QDir(out).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// stdout carries only the written path and a newline. The CSV name uses the heat ID H1, while the
// XML name takes the number from the capture file's name, Heat2.
TEST_F(Qmtool_Output_Test, ExportWritesTheFilesAndPrintsTheirPaths) {
  Time_Lanes();
  Run_Result r = Qmtool({"export", w.path, "--csv", "--folder", out});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  const QString csv = out + QStringLiteral("/QM_Result_HeatH1.csv");
  EXPECT_EQ(r.out, (csv + "\n").toUtf8());
  const QByteArray b = Read(csv);
  // Rows are CRLF-terminated as place;lane;…. The DSQ lane is row 4 with its status where the time
  // would be, and the file closes with an "end" line.
  EXPECT_TRUE(b.startsWith("Fixture Regatta;H1;")) << b.toStdString();
  EXPECT_TRUE(b.contains("\r\n1;4;"));
  EXPECT_TRUE(b.contains("\r\n4;5;DSQ\r\nend\r\n"));

  // --name changes only the file name; the contents are byte for byte those of the default export.
  r = Qmtool({"export", w.path, "--csv", "--folder", out, "--name", "Final A"});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_EQ(Read(out + QStringLiteral("/Final A.csv")), b);

  r = Qmtool({"export", w.path, "--xml", "--folder", out});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  const QString xml = out + QStringLiteral("/QM_Result_Heat2.xml");
  EXPECT_EQ(r.out, (xml + "\n").toUtf8());
  const QByteArray x = Read(xml);
  EXPECT_TRUE(x.contains("<competitor nbr=\"4\">")) << x.toStdString();
  EXPECT_TRUE(x.contains("<race>"));
  // Three files: the default CSV, the named CSV and the XML.
  EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

TEST_F(Qmtool_Output_Test, ExportLifWithTheStartListOfTheSettings) {
  Time_Lanes();
  const QString lists = Tmp("lists");
  QDir().mkpath(lists);
  {
    QFile f(lists + "/lynx.evt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A header line, one competitor line for lane 4 whose last field is quoted because it holds a
    // comma, and a third line too short to be a competitor.
    f.write("3,1,2,H1\r\n,77,4,Lund,Eva,\"Club, Town\"\r\n,78,x\r\n");
  }
  // The LIF export finds its start list through this setting, not through a command-line argument.
  qm::Write_Ini_String("Settings", "Startlist_folder", lists);
  // --lif together with --csv is a usage error, and it leaves no file behind (checked at the end).
  EXPECT_EQ(Qmtool({"export", w.path, "--csv", "--lif", "--folder", out}).status, 2);
  const Run_Result r = Qmtool({"export", w.path, "--lif", "--folder", out});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  // The name comes from the header's first three fields, 3, 1 and 2, padded to three, one and two
  // digits.
  const QString lif = out + QStringLiteral("/003-1-02.lif");
  EXPECT_EQ(r.out, (lif + "\n").toUtf8());
  // The bad start-list line is reported by file name and line number on stderr, yet the export
  // still succeeds.
  EXPECT_TRUE(r.err.contains("lynx.evt line 3")) << r.err.toStdString();
  const QByteArray b = Read(lif);
  // The start list's event name, matched by the heat ID.
  EXPECT_TRUE(b.startsWith("3,1,2,H1,,,")) << b.toStdString();
  // The lane 4 winner is joined to start-list entry 77 with its names and quoted club intact. The
  // disqualified lane 5 is written as DQ with no competitor number.
  EXPECT_TRUE(b.contains("\r\n1,77,4,Lund,Eva,\"Club, Town\",")) << b.toStdString();
  EXPECT_TRUE(b.contains("\r\nDQ,,5,")) << b.toStdString();
  EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList("003-1-02.lif"));
}

// With --layout-json the layout goes to stdout as JSON. The page and left margin are the
// no-printer defaults: 595.2 is 5 % of the 11904-twip width. There are three series cells because
// only three lanes are timed, and the first cell starts exactly where the result lines end.
TEST_F(Qmtool_Output_Test, PrintWritesPdfAndLayout) {
  Time_Lanes();
  const QString pdf = Tmp("series.pdf");
  Run_Result r = Qmtool({"print", w.path, "--series", "--pdf", pdf, "--layout-json"});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_TRUE(Read(pdf).startsWith("%PDF"));
  const QJsonObject o = QJsonDocument::fromJson(r.out).object();
  EXPECT_EQ(o["page"].toObject()["w"].toDouble(), 11904);
  EXPECT_DOUBLE_EQ(o["margins"].toObject()["left"].toDouble(), 595.2);
  const QJsonObject s = o["series"].toObject();
  EXPECT_EQ(s["columns"].toInt(), 3);
  EXPECT_EQ(s["timed"].toInt(), 3);
  EXPECT_EQ(s["cells"].toArray().size(), 3);
  EXPECT_DOUBLE_EQ(s["cells"].toArray()[0].toObject()["y"].toDouble(),
                   o["Y_Pos_After_Results"].toDouble());

  r = Qmtool({"print", w.path, "--single", "--field", "3", "--pdf", Tmp("one.pdf")});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_TRUE(Read(Tmp("one.pdf")).startsWith("%PDF"));
  // --results without --pdf, and --results with --field, are both usage errors.
  EXPECT_EQ(Qmtool({"print", w.path, "--results"}).status, 2);
  EXPECT_EQ(Qmtool({"print", w.path, "--results", "--field", "2", "--pdf", pdf}).status, 2);
}

}  // namespace
