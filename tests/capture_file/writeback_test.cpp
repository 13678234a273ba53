// Writing the XML header back: contents, refusals, and survival of a cut at
// every byte of the write.
#include "capture_file/avi_handler.h"
#include "capture_file/avi_handler_detail.h"
#include "capture_file/xml_header.h"
#include "fixtures/avi_fixtures.h"
#include "fixtures/kv_fixtures.h"
#include "platform/files.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>

#include <cstring>

namespace {

using qmtest::Bytes;

// Fixture for writing the XML header back. It resets the global write limit after each test so
// that a limit set for a cut cannot reach later tests.
class Writeback_Test : public qmtest::Test {
 protected:
  void TearDown() override {
    // -1 lifts the byte limit, as is done after every limited write below.
    qm::Set_Write_Limit(-1);
    qmtest::Test::TearDown();
  }
  // The header text starts at byte 20, and its length is the little-endian 32-bit value at byte
  // 12.
  static QByteArray Stored_XML(const Bytes& file) {
    const int32_t len = qm::Get_LE32(file.data() + 12);
    return QByteArray(reinterpret_cast<const char*>(file.data() + 20), len);
  }
  // Copies bytes [from, from+n) of the original back over the file in place. This undoes a
  // previous write without recreating the file.
  static void Restore_Head(const QString& path, const Bytes& original, int64_t from, int64_t n) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(from);
    f.write(reinterpret_cast<const char*>(original.data() + from), n);
  }
  // A KV file with a small header, so that a cut can be tried at every byte.
  QString Small_KV(const QString& name) {
    const QString path = Tmp(name);
    // The text is written with a header length of 100005 and one DV frame after it. Opening it
    // reads event name "Mini" and start 4000.
    const QByteArray xml = qmtest::Minimal_KV_XML(1, 1, 4000);
    qmtest::Make_KV_Raw(path, xml, 100005, static_cast<int32_t>(xml.size()),
                        {qmtest::DV_Frame(false, 3)});
    return path;
  }
};

TEST_F(Writeback_Test, KVHeaderRoundTripsAndShorterTextKeepsTheOldTail) {
  const qmtest::KV2_Written kv = qmtest::Make_KV2(Tmp("rt.kv2"), {});
  {
    qm::cls_AVI_handler h;
    ASSERT_TRUE(h.Open_File(kv.path));
    // A 400-character comment makes the new text longer than the text the fixture wrote.
    h.XML_header().Set_Heat_comment(1, QString(400, QLatin1Char('c')));
    h.Event_name(QStringLiteral("A much longer event name than before, Kanu č"));
    h.Heat_result(1, 3, 61230);
    ASSERT_TRUE(h.Write_XML_header());
  }
  const Bytes after_long = qmtest::Load_Bytes(kv.path);
  const QByteArray text = Stored_XML(after_long);
  // One byte a character, references for what Latin-1 lacks.
  EXPECT_TRUE(text.contains("Kanu &#269;"));
  EXPECT_TRUE(text.contains("<update_program>Quaymark, Free version</update_program>"));
  // The new text must be followed by 100 zero bytes.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(after_long[20 + text.size() + i], 0) << i;
  {
    qm::cls_AVI_handler h;
    ASSERT_TRUE(h.Open_File(kv.path));
    EXPECT_EQ(h.Event_name(), QStringLiteral("A much longer event name than before, Kanu č"));
    EXPECT_EQ(h.Heat_time(1, 3), 61230);
    h.XML_header().Set_Heat_comment(1, QString());
    h.Event_name(QStringLiteral("E"));  // writes at once
  }
  const Bytes after_short = qmtest::Load_Bytes(kv.path);
  const int32_t short_len = qm::Get_LE32(after_short.data() + 12);
  // Clearing the comment and shortening the name must leave a shorter stored text.
  EXPECT_LT(short_len, text.size());
  // The old tail behind the new text and its zero bytes is left as it was.
  const int64_t tail = 20 + short_len + 100;
  // Compares from tail, just past the new text and its 100 zeros, up to the end of the old text.
  EXPECT_EQ(std::memcmp(after_short.data() + tail, after_long.data() + tail,
                        static_cast<size_t>(20 + text.size() - tail)),
            0);
  qm::cls_AVI_handler h;
  ASSERT_TRUE(h.Open_File(kv.path));
  EXPECT_EQ(h.Event_name(), QStringLiteral("E"));
  // Video untouched by every write.
  EXPECT_EQ(std::memcmp(after_short.data() + 100005, after_long.data() + 100005,
                        after_short.size() - 100005),
            0);
  Expect_No_Reports();
}

// A 40000-character comment no longer fits before the video. The write is refused with a single
// report of errnum 6, the file stays byte-identical, and no sidecar journal is left.
TEST_F(Writeback_Test, KVHeaderThatNoLongerFitsIsRefusedUntouched) {
  const qmtest::KV2_Written kv = qmtest::Make_KV2(Tmp("big.kv2"), {});
  const Bytes before = qmtest::Load_Bytes(kv.path);
  qm::cls_AVI_handler h;
  ASSERT_TRUE(h.Open_File(kv.path));
  h.XML_header().Set_Heat_comment(1, QString(40000, QLatin1Char('x')));
  EXPECT_FALSE(h.Write_XML_header());
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].errproc, QStringLiteral("Write_XML_header of Class Module cls_AVI_handler"));
  EXPECT_EQ(reports[0].errnum, 6);
  h.Close_File();
  EXPECT_EQ(qmtest::Load_Bytes(kv.path), before);
  EXPECT_FALSE(QFile::exists(qm::Sidecar_Journal_Path(kv.path)));
}

TEST_F(Writeback_Test, KVHeaderSurvivesACutAtEveryByte) {
  const QString path = Small_KV("cut.kv2");
  const Bytes original = qmtest::Load_Bytes(path);
  const auto change = [](qm::cls_AVI_handler& h) {
    h.XML_header().Set_Event_name(QStringLiteral("New name after the cut test"));
    h.XML_header().Set_Start_PC_mill(1, 777777);
  };
  // Bytes of one whole write.
  int64_t total = 0;
  {
    qm::cls_AVI_handler h;
    ASSERT_TRUE(h.Open_File(path));
    change(h);
    // A huge limit lets the write finish while the bytes are counted. That count, total, is the
    // size of one whole write.
    qm::Set_Write_Limit(INT64_MAX / 2);
    ASSERT_TRUE(h.Write_XML_header());
    total = qm::Bytes_Written_Since_Limit();
    qm::Set_Write_Limit(-1);
  }
  // One write must cover more than twice the text length, so it puts more down than just the text
  // in place.
  ASSERT_GT(total, 2 * static_cast<int64_t>(Stored_XML(original).size()));
  int old_seen = 0, new_seen = 0;
  // Tries every cut from 0 bytes to total bytes. Before each try, the head is restored, so each
  // try starts from the original file.
  for (int64_t n = 0; n <= total; ++n) {
    Restore_Head(path, original, 0, 100005);
    {
      qm::cls_AVI_handler h;
      ASSERT_TRUE(h.Open_File(path));
      change(h);
      qm::Set_Write_Limit(n);
      // Only a write allowed all of its bytes may report success.
      EXPECT_EQ(h.Write_XML_header(), n == total) << n;
      qm::Set_Write_Limit(-1);
    }
    for (int pass = 0; pass < 2; ++pass) {  // the recovery, then a plain open
      qm::cls_AVI_handler h;
      ASSERT_TRUE(h.Open_File(path)) << n;
      ASSERT_TRUE(h.XML_header().Valid()) << n;
      const QString name = h.Event_name();
      const int32_t start = h.Start_PC_Mill_time(1);
      if (name == QLatin1String("Mini")) {
        EXPECT_EQ(start, 4000) << n;
        // Only the first pass counts, so each cut is counted once. The second pass must agree with
        // it.
        old_seen += pass == 0;
      } else {
        EXPECT_EQ(name, QStringLiteral("New name after the cut test")) << n;
        EXPECT_EQ(start, 777777) << n;
        new_seen += pass == 0;
      }
      EXPECT_EQ(h.num_frames(), 1);
    }
    const Bytes now = qmtest::Load_Bytes(path);
    ASSERT_EQ(now.size(), original.size());
    // The head write must never touch the 144000 video bytes after byte 100005.
    ASSERT_EQ(std::memcmp(now.data() + 100005, original.data() + 100005, 144000), 0) << n;
  }
  // Cuts inside the journal leave the old header, every later one the new.
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(new_seen, 0);
  // Every cut, from 0 to total inclusive, gave either the old header or the new one, never a mix.
  EXPECT_EQ(old_seen + new_seen, total + 1);
  // Failed writes raise reports, which are expected here and cleared.
  reports.clear();
}

TEST_F(Writeback_Test, ReadOnlyFileUsesAnUnfinishedWriteInMemory) {
  const QString path = Small_KV("ro_cut.kv2");
  const int64_t xml = static_cast<int64_t>(qmtest::Minimal_KV_XML(1, 1, 4000).size());
  {
    qm::cls_AVI_handler h;
    ASSERT_TRUE(h.Open_File(path));
    // Only the name changes, so a successful recovery shows as "Journalled" and the old state
    // shows as "Mini".
    h.XML_header().Set_Event_name(QStringLiteral("Journalled"));
    // Past the journal record, in the middle of the text's own write.
    qm::Set_Write_Limit(36 + xml + 40 + xml / 2);
    EXPECT_FALSE(h.Write_XML_header());
    qm::Set_Write_Limit(-1);
  }
  const Bytes cut = qmtest::Load_Bytes(path);
  qm::Set_Read_Only(path, true);
  {
    qm::cls_AVI_handler h;
    ASSERT_TRUE(h.Open_File(path));
    EXPECT_EQ(h.Event_name(), QStringLiteral("Journalled"));
  }
  EXPECT_EQ(qmtest::Load_Bytes(path), cut);
  qm::Set_Read_Only(path, false);
  reports.clear();
}

TEST_F(Writeback_Test, TornJournalFileGoesOnceTheFileOpensWellForWriting) {
  // A head too short for the record in its filler: the journal file is used.
  const QByteArray xml = qmtest::Minimal_KV_XML(1, 1, 4000);
  const QString path = Tmp("short_head.kv2");
  // Header length 20 + text + 500 leaves room for the text, but not for the journal record.
  qmtest::Make_KV_Raw(path, xml, 20 + static_cast<int32_t>(xml.size()) + 500,
                      static_cast<int32_t>(xml.size()), {qmtest::DV_Frame(false, 3)});
  const QString journal = qm::Sidecar_Journal_Path(path);
  {
    qm::cls_AVI_handler h;
    ASSERT_TRUE(h.Open_File(path));
    h.XML_header().Set_Event_name(QStringLiteral("Never written"));
    // Limiting the write to 20 bytes tears the journal record. The header itself is never reached.
    qm::Set_Write_Limit(20);  // inside the record, before its magic
    EXPECT_FALSE(h.Write_XML_header());
    qm::Set_Write_Limit(-1);
  }
  reports.clear();
  ASSERT_TRUE(QFile::exists(journal));
  const Bytes torn = qmtest::Load_Bytes(journal);
  const Bytes file = qmtest::Load_Bytes(path);

  // Read-only, or a file that does not open: the journal stays.
  qm::Set_Read_Only(path, true);
  {
    qm::cls_AVI_handler h;
    ASSERT_TRUE(h.Open_File(path));
    // A torn journal cannot be used, so the old name "Mini" is read.
    EXPECT_EQ(h.Event_name(), QStringLiteral("Mini"));
  }
  qm::Set_Read_Only(path, false);
  // Opening the file read-only must leave the torn journal byte for byte as it was.
  EXPECT_EQ(qmtest::Load_Bytes(journal), torn);
  const QString broken = Tmp("no_streams.kv2");
  // Minimal_KV_XML(0, 1) makes a file that does not open. The torn journal placed beside it must
  // survive the failed open.
  qmtest::Make_KV_Raw(broken, qmtest::Minimal_KV_XML(0, 1), 100005,
                      static_cast<int32_t>(qmtest::Minimal_KV_XML(0, 1).size()),
                      {qmtest::DV_Frame(false, 1)});
  ASSERT_TRUE(qmtest::Save_Bytes(qm::Sidecar_Journal_Path(broken), torn));
  {
    qm::cls_AVI_handler h;
    EXPECT_FALSE(h.Open_File(broken));
  }
  EXPECT_TRUE(QFile::exists(qm::Sidecar_Journal_Path(broken)));

  // Writable and good: the journal goes, the file itself is untouched.
  {
    qm::cls_AVI_handler h;
    ASSERT_TRUE(h.Open_File(path));
    EXPECT_EQ(h.Event_name(), QStringLiteral("Mini"));
    EXPECT_EQ(h.num_frames(), 1);
  }
  EXPECT_FALSE(QFile::exists(journal));
  // Removing the journal must not change the capture file itself.
  EXPECT_EQ(qmtest::Load_Bytes(path), file);
  Expect_No_Reports();
}

class Avi_Writeback_Test : public Writeback_Test {
 protected:
  // Two DV frames and one KVXM chunk holding the minimal header text, with "room" passed to the
  // fixture.
  qmfix::AVI_Written Avi(const QString& path, uint32_t room) {
    qmfix::AVI_Recipe recipe;
    recipe.frames = {qmtest::DV_Frame(false, 1), qmtest::DV_Frame(false, 2)};
    recipe.kvxm.push_back({qmtest::Minimal_KV_XML(1, 2, 5000), room});
    qmfix::AVI_Written w = qmfix::Write_AVI(recipe);
    qmfix::Save(path, w.bytes);
    return w;
  }
};

TEST_F(Avi_Writeback_Test, HeaderGoesIntoItsKVXMChunk) {
  const QString path = Tmp("hdr.avi");
  const qmfix::AVI_Written w = Avi(path, 4096);
  {
    qm::cls_AVI_handler h;
    ASSERT_TRUE(h.Open_File(path));
    ASSERT_TRUE(h.Has_XML_header());
    // The handler must find the chunk at the offset the fixture reports.
    EXPECT_EQ(h.m_XML_chunk_pos(), w.kvxm[0]);
    // Setting the event name writes the header at once, as the KV test above relies on.
    h.Event_name(QStringLiteral("AVI event"));
  }
  const Bytes after = qmtest::Load_Bytes(path);
  ASSERT_EQ(after.size(), w.bytes.size());
  // The chunk's size field is unchanged and nothing outside it moved.
  const int64_t text_at = w.kvxm[0] + 8;
  // The size field still reads 4096 after the write. The new text must fit in the existing chunk.
  EXPECT_EQ(qmfix::Get32(after, w.kvxm[0] + 4), 4096u);
  EXPECT_EQ(std::memcmp(after.data(), w.bytes.data(), static_cast<size_t>(text_at)), 0);
  EXPECT_EQ(std::memcmp(after.data() + text_at + 4096, w.bytes.data() + text_at + 4096,
                        after.size() - static_cast<size_t>(text_at + 4096)),
            0);
  qm::cls_AVI_handler h;
  ASSERT_TRUE(h.Open_File(path));
  EXPECT_EQ(h.Event_name(), QStringLiteral("AVI event"));
  EXPECT_FALSE(QFile::exists(qm::Sidecar_Journal_Path(path)));
  Expect_No_Reports();
}

TEST_F(Avi_Writeback_Test, HeaderPastTheChunkIsRefusedUntouched) {
  const QString path = Tmp("tight.avi");
  // With no room, any longer text cannot fit.
  Avi(path, 0);  // just the text and its 100 zero bytes
  const Bytes before = qmtest::Load_Bytes(path);
  qm::cls_AVI_handler h;
  ASSERT_TRUE(h.Open_File(path));
  // Setting the name triggers the write. That write must fail with exactly one report and leave
  // the file and the journal path untouched.
  h.Event_name(QStringLiteral("A longer name that no longer fits"));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].errproc, QStringLiteral("Write_XML_header of Class Module cls_AVI_handler"));
  h.Close_File();
  EXPECT_EQ(qmtest::Load_Bytes(path), before);
  EXPECT_FALSE(QFile::exists(qm::Sidecar_Journal_Path(path)));
}

TEST_F(Avi_Writeback_Test, WithoutKVXMNothingIsWritten) {
  qmfix::AVI_Recipe recipe;
  recipe.frames = {qmtest::DV_Frame(false, 1)};
  const QString path = Tmp("plain.avi");
  qmfix::Save(path, qmfix::Write_AVI(recipe).bytes);
  const Bytes before = qmtest::Load_Bytes(path);
  qm::cls_AVI_handler h;
  ASSERT_TRUE(h.Open_File(path));
  EXPECT_FALSE(h.Has_XML_header());
  // With no KVXM chunk, writing the header succeeds and changes no byte.
  EXPECT_TRUE(h.Write_XML_header());
  h.Close_File();
  EXPECT_EQ(qmtest::Load_Bytes(path), before);
}

TEST_F(Avi_Writeback_Test, HeaderSurvivesACutAtEveryByte) {
  const QString path = Tmp("cut.avi");
  const qmfix::AVI_Written w = Avi(path, 2048);
  const auto change = [](qm::cls_AVI_handler& h) {
    h.XML_header().Set_Event_name(QStringLiteral("After the cut"));
  };
  int64_t total = 0;
  {
    qm::cls_AVI_handler h;
    ASSERT_TRUE(h.Open_File(path));
    change(h);
    qm::Set_Write_Limit(INT64_MAX / 2);
    ASSERT_TRUE(h.Write_XML_header());
    total = qm::Bytes_Written_Since_Limit();
    qm::Set_Write_Limit(-1);
  }
  int old_seen = 0, new_seen = 0;
  for (int64_t n = 0; n <= total; ++n) {
    // Each try restores the chunk's 8-byte head and its 2048 bytes and removes any journal from
    // the previous try.
    Restore_Head(path, w.bytes, w.kvxm[0], 8 + 2048);
    QFile::remove(qm::Sidecar_Journal_Path(path));
    {
      qm::cls_AVI_handler h;
      ASSERT_TRUE(h.Open_File(path));
      change(h);
      qm::Set_Write_Limit(n);
      EXPECT_EQ(h.Write_XML_header(), n == total) << n;
      qm::Set_Write_Limit(-1);
    }
    qm::cls_AVI_handler h;
    ASSERT_TRUE(h.Open_File(path)) << n;
    ASSERT_TRUE(h.XML_header().Valid()) << n;
    // Replayed, or torn and of no use: either way not left behind.
    EXPECT_FALSE(QFile::exists(qm::Sidecar_Journal_Path(path))) << n;
    const QString name = h.Event_name();
    // Each cut must give either the old name or the new one; any other name fails the test.
    if (name == QLatin1String("Mini"))
      ++old_seen;
    else if (name == QLatin1String("After the cut"))
      ++new_seen;
    else
      ADD_FAILURE() << n << " " << name.toStdString();
  }
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(new_seen, 0);
  EXPECT_FALSE(QFile::exists(qm::Sidecar_Journal_Path(path)));
  reports.clear();
}

// The journal beside a capture file is removed only when the file's header was read well. When the
// header is reported unreadable, the journal stays.
TEST_F(Writeback_Test, EmptyOrTornJournalGoesOnlyBesideAFileThatReadWell) {
  qmtest::KV2_Options o;
  o.frames = 2;
  const qmtest::KV2_Written good = qmtest::Make_KV2(Tmp("good.kv2"), o);
  ASSERT_TRUE(good.ok);
  // The same file with a stream setting that is no number: it opens, its
  // header is reported and not written.
  Bytes damaged = qmtest::Load_Bytes(good.path);
  {
    const QByteArray xml(reinterpret_cast<const char*>(damaged.data()) + 20,
                         qm::Get_LE32(damaged.data() + 12));
    const qsizetype at = xml.indexOf("<selrect_top>");
    ASSERT_GT(at, 0);
    // "<selrect_top>" is 13 characters long, so this replaces the first character of its value
    // with 'x'.
    damaged[size_t(20 + at + 13)] = 'x';
  }
  const QString bad = Tmp("bad.kv2");
  ASSERT_TRUE(qmtest::Save_Bytes(bad, damaged));
  // Ten bytes, fewer than the record's head needs.
  const Bytes torn(10, 'Q');  // a crash before the record's head was whole
  struct Case {
    const char* name;
    QString capture;
    Bytes journal;
    bool removed;
  } cases[] = {{"empty, good file", good.path, {}, true},
               {"torn, good file", good.path, torn, true},
               {"empty, header not read", bad, {}, false},
               {"torn, header not read", bad, torn, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString journal = qm::Sidecar_Journal_Path(c.capture);
    ASSERT_TRUE(qmtest::Save_Bytes(journal, c.journal));
    const Bytes before = qmtest::Load_Bytes(c.capture);
    {
      qm::cls_AVI_handler h;
      ASSERT_TRUE(h.Open_File(c.capture));
      // Unreadable() is empty exactly for the good file, and only then may the journal go.
      EXPECT_EQ(h.Unreadable().isEmpty(), c.removed);
    }
    EXPECT_EQ(QFile::exists(journal), !c.removed);
    // Whatever happens to the journal, the capture file's bytes stay the same.
    EXPECT_EQ(qmtest::Load_Bytes(c.capture), before);
    QFile::remove(journal);
  }
  reports.clear();
}

TEST_F(Writeback_Test, ACaptureFolderGoneSinceOpeningIsNamedAndWorksOnceBack) {
  ASSERT_TRUE(QDir().mkdir(Tmp("day1")));
  const qmtest::KV2_Written kv = qmtest::Make_KV2(Tmp("day1/heat.kv2"), {});
  ASSERT_TRUE(kv.ok);
  const Bytes before = qmtest::Load_Bytes(kv.path);
  qm::cls_AVI_handler h;
  ASSERT_TRUE(h.Open_File(kv.path));
  h.Heat_result(1, 3, 61230);
  // Unmounted while the file is open: the write would go nowhere.
  ASSERT_TRUE(QDir().rename(Tmp("day1"), Tmp("away")));
  EXPECT_FALSE(h.Write_XML_header());
  ASSERT_EQ(reports.size(), 1u);
  // The write fails with Err_Path_Not_Found. The message names the old folder, the moved file is
  // unchanged, and no journal or other file, hidden or not, appears beside it.
  EXPECT_EQ(reports[0].errnum, qm::Err_Path_Not_Found);
  EXPECT_TRUE(reports[0].errdesc.contains(Tmp("day1"))) << reports[0].errdesc.toStdString();
  EXPECT_EQ(qmtest::Load_Bytes(Tmp("away/heat.kv2")), before);
  EXPECT_EQ(QDir(Tmp("away")).entryList(QDir::Files | QDir::Hidden), QStringList("heat.kv2"));
  reports.clear();
  ASSERT_TRUE(QDir().rename(Tmp("away"), Tmp("day1")));
  // Once the folder is back at its path, the same handler writes successfully, and a fresh open
  // reads the result.
  EXPECT_TRUE(h.Write_XML_header());
  h.Close_File();
  qm::cls_AVI_handler again;
  ASSERT_TRUE(again.Open_File(kv.path));
  EXPECT_EQ(again.Heat_time(1, 3), 61230);
  Expect_No_Reports();
}

}  // namespace
