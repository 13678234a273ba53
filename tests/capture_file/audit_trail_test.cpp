// The audit trail in the XML header and its journal beside the capture file:
// kept by every header write, moved out oldest first when the header would
// pass its room, and whole after a write cut at any byte.
#include "capture_file/audit_trail.h"
#include "capture_file/avi_handler.h"
#include "capture_file/avi_handler_detail.h"
#include "capture_file/xml_header.h"
#include "fixtures/kv_fixtures.h"
#include "platform/files.h"
#include "support/test_env.h"

#include <QFile>

namespace {

using qmtest::Bytes;

class Audit_Trail_Test : public qmtest::Test {
 protected:
  void TearDown() override {
    qm::Set_Write_Limit(-1);
    qmtest::Test::TearDown();
  }
  // A KV file whose head leaves room for a few entries only.
  QString Small_KV(const QString& name, int32_t spare) {
    const QString path = Tmp(name);
    const QByteArray xml = qmtest::Minimal_KV_XML(1, 1, 4000);
    header_len = static_cast<int32_t>(xml.size()) + 20 + 100 + spare;
    qmtest::Make_KV_Raw(path, xml, header_len, static_cast<int32_t>(xml.size()),
                        {qmtest::DV_Frame(false, 3)});
    return path;
  }
  static qm::Audit_Entry Entry(int lane, const QString& value) {
    qm::Audit_Entry e = qm::New_Audit_Entry(QStringLiteral("result"), QStringLiteral("set time"),
                                            QStringLiteral("key"));
    e.lane = lane;
    e.old_value = QStringLiteral("0/0/0");
    e.new_value = value;
    return e;
  }
  static std::vector<int64_t> Seqs(const std::vector<qm::Audit_Entry>& trail) {
    std::vector<int64_t> out;
    for (const qm::Audit_Entry& e : trail) out.push_back(e.seq);
    return out;
  }
  static std::vector<int64_t> One_To(int64_t n) {
    std::vector<int64_t> out;
    for (int64_t i = 1; i <= n; ++i) out.push_back(i);
    return out;
  }
  int32_t header_len = 0;
};

TEST_F(Audit_Trail_Test, EntriesSurviveOtherHeaderWritesAndMoveOutOldestFirst) {
  const QString path = Small_KV("keep.kv2", 2600);
  const QString journal = qm::Audit_Journal_Path(path);
  int added = 0;
  {
    qm::cls_AVI_handler h;
    ASSERT_TRUE(h.Open_File(path));
    for (; added < 3; ++added) {
      qm::Audit_Entry e = Entry(added + 1, QStringLiteral("1000/1/2"));
      qm::Append_Audit_Entry(h.XML_header(), e);
      EXPECT_EQ(e.seq, added + 1);
    }
    ASSERT_TRUE(h.Write_XML_header());
    // A write for something else keeps them.
    h.XML_header().Set_Start_PC_mill(1, 777777);
    ASSERT_TRUE(h.Write_XML_header());
  }
  {
    qm::cls_AVI_handler h;
    ASSERT_TRUE(h.Open_File(path));
    EXPECT_EQ(h.Start_PC_Mill_time(1), 777777);
    EXPECT_EQ(Seqs(qm::Header_Audit_Entries(h.XML_header())), One_To(3));
    EXPECT_FALSE(QFile::exists(journal));
    // Past the room: the oldest go to the journal, the header stays inside it.
    for (; added < 40; ++added) {
      qm::Audit_Entry e = Entry(added % 6 + 1, QStringLiteral("%1/7/9").arg(added * 1000));
      qm::Append_Audit_Entry(h.XML_header(), e);
      ASSERT_TRUE(h.Write_XML_header()) << added;
      ASSERT_LE(20 + h.XML_len() + 100, header_len) << added;
    }
  }
  qm::cls_AVI_handler h;
  ASSERT_TRUE(h.Open_File(path));
  const std::vector<qm::Audit_Entry> in_journal = qm::Journal_Audit_Entries(path);
  const std::vector<qm::Audit_Entry> in_header = qm::Header_Audit_Entries(h.XML_header());
  ASSERT_FALSE(in_journal.empty());
  ASSERT_FALSE(in_header.empty());
  EXPECT_EQ(in_journal.front().seq, 1);
  EXPECT_EQ(in_header.front().seq, in_journal.back().seq + 1);
  const std::vector<qm::Audit_Entry> all = qm::Full_Audit_Trail(h.XML_header(), path);
  EXPECT_EQ(Seqs(all), One_To(40));
  EXPECT_EQ(all[10].new_value, "10000/7/9");
  EXPECT_EQ(all[10].how, "key");
  // Numbers go on after the header lost its oldest.
  qm::Audit_Entry e = Entry(1, QStringLiteral("5/5/5"));
  qm::Append_Audit_Entry(h.XML_header(), e);
  EXPECT_EQ(e.seq, 41);
  Expect_No_Reports();
}

TEST_F(Audit_Trail_Test, JournalLineCutShortIsPassedOverAndTheNextStartsAfresh) {
  const QString path = Small_KV("torn.kv2", 600);
  const QString journal = qm::Audit_Journal_Path(path);
  QFile j(journal);
  ASSERT_TRUE(j.open(QIODevice::WriteOnly));
  j.write(qm::Audit_Line(Entry(2, QStringLiteral("1/1/1"))));
  j.write(qm::Audit_Line(Entry(3, QStringLiteral("2/2/2"))).left(40));  // a crash mid-line
  j.close();
  qm::Cls_XML_header x;
  x.Create_Header();
  for (int i = 0; i < 3; ++i) {
    qm::Audit_Entry e = Entry(4 + i, QStringLiteral("3/3/3"));
    qm::Append_Audit_Entry(x, e);
  }
  EXPECT_EQ(qm::Move_Oldest_Audit_Entries(x, path,
                                          [&] { return qm::Header_Audit_Entries(x).size() <= 1; }),
            2);
  const std::vector<qm::Audit_Entry> read = qm::Journal_Audit_Entries(path);
  ASSERT_EQ(read.size(), 3u);  // the whole old line and the two moved
  EXPECT_EQ(read[0].lane, 2);
  EXPECT_EQ(read[1].lane, 4);
  EXPECT_EQ(read[2].lane, 5);
  EXPECT_EQ(qm::Header_Audit_Entries(x).size(), 1u);
  EXPECT_EQ(qm::Header_Audit_Entries(x)[0].lane, 6);
  // Written once more after a failed header write: each entry still once.
  qm::Audit_Entry again = read[1];
  ASSERT_TRUE(j.open(QIODevice::Append));
  j.write(qm::Audit_Line(again));
  j.close();
  const std::vector<qm::Audit_Entry> all = qm::Full_Audit_Trail(x, path);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[1].lane, 4);
  EXPECT_EQ(all[3].lane, 6);
}

TEST_F(Audit_Trail_Test, TrailSurvivesAWriteCutAtEveryByteOfAMoveToItsJournal) {
  const QString path = Small_KV("cut.kv2", 1000);
  const QString journal = qm::Audit_Journal_Path(path);
  int64_t kept = 0;
  {
    qm::cls_AVI_handler h;
    ASSERT_TRUE(h.Open_File(path));
    while (h.XML_header().XML_string().size() + 400 < header_len - 120) {
      qm::Audit_Entry e = Entry(static_cast<int>(kept % 6 + 1), QStringLiteral("1/2/3"));
      qm::Append_Audit_Entry(h.XML_header(), e);
      ++kept;
    }
    ASSERT_TRUE(h.Write_XML_header());
  }
  ASSERT_GE(kept, 3);
  ASSERT_FALSE(QFile::exists(journal));
  const Bytes original = qmtest::Load_Bytes(path);
  // One more entry, too long for the room left: the write moves the oldest.
  const auto change = [](qm::cls_AVI_handler& h) {
    qm::Audit_Entry e = Entry(1, QString(500, QLatin1Char('9')));
    qm::Append_Audit_Entry(h.XML_header(), e);
  };
  const auto reset = [&] {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(original.data()), static_cast<qint64>(original.size()));
    f.close();
    QFile::remove(journal);
    QFile::remove(qm::Sidecar_Journal_Path(path));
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
    ASSERT_TRUE(QFile::exists(journal));
  }
  int old_seen = 0, new_seen = 0;
  for (int64_t n = 0; n <= total; ++n) {
    reset();
    {
      qm::cls_AVI_handler h;
      ASSERT_TRUE(h.Open_File(path));
      change(h);
      qm::Set_Write_Limit(n);
      EXPECT_EQ(h.Write_XML_header(), n == total) << n;
      qm::Set_Write_Limit(-1);
    }
    for (int pass = 0; pass < 2; ++pass) {  // the recovery, then a plain open
      qm::cls_AVI_handler h;
      ASSERT_TRUE(h.Open_File(path)) << n;
      ASSERT_TRUE(h.XML_header().Valid()) << n;
      const std::vector<int64_t> seqs = Seqs(qm::Full_Audit_Trail(h.XML_header(), path));
      // Every entry that was there is still there, once; the new one whole or not at all.
      if (seqs == One_To(kept)) {
        old_seen += pass == 0;
      } else {
        ASSERT_EQ(seqs, One_To(kept + 1)) << n;
        new_seen += pass == 0;
      }
    }
  }
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(new_seen, 0);
  EXPECT_EQ(old_seen + new_seen, total + 1);
  reports.clear();
}

}  // namespace
