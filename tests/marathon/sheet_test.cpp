// The race sheet: creating, editing and reloading the sheet file, the class
// selection and the fetch from the front office's folder.
#include "marathon_support.h"

#include "platform/files.h"
#include "platform/settings.h"

#include <QDir>
#include <QFile>

namespace qmtest {
namespace {

// Returns empty bytes for a file that cannot be opened.
QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Separate sentinels tell an unreadable file apart from a node that is missing.
QString Value(const QString& path, const QString& xpath) {
  qm::Xml_Document d;
  if (!d.Load_File(path)) return QStringLiteral("<unreadable>");
  const qm::Xml_Node n = d.Select_Single_Node(xpath);
  return n.Is_None() ? QStringLiteral("<none>") : n.Text();
}

using Sheet = Marathon_Test;

// Expects 33 root elements: three event elements (name, date, day) followed by 30 heat elements.
// Class k therefore sits at index k + 2.
TEST_F(Sheet, Create_Writes_Thirty_Running_Classes_Under_The_Race_Name) {
  QDir().mkpath(data_folder);
  // An empty file already exists at the sheet path, so Create must overwrite it rather than keep
  // it.
  ASSERT_TRUE(QFile(sheet_path).open(QIODevice::WriteOnly));  // an old sheet is replaced
  sheet->Set_Text_racename(QStringLiteral("Lake Race"));
  sheet->Create_Marathon_file();
  EXPECT_TRUE(sheet->Marathon_File_Present);
  const QByteArray bytes = Read(sheet_path);
  // The declared encoding is Latin-1, which is why characters outside it must be escaped (checked
  // in the next test).
  EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>"))
      << bytes.left(60).toStdString();
  qm::Xml_Document d;
  ASSERT_TRUE(d.Load_File(sheet_path));
  const qm::Xml_Node root = d.Document_Element();
  EXPECT_EQ(root.Node_Name(), "Quaymark_marathon_file");
  const auto elements = root.Child_Elements();
  ASSERT_EQ(elements.size(), 33u);
  EXPECT_EQ(elements[0].Node_Name(), "event_name");
  EXPECT_EQ(elements[0].Text(), "Lake Race");
  EXPECT_EQ(elements[1].Node_Name(), "event_date");
  EXPECT_EQ(elements[2].Node_Name(), "event_day");
  const qm::Xml_Node comment = root.Select_Single_Node("comment()");
  EXPECT_TRUE(
      comment.Node_Value().startsWith("XML file containing Quaymark marathon file, created at: "));
  for (int k = 1; k <= 30; ++k) {
    const qm::Xml_Node h = elements[static_cast<size_t>(k + 2)];
    EXPECT_EQ(h.Attribute("id"), QString::number(k));
    QStringList names;
    for (const auto& c : h.Child_Elements()) names << c.Node_Name();
    EXPECT_EQ(names.join(","), "heat_num,heat_name,heat_time,heat_running,heat_start");
    // "t" marks a running class. Every new class starts out running.
    EXPECT_EQ(h.Select_Single_Node("heat_running").Text(), "t");
  }
  // The rows show the empty classes, none stopped.
  EXPECT_EQ(sheet->rows[0].start, "");
  EXPECT_FALSE(sheet->rows[29].italic);
  EXPECT_EQ(sheet->Text_racename, "Lake Race");
  Expect_No_Reports();
}

TEST_F(Sheet, Edits_Are_Saved_And_A_New_Window_Shows_Them_Again) {
  Make_Sheet(QStringLiteral("09:30:00"));
  // U+010D is outside Latin-1, so the Latin-1 file must hold it as the character reference &#269;.
  // Reloading must turn it back into the letter.
  sheet->Set_Text_heat(4, QStringLiteral("K1 č"));  // beyond Latin-1
  sheet->Text_heat_LostFocus(4);
  // A mouse-down on a start box with Ctrl pressed marks the class stopped ("f" in the file).
  // Without Ctrl it changes nothing.
  sheet->Text_start_MouseDown(1, true);   // class 2 stopped
  sheet->Text_start_MouseDown(2, false);  // no Ctrl: nothing
  sheet->Set_Text_racename(QStringLiteral("Lake Race"));
  EXPECT_TRUE(Read(sheet_path).contains("K1 &#269;"));
  EXPECT_EQ(Value(sheet_path, "//heat[@id='1']/heat_start"), "09:30:00");
  EXPECT_EQ(Value(sheet_path, "//heat[@id='2']/heat_running"), "f");
  EXPECT_EQ(Value(sheet_path, "//heat[@id='3']/heat_running"), "t");
  EXPECT_EQ(Value(sheet_path, "//heat[@id='3']/heat_name"), "Class 3");
  EXPECT_EQ(Value(sheet_path, "//event_name"), "Lake Race");

  // Any running value but "t" is a stopped class.
  qm::Xml_Document d;
  ASSERT_TRUE(d.Load_File(sheet_path));
  // Heat 4's running value is emptied by hand. The reloaded row 3 must then show as stopped
  // (italic), like the "f" of row 1.
  d.Select_Single_Node("//heat[@id='4']/heat_running").Set_Text("");
  d.Save_File(sheet_path);

  // A second sheet object with the same paths stands in for a newly opened window. It must rebuild
  // every row from the file without showing any message.
  qm::Marathon_Sheet again(main);
  again.Data_Folder = data_folder;
  again.Sheet_Path = sheet_path;
  again.Form_Load();
  EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join("|").toStdString();
  EXPECT_EQ(again.rows[0].heat, "101");
  EXPECT_EQ(again.rows[0].name, "Class 1");
  EXPECT_EQ(again.rows[0].start, "09:30:00");
  EXPECT_EQ(again.rows[4].heat, "K1 č");
  EXPECT_FALSE(again.rows[0].italic);
  EXPECT_TRUE(again.rows[1].italic);
  EXPECT_FALSE(again.rows[2].italic);
  EXPECT_TRUE(again.rows[3].italic);
  EXPECT_EQ(again.Text_racename, "Lake Race");
  // Loading selects class 1.
  EXPECT_TRUE(again.rows[0].selected);
  EXPECT_EQ(again.last_Selected_Heat, 1);
  Expect_No_Reports();
}

// Loading a read-only sheet must not try to write it. The first edit then raises exactly one
// report, from the save procedure, and the bytes stay as they were.
TEST_F(Sheet, A_Read_Only_Sheet_Loads_Without_Writing_And_Refuses_Edits) {
  Make_Sheet(QStringLiteral("09:30:00"));
  qm::Set_Read_Only(sheet_path, true);
  const QByteArray before = Read(sheet_path);
  qm::Marathon_Sheet again(main);
  again.Data_Folder = data_folder;
  again.Sheet_Path = sheet_path;
  again.Form_Load();
  EXPECT_EQ(again.rows[0].start, "09:30:00");
  EXPECT_EQ(again.rows[2].name, "Class 3");
  Expect_No_Reports();
  again.Set_Text_start(0, "09:31:00");
  qm::Set_Read_Only(sheet_path, false);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].errproc, "Save_Marathon_File of Form Form_Quaymark_marathon");
  EXPECT_EQ(Read(sheet_path), before);
}

// With no sheet file, loading creates the missing folder and says so, then names the expected file
// path. The file itself is not created.
TEST_F(Sheet, Without_A_Sheet_File_Edits_Complain_And_Write_Nothing) {
  sheet->Form_Load();
  const QStringList said = dialogs.Texts();
  ASSERT_EQ(said.size(), 2) << said.join("|").toStdString();
  EXPECT_EQ(said[0], "Folder " + data_folder + " Not found, folder was created");
  EXPECT_TRUE(
      said[1].startsWith("No Marathon XML file found!\r\n" + data_folder + "/marathon.xml\r\n"))
      << said[1].toStdString();
  EXPECT_TRUE(qm::Folder_Exists(data_folder));
  EXPECT_FALSE(sheet->Marathon_File_Present);
  dialogs.Clear();
  // Four edits produce only two messages: one tagged "(thc)" and one tagged "(smf)". The heat
  // click shows nothing and leaves the selection at 1, and no file appears.
  sheet->Set_Text_heat(0, "7");
  sheet->Text_heat_name_LostFocus(0);
  sheet->Set_Text_start(0, "10:00:00");
  sheet->Text_heat_Click(3, false);  // does nothing without a sheet
  EXPECT_EQ(dialogs.Texts(), QStringList({"No Marathon file! (thc)", "No Marathon file! (smf)"}));
  EXPECT_EQ(sheet->last_Selected_Heat, 1);
  EXPECT_FALSE(qm::File_Exists(sheet_path));
  Expect_No_Reports();
}

TEST_F(Sheet, Selection_Follows_Clicks_And_Passes_The_Class_To_Set_Time) {
  Make_Sheet();
  // With Ctrl the earlier selection stays. last_Selected_Heat is the row index plus one, so row 2
  // gives 3. The entry window takes that row's class number and name.
  sheet->Text_heat_Click(2, true);  // Ctrl keeps class 1
  EXPECT_TRUE(sheet->rows[0].selected);
  EXPECT_TRUE(sheet->rows[2].selected);
  EXPECT_EQ(sheet->last_Selected_Heat, 3);
  EXPECT_EQ(entry->Lbl_heatID, "103");
  EXPECT_EQ(entry->Lbl_heatname, "Class 3");
  // A click without Ctrl clears the other rows and selects only the clicked one.
  sheet->Text_heat_Click(1, false);
  EXPECT_FALSE(sheet->rows[0].selected);
  EXPECT_TRUE(sheet->rows[1].selected);
  // Select_Heat(1, …) ends with last_Selected_Heat 1 and the start of row 0. The number passed
  // here is therefore the class position counted from 1, not the 0-based row that the click
  // handlers take.
  sheet->Select_Heat(1, false);  // deselecting still makes it the last one
  EXPECT_EQ(sheet->last_Selected_Heat, 1);
  EXPECT_EQ(sheet->Selected_Start(), "09:30:00");
  // A click on the form clears every row's selection and sets the last class to 0, for which there
  // is no start.
  sheet->Form_Click();
  EXPECT_EQ(sheet->last_Selected_Heat, 0);
  EXPECT_EQ(sheet->Selected_Start(), std::nullopt);
  for (const auto& r : sheet->rows) EXPECT_FALSE(r.selected);

  // Out of marathon mode the set-time labels stay; with a file open the
  // field is shown again.
  main.marathon = false;
  ASSERT_TRUE(main.file.Open_File(Heat("h.kv2")));
  main.field = 3;
  main.calls.clear();
  sheet->Text_heat_Click(2, false);
  EXPECT_EQ(entry->Lbl_heatID, "102");
  EXPECT_EQ(main.calls, QStringList({"redisplay", "show 3"}));
  Expect_No_Reports();
}

// Hours run 0–23 and minutes 0–59. Seconds may be left out: "9:05" is 9·3600 + 5·60 = 32700.
// Leading spaces are skipped and a fraction after "," or "." is dropped: " 11:22:33,44" gives
// 40953. A lone hour is refused.
TEST(Time_Of_Day, Reads_Clock_Times_And_Refuses_The_Rest) {
  const std::vector<std::pair<QString, std::optional<int32_t>>> cases = {{"10:00:00", 36000},
                                                                         {"9:05", 32700},
                                                                         {" 11:22:33,44", 40953},
                                                                         {"08:00:01.5", 28801},
                                                                         {"00:00:00", 0},
                                                                         {"", std::nullopt},
                                                                         {"abc", std::nullopt},
                                                                         {"24:00:00", std::nullopt},
                                                                         {"10:60:00", std::nullopt},
                                                                         {"10", std::nullopt}};
  for (const auto& [text, seconds] : cases)
    EXPECT_EQ(qm::Time_Of_Day_Seconds(text), seconds) << text.toStdString();
}

// ---- Front office ----------------------------------------------------------------

class Front_Office : public Marathon_Test {
 protected:
  // The front office folder is only named here, not created. Each test decides whether it exists.
  // The local data folder is created.
  void SetUp() override {
    Marathon_Test::SetUp();
    fo = Tmp("front_office");
    QDir().mkpath(data_folder);
  }
  // Stores the folder in the settings, reloads it into the sheet, then clicks the status label so
  // that readiness is checked.
  void Use_Folder(const QString& folder) {
    qm::Write_Ini_String("Canoe", "fo_data_folder", folder);
    sheet->load_FO_data_folder();
    sheet->Label_fodf_status_Click();
  }
  // A separate sheet object writes a real sheet at the given path, with class 501 in row 0 and its
  // own race name. A successful copy can therefore be told apart from the local sheet.
  void Write_Front_Office_Sheet(const QString& path) {
    qm::Marathon_Sheet office(main);
    office.Data_Folder = fo;
    office.Sheet_Path = path;
    office.Text_racename = "Front Office Race";
    office.Create_Marathon_file();
    office.Set_Text_heat(0, "501");
    office.Text_heat_LostFocus(0);
  }
  QString fo;
};

// With no folder set, the label shows the home folder with a trailing separator and the status is
// empty. An unchecked folder counts as not ready, so the copy is refused.
TEST_F(Front_Office, Status_Must_Be_Known_Before_A_Copy) {
  sheet->load_FO_data_folder();
  EXPECT_EQ(sheet->Label_fodf, QDir::homePath() + "/");
  EXPECT_EQ(sheet->Label_fodf_status, "");
  sheet->Copy_XML_file();
  EXPECT_EQ(dialogs.Texts(), QStringList({"Folder not ready"}));
}

TEST_F(Front_Office, A_Missing_Folder_Is_Not_Ready) {
  Use_Folder(fo + "/");  // not made
  EXPECT_EQ(sheet->Label_fodf_status, "Not ready!");
  EXPECT_FALSE(sheet->FO_Folder_Ready);
  sheet->Copy_XML_file();
  EXPECT_EQ(dialogs.Texts(), QStringList({"Folder not ready"}));
  EXPECT_FALSE(qm::File_Exists(sheet_path));
}

// A folder that exists locally shows "Local" and is ready. A copy without marathon.xml in it names
// that status in its message.
TEST_F(Front_Office, A_Folder_Without_The_Sheet_Says_So) {
  QDir().mkpath(fo);
  Use_Folder(fo + "/");
  EXPECT_EQ(sheet->Label_fodf_status, "Local");
  EXPECT_TRUE(sheet->FO_Folder_Ready);
  sheet->Copy_XML_file();
  EXPECT_EQ(dialogs.Texts(), QStringList({"Marathon.xml not found in folder: Local"}));
  Expect_No_Reports();
}

// A successful copy replaces the local bytes and reloads the window at once, taking its rows and
// race name from the copied sheet.
TEST_F(Front_Office, The_Sheet_Is_Copied_And_Shown_At_Once) {
  QDir().mkpath(fo);
  Write_Front_Office_Sheet(fo + "/marathon.xml");
  sheet->Form_Load();  // no sheet on this PC yet
  ASSERT_FALSE(sheet->Marathon_File_Present);
  Use_Folder(fo + "/");
  dialogs.Clear();
  sheet->Copy_XML_file();
  EXPECT_EQ(dialogs.Texts(), QStringList({"Marathon.xml copied into this PC!"}));
  EXPECT_EQ(Read(sheet_path), Read(fo + "/marathon.xml"));
  EXPECT_FALSE(sheet->Label_lastmodified.isEmpty());
  EXPECT_TRUE(sheet->Marathon_File_Present);
  EXPECT_EQ(sheet->rows[0].heat, "501");
  EXPECT_EQ(sheet->Text_racename, "Front Office Race");
  Expect_No_Reports();
}

// Readiness was checked while the folder existed. A copy after the folder has gone must name the
// folder and leave the data folder empty, with no partial or temporary file. It works again once
// the folder is back.
TEST_F(Front_Office, A_Folder_Gone_Since_It_Was_Chosen_Is_Named_And_Works_Once_Back) {
  QDir().mkpath(fo);
  Write_Front_Office_Sheet(fo + "/marathon.xml");
  Use_Folder(fo + "/");
  ASSERT_TRUE(sheet->FO_Folder_Ready);
  // Unmounted between set-up and use.
  ASSERT_TRUE(QDir().rename(fo, fo + "_away"));
  dialogs.Clear();
  sheet->Copy_XML_file();
  EXPECT_EQ(dialogs.Texts(), QStringList({"Front office folder not found: " + fo + "/"}));
  EXPECT_FALSE(qm::File_Exists(sheet_path));
  EXPECT_TRUE(QDir(data_folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
  ASSERT_TRUE(QDir().rename(fo + "_away", fo));
  dialogs.Clear();
  sheet->Copy_XML_file();
  EXPECT_EQ(dialogs.Texts(), QStringList({"Marathon.xml copied into this PC!"}));
  EXPECT_EQ(Read(sheet_path), Read(fo + "/marathon.xml"));
  Expect_No_Reports();
}

// Each of a cut-off sheet, an empty file and a well-formed document that is not a sheet must be
// refused with one message. The local file and the rows in memory must stay as they were.
TEST_F(Front_Office, A_Broken_Or_Foreign_File_Never_Replaces_The_Sheet) {
  QDir().mkpath(fo);
  Write_Front_Office_Sheet(fo + "/good.xml");
  const QByteArray good = Read(fo + "/good.xml");
  struct Case {
    const char* what;
    QByteArray bytes;
  };
  const std::vector<Case> cases = {
      {"cut off", good.left(good.size() / 2)},
      {"empty", QByteArray()},
      {"a results document", "<?xml version=\"1.0\"?><race><results/></race>"},
  };
  Make_Sheet("09:30:00");
  Use_Folder(fo + "/");
  const QByteArray before = Read(sheet_path);
  for (const Case& c : cases) {
    QFile f(fo + "/marathon.xml");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.bytes);
    f.close();
    dialogs.Clear();
    sheet->Copy_XML_file();
    ASSERT_EQ(dialogs.Texts().size(), 1) << c.what;
    EXPECT_TRUE(
        dialogs.Texts()[0].startsWith("Marathon.xml in " + fo + "/ is not a readable race sheet ("))
        << dialogs.Texts()[0].toStdString();
    EXPECT_TRUE(dialogs.Texts()[0].endsWith("). The sheet on this PC is kept.")) << c.what;
    EXPECT_EQ(Read(sheet_path), before) << c.what;
    EXPECT_EQ(sheet->rows[0].heat, "101") << c.what;
    EXPECT_EQ(sheet->rows[0].start, "09:30:00") << c.what;
  }
  // The sheet in memory still saves as it did.
  sheet->Set_Text_start(0, "09:31:00");
  EXPECT_EQ(Value(sheet_path, "//heat[@id='1']/heat_start"), "09:31:00");
  EXPECT_EQ(Value(sheet_path, "//heat[@id='2']/heat_num"), "102");
  Expect_No_Reports();
}

// The folder text and "marathon.xml" are joined with no separator added. So "front_office" names
// the sibling file "front_officemarathon.xml".
TEST_F(Front_Office, A_Folder_Text_Without_Separator_Names_Another_File) {
  QDir().mkpath(fo);
  Write_Front_Office_Sheet(Tmp("front_officemarathon.xml"));
  Use_Folder(fo);
  sheet->Copy_XML_file();
  EXPECT_EQ(dialogs.Texts(), QStringList({"Marathon.xml copied into this PC!"}));
  EXPECT_EQ(Read(sheet_path), Read(Tmp("front_officemarathon.xml")));
}

// A folder picked in the dialog is stored with a trailing "/".
TEST_F(Front_Office, A_Chosen_Folder_Is_Stored_With_Its_Separator) {
  QDir().mkpath(fo);
  dialogs.File_With(fo);
  sheet->Label_fodf_Click();
  EXPECT_EQ(qm::Read_Ini_String("Canoe", "fo_data_folder", ""), fo + "/");
  EXPECT_EQ(sheet->Label_fodf, fo + "/");
  EXPECT_EQ(sheet->Label_fodf_status, "Local");
  // Cancelled: the folder stays, the status is looked at again.
  dialogs.Clear();
  QDir(fo).removeRecursively();
  sheet->Label_fodf_Click();
  EXPECT_EQ(sheet->Label_fodf, fo + "/");
  EXPECT_EQ(sheet->Label_fodf_status, "Not ready!");
}

// The injected line uses the Linux mountinfo layout. A cifs mount over the folder makes the status
// show the share source, and the folder counts as ready.
TEST_F(Front_Office, A_Network_Folder_Shows_Its_Share) {
  QDir().mkpath(fo);
  sheet->mount_info_for_test = QString("36 1 0:40 / %1 rw - cifs //office/marathon rw\n").arg(fo);
  Use_Folder(fo + "/");
  EXPECT_EQ(sheet->Label_fodf_status, "//office/marathon");
  EXPECT_TRUE(sheet->FO_Folder_Ready);
}

}  // namespace
}  // namespace qmtest
