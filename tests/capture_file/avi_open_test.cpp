// AVI files through the capture-file object: every writer's layout opens,
// frames come from where the writer put them, and the refusals.
#include "capture_file/avi_handler.h"
#include "capture_file/xml_header.h"
#include "fixtures/avi_fixtures.h"
#include "fixtures/kv_fixtures.h"
#include "support/test_env.h"

#include <cstring>

namespace {

using qmtest::Bytes;

class Avi_Open_Test : public qmtest::Test {
 protected:
  // DV frames numbered 1 to n, so each frame's bytes differ and a read of the wrong frame shows up
  // in the comparison below.
  std::vector<Bytes> Frames(int n) {
    std::vector<Bytes> f;
    for (int k = 1; k <= n; ++k) f.push_back(qmtest::DV_Frame(false, k));
    return f;
  }
  // Writes the fixture's bytes to a file in the test's temporary folder and returns its path.
  QString Save(const QString& name, const qmfix::AVI_Written& w) {
    const QString p = Tmp(name);
    qmfix::Save(p, w.bytes);
    return p;
  }
};

// Each writer's layout must be seen as its own index placement: the GStreamer layout is absolute,
// dvgrab type 1 is shifted, and the relative and dvgrab type 2 layouts are relative.
TEST_F(Avi_Open_Test, EveryWritersLayoutOpensAndReadsItsFrames) {
  struct Case {
    const char* name;
    qmfix::AVI_Layout layout;
    qm::Index_Placement placement;
  } cases[] = {{"relative.avi", qmfix::AVI_Layout::Relative, qm::Index_Placement::Relative},
               {"gst.avi", qmfix::AVI_Layout::Gstreamer, qm::Index_Placement::Absolute},
               {"type1.avi", qmfix::AVI_Layout::Dvgrab_Type1, qm::Index_Placement::Shifted},
               {"type2.avi", qmfix::AVI_Layout::Dvgrab_Type2, qm::Index_Placement::Relative}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qmfix::AVI_Recipe recipe;
    recipe.layout = c.layout;
    recipe.frames = Frames(3);
    const qmfix::AVI_Written w = qmfix::Write_AVI(recipe);
    const QString path = Save(QString::fromLatin1(c.name), w);
    qm::cls_AVI_handler h;
    ASSERT_TRUE(h.Open_File(path));
    EXPECT_EQ(h.m_Index_placement(), c.placement);
    EXPECT_EQ(h.video_codec(), QStringLiteral("CDVC"));  // "dvsd" and "DVSD" alike
    EXPECT_TRUE(h.is_DV());
    EXPECT_FALSE(h.Is_Deinterlaced());
    EXPECT_EQ(h.num_frames(), 3);
    // Two fields per frame: 3 frames give 6.
    EXPECT_EQ(h.Num_fields(), 6);
    EXPECT_EQ(h.Video_index_count(), 3);
    // Frames are read out of order to show no read depends on the one before, and 40 lies past the
    // end: min(40, 3) - 1 = 2, so the test expects the last frame, frame 3, in store.
    for (int32_t n : {2, 1, 3, 40}) {
      h.Read_Frame(n, 1);
      const int32_t k = std::min(n, 3) - 1;
      EXPECT_EQ(h.Frame_in_store(), k + 1);
      // The frame position is 8 bytes past its chunk's start, just after the RIFF chunk's
      // four-byte id and four-byte size.
      EXPECT_EQ(h.m_Frame_pos(), w.frame_chunk[static_cast<size_t>(k)] + 8);
      EXPECT_EQ(h.Frame_Length(), static_cast<int32_t>(w.frame_len[static_cast<size_t>(k)]));
      EXPECT_EQ(
          std::memcmp(h.Frame_address(), recipe.frames[static_cast<size_t>(k)].data(), 144000), 0);
    }
  }
  Expect_No_Reports();
}

TEST_F(Avi_Open_Test, LaterKVXMChunkWins) {
  qmfix::AVI_Recipe recipe;
  recipe.frames = Frames(1);
  QByteArray first = qmtest::Minimal_KV_XML(1, 1), second = first;
  second.replace("<event_name>Mini", "<event_name>Second");
  // Two KVXM chunks; the handler must take its header from the second one, at w.kvxm[1], so the
  // event name reads "Second".
  recipe.kvxm = {{first, 0}, {second, 0}};
  const qmfix::AVI_Written w = qmfix::Write_AVI(recipe);
  qm::cls_AVI_handler h;
  ASSERT_TRUE(h.Open_File(Save("two.avi", w)));
  EXPECT_TRUE(h.Has_XML_header());
  EXPECT_EQ(h.m_XML_chunk_pos(), w.kvxm[1]);
  EXPECT_EQ(h.Event_name(), QStringLiteral("Second"));
  EXPECT_TRUE(h.is_Quaymark());
}

TEST_F(Avi_Open_Test, IndexRefusals) {
  const std::vector<Bytes> frames = Frames(1);
  // Only audio entries: the "found no AVI index" message.
  {
    qmfix::AVI_Recipe recipe;
    recipe.frames = frames;
    // Every idx1 entry is for "01wb", so there is no video entry and the file is refused with the
    // no-index message.
    recipe.idx1 = qmfix::Idx1_Payload({{"01wb", 0, 4, 64}, {"01wb", 0, 80, 64}});
    const QString path = Save("audio_only.avi", qmfix::Write_AVI(recipe));
    qm::cls_AVI_handler h;
    EXPECT_FALSE(h.Open_File(path));
    ASSERT_EQ(dialogs.Texts().size(), 1);
    EXPECT_TRUE(dialogs.Texts()[0].startsWith(QStringLiteral("File: ") + path));
    EXPECT_TRUE(dialogs.Texts()[0].endsWith(QStringLiteral("  found no AVI index! ")));
    EXPECT_FALSE(h.File_open());
  }
  // Empty index and one above 150000 entries: refused, the index named.
  for (const size_t entries : {size_t(0), size_t(150001)}) {
    SCOPED_TRACE(entries);
    // Cleared on each pass, so the check sees only this pass's dialog.
    dialogs.Clear();
    qmfix::AVI_Recipe recipe;
    recipe.frames = frames;
    recipe.idx1 = Bytes(entries * 16, 0);
    qm::cls_AVI_handler h;
    const QString path = Save("bad_index.avi", qmfix::Write_AVI(recipe));
    EXPECT_FALSE(h.Open_File(path));
    EXPECT_EQ(dialogs.Texts(), QStringList("File: " + path +
                                           " Open error! \r\n321 The AVI index (idx1) is "
                                           "damaged: its size field says " +
                                           QString::number(entries * 16) + " bytes"));
    EXPECT_FALSE(h.File_open());
  }
}

TEST_F(Avi_Open_Test, IndexOffsetPastTheFileReadsNothing) {
  qmfix::AVI_Recipe recipe;
  recipe.frames = Frames(2);
  recipe.audio = false;
  qmfix::AVI_Written w = qmfix::Write_AVI(recipe);
  // Entry 2 now claims a payload far beyond the end of the file.
  const int64_t entry2 = w.idx1 + 8 + 16 * 1;
  // Confirms the offset arithmetic lands on the second video entry before anything is patched.
  ASSERT_EQ(qmfix::Get32(w.bytes, entry2), qmfix::Fcc("00dc"));
  // Byte 12 of an idx1 entry is its chunk length, so frame 2 now claims almost 2 GiB.
  qmfix::Put32(w.bytes, entry2 + 12, 0x7ff00000);
  qm::cls_AVI_handler h;
  ASSERT_TRUE(h.Open_File(Save("hostile.avi", w)));
  h.Read_Frame(1, 1);
  ASSERT_EQ(h.Frame_in_store(), 1);
  // The read of frame 2 fails and leaves frame 1 in store, and the frame buffer never grows past
  // the file's own size.
  h.Read_Frame(2, 1);
  EXPECT_EQ(h.Frame_in_store(), 1);
  EXPECT_LE(h.Frame_buffer().size(), w.bytes.size());
}

}  // namespace
