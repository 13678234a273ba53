// The results grid: the rows of the results file and deleting an entry.
#include "marathon_support.h"

#include "marathon/marathon_grid.h"
#include "platform/files.h"
#include "support/run_program.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace qmtest {
namespace {

class Grid : public Marathon_Test {
 protected:
  // Each test starts from the same results file: a sheet, the heat open, and five entries across
  // two classes.
  void SetUp() override {
    Marathon_Test::SetUp();
    Make_Sheet();
    // Row 1 is class 102. Its start of 09:45:00 makes field 2 (10:00:00,02) an elapsed time of
    // 15:00,02.
    sheet->Set_Text_start(1, "09:45:00");
    ASSERT_TRUE(main.file.Open_File(Heat("heat.kv2")));
    Load_Entry();
    // Class 101: three entries, class 102: two, entered in between; field
    // f is 10:00:00 + 20 (f - 1) ms.
    Enter(0, "7", 1);
    Enter(1, "20", 2);
    Enter(0, "3", 3);
    Enter(0, "12", 4);
    Enter(1, "21", 5);
    dialogs.Clear();
  }
  // The row is clicked first so that the entry is stored under that row's class. The field number
  // picks the video time that is stored.
  void Enter(int row, const QString& nbr, int32_t field) {
    sheet->Text_heat_Click(row, false);
    main.Show_Field(field);
    entry->Text_kanoe_num = nbr;
    entry->Command_XML_Click();
  }
  // Flattens each grid row to "heat/competitor/time" so that a whole grid compares in one
  // expectation.
  QStringList Rows() const {
    QStringList out;
    for (const auto& r : grid.rows) out << r.heat_id + "/" + r.competitor + "/" + r.time;
    return out;
  }
  qm::Marathon_Grid grid;
};

// The grid groups entries by class, not by the order they were entered. Competitor 20 was entered
// second, yet it comes after all of class 101's entries: 7, 3, 12, then 20, 21.
TEST_F(Grid, Lists_Each_Class_In_File_Order) {
  grid.Fill(result_path);
  EXPECT_EQ(Rows(), QStringList({"101/7/30:00,00", "101/3/30:00,04", "101/12/30:00,06",
                                 "102/20/15:00,02", "102/21/15:00,08"}));
  EXPECT_EQ(grid.Label_file, "File: " + result_path + "\r\n5 entries");
  Expect_No_Reports();
}

TEST_F(Grid, Deletes_An_Entry_Only_When_Confirmed) {
  grid.Fill(result_path);
  // Row 1 is competitor 3.
  grid.Delete_Row(1, *entry);  // unanswered: Cancel
  EXPECT_EQ(grid.rows.size(), 5u);
  dialogs.Answer_With(qm::Answer::OK);
  grid.Delete_Row(1, *entry);
  EXPECT_EQ(dialogs.Texts(), QStringList({"Do you want do delete this entry?",
                                          "Do you want do delete this entry?"}));
  // Competitor 3 is gone and the other four keep their order. The entry window's count follows the
  // grid.
  EXPECT_EQ(Rows().join(","), "101/7/30:00,00,101/12/30:00,06,102/20/15:00,02,102/21/15:00,08");
  EXPECT_EQ(entry->Label_num_competitors, "4 entries");
  // The header row has no entry: nothing is asked.
  dialogs.Clear();
  grid.Delete_Row(-1, *entry);
  EXPECT_TRUE(dialogs.Texts().isEmpty());
  Expect_No_Reports();
}

// Row 3 is 102/20. Once it is deleted, 102/21 moves up into row 3, so the same index empties class
// 102. Its result and heat elements must still be in the file afterwards.
TEST_F(Grid, The_Last_Entry_Of_A_Class_Leaves_Its_Class_Behind) {
  grid.Fill(result_path);
  for (int i = 0; i < 2; ++i) {
    dialogs.Answer_With(qm::Answer::OK);
    grid.Delete_Row(3, *entry);
  }
  EXPECT_EQ(grid.rows.size(), 3u);
  qm::Xml_Document d;
  ASSERT_TRUE(d.Load_File(result_path));
  EXPECT_FALSE(d.Select_Single_Node("//result[@id='102']").Is_None());
  EXPECT_FALSE(d.Select_Single_Node("//heat[@id='102']").Is_None());
  EXPECT_EQ(grid.Label_file, "File: " + result_path + "\r\n3 entries");
}

TEST_F(Grid, A_Delete_That_Cannot_Be_Saved_Shows_The_File_Unchanged) {
  grid.Fill(result_path);
  // A read-only file makes the save fail. The grid must still show all five rows, with competitor
  // 7 first.
  qm::Set_Read_Only(result_path, true);
  dialogs.Answer_With(qm::Answer::OK);
  grid.Delete_Row(0, *entry);
  qm::Set_Read_Only(result_path, false);
  EXPECT_EQ(dialogs.Texts().last(), "Delete failed!");
  EXPECT_EQ(grid.rows.size(), 5u);
  EXPECT_EQ(grid.rows[0].competitor, "7");
}

}  // namespace
}  // namespace qmtest

namespace qmtest {
namespace {

// The command-line tool lists the same file as JSON. entries[3] is the first entry of class 102,
// at 15:00,02. A file that does not exist gives status 1 and an error that names the grid-filling
// procedure.
TEST_F(Grid, Qmtool_Lists_The_Entries) {
  const Run_Result r = Qmtool({"marathon", result_path, "--json"});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  const QJsonObject o = QJsonDocument::fromJson(r.out).object();
  EXPECT_EQ(o.value("file").toString(), result_path);
  const QJsonArray entries = o.value("entries").toArray();
  ASSERT_EQ(entries.size(), 5);
  EXPECT_EQ(entries[3].toObject().value("heat_id").toString(), "102");
  EXPECT_EQ(entries[3].toObject().value("competitor").toString(), "20");
  EXPECT_EQ(entries[3].toObject().value("time").toString(), "15:00,02");

  const Run_Result missing = Qmtool({"marathon", Tmp("none.xml")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(missing.err.contains("Fill_Grid of Form Form_Marathon_flexgrid"))
      << missing.err.toStdString();
}

}  // namespace
}  // namespace qmtest
