// The marathon files with each of their file calls failing (full disk, I/O
// error, permission) and with the process stopped in its place: the sheet
// and the results files hold the old or the new content, a failure names
// the file, and nothing is said done that was not.
#include "marathon_support.h"

#include "platform/date_time.h"
#include "platform/fault_injection.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "support/fault_sweep.h"

#include <QDir>
#include <QFile>

namespace qmtest {
namespace {

void Put(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

class Marathon_Faults : public Marathon_Test {
 protected:
  void TearDown() override {
    qm::Fault_Disarm();
    Marathon_Test::TearDown();
  }
  // Said done: the operation reported nothing.
  std::function<bool()> Quietly(std::function<void()> body) {
    return [this, body] {
      const size_t before = reports.size();
      body();
      return reports.size() == before;
    };
  }
};

TEST_F(Marathon_Faults, SheetSave) {
  Make_Sheet();
  const QByteArray old_sheet = State_Of({sheet_path})[sheet_path];
  Sweep_Op op;
  op.name = "Marathon sheet save";
  op.prepare = [&] {
    Put(sheet_path, old_sheet);
    sheet->Load_Marathon_file();
    sheet->Load_Form_Data();
  };
  op.run = Quietly([&] {
    sheet->Set_Text_heat_name(1, "Renamed under faults");
    sheet->Text_heat_name_LostFocus(1);
  });
  op.state = [&] { return State_Of({sheet_path}); };
  op.named = {sheet_path};
  Sweep(op, reports, dialogs);
}

TEST_F(Marathon_Faults, ResultEntryAndClosing) {
  const qm::Fixed_Now at(QDateTime(QDate(2012, 5, 4), QTime(14, 57, 0)));
  Make_Sheet();
  ASSERT_TRUE(main.file.Open_File(Heat("heat.kv2")));
  main.Show_Field(3);
  Load_Entry();
  entry->Text_kanoe_num = "1";
  entry->Command_XML_Click();
  const QByteArray open_file = State_Of({result_path})[result_path];
  const QString closed = Tmp("MarathonResults120504145700 .xml");
  const auto reopen = [&] {
    // The next run's load: a missing results file is made afresh, one whose
    // closing stopped half-way is closed.
    qm::Marathon_Result_Entry e(*sheet, main);
    e.Result_File = result_path;
    e.Form_Load();
    return State_Of({result_path, closed});
  };

  Sweep_Op add;
  add.name = "Marathon result entry";
  add.prepare = [&] { Put(result_path, open_file); };
  add.run = Quietly([&] {
    qm::Marathon_Result_Entry e(*sheet, main);
    e.Result_File = result_path;
    e.Form_Load();
    e.Text_kanoe_num = "2";
    e.Command_XML_Click();
  });
  add.state = [&] { return State_Of({result_path}); };
  add.named = {result_path};
  Sweep(add, reports, dialogs);

  Sweep_Op close;
  close.name = "Marathon results closed under a stamped name";
  close.prepare = [&] {
    QFile::remove(closed);
    Put(result_path, open_file);
  };
  close.run = [&] {
    qm::Marathon_Result_Entry e(*sheet, main);
    e.Result_File = result_path;
    e.Form_Load();
    e.Command_close_Click();
    return dialogs.Texts().contains("The result file is now closed");
  };
  close.state = reopen;
  close.named = {result_path};
  Sweep(close, reports, dialogs);
}

TEST_F(Marathon_Faults, FrontOfficeCopy) {
  const QString fo = Tmp("front_office");
  QDir().mkpath(fo);
  Make_Sheet();
  const QByteArray old_sheet = State_Of({sheet_path})[sheet_path];
  {
    qm::Marathon_Sheet office(main);
    office.Data_Folder = fo;
    office.Sheet_Path = fo + "/marathon.xml";
    office.Text_racename = "Front Office Race";
    office.Create_Marathon_file();
    office.Set_Text_heat(0, "501");
    office.Text_heat_LostFocus(0);
  }
  qm::Write_Ini_String("Canoe", "fo_data_folder", fo + "/");
  sheet->load_FO_data_folder();
  sheet->Label_fodf_status_Click();
  Sweep_Op op;
  op.name = "Front-office copy of the sheet";
  op.prepare = [&] {
    Put(sheet_path, old_sheet);
    sheet->Load_Marathon_file();
  };
  op.run = [&] {
    sheet->Copy_XML_file();
    return dialogs.Texts().contains("Marathon.xml copied into this PC!");
  };
  op.state = [&] { return State_Of({sheet_path}); };
  op.named = {sheet_path};
  Sweep(op, reports, dialogs);
}

}  // namespace
}  // namespace qmtest
