// Opening each kind of capture file, its refusals, and where frames are read.
#include "capture_file/avi_handler.h"
#include "capture_file/xml_header.h"
#include "fixtures/kv_fixtures.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "support/test_env.h"

#include <QFile>

#include <cstring>

namespace {

using qmtest::Bytes;

// Messages gives the dialog texts shown so far. Same compares the first b.size() bytes at a with b
// and is false when a is null, so an empty frame address never matches.
class Open_Test : public qmtest::Test {
 protected:
  QStringList Messages() const { return dialogs.Texts(); }
  static bool Same(const uint8_t* a, const Bytes& b) {
    return a && std::memcmp(a, b.data(), b.size()) == 0;
  }
};

// 99 bytes are refused with the corrupt-length message, and the handler stays closed.
TEST_F(Open_Test, LengthLimitIs100Bytes) {
  const QString p99 = Tmp("short.dv"), p100 = Tmp("hundred.dv");
  qmtest::Save_Bytes(p99, Bytes(99, 0));
  qmtest::Save_Bytes(p100, Bytes(100, 0));
  qm::cls_AVI_handler h;
  EXPECT_FALSE(h.Open_File(p99));
  EXPECT_EQ(Messages(),
            QStringList{QStringLiteral("Corrupt file, (Invalid file length)\r\nFile: ") + p99});
  EXPECT_FALSE(h.File_open());
  dialogs.Clear();
  // 100 bytes passes the length test: a raw DV file of one (short) frame.
  EXPECT_TRUE(h.Open_File(p100));
  EXPECT_TRUE(Messages().isEmpty());
  EXPECT_EQ(h.num_frames(), 0);
  h.Read_Frame(1, 1);
  EXPECT_EQ(h.Frame_in_store(), 0);  // nothing to read
}

// The same 3-frame KV2 bytes are saved under each name. kv2 and kv1 are matched in any case. A
// name whose last suffix is something else, or that has no suffix, is refused with a message.
TEST_F(Open_Test, SuffixRules) {
  const qmtest::KV2_Written kv = qmtest::Make_KV2(Tmp("heat.kv2"), {});
  ASSERT_TRUE(kv.ok);
  const Bytes bytes = qmtest::Load_Bytes(kv.path);
  struct Case {
    const char* name;
    bool opens;
  } cases[] = {{"upper.KV2", true},
               {"mixed.Kv1", true},
               {"clip.wmv", false},
               {"noextension", false},
               {"dotted.kv2.bak", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.Clear();
    const QString path = Tmp(QString::fromLatin1(c.name));
    ASSERT_TRUE(qmtest::Save_Bytes(path, bytes));
    qm::cls_AVI_handler h;
    EXPECT_EQ(h.Open_File(path), c.opens);
    if (c.opens) {
      EXPECT_EQ(h.Kind(), qm::Capture_Kind::KV);
      EXPECT_EQ(h.num_frames(), 3);
      EXPECT_TRUE(Messages().isEmpty());
    } else {
      EXPECT_EQ(Messages(),
                QStringList{QStringLiteral("cls_AVI_handler can't open this file type! ") + path});
    }
  }
  // A missing file fails without a message.
  dialogs.Clear();
  // A file that does not exist fails with no dialog and no report.
  qm::cls_AVI_handler h;
  EXPECT_FALSE(h.Open_File(Tmp("missing.kv2")));
  EXPECT_TRUE(Messages().isEmpty());
  Expect_No_Reports();
}

// Four frames from the fixture writer. There are two fields per frame, so 8 fields. The clip is 4
// × 40 = 160 ms. Here mill_per_frame is 20, the field time, while raw DV gives 40 for PAL.
TEST_F(Open_Test, KV2FromOurWriterGivesItsGeometry) {
  qmtest::KV2_Options o;
  o.frames = 4;
  const qmtest::KV2_Written kv = qmtest::Make_KV2(Tmp("geo.kv2"), o);
  ASSERT_TRUE(kv.ok);
  qm::cls_AVI_handler h;
  ASSERT_TRUE(h.Open_File(kv.path));
  EXPECT_EQ(h.Header_len(), 100005);
  EXPECT_EQ(h.num_frames(), 4);
  EXPECT_EQ(h.Num_fields(), 8);
  EXPECT_EQ(h.num_Calculated_frames(), 4);
  EXPECT_EQ(h.Num_Video_streams(), 1);
  EXPECT_EQ(h.Width(), 720);
  EXPECT_EQ(h.Height(), 576);
  EXPECT_EQ(h.m_Frame_ms(), 40);
  EXPECT_EQ(h.m_Field_ms(), 20);
  EXPECT_EQ(h.Clip_length(), 160);
  EXPECT_EQ(h.mill_per_frame(), 20);
  EXPECT_TRUE(h.is_DV());
  EXPECT_TRUE(h.Has_XML_header());
  EXPECT_TRUE(h.is_Quaymark());
  EXPECT_FALSE(h.NTSC());
  EXPECT_EQ(h.Event_name(), QStringLiteral("Fixture Regatta"));
  EXPECT_EQ(h.Frame_buffer().size(), 144000u);
  // Exactly what the writer stored: the file's XML text from offset 20.
  const Bytes bytes = qmtest::Load_Bytes(kv.path);
  // The XML length is stored little-endian at offset 12, and XML_len returns that value.
  EXPECT_EQ(qm::Get_LE32(bytes.data() + 12), h.XML_len());
  EXPECT_EQ(std::memcmp(bytes.data() + 99999, "hdrend", 6), 0);
  Expect_No_Reports();
}

// Frames of all streams are interleaved, frame by frame. Frame f of stream s starts at 100005 +
// 144000 × ((f - 1) × streams + s - 1). For frame 3 of stream 2 that index is 2 × 2 + 1 = 5.
TEST_F(Open_Test, KVFramesAreAddressedByStreamAndClampedToTheLastFrame) {
  qmtest::KV2_Options o;
  o.frames = 4;
  o.streams = 2;
  const qmtest::KV2_Written kv = qmtest::Make_KV2(Tmp("two.kv2"), o);
  ASSERT_TRUE(kv.ok);
  const Bytes file = qmtest::Load_Bytes(kv.path);
  qm::cls_AVI_handler h;
  ASSERT_TRUE(h.Open_File(kv.path));
  ASSERT_EQ(h.Num_Video_streams(), 2);
  ASSERT_EQ(h.num_frames(), 4);
  h.Read_Frame(3, 2);
  EXPECT_EQ(h.m_Frame_pos(), 100005 + 144000 * 5);
  EXPECT_EQ(h.Frame_in_store(), 3);
  EXPECT_EQ(std::memcmp(h.Frame_address(), file.data() + 100005 + 144000 * 5, 144000), 0);
  // Past the end: the last frame.
  h.Read_Frame(h.num_frames() + 10, 1);
  EXPECT_EQ(h.Frame_in_store(), 4);
  EXPECT_EQ(h.m_Frame_pos(), 100005 + 144000 * 6);
  // Below 1 and an unknown stream leave the buffer as it was.
  h.Read_Frame(0, 1);
  h.Read_Frame(2, 3);
  EXPECT_EQ(h.Frame_in_store(), 4);
  EXPECT_EQ(h.m_Frame_pos(), 100005 + 144000 * 6);
  Expect_No_Reports();
}

// A capture that stopped before it wrote its frame count: the frames are
// counted from the length, whole frames of every stream only.
TEST_F(Open_Test, KVWithoutFrameCountOpensWithTheCountedFrames) {
  struct Case {
    int32_t frames;
    int16_t streams;
    int32_t partial_bytes;  // a last frame cut short
  };
  // Cases: 5 frames exactly; 70000 stray bytes that are not counted; one extra whole frame that
  // fills only stream 1 of 2, so still 3 frames; and an empty file, which traces nothing.
  const Case cases[] = {{5, 1, 0}, {5, 1, 70000}, {3, 2, 144000}, {0, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames, " << c.streams << " streams, "
                                    << c.partial_bytes << " bytes more");
    qmtest::KV2_Options o;
    o.frames = c.frames;
    o.streams = c.streams;
    o.frame_count = false;
    const qmtest::KV2_Written kv = qmtest::Make_KV2(Tmp("stopped.kv2"), o);
    ASSERT_TRUE(kv.ok);
    QFile more(kv.path);
    ASSERT_TRUE(more.open(QIODevice::Append));
    more.write(QByteArray(c.partial_bytes, '\x55'));
    more.close();
    const Bytes file = qmtest::Load_Bytes(kv.path);

    QStringList lines;
    // Only the trace line about the frame count is kept. Exactly one is expected when frames were
    // counted.
    qm::Set_Trace_Tap([&](const QString& v) {
      if (v.contains(QStringLiteral("frame count"))) lines << v;
    });
    qm::cls_AVI_handler h;
    const bool opened = h.Open_File(kv.path);
    qm::Set_Trace_Tap({});
    ASSERT_TRUE(opened);
    EXPECT_EQ(h.XML_header().Frames_no(), 0);
    EXPECT_EQ(h.num_frames(), c.frames);
    EXPECT_EQ(h.Num_fields(), 2 * c.frames);
    EXPECT_EQ(h.Clip_length(), 40 * c.frames);
    if (c.frames == 0) {
      EXPECT_TRUE(lines.isEmpty());
      continue;
    }
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QString::number(c.frames) + QStringLiteral(" frames counted")))
        << lines[0].toStdString();
    // The last frame of the last stream is there to be shown.
    h.Read_Frame(c.frames, c.streams);
    EXPECT_EQ(h.Frame_in_store(), c.frames);
    // The last frame of the last stream has index frames × streams - 1. With 3 frames of 2 streams
    // that is 5, so it starts at header_len + 720000.
    const int64_t last = kv.header_len + int64_t(144000) * (c.frames * c.streams - 1);
    EXPECT_EQ(h.m_Frame_pos(), last);
    EXPECT_EQ(std::memcmp(h.Frame_address(), file.data() + last, 144000), 0);
  }
  Expect_No_Reports();
}

// The header here is 20 + XML size + 500 bytes, with XML_len 300 bytes past the text. Frames must
// start at the header length field itself, so frame 2 starts at header_len + 144000.
TEST_F(Open_Test, FramesAreReadFromHeaderLenWhateverHdrendSays) {
  // Another tool's layout: a shorter head, XML_len beyond the text's zero byte.
  const QByteArray xml = qmtest::Minimal_KV_XML(1, 2);
  const std::vector<Bytes> frames = {qmtest::DV_Frame(false, 1), qmtest::DV_Frame(false, 2)};
  const int32_t header_len = 20 + static_cast<int32_t>(xml.size()) + 500;
  const QString path = Tmp("other.kv2");
  qmtest::Make_KV_Raw(path, xml, header_len, static_cast<int32_t>(xml.size()) + 300, frames);
  qm::cls_AVI_handler h;
  ASSERT_TRUE(h.Open_File(path));
  EXPECT_EQ(h.Header_len(), header_len);
  EXPECT_EQ(h.XML_header().Event_name(), QStringLiteral("Mini"));
  h.Read_Frame(2, 1);
  EXPECT_EQ(h.m_Frame_pos(), header_len + 144000);
  EXPECT_TRUE(Same(h.Frame_address(), frames[1]));
  Expect_No_Reports();
}

// A header with 0 streams is refused with a dialog giving 321, and the file is not left open.
TEST_F(Open_Test, KVWithZeroStreamsIsRefusedWithAMessage) {
  const QString path = Tmp("zero.kv2");
  qmtest::Make_KV_Raw(path, qmtest::Minimal_KV_XML(0, 1), 100005,
                      static_cast<int32_t>(qmtest::Minimal_KV_XML(0, 1).size()),
                      {qmtest::DV_Frame(false, 1)});
  qm::cls_AVI_handler h;
  EXPECT_FALSE(h.Open_File(path));
  EXPECT_FALSE(h.File_open());
  EXPECT_EQ(Messages(),
            QStringList("File: " + path + " Open error! \r\n321 The header names no video stream"));
}

// Make_KV_Raw gets a header length of at most 100005 so the file can be built. The real, larger
// value is then patched into offset 4. Each case expects a Get_KVS_header report of 321 and one
// "Open error!" dialog.
TEST_F(Open_Test, HostileSizesFailCleanly) {
  const QByteArray xml = qmtest::Minimal_KV_XML(1, 1);
  const int32_t len = static_cast<int32_t>(xml.size());
  struct Case {
    const char* what;
    int32_t header_len;
    int32_t xml_len;
  } cases[] = {{"header past the end", 0x7fff0000, len},
               {"header inside the record", 8, len},
               {"negative xml", 100005, -5},
               {"xml past the header", 100005, 100005},
               {"xml huge", 100005, 0x7ffffff0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dialogs.Clear();
    reports.clear();
    const QString path = Tmp(QStringLiteral("hostile.kv2"));
    qmtest::Make_KV_Raw(path, xml, std::min(c.header_len, 100005), c.xml_len,
                        {qmtest::DV_Frame(false, 1)});
    // Only the first case needs the patch, since its 0x7fff0000 is above the cap.
    if (c.header_len != std::min(c.header_len, 100005)) {
      Bytes b = qmtest::Load_Bytes(path);
      qm::Put_LE32(b.data() + 4, c.header_len);
      qmtest::Save_Bytes(path, b);
    }
    qm::cls_AVI_handler h;
    EXPECT_FALSE(h.Open_File(path));
    EXPECT_FALSE(h.File_open());
    // The header read is reported; the open then fails on the empty header.
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports[0].errproc, QStringLiteral("Get_KVS_header of Class Module cls_AVI_handler"));
    EXPECT_EQ(reports[0].errnum, 321);
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages()[0].startsWith(QStringLiteral("File: ") + path + " Open error! "));
  }
}

TEST_F(Open_Test, HugeStreamCountDoesNotDecideTheAllocation) {
  // The stream count in the text is raised to 32000 while the file holds a single frame.
  const QByteArray xml =
      qmtest::Minimal_KV_XML(2, 1).replace("<num_streams>2", "<num_streams>32000");
  const QString path = Tmp("many.kv2");
  qmtest::Make_KV_Raw(path, xml, 100005, static_cast<int32_t>(xml.size()),
                      {qmtest::DV_Frame(false, 1)});
  qm::cls_AVI_handler h;
  // More streams than can be shown: refused before anything is allocated.
  EXPECT_FALSE(h.Open_File(path));
  EXPECT_FALSE(h.File_open());
  // The frame buffer is still empty, so no room for 32000 streams was taken. There is only a
  // dialog naming the limit of 5, and no report.
  EXPECT_TRUE(h.Frame_buffer().empty());
  EXPECT_EQ(Messages(), QStringList("File: " + path +
                                    " Open error! \r\n321 The header names 32000 video "
                                    "streams, at most 5 can be read"));
  Expect_No_Reports();
}

// A VDV of 3 frames in 2 streams. Asking for frame 2 of stream 2 reads index 2 after the header,
// which is frame 2 of stream 1.
TEST_F(Open_Test, VDVReadsStreamOneWhateverStreamIsAsked) {
  const QString path = Tmp("old.vdv");
  const qmtest::VDV_Written v = qmtest::Make_VDV(path, 3, 2);
  qm::cls_AVI_handler h;
  ASSERT_TRUE(h.Open_File(path));
  EXPECT_EQ(h.Kind(), qm::Capture_Kind::VDV);
  EXPECT_EQ(h.num_frames(), 3);
  EXPECT_EQ(h.Num_fields(), 6);
  EXPECT_EQ(h.Num_Video_streams(), 2);
  EXPECT_EQ(h.video_codec(), QStringLiteral("CDVC"));
  EXPECT_FALSE(h.Has_XML_header());
  h.Read_Frame(2, 2);
  EXPECT_EQ(h.m_Frame_pos(), v.header_len + 2 * 144000);
  EXPECT_TRUE(Same(h.Frame_address(), v.frames[2]));  // frame 2 of stream 1
  EXPECT_EQ(h.m_Source_format().biSizeImage, 144000u);
  Expect_No_Reports();
}

// Raw DV has no header, so frame 3 starts at 2 × frame size. NTSC gives 120000 bytes, 480 lines,
// 33/16 ms and 30 fps; PAL gives 144000, 576, 40/20 and 25. mill_per_frame is the frame time here.
TEST_F(Open_Test, RawDVTakesTheLineSystemOfTheFirstFrame) {
  for (const bool ntsc : {false, true}) {
    SCOPED_TRACE(ntsc ? "NTSC" : "PAL");
    const QString path = Tmp(ntsc ? "ntsc.dv" : "pal.dv");
    const std::vector<Bytes> frames = qmtest::Make_Raw_DV(path, 3, ntsc);
    qm::cls_AVI_handler h;
    ASSERT_TRUE(h.Open_File(path));
    EXPECT_EQ(h.NTSC(), ntsc);
    EXPECT_EQ(h.m_Frame_size(), ntsc ? 120000 : 144000);
    EXPECT_EQ(h.Height(), ntsc ? 480 : 576);
    EXPECT_EQ(h.m_Frame_ms(), ntsc ? 33 : 40);
    EXPECT_EQ(h.m_Field_ms(), ntsc ? 16 : 20);
    EXPECT_EQ(h.mill_per_frame(), ntsc ? 33 : 40);
    EXPECT_EQ(h.Frame_Rate(), ntsc ? 30 : 25);
    EXPECT_EQ(h.num_frames(), 3);
    EXPECT_EQ(h.Decode_height(), ntsc ? 480 : 576);
    h.Read_Frame(3, 1);
    EXPECT_EQ(h.m_Frame_pos(), 2 * h.m_Frame_size());
    EXPECT_TRUE(Same(h.Frame_address(), frames[2]));
  }
  Expect_No_Reports();
}

// The opens alternate so each one must clear what the last left behind. After the raw DV file
// there is no valid header, so Event_name throws qm::Failure, and the frame stamp is back to 0.
TEST_F(Open_Test, EveryOpenStartsFromACleanHeaderAndClock) {
  qmtest::KV2_Options o;
  o.frames = 2;
  o.event_name = QStringLiteral("First Event");
  const qmtest::KV2_Written kv = qmtest::Make_KV2(Tmp("first.kv2"), o);
  qmtest::KV2_Options bare;
  bare.frames = 2;
  bare.sscd_offset = -1;
  const qmtest::KV2_Written nostamp = qmtest::Make_KV2(Tmp("nostamp.kv2"), bare);
  const QString dv = Tmp("plain.dv");
  qmtest::Make_Raw_DV(dv, 2, false);

  qm::cls_AVI_handler h;
  ASSERT_TRUE(h.Open_File(kv.path));
  h.Read_Frame(2, 1);
  ASSERT_NE(h.m_Frame_stamp(), 0);
  ASSERT_TRUE(h.is_Quaymark());

  ASSERT_TRUE(h.Open_File(dv));
  EXPECT_FALSE(h.is_Quaymark());
  EXPECT_FALSE(h.XML_header().Valid());
  EXPECT_THROW(h.Event_name(), qm::Failure);
  EXPECT_EQ(h.m_Frame_stamp(), 0);

  ASSERT_TRUE(h.Open_File(kv.path));
  h.Read_Frame(1, 1);
  ASSERT_NE(h.Capture_mill_time(), 0);
  // The unstamped KV2 is still searched. The capture time, the old heat start and the frame stamp
  // must all be 0, not carried over from the stamped file read just before.
  ASSERT_TRUE(h.Open_File(nostamp.path));
  h.Read_Frame(1, 1);
  EXPECT_TRUE(h.m_SSCD_searched());
  EXPECT_EQ(h.Capture_mill_time(), 0);
  EXPECT_EQ(h.Old_HeatStart(), 0);
  EXPECT_EQ(h.m_Frame_stamp(), 0);
  EXPECT_EQ(h.Event_name(), QStringLiteral("Fixture Regatta"));
}

// Closing a handler that was never opened, and closing twice after an open, must both pass.
// Counts, width, frame in store, codec ("0") and suffix are reset, but the file name and the
// header document are kept.
TEST_F(Open_Test, CloseResetsTheFileStateAndTwiceIsHarmless) {
  const qmtest::KV2_Written kv = qmtest::Make_KV2(Tmp("c.kv2"), {});
  qm::cls_AVI_handler h;
  h.Close_File();
  ASSERT_TRUE(h.Open_File(kv.path));
  h.Read_Frame(2, 1);
  h.Close_File();
  h.Close_File();
  EXPECT_FALSE(h.File_open());
  EXPECT_EQ(h.num_frames(), 0);
  EXPECT_EQ(h.Num_fields(), 0);
  EXPECT_EQ(h.Frame_in_store(), 0);
  EXPECT_EQ(h.Width(), 0);
  EXPECT_EQ(h.video_codec(), QStringLiteral("0"));
  EXPECT_EQ(h.Current_File_Suffix(), QString());
  EXPECT_EQ(h.File_name(), kv.path);
  // The header document stays until the next open.
  EXPECT_EQ(h.XML_header().Event_name(), QStringLiteral("Fixture Regatta"));
  Expect_No_Reports();
}

// A read-only file opens and frames can be read. The header write fails with report 70, and the
// bytes are compared once the file is writable again.
TEST_F(Open_Test, ReadOnlyKVOpensForReadingAndRefusesTheHeaderWrite) {
  const qmtest::KV2_Written kv = qmtest::Make_KV2(Tmp("ro.kv2"), {});
  const Bytes before = qmtest::Load_Bytes(kv.path);
  qm::Set_Read_Only(kv.path, true);
  qm::cls_AVI_handler h;
  ASSERT_TRUE(h.Open_File(kv.path));
  EXPECT_TRUE(h.Read_only());
  h.Read_Frame(1, 1);
  EXPECT_EQ(h.Frame_in_store(), 1);
  EXPECT_FALSE(h.Write_XML_header());
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].errproc, QStringLiteral("Write_XML_header of Class Module cls_AVI_handler"));
  EXPECT_EQ(reports[0].errnum, 70);
  h.Close_File();
  qm::Set_Read_Only(kv.path, false);
  EXPECT_EQ(qmtest::Load_Bytes(kv.path), before);
}

}  // namespace
