// qmtool info and fields on our KV2 files and on libavformat's AVI files; the
// right figures come from what the fixture wrote.
#include "fixtures/avi_fixtures.h"
#include "fixtures/kv_fixtures.h"
#include "support/test_env.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

// Runs the qmtool executable as a child process and checks its JSON or plain output. The expected
// figures are worked out from the options the fixture wrote.
class Qmtool_Test : public qmtest::Test {
 protected:
  // Output of one run. The status stays -1 unless it is filled from the finished process.
  struct Run {
    int status = -1;
    QByteArray out, err;
  };
  // Starts the binary at the build-time path QM_QMTOOL and waits up to 120 s for it to finish.
  // Then it takes the exit code and everything the process wrote to stdout and stderr.
  Run Qmtool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(QM_QMTOOL), args);
    p.waitForFinished(120000);
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
  }
  // The time text of a non-negative time below an hour: " mm:ss,hh".
  static QString Text_Of(int32_t ms) {
    // Minutes, seconds and hundredths, each zero-padded to two digits. For example, 45670 ms gives
    // 45670/60000 = 0, 45670/1000 % 60 = 45 and 45670/10 % 100 = 67, so the text is " 00:45,67".
    return QStringLiteral(" %1:%2,%3")
        .arg(ms / 60000, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 10 % 100, 2, 10, QLatin1Char('0'));
  }
};

TEST_F(Qmtool_Test, InfoAndFieldsOfOurKV2) {
  qmtest::KV2_Options o;
  // Three frames of two fields each, which is why info must report Num_fields 6.
  o.frames = 3;
  // Stamps on the 40 ms grid, so the grid stamp is the stamp minus 10.
  o.blocks = {{2000040, 1990000, 36000000, 1, 12},
              {2000080, 1990000, 36000040, 1, 12},
              {2000120, 1990000, 36000080, 2, 12}};
  o.start_pc_mill = 1995000;
  o.start_local_mill = 35995000;
  o.event_name = QStringLiteral("Club Sprint");
  o.heat_id = QStringLiteral("K1 200m");
  o.lanes = 7;
  o.first_timecode = 500;
  // Runs on the handler before the file is finished. It puts a result of 45670 ms and goal field 5
  // into stream 1, lane 4, which info then shows at index 4 of Heat_time and Heat_Goalfield.
  o.edit = [](qm::cls_AVI_handler& h) {
    h.Heat_result(1, 4, 45670);
    h.Heat_Goalfield(1, 4, 5);
  };
  const qmtest::KV2_Written kv = qmtest::Make_KV2(Tmp("sprint.kv2"), o);
  ASSERT_TRUE(kv.ok);

  const Run info = Qmtool({QStringLiteral("info"), kv.path, QStringLiteral("--json")});
  ASSERT_EQ(info.status, 0) << info.err.toStdString();
  const QJsonObject i = QJsonDocument::fromJson(info.out).object();
  EXPECT_EQ(i.value("kind").toString(), QStringLiteral("kv2"));
  EXPECT_TRUE(i.value("is_Quaymark").toBool());
  EXPECT_EQ(i.value("num_frames").toInt(), 3);
  EXPECT_EQ(i.value("Num_fields").toInt(), 6);
  EXPECT_EQ(i.value("num_Calculated_frames").toInt(), 3);
  EXPECT_EQ(i.value("Num_Video_streams").toInt(), 1);
  EXPECT_EQ(i.value("Header_len").toInt(), 100005);
  EXPECT_EQ(i.value("mill_per_frame").toInt(), 20);
  // A KV2 file has no AVI index, so this key is present but null.
  EXPECT_TRUE(i.value("m_Index_placement").isNull());
  EXPECT_EQ(i.value("Event_name").toString(), o.event_name);
  EXPECT_EQ(i.value("Heat_ID").toString(), o.heat_id);
  EXPECT_EQ(i.value("Lane_count").toInt(), 7);
  EXPECT_EQ(i.value("Start_PC_mill").toInt(), 1995000);
  EXPECT_EQ(i.value("Start_local_mill").toInt(), 35995000);
  const QJsonArray times = i.value("Heat_time").toArray();
  // The heat time array has 16 entries even though Lane_count is 7.
  ASSERT_EQ(times.size(), 16);
  EXPECT_EQ(times.at(4).toInt(), 45670);
  EXPECT_EQ(i.value("Heat_Goalfield").toArray().at(4).toInt(), 5);
  const qmtest::Bytes bytes = qmtest::Load_Bytes(kv.path);
  // The header text length is a little-endian 32-bit value at byte 12 of the file. The tool must
  // report the same value the file holds.
  EXPECT_EQ(i.value("XML_len").toInt(), qm::Get_LE32(bytes.data() + 12));

  // "--from 2" skips field 1, so 5 of the 6 fields come back.
  const Run fields = Qmtool({QStringLiteral("fields"), kv.path, QStringLiteral("--json"),
                             QStringLiteral("--from"), QStringLiteral("2")});
  ASSERT_EQ(fields.status, 0) << fields.err.toStdString();
  const QJsonArray rows = QJsonDocument::fromJson(fields.out).array();
  ASSERT_EQ(rows.size(), 5);
  for (const QJsonValue& v : rows) {
    const QJsonObject r = v.toObject();
    const int f = r.value("field").toInt();
    // Fields pair up into frames: fields 1 and 2 make frame 1, and field 5 makes frame (5+1)/2 =
    // 3. An even field number is the second field of its frame.
    const int frame = (f + 1) / 2;
    const bool second = f % 2 == 0;
    const qmtest::SSCD_Block& b = o.blocks[static_cast<size_t>(frame - 1)];
    // The expected stamp starts from the grid stamp (capture time minus 10). It is taken relative
    // to start_pc_mill, the block's Timing_bias is subtracted, and the second field lies half a 40
    // ms frame, 20 ms, later.
    const int32_t t =
        b.Capture_mill_time - 10 - o.start_pc_mill - b.Timing_bias + (second ? 20 : 0);
    SCOPED_TRACE(f);
    EXPECT_EQ(r.value("eff_frameno").toInt(), frame);
    EXPECT_EQ(r.value("Field_To_Show").toInt(), second ? 2 : 1);
    EXPECT_EQ(r.value("Multi_TimeStamp").toInt(), t);
    EXPECT_EQ(r.value("time_text").toString(), Text_Of(t));
    EXPECT_EQ(r.value("Frame_time").toInt(), b.Frame_time + (second ? 20 : 0));
    EXPECT_EQ(r.value("Lap_Count").toInt(), b.Lap_Count);
    // The timecode rises by one per frame from first_timecode. Frame 3 therefore carries 500 + 2 =
    // 502.
    EXPECT_EQ(r.value("Timecode_frame_number").toInt(), o.first_timecode + frame - 1);
    EXPECT_EQ(r.value("Line_system").toInt(), 50);
  }
}

TEST_F(Qmtool_Test, InfoAndFieldsOfALibavformatAVI) {
  // Four DV frames with timecodes 1000 to 1003 are muxed by libavformat. That gives an AVI with no
  // KV XML header.
  std::vector<qmtest::Bytes> frames;
  for (int k = 0; k < 4; ++k) {
    qmtest::Bytes f = qmtest::DV_Frame(false, k + 1);
    qmtest::Put_Timecode(f, 1000 + k);
    frames.push_back(f);
  }
  const QString path = Tmp("lavf.avi");
  ASSERT_TRUE(qmfix::Write_Lavf_AVI(path, frames, false, true));

  const Run info = Qmtool({QStringLiteral("info"), path, QStringLiteral("--json")});
  ASSERT_EQ(info.status, 0) << info.err.toStdString();
  const QJsonObject i = QJsonDocument::fromJson(info.out).object();
  EXPECT_EQ(i.value("kind").toString(), QStringLiteral("avi"));
  EXPECT_EQ(i.value("num_frames").toInt(), 4);
  EXPECT_EQ(i.value("Num_fields").toInt(), 8);
  // 720×576 at 25 frames per second gives 40 ms frames and 20 ms fields.
  EXPECT_EQ(i.value("Width").toInt(), 720);
  EXPECT_EQ(i.value("Height").toInt(), 576);
  EXPECT_EQ(i.value("Frame_Rate").toInt(), 25);
  EXPECT_EQ(i.value("m_Frame_ms").toInt(), 40);
  EXPECT_EQ(i.value("m_Field_ms").toInt(), 20);
  EXPECT_EQ(i.value("mill_per_frame").toInt(), 20);
  EXPECT_EQ(i.value("video_codec").toString(), QStringLiteral("CDVC"));
  EXPECT_TRUE(i.value("is_DV").toBool());
  EXPECT_FALSE(i.value("Is_Deinterlaced").toBool());
  EXPECT_FALSE(i.value("NTSC").toBool());
  EXPECT_EQ(i.value("m_Index_placement").toString(), QStringLiteral("relative"));
  EXPECT_FALSE(i.value("Has_XML_header").toBool());
  EXPECT_FALSE(i.value("is_Quaymark").toBool());
  // Without an XML header, every header-derived key is present but null.
  EXPECT_TRUE(i.value("Event_name").isNull());
  EXPECT_TRUE(i.value("Header_len").isNull());
  EXPECT_TRUE(i.value("Heat_time").toArray().at(0).isNull());

  // "--to 99" lies past the last field. The tool still succeeds and returns all 8 fields.
  const Run fields = Qmtool({QStringLiteral("fields"), path, QStringLiteral("--json"),
                             QStringLiteral("--to"), QStringLiteral("99")});
  ASSERT_EQ(fields.status, 0) << fields.err.toStdString();
  const QJsonArray rows = QJsonDocument::fromJson(fields.out).array();
  ASSERT_EQ(rows.size(), 8);
  for (const QJsonValue& v : rows) {
    const QJsonObject r = v.toObject();
    const int frame = (r.value("field").toInt() + 1) / 2;
    EXPECT_EQ(r.value("eff_frameno").toInt(), frame);
    // These files carry no capture stamps, so each field's stamp and time text are null.
    EXPECT_TRUE(r.value("Multi_TimeStamp").isNull());
    EXPECT_TRUE(r.value("time_text").isNull());
    EXPECT_EQ(r.value("Timecode_frame_number").toInt(), 1000 + frame - 1);
  }
}

TEST_F(Qmtool_Test, InfoGivesTheClockCheckOfStreamOne) {
  qmtest::KV2_Options o;
  o.frames = 6;
  o.streams = 2;  // the frames of the two streams lie side by side
  // Six pictures, stamped 0, 40, 120, 160, 160 and 200 ms past 3000000. The step from 40 to 120 is
  // the one gap (80 ms), and the second 160 is the one repeat.
  for (int32_t t : {0, 40, 120, 160, 160, 200}) o.blocks.push_back({3000000 + t, 0, 0, 0, 0});
  const qmtest::KV2_Written kv = qmtest::Make_KV2(Tmp("two.kv2"), o);
  ASSERT_TRUE(kv.ok);

  const Run info = Qmtool({QStringLiteral("info"), kv.path, QStringLiteral("--json")});
  ASSERT_EQ(info.status, 0) << info.err.toStdString();
  const QJsonObject c = QJsonDocument::fromJson(info.out).object().value("clock").toObject();
  EXPECT_EQ(c.value("verdict").toString(),
            QStringLiteral("Clock: 1 gap, largest 80 ms at field 5; 1 repeated stamp"));
  EXPECT_EQ(c.value("rate").toDouble(), 25.0);
  EXPECT_EQ(c.value("nominal_rate").toDouble(), 25.0);
  EXPECT_EQ(c.value("pictures").toInt(), 6);
  EXPECT_EQ(c.value("stamped").toInt(), 6);
  EXPECT_EQ(c.value("gaps").toInt(), 1);
  EXPECT_EQ(c.value("repeats").toInt(), 1);
  EXPECT_EQ(c.value("backwards").toInt(), 0);
  const QJsonArray list = c.value("list").toArray();
  ASSERT_EQ(list.size(), 2);
  const QJsonObject gap = list.at(0).toObject(), repeat = list.at(1).toObject();
  EXPECT_EQ(gap.value("kind").toString(), QStringLiteral("gap"));
  // Picture p starts at field 2p − 1. The gap at picture 3 is therefore field 5, and the field
  // before it, 4, is the second field of picture 2.
  EXPECT_EQ(gap.value("field").toInt(), 5);
  EXPECT_EQ(gap.value("before_field").toInt(), 4);
  EXPECT_EQ(gap.value("size_ms").toInt(), 80);
  // The grid stamp of 3000120: the fields' own clock.
  EXPECT_EQ(gap.value("stamp_ms").toInt(), 3000110);
  EXPECT_EQ(repeat.value("kind").toString(), QStringLiteral("repeat"));
  // The repeated stamp is picture 5, whose first field is 2·5 − 1 = 9.
  EXPECT_EQ(repeat.value("field").toInt(), 9);

  const Run plain = Qmtool({QStringLiteral("info"), kv.path});
  // Without "--json", the same verdict appears as its own line in the plain text.
  EXPECT_TRUE(plain.out.contains("\nClock: 1 gap, largest 80 ms at field 5"));
}

TEST_F(Qmtool_Test, UnopenableFileExitsWithTheMessage) {
  // 200 bytes of value 1 under a .wmv name. The tool must fail with status 1, write the handler's
  // message with the path to stderr, and print nothing to stdout.
  const QString path = Tmp("clip.wmv");
  qmtest::Save_Bytes(path, qmtest::Bytes(200, 1));
  const Run r = Qmtool({QStringLiteral("info"), path});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.contains("cls_AVI_handler can't open this file type! " + path.toUtf8()));
  EXPECT_TRUE(r.out.isEmpty());
}

}  // namespace
