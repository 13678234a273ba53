// Timing commands that must store nothing: a header that did not load
// whole, a field without a time of its own, a lane the heat does not have.
// Each case is checked against the bytes of the file, in process and through
// qmtool in a process of its own.
#include "capture_file/avi_handler.h"
#include "capture_file/xml_header.h"
#include "fixtures/kv_fixtures.h"
#include "platform/xml_document.h"
#include "race_timing/file_player.h"
#include "race_timing/race_session.h"
#include "results_output/results_export.h"
#include "support/run_program.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>

#include <functional>

namespace {

using qmtest::Qmtool;

QByteArray File_Bytes(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return f.readAll();
}

void Set_Node_Text(qm::cls_AVI_handler& h, const QString& xpath, const QString& text) {
  qm::Xml_Node n = h.XML_header().DOM().Select_Single_Node(xpath);
  ASSERT_FALSE(n.Is_None()) << xpath.toStdString();
  n.Set_Text(text);
}

const QString Lane_1 = QStringLiteral("//heat_record[@id='1']//lane_record[@id='1']");

class Refusals : public qmtest::Test {
 protected:
  qmtest::KV2_Options options;
  qmtest::KV2_Written written;
  qm::cls_AVI_handler file;
  qm::Race_Session race;
  qm::File_Player player{file};

  void SetUp() override {
    qmtest::Test::SetUp();
    options.frames = 8;
    options.lanes = 6;
  }
  void Make(const QString& name) {
    written = qmtest::Make_KV2(Tmp(name), options);
    ASSERT_TRUE(written.ok);
  }
  QString Last_Message() const {
    const QStringList t = dialogs.Texts();
    return t.isEmpty() ? QString() : t.back();
  }
};

// A header part that cannot be read: lane 2's real winning time and lanes 4
// to 15 must survive every command, which all refuse naming what failed.
TEST_F(Refusals, RaceDataThatDidNotLoadIsNeverWrittenOver) {
  struct Case {
    const char* name;
    std::function<void(qm::cls_AVI_handler&)> damage;
    QString unreadable;
  };
  const std::vector<Case> cases = {
      {"goal field beyond 16 bits",
       [](qm::cls_AVI_handler& h) { h.XML_header().Set_Heat_Goal_Field(1, 1, 40000); },
       "the result of lane 1"},
      {"lane time not a number",
       [](qm::cls_AVI_handler& h) { Set_Node_Text(h, Lane_1 + "/heat_time_mill", "abc"); },
       "the result of lane 1"},
      // (Six streams are refused at opening: the bad-input table.)
      {"stream setting not a number",
       [](qm::cls_AVI_handler& h) { Set_Node_Text(h, "//selrect_top", "x"); },
       "the stream settings"},
      {"lane count not a number",
       [](qm::cls_AVI_handler& h) { Set_Node_Text(h, "//num_lanes", "six"); }, "the lane settings"},
      {"goal line not a number",
       [](qm::cls_AVI_handler& h) { Set_Node_Text(h, "//goal_x_1", "1O0"); }, "the goal line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.Clear();
    reports.clear();
    options.edit = [&](qm::cls_AVI_handler& h) {
      h.XML_header().Set_Heat_result(1, 2, 50000);
      h.XML_header().Set_Heat_Goal_Field(1, 2, 7);
      for (int l = 4; l < 16; ++l) h.XML_header().Set_Heat_result(1, l, 60000 + l);
      c.damage(h);
    };
    Make(QStringLiteral("damaged_%1.kv2").arg(&c - cases.data()));
    const QByteArray before = File_Bytes(written.path);
    const QString message = "Could not read " + c.unreadable + " of this file (" + written.path +
                            "): its results are not stored, exported or printed "
                            "until it is opened again without errors.";

    ASSERT_TRUE(qm::Open_For_Timing(written.path, file, race, player));
    EXPECT_FALSE(reports.empty());  // the failure itself was reported
    EXPECT_EQ(file.Unreadable(), c.unreadable);

    player.Show_Field(5);
    EXPECT_FALSE(race.Attach_Time(3, 0, false));
    EXPECT_EQ(Last_Message(), message);
    dialogs.Clear();
    EXPECT_FALSE(race.Attach_Time(2, qm::Status_DSQ, false));
    EXPECT_EQ(Last_Message(), message);
    race.Set_Correction(-1500);
    dialogs.Answer_With(qm::Answer::OK);
    race.Clear_All_Results_Command();
    race.Save_lanes_Command();
    EXPECT_EQ(file.Heat_Start_Correction(1), 0);

    qm::Results_Export x;
    x.Export_folder = Tmp("export");
    QDir().mkpath(x.Export_folder);
    x.Opt_exp_format = qm::Export_Format::CSV;
    dialogs.Clear();
    EXPECT_FALSE(x.Cmd_export_Click(false, file, race.rows));
    EXPECT_EQ(Last_Message(), message);
    EXPECT_TRUE(QDir(x.Export_folder).isEmpty());
    // The header write itself refuses, for writers that ask nobody first.
    dialogs.Clear();
    EXPECT_FALSE(file.Write_XML_header());
    EXPECT_EQ(Last_Message(), message);
    file.Close_File();
    EXPECT_EQ(File_Bytes(written.path), before);

    const qmtest::Run_Result r =
        Qmtool({"set-result", written.path, "--lane", "3", "--field", "5", "--yes"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(message.toUtf8())) << r.err.toStdString();
    EXPECT_EQ(Qmtool({"correction", written.path, "--set", "-1500"}).status, 1);
    const QString pdf = Tmp("sheet.pdf");
    const qmtest::Run_Result printed = Qmtool({"print", written.path, "--results", "--pdf", pdf});
    EXPECT_EQ(printed.status, 1);
    EXPECT_TRUE(printed.err.contains(message.toUtf8())) << printed.err.toStdString();
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(File_Bytes(written.path), before);
  }
}

// A file cut short (its frame count lying) and frames without their time
// block: the field on show has no time, so nothing is stored.
TEST_F(Refusals, FieldWithoutItsOwnTimeStoresNothing) {
  Make("cut_short.kv2");
  {
    QFile f(written.path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.resize(written.header_len + 3 * int64_t{qm::cls_AVI_handler::DV_PAL_frame}));
  }
  const QByteArray before = File_Bytes(written.path);
  ASSERT_TRUE(qm::Open_For_Timing(written.path, file, race, player));
  ASSERT_EQ(file.Num_fields(), 16);  // the header still claims 8 frames
  player.Show_Field(11);             // frame 6 is not in the file
  EXPECT_FALSE(race.Attach_Time(1, 0, false));
  EXPECT_TRUE(Last_Message().startsWith("This field has no time in the file"));
  // A status needs no time of the field.
  player.Show_Field(5);
  EXPECT_TRUE(race.Attach_Time(2, qm::Status_DNS, false));
  // A field the file holds is timed as ever: frame 3 stamped 1000080.
  EXPECT_TRUE(race.Attach_Time(1, 0, false));
  EXPECT_EQ(file.Heat_time(1, 1), 1000080 - 10 - options.start_pc_mill);
  file.Close_File();

  const QByteArray timed = File_Bytes(written.path);
  EXPECT_NE(timed, before);
  const qmtest::Run_Result r = Qmtool({"set-result", written.path, "--lane", "3", "--field", "12"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.contains("This field has no time in the file")) << r.err.toStdString();
  EXPECT_EQ(File_Bytes(written.path), timed);

  options.sscd_offset = -1;  // frames whose block is missing
  Make("no_blocks.kv2");
  const QByteArray unstamped = File_Bytes(written.path);
  ASSERT_TRUE(qm::Open_For_Timing(written.path, file, race, player));
  player.Show_Field(3);
  EXPECT_FALSE(race.Attach_Time(1, 0, false));
  file.Close_File();
  EXPECT_EQ(File_Bytes(written.path), unstamped);
}

TEST_F(Refusals, OnlyLanesOfTheHeatAreTimedAndLaneSixteenIsOne) {
  Make("six_lanes.kv2");
  const QByteArray before = File_Bytes(written.path);
  ASSERT_TRUE(qm::Open_For_Timing(written.path, file, race, player));
  player.Show_Field(5);
  for (int16_t lane : {int16_t{0}, int16_t{7}, int16_t{16}}) {
    EXPECT_FALSE(race.Attach_Time(lane, 0, false)) << lane;
    EXPECT_EQ(Last_Message(),
              QStringLiteral("Lane %1 is not in this heat: nothing stored.").arg(lane));
  }
  file.Close_File();
  EXPECT_EQ(File_Bytes(written.path), before);
  EXPECT_EQ(Qmtool({"set-result", written.path, "--lane", "7", "--field", "5"}).status, 1);
  EXPECT_EQ(File_Bytes(written.path), before);

  // Lanes 1 to 16: lane 16 is stored in the slot such a heat leaves free
  // and ranks, shows and finds its place under its own number.
  options.lanes = 16;
  Make("sixteen_lanes.kv2");
  ASSERT_TRUE(qm::Open_For_Timing(written.path, file, race, player));
  ASSERT_EQ(race.markers.Item(16).Lane_number(), 16);
  player.Show_Field(5);
  ASSERT_TRUE(race.Attach_Time(16, 0, false));
  player.Show_Field(7);
  ASSERT_TRUE(race.Attach_Time(1, 0, false));
  EXPECT_EQ(race.rows.rows[0].lane, "16");
  EXPECT_EQ(race.rows.rows[1].lane, "1");
  EXPECT_EQ(qm::Lane_To_Place(race.arrays, 16), 1);
  file.Close_File();
  qm::cls_AVI_handler again;
  ASSERT_TRUE(again.Open_File(written.path));
  EXPECT_EQ(again.Heat_time(1, 0), 1000080 - 10 - options.start_pc_mill);
  Expect_No_Reports();
}

}  // namespace
