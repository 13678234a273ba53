// The marathon race sheet file from bytes: loaded into the sheet as the
// window loads it, the class rows clicked, a class stopped with Ctrl and an
// edit written through (both save the sheet and load it again).
#include "fuzz_support.h"

#include "marathon/marathon_sheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qmfuzz::Fresh_Folder();
  const QString path = qmfuzz::Write_File(QStringLiteral("marathon.xml"), data, size);
  qmfuzz::No_Main host;
  qm::Marathon_Sheet sheet(host);
  sheet.Data_Folder = qmfuzz::Scratch() + QStringLiteral("/run");
  sheet.Sheet_Path = path;
  sheet.Marathon_File_Present = sheet.Load_Marathon_file();
  sheet.Load_Form_Data();
  for (int row = 0; row < 3; ++row) {
    sheet.Text_heat_Click(row, false);
    if (const std::optional<QString> start = sheet.Selected_Start())
      (void)qm::Time_Of_Day_Seconds(*start);
  }
  sheet.Text_heat_Click(1, true);
  sheet.Text_start_MouseDown(0, true);
  sheet.Set_Text_heat(2, QStringLiteral("207"));
  sheet.Text_heat_LostFocus(2);
  sheet.Set_Text_start(2, QStringLiteral("10:15:00"));
  sheet.Form_Click();
  return 0;
}
