// "Convert file": old VDV files (earlier DV header layout) made by the
// fixture become KV2 files; the right answers come from what the fixture wrote.
#include "capture_file/avi_handler.h"
#include "capture_file/kv_convert.h"
#include "capture_file/kvs_header.h"
#include "capture_file/xml_header.h"
#include "fixtures/kv_fixtures.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "support/run_program.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <map>

namespace {

using qmtest::Bytes;
using qmtest::Old_VDV_Options;

// Builds Old_VDV_Options with only a frame count and a number of extra bytes after the last whole
// frame; every other option keeps the fixture's default. It is used with 0 frames for the sparse
// case, 2 frames for the chosen file, and 3 frames plus 10 stray bytes for the tool.
Old_VDV_Options Frames(int32_t frames, int32_t partial_bytes = 0) {
  Old_VDV_Options o;
  o.frames = frames;
  o.partial_bytes = partial_bytes;
  return o;
}

// Folder makes a subfolder of the test's temporary directory and returns its path through Tmp.
// mkpath also succeeds when the folder already exists, so each case can have a folder of its own.
class Convert_Test : public qmtest::Test {
 protected:
  QString Folder(const QString& name) {
    QDir(tmp.path()).mkpath(name);
    return Tmp(name);
  }
};

TEST_F(Convert_Test, CopiesCompleteFramesAndCarriesTheRaceValues) {
  // The folder name has a "." of its own: the file stays in it.
  const QString vdv = Folder(QStringLiteral("heats.2012")) + QStringLiteral("/heat12.vdv");
  // Six whole frames plus 50000 bytes of a seventh. The converted file must hold 6 frames, so the
  // cut-short tail is left out.
  Old_VDV_Options o;
  o.frames = 6;
  o.partial_bytes = 50000;
  const qmtest::Old_VDV_Written w = qmtest::Make_Old_VDV(vdv, o);
  const QString kv2 = Tmp(QStringLiteral("heats.2012/heat12.kv2"));
  std::vector<bool> pointer;

  // The callback gets the busy state of the pointer. The test records every call in order.
  const qm::Convert_Result r =
      qm::Convert_VDV_File(vdv, [&](bool busy) { pointer.push_back(busy); });

  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.frames, 6);
  EXPECT_EQ(r.kv2_path, kv2);
  EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("6 frames converted!")});
  // Exactly two calls: busy before the work and not busy after it.
  EXPECT_EQ(pointer, (std::vector<bool>{true, false}));
  EXPECT_FALSE(QFile::exists(Tmp(QStringLiteral("heats.kv2"))));
  Expect_No_Reports();

  const Bytes file = qmtest::Load_Bytes(kv2);
  // The expected size is a 100005-byte header plus 6 frames of 144000 bytes: 100005 + 864000 =
  // 964005. "KVS1" opens the header, and "hdrend" at 99999 fills its last six bytes.
  ASSERT_EQ(file.size(), size_t(100005 + 6 * 144000));
  EXPECT_EQ(std::memcmp(file.data(), "KVS1", 4), 0);
  EXPECT_EQ(std::memcmp(file.data() + 99999, "hdrend", 6), 0);
  for (size_t i = 0; i < w.frames.size(); ++i)
    EXPECT_EQ(std::memcmp(file.data() + 100005 + 144000 * i, w.frames[i].data(), 144000), 0) << i;

  // Reopening the result shows that the goal line, the flags, the lanes, the start time, the heat
  // ID, the event name and the creation date from the old header reach the new XML header. The
  // expected values are the ones Make_Old_VDV writes by default.
  qm::cls_AVI_handler h;
  ASSERT_TRUE(h.Open_File(kv2));
  EXPECT_EQ(h.num_frames(), 6);
  EXPECT_EQ(h.XML_header().Streams_no(), 1);
  EXPECT_EQ(h.Get_Goalline(), (std::array<int16_t, 4>{101, 102, 503, 104}));
  EXPECT_TRUE(h.rotated());
  EXPECT_TRUE(h.Show_goalline());
  EXPECT_TRUE(h.Lanes_flipped());
  EXPECT_TRUE(h.Lanes_locked());
  EXPECT_EQ(h.Lane_count(), 6);
  EXPECT_EQ(h.Start_local_Mill_Time(1), 36000000);
  EXPECT_EQ(h.Heat_ID(1), QStringLiteral("h99"));
  EXPECT_EQ(h.Event_name(), QStringLiteral("Old Regatta \u00E5"));
  EXPECT_EQ(h.Creation_Date(), QStringLiteral("12-05-04 14:57:03"));
  for (int16_t k = 1; k <= 6; ++k) {
    EXPECT_EQ(h.LaneX(k), Old_VDV_Options::Lane_X(k)) << k;
    EXPECT_EQ(h.LaneY(k), Old_VDV_Options::Lane_Y(k)) << k;
  }
  // The source is only read.
  EXPECT_EQ(qm::File_Length(vdv), w.file_length);
}

// Only the last name's suffix is replaced. A dot in a folder name (v1.2, data.old) stays,
// "heat.12.vdv" keeps its ".12", and a name with no suffix gets ".kv2" added.
TEST_F(Convert_Test, NewPathReplacesOnlyTheFileNamesSuffix) {
  const std::vector<std::pair<QString, QString>> cases = {
      {"/data/heat12.vdv", "/data/heat12.kv2"},
      {"/data/v1.2/heat12.vdv", "/data/v1.2/heat12.kv2"},
      {"/data/heat.12.vdv", "/data/heat.12.kv2"},
      {"/data.old/heat12", "/data.old/heat12.kv2"},
  };
  for (const auto& [from, to] : cases)
    EXPECT_EQ(qm::Converted_Path(from), to) << from.toStdString();
}

// In each case heat12.kv2 is occupied before the conversion. The converter must write to the first
// free heat12_N.kv2, name both files in its message, and leave every existing file byte for byte
// as it was.
TEST_F(Convert_Test, AnExistingKV2IsNeverReplacedTheNextFreeNameIsUsed) {
  struct Case {
    const char* folder;
    std::function<void(const QString& folder)> occupy;
    const char* written;
  };
  // The cases are: a real timed KV2; two taken names, so _2 is used; a symlink whose target does
  // not exist, which still counts as taken; and a folder with the file's name.
  const std::vector<Case> cases = {
      {"results",
       [](const QString& f) {
         qmtest::KV2_Options o;
         o.edit = [](qm::cls_AVI_handler& h) { h.Heat_result(1, 4, 45670); };
         ASSERT_TRUE(qmtest::Make_KV2(f + "/heat12.kv2", o).ok);
       },
       "heat12_1.kv2"},
      {"two taken",
       [](const QString& f) {
         qmtest::Save_Bytes(f + "/heat12.kv2", Bytes(500, 7));
         qmtest::Save_Bytes(f + "/heat12_1.kv2", Bytes(300, 8));
       },
       "heat12_2.kv2"},
      {"link to nowhere",
       [](const QString& f) {
         ASSERT_TRUE(QFile::link(f + "/nowhere/heat.kv2", f + "/heat12.kv2"));
       },
       "heat12_1.kv2"},
      {"folder", [](const QString& f) { ASSERT_TRUE(QDir(f).mkdir("heat12.kv2")); },
       "heat12_1.kv2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    // Cleared for each case, so Texts holds only this conversion's message.
    dialogs.Clear();
    const QString folder = Folder(QString::fromLatin1(c.folder));
    c.occupy(folder);
    std::map<QString, Bytes> before;
    for (const QString& name : QDir(folder).entryList(QDir::Files))
      before[name] = qmtest::Load_Bytes(folder + "/" + name);
    const QString vdv = folder + "/heat12.vdv";
    qmtest::Make_Old_VDV(vdv);

    const qm::Convert_Result r = qm::Convert_VDV_File(vdv);

    const QString written = folder + "/" + c.written;
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.kv2_path, written);
    EXPECT_EQ(dialogs.Texts(),
              QStringList{"4 frames converted!\r\nheat12.kv2 already exists and is "
                          "left as it is; the new file is " +
                          QString::fromLatin1(c.written)});
    for (const auto& [name, bytes] : before)
      EXPECT_EQ(qmtest::Load_Bytes(folder + "/" + name), bytes) << name.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder + "/nowhere"));
    qm::cls_AVI_handler h;
    ASSERT_TRUE(h.Open_File(written));
    EXPECT_EQ(h.num_frames(), 4);
    EXPECT_EQ(h.Event_name(), QStringLiteral("Old Regatta \u00E5"));
  }
  // The "results" case's first file still opens and still holds the time 45670 set through
  // Heat_result(1, 4, ...), so it was not overwritten.
  qm::cls_AVI_handler kept;
  ASSERT_TRUE(kept.Open_File(Tmp("results/heat12.kv2")));
  EXPECT_EQ(kept.Heat_time(1, 4), 45670);
  Expect_No_Reports();
}

// Only trace lines that start with "Expected DV frame" are collected. Each frame is compared with
// the previous one's counter plus 1, starting from counter 0. Traced with codes 40, 41, 43, 44,
// 44: 1 is expected and 40 arrives, 41 matches, 42 is expected and 43 arrives, 44 matches, 45 is
// expected and 44 arrives. That gives three lines, each with no space between its parts and ending
// in a tab.
TEST_F(Convert_Test, FrameCounterJumpsLeaveTraceLines) {
  QStringList lines;
  qm::Set_Trace_Tap([&](const QString& v) {
    if (v.startsWith(QStringLiteral("Expected DV frame"))) lines << v;
  });
  Old_VDV_Options o;
  o.frames = 5;
  o.timecodes = {40, 41, 43, 44, 44};
  qmtest::Make_Old_VDV(Tmp("jump.vdv"), o);
  const qm::Convert_Result r = qm::Convert_VDV_File(Tmp("jump.vdv"));
  // The tap is removed before the checks, so no later trace calls the lambda that captured the
  // local list.
  qm::Set_Trace_Tap({});
  EXPECT_EQ(r.frames, 5);
  // The first frame is compared with counter 0 too.
  EXPECT_EQ(lines, (QStringList{"Expected DV frame 1Received frame 40\t",
                                "Expected DV frame 42Received frame 43\t",
                                "Expected DV frame 45Received frame 44\t"}));
}

// Every case must fail with exactly one report under the convert command's procedure name and the
// listed number. No dialog may be shown and no file may exist at the path Converted_Path gives.
TEST_F(Convert_Test, FilesThatCannotBeConvertedAreReportedAndLeaveNoKV2) {
  struct Case {
    const char* name;
    std::function<void(const QString& path)> make;
    int32_t number;
  };
  const std::vector<Case> cases = {
      {"short.vdv", [](const QString& p) { qmtest::Save_Bytes(p, Bytes(13991, 0)); }, 62},
      {"lanes.vdv",
       [](const QString& p) {
         Old_VDV_Options o;
         o.lanes = 40;
         qmtest::Make_Old_VDV(p, o);
       },
       321},
      {"headlen.vdv",
       [](const QString& p) {
         qmtest::Make_Old_VDV(p);
         Bytes b = qmtest::Load_Bytes(p);
         // The header length field at offset 4 is set to one byte more than the whole file.
         qm::Put_LE32(b.data() + 4, int32_t(b.size()) + 1);  // beyond the end
         qmtest::Save_Bytes(p, b);
       },
       321},
      // More frames than a KV header can count: a sparse file, nothing copied.
      {"long.vdv",
       [](const QString& p) {
         qmtest::Make_Old_VDV(p, Frames(0));
         QFile f(p);
         // The file is grown to 14000 bytes plus 32768 frames of 144000 bytes. Error 6 is expected
         // before any frame is copied.
         ASSERT_TRUE(f.resize(14000 + int64_t(32768) * 144000));
       },
       6},
      {"missing.vdv", [](const QString&) {}, 53},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so the size checks see only this case's report and dialogs.
    reports.clear();
    dialogs.Clear();
    const QString path = Tmp(c.name);
    c.make(path);
    const qm::Convert_Result r = qm::Convert_VDV_File(path);
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].errproc, QStringLiteral("item_convert_file_Click of Form frm_kanot_2"));
    EXPECT_EQ(reports[0].errnum, c.number);
    EXPECT_TRUE(dialogs.Texts().isEmpty());
    EXPECT_FALSE(QFile::exists(qm::Converted_Path(path)));
  }
}

// The source already ends in .kv2, so Converted_Path would name the file itself. Error 5 is
// expected, and the length is compared to show nothing was written to it.
TEST_F(Convert_Test, AKV2ChosenIsNeverItsOwnTarget) {
  const qmtest::KV2_Written kv = qmtest::Make_KV2(Tmp("heat.kv2"));
  const int64_t before = qm::File_Length(kv.path);
  EXPECT_FALSE(qm::Convert_VDV_File(kv.path).ok);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].errnum, 5);
  EXPECT_EQ(qm::File_Length(kv.path), before);
}

// 255 'v' characters form the longest name the test creates. Adding ".kv2" makes 259, and the
// create then fails with 75 shown after the capture folder text, as a dialog and not as a report.
TEST_F(Convert_Test, TargetThatCannotBeCreatedShowsTheCaptureFolderMessage) {
  // A name without suffix, as long as a name can be: with ".kv2" added it
  // is too long to create.
  const QString vdv = Tmp(QString(255, QLatin1Char('v')));
  qmtest::Make_Old_VDV(vdv);
  const qm::Convert_Result r = qm::Convert_VDV_File(vdv);
  EXPECT_FALSE(r.ok);
  ASSERT_EQ(dialogs.Texts().size(), 1);
  EXPECT_TRUE(
      dialogs.Texts()[0].startsWith(QStringLiteral("File error! Check capture folder! \r\n75 ")))
      << dialogs.Texts()[0].toStdString();
  Expect_No_Reports();
}

// Append_DV_frame on a file name that does not exist. It is reported as 53 under append_dv_frame,
// and the appended count stays 0.
TEST_F(Convert_Test, WritingFailuresAreReportedUnderTheirOwnNames) {
  const Bytes frame = qmtest::DV_Frame(false, 41);
  qm::cls_AVI_handler h;
  h.File_name(Tmp("gone.kv2"));
  EXPECT_FALSE(h.Append_DV_frame(frame.data()));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].errproc, QStringLiteral("append_dv_frame of cls_avi_handler"));
  EXPECT_EQ(reports[0].errnum, 53);
  EXPECT_EQ(h.DV_frames_appended(), 0);

  // A frame count that cannot be written makes Close_File say so; the file
  // keeps its old header.
  reports.clear();
  const qmtest::KV2_Written kv = qmtest::Make_KV2(Tmp("full.kv2"));
  h.File_name(kv.path);
  ASSERT_TRUE(h.Append_DV_frame(frame.data()));
  // A write limit of 0 makes the header write in Close_File fail. The limit is set back to -1
  // before any ASSERT could end the test early. The appended count drops to 0, and the reopened
  // file still shows the fixture's frame count, so the appended frame never reached the header.
  qm::Set_Write_Limit(0);
  EXPECT_FALSE(h.Close_File());
  qm::Set_Write_Limit(-1);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].errproc, QStringLiteral("Write_XML_header of Class Module cls_AVI_handler"));
  EXPECT_EQ(h.DV_frames_appended(), 0);
  ASSERT_TRUE(h.Open_File(kv.path));
  EXPECT_EQ(h.num_frames(), kv.frames);
}

// With no scripted file the file dialog is cancelled. The one record shows the .vdv filter, and no
// conversion follows. File_With then scripts the answer for the second call.
TEST_F(Convert_Test, CommandAsksForTheFileFirst) {
  EXPECT_FALSE(qm::Convert_file().ok);  // cancelled: nothing else
  ASSERT_EQ(dialogs.records().size(), 1u);
  EXPECT_EQ(dialogs.records()[0].kind, qm::Scripted_Dialogs::Record::Kind::File);
  EXPECT_EQ(dialogs.records()[0].detail, QStringLiteral("Quaymark Files (*.vdv)"));

  dialogs.Clear();
  qmtest::Make_Old_VDV(Tmp("chosen.vdv"), Frames(2));
  dialogs.File_With(Tmp("chosen.vdv"));
  EXPECT_TRUE(qm::Convert_file().ok);
  EXPECT_EQ(dialogs.Texts().last(), QStringLiteral("2 frames converted!"));
  EXPECT_TRUE(QFile::exists(Tmp("chosen.kv2")));
}

// Qmtool runs the command-line program. convert prints the target path on stdout and the frame
// message on stderr, then exits 0.
TEST_F(Convert_Test, QmtoolConvert) {
  qmtest::Make_Old_VDV(Tmp("tool.vdv"), Frames(3, 10));
  const qmtest::Run_Result ok = qmtest::Qmtool({QStringLiteral("convert"), Tmp("tool.vdv")});
  EXPECT_EQ(ok.status, 0) << ok.err.toStdString();
  EXPECT_EQ(ok.out.trimmed(), Tmp("tool.kv2").toUtf8());
  EXPECT_TRUE(ok.err.contains("3 frames converted!"));
  qm::cls_AVI_handler h;
  ASSERT_TRUE(h.Open_File(Tmp("tool.kv2")));
  EXPECT_EQ(h.num_frames(), 3);

  // Converted again: the first KV2 file, timed meanwhile, stays as it is.
  h.Heat_result(1, 2, 51230);
  ASSERT_TRUE(h.Write_XML_header());
  h.Close_File();
  const Bytes timed = qmtest::Load_Bytes(Tmp("tool.kv2"));
  const qmtest::Run_Result again = qmtest::Qmtool({QStringLiteral("convert"), Tmp("tool.vdv")});
  EXPECT_EQ(again.status, 0) << again.err.toStdString();
  EXPECT_EQ(again.out.trimmed(), Tmp("tool_1.kv2").toUtf8());
  EXPECT_TRUE(again.err.contains(
      "tool.kv2 already exists and is left as it is; the new file is tool_1.kv2"))
      << again.err.toStdString();
  EXPECT_EQ(qmtest::Load_Bytes(Tmp("tool.kv2")), timed);
  ASSERT_TRUE(h.Open_File(Tmp("tool.kv2")));
  EXPECT_EQ(h.Heat_time(1, 2), 51230);

  // A missing source exits 1 with the convert procedure's name in stderr. No file argument at all
  // exits 2.
  const qmtest::Run_Result bad = qmtest::Qmtool({QStringLiteral("convert"), Tmp("none.vdv")});
  EXPECT_EQ(bad.status, 1);
  EXPECT_TRUE(bad.err.contains("item_convert_file_Click of Form frm_kanot_2"));
  EXPECT_EQ(qmtest::Qmtool({QStringLiteral("convert")}).status, 2);
}

}  // namespace
