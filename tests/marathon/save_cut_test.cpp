// Saves of the race sheet and of the results file cut off at every byte, as
// a power cut would: the file read back afterwards holds the old content or
// the new one, and no entry is lost.
#include "marathon_support.h"

#include "platform/date_time.h"
#include "platform/files.h"

#include <QDir>
#include <QFile>

namespace qmtest {
namespace {

// Returns empty bytes when the file cannot be opened. A missing file therefore compares unequal to
// any non-empty content.
QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// Returns a one-item sentinel list for a file that does not load, so a broken file fails the
// comparison instead of looking empty.
QStringList Competitors(const QString& path) {
  qm::Xml_Document d;
  if (!d.Load_File(path)) return {QStringLiteral("<unreadable>")};
  QStringList out;
  for (const qm::Xml_Node& c : d.Select_Nodes("//competitor")) out << c.Attribute("nbr");
  return out;
}

class Save_Cut : public Marathon_Test {
 protected:
  // Turns the write limit off even when a test stops early, so a cut cannot leak into later tests.
  void TearDown() override {
    qm::Set_Write_Limit(-1);
    Marathon_Test::TearDown();
  }
  // Runs `save` once without a cut and returns the bytes it wrote.
  static int64_t Bytes_Of(const std::function<void()>& save) {
    // A limit far above any save lets everything through while still counting bytes. Setting -1
    // afterwards turns counting and cutting off.
    qm::Set_Write_Limit(INT64_MAX / 2);
    save();
    const int64_t total = qm::Bytes_Written_Since_Limit();
    qm::Set_Write_Limit(-1);
    return total;
  }
};

TEST_F(Save_Cut, The_Sheet_Is_Old_Or_New) {
  Make_Sheet();
  const QByteArray old_sheet = Read(sheet_path);
  const auto reload = [&] {
    sheet->Load_Marathon_file();
    sheet->Load_Form_Data();
    ASSERT_EQ(sheet->rows[1].name, "Class 2");
  };
  const auto rename = [&] {
    sheet->Set_Text_heat_name(1, "Renamed after the cut test");
    sheet->Text_heat_name_LostFocus(1);
  };
  const int64_t total = Bytes_Of(rename);
  const QByteArray new_sheet = Read(sheet_path);
  ASSERT_NE(new_sheet, old_sheet);
  // The byte count equals the new file's size, so the save writes the sheet's bytes exactly once
  // and nothing else is counted.
  ASSERT_EQ(total, new_sheet.size());
  int old_seen = 0, new_seen = 0;
  // Cuts at every byte from 0 to total. With n == total the whole save is let through.
  for (int64_t n = 0; n <= total; ++n) {
    // Old bytes are written back and reloaded each round, so every cut starts from the same file
    // and the same rows in memory.
    Write(sheet_path, old_sheet);
    reload();
    qm::Set_Write_Limit(n);
    rename();
    qm::Set_Write_Limit(-1);
    const QByteArray now = Read(sheet_path);
    if (now == old_sheet) {
      ++old_seen;
    } else {
      ASSERT_EQ(now, new_sheet) << n;
      ++new_seen;
    }
    qm::Xml_Document again;
    // After any cut, the sheet still parses as XML.
    ASSERT_TRUE(again.Load_File(sheet_path)) << n;
  }
  // Only the last byte completes the file that replaces the old one.
  EXPECT_EQ(old_seen, total);
  EXPECT_EQ(new_seen, 1);
  // After all the cuts, the data folder holds marathon.xml and no other file, hidden ones
  // included.
  EXPECT_TRUE(QDir(data_folder).entryList(QDir::Hidden | QDir::Files).contains("marathon.xml"));
  EXPECT_EQ(QDir(data_folder).entryList(QDir::Hidden | QDir::Files).size(), 1);
  // The cut saves raise error reports, which are expected here.
  reports.clear();
}

TEST_F(Save_Cut, An_Entry_Is_Stored_Whole_Or_Not_At_All) {
  Make_Sheet();
  ASSERT_TRUE(main.file.Open_File(Heat("heat.kv2")));
  main.Show_Field(3);
  Load_Entry();
  entry->Text_kanoe_num = "1";
  entry->Command_XML_Click();
  const QByteArray old_file = Read(result_path);
  ASSERT_EQ(Competitors(result_path), QStringList({"1"}));
  // A fresh entry window is built each time so that no state left from a cut round carries into
  // the next.
  const auto add = [&] {
    qm::Marathon_Result_Entry e(*sheet, main);
    e.Result_File = result_path;
    e.Form_Load();
    e.Text_kanoe_num = "2";
    e.Command_XML_Click();
  };
  const int64_t total = Bytes_Of(add);
  const QByteArray new_file = Read(result_path);
  ASSERT_EQ(total, new_file.size());
  ASSERT_EQ(Competitors(result_path), QStringList({"1", "2"}));
  int old_seen = 0, new_seen = 0;
  for (int64_t n = 0; n <= total; ++n) {
    Write(result_path, old_file);
    qm::Set_Write_Limit(n);
    add();
    qm::Set_Write_Limit(-1);
    const QByteArray now = Read(result_path);
    if (now == old_file) {
      ++old_seen;
    } else {
      ASSERT_EQ(now, new_file) << n;
      ++new_seen;
    }
  }
  EXPECT_EQ(old_seen, total);
  EXPECT_EQ(new_seen, 1);
  reports.clear();
}

// Closing writes a closed copy of the results and a new open file. That is why its byte count must
// exceed the open file's size.
TEST_F(Save_Cut, Closing_Keeps_Every_Entry_In_The_Open_Or_The_Closed_File) {
  Make_Sheet();
  ASSERT_TRUE(main.file.Open_File(Heat("heat.kv2")));
  main.Show_Field(3);
  Load_Entry();
  for (const char* nbr : {"1", "2"}) {
    entry->Text_kanoe_num = nbr;
    entry->Command_XML_Click();
  }
  const QByteArray open_file = Read(result_path);
  // The clock is pinned so that the closed file's name, which is built from the current time, is
  // known in advance.
  const qm::Fixed_Now at(QDateTime(QDate(2012, 5, 4), QTime(14, 57, 0)));
  const QString closed = Tmp("MarathonResults120504145700 .xml");
  const auto close = [&] {
    qm::Marathon_Result_Entry e(*sheet, main);
    e.Result_File = result_path;
    e.Form_Load();
    e.Command_close_Click();
  };
  const int64_t total = Bytes_Of(close);
  ASSERT_GT(total, open_file.size());
  int kept_open = 0, closed_whole = 0;
  for (int64_t n = 0; n <= total; ++n) {
    // The closed file from the previous round is removed, so its existence shows that this round's
    // close got that far.
    QFile::remove(closed);
    Write(result_path, open_file);
    qm::Set_Write_Limit(n);
    close();
    qm::Set_Write_Limit(-1);
    // A cut either leaves the open file exactly as it was, or produces a closed file holding both
    // competitors and marked as the last file.
    if (!qm::File_Exists(closed)) {
      // Not closed: the open file is as it was.
      ASSERT_EQ(Read(result_path), open_file) << n;
      ++kept_open;
      continue;
    }
    ASSERT_EQ(Competitors(closed), QStringList({"1", "2"})) << n;
    qm::Xml_Document d;
    ASSERT_TRUE(d.Load_File(closed));
    EXPECT_EQ(d.Select_Single_Node("//lastfile").Text(), "true") << n;
    // The new open file is there whole, or not yet (the next load makes it).
    if (qm::File_Exists(result_path)) {
      EXPECT_EQ(Competitors(result_path), QStringList()) << n;
    }
    ++closed_whole;
  }
  // Both outcomes must occur across the cut points: some cuts keep the file open, others close it
  // whole.
  EXPECT_GT(kept_open, 0);
  EXPECT_GT(closed_whole, 0);
  reports.clear();
}

}  // namespace
}  // namespace qmtest
