/*
 * Exports a heat's results to a folder as CSV, LIF or XML, and keeps the form state that goes with
 * it. That state is the folder and format stored in the "Canoe" settings section, the drive
 * description, the message panel and the automatic export status. Manual export goes through
 * Cmd_export_Click, which checks the heat and the folder and then dispatches on Opt_exp_format.
 * Automatic export is driven by Results_Changed, which compares a key of everything the files
 * depend on with the last key seen and writes only when they differ. Files are written through
 * Write_Result_File, and state changes end with Changed() so the view refreshes.
 */
#include "results_output/results_export.h"

#include "platform/app_globals.h"
#include "platform/dialogs.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "platform/trace.h"
#include "race_timing/lane_result.h"
#include "race_timing/mill_time.h"
#include "race_timing/result_rows.h"
#include "results_output/csv_export.h"
#include "results_output/heat_facts.h"
#include "results_output/lif_export.h"
#include "results_output/result_file.h"
#include "results_output/result_xml.h"

#include <QDir>
#include <QFileInfo>

namespace qm {

namespace {

// Form name used in the trap locations of this file.
constexpr const char* Frm = "Frm_results";
// Settings section that holds export_folder and expformat.
const QString Canoe = QStringLiteral("Canoe");

bool Is_Folder(const QString& path) {
  return !path.isEmpty() && QFileInfo(path).isDir();
}

// Strips trailing slashes but keeps a lone root: "/mnt/share//" becomes "/mnt/share", and "/"
// stays "/".
QString Without_Trailing_Separator(QString path) {
  while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  return path;
}

// Settings values and button indices outside 1 to 3 are refused with Err_Subscript before they
// reach Opt_exp_format.
bool Format_Index(int index) {
  return index >= 1 && index <= 3;
}

// Reads Time_decimals from the Settings section, with "2" as the default, and interprets it
// through Time_Decimals_Setting.
int Decimals() {
  return Time_Decimals_Setting(
      Read_Ini_String(QStringLiteral("Settings"), QStringLiteral("Time_decimals"), "2"));
}

// The regatta XML document of the heat, ready to be saved.
void Build_New_XML(const Heat_Facts& facts, const Result_Rows& rows, const QString& path,
                   Class_Quaymark_result_XML& x) {
  const App_Globals& g = app();
  // Must come first, because each setter below finds its placeholder element by XPath and raises
  // if it is absent.
  x.Initialize_DOM();
  x.Set_Comment(
      QStringLiteral("XML file containing Quaymark result data for course race. Produced by : ") +
      g.Product_Name + QStringLiteral(" ") + g.Version_String + QStringLiteral(" Compiled at : ") +
      g.Build_Stamp);
  // Gives Serialize its target; Auto_Export takes the bytes instead and never saves through this
  // name.
  x.XML_Filename(path);
  x.Backoffice_Host(g.Computer_Name);
  x.Capture_Host(facts.capture_host);
  x.EventName(facts.event_name);
  x.RaceType(QStringLiteral("course"));
  x.Video_Initiated(Export_Date_Text(facts.creation_date));
  x.Heat_Started(Export_Heat_Start_Text(facts.start_local_ms));
  x.Last_Capture(facts.last_capture);
  x.lastFile(QStringLiteral("True"));
  // The heat and result elements are created before the rows, because Create_Competitor_Node
  // raises when the result element is missing.
  x.Create_Heat_node(facts.heat_id, facts.heat_comment,
                     Display_Mill_Time(facts.start_local_ms, false).trimmed());
  x.Create_Result_Node(facts.heat_id);
  // Rows that are not filled are skipped. Video fields are passed empty, so those child elements
  // are left out.
  for (const Result_Row& r : rows.rows) {
    if (!r.Filled()) continue;
    x.Create_Competitor_Node(facts.heat_id, r.lane, r.time.trimmed(), r.delta.trimmed(),
                             r.place.trimmed(), QString(), QString());
  }
}

// What the exported files depend on: a change of any of it is a change of
// the heat's results.
QString State_Key(const Heat_Facts& facts, const Result_Rows& rows) {
  QStringList k{facts.event_name,
                facts.heat_id,
                facts.heat_comment,
                QString::number(facts.start_local_ms),
                QString::number(facts.correction_ms),
                rows.Lbl_heat};
  // Rows are read only up to the first one that is not filled. Each row adds its place, lane,
  // time, delta and slot time.
  for (const Result_Row& r : rows.rows) {
    if (!r.Filled()) break;
    k << r.place << r.lane << r.time << r.delta << QString::number(r.slot.time);
  }
  // The unit separator keeps fields from running together, so "ab","c" and "a","bc" give different
  // keys.
  return k.join(QChar(0x1f));
}

}  // namespace

// The user's home folder with a trailing slash; used when the settings hold no export folder.
QString Default_Export_Folder() {
  return QDir::homePath() + QStringLiteral("/");
}

// Returns the source behind a mount point. A blank mount point or one with no source shows an
// information box and returns an empty string.
QString Module_mapped_drive(const QString& mount_point,
                            const std::optional<QString>& mount_info_text) {
  return Trapped(Where_Module("Module_mapped_drive", "Module_mapped_drive"), QString(), [&] {
    if (mount_point.trimmed().isEmpty()) {
      MsgBox(QStringLiteral("Error: Bad Device"), Buttons::OK, {}, Icon::Information);
      return QString();
    }
    const auto source = Mapped_Source(mount_point, mount_info_text);
    if (!source) {
      MsgBox(QStringLiteral("Error: Not Connected"), Buttons::OK, {}, Icon::Information);
      return QString();
    }
    // The query's buffer held 255 characters and was cut at the first NUL.
    QString s = source->left(255);
    // Everything from the first NUL onward is dropped.
    const qsizetype nul = s.indexOf(QChar(0));
    if (nul >= 0) s.truncate(nul);
    return s;
  });
}

// For a capture file whose heat number is "12", the result is folder + "/QM_Result_Heat12.xml". A
// name with a ".." component raises before the path is built. Control characters, DEL and any
// remaining slash are then replaced by underscores.
QString Xml_Export_Path(const QString& folder, const QString& capture_file_path) {
  const QString number = Heat_number_from_Filename(QFileInfo(capture_file_path).fileName());
  const QString name = QStringLiteral("QM_Result_Heat") + number;
  Require_Name_Inside_Folder(name);
  QString safe = name;
  for (QChar& c : safe)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('/')) c = QLatin1Char('_');
  return folder + QStringLiteral("/") + safe + QStringLiteral(".xml");
}

// Copies the stored folder, or the home folder when none is stored, into both the field and the
// label, then refreshes the drive description.
void Results_Export::Load_Export_Folder() {
  Trapped(Where_Form("Load_Export_Folder", Frm), [&] {
    const QString folder =
        Read_Ini_String(Canoe, QStringLiteral("export_folder"), Default_Export_Folder());
    Trace_Text(QStringLiteral("*Temp_folder = ") + folder);
    Export_folder = folder;
    Lbl_export_folder = folder;
    Update_capture_folder_Remote();
    Changed();
  });
}

// A cancelled dialog returns empty and keeps the old folder. Only a chosen folder is saved and
// reloaded; the drive text and view are refreshed either way.
void Results_Export::Lbl_export_folder_Click() {
  Trapped(Where_Form("Lbl_export_folder_Click", Frm), [&] {
    File_Request r;
    r.kind = File_Request::Kind::Folder;
    r.title = QStringLiteral("Export folder");
    r.folder = Export_folder;
    const QString chosen = dialogs().File(r);
    if (!chosen.isEmpty()) {
      Export_folder = chosen;
      Write_Ini_String(Canoe, QStringLiteral("export_folder"), chosen);
      Load_Export_Folder();
    }
    Update_capture_folder_Remote();
    Changed();
  });
}

// An empty path also counts as not found.
bool Results_Export::Check_Export_Folder() {
  return Trapped(Where_Form("Check_Export_Folder", Frm), false, [&] {
    if (Is_Folder(Export_folder)) return true;
    MsgBox(QStringLiteral("Result export folder not found!\r\n") + Export_folder);
    return false;
  });
}

void Results_Export::Update_capture_folder_Remote() {
  // Never reports: what goes wrong is shown in the box itself.
  try {
    // The test hooks are passed through so that tests can supply mount data and removability.
    const Drive_Info d = Drive_Of_Path(Export_folder, mount_info_for_test, removable_for_test);
    if (!d.failure.isEmpty()) {
      Text_remote = d.failure;
    } else {
      switch (d.kind) {
        case Drive_Kind::Removable:
          Text_remote = QStringLiteral("Removable");
          break;
        case Drive_Kind::Fixed:
          Text_remote = QStringLiteral("Local");
          break;
        case Drive_Kind::Network:
          Text_remote = d.share;
          break;
        default:
          break;  // not described: the text stays
      }
    }
  } catch (const Failure& f) {
    // The failure's own description becomes the drive text.
    Text_remote = f.description;
  } catch (...) {
    Text_remote = Err_Description(Err_Internal);
  }
  Changed();
}

// Shows two boxes in turn: the mapped source, then the share name, both for the folder without
// trailing slashes.
void Results_Export::Get_Mapped_Drive() {
  Trapped(Where_Form("Get_Mapped_Drive", Frm), [&] {
    const QString folder = Without_Trailing_Separator(Export_folder);
    MsgBox(Module_mapped_drive(folder, mount_info_for_test));
    MsgBox(Drive_Share_Name(folder, mount_info_for_test));
  });
}

// Defaults to "1". A stored index outside 1 to 3 raises inside the trap, so Opt_exp_format keeps
// its previous value.
void Results_Export::Load_Export_format() {
  Trapped(Where_Form("Load_Export_format", Frm), [&] {
    const QString v = Read_Ini_String(Canoe, QStringLiteral("expformat"), QStringLiteral("1"));
    const int16_t index = To_Int16(v);
    if (!Format_Index(index)) Raise(Err_Subscript);
    Opt_exp_format = static_cast<Export_Format>(index);
    Changed();
  });
}

// The index is checked before it is stored, so this path never writes an invalid index to the
// settings.
void Results_Export::Opt_exp_format_Click(int index) {
  Trapped(Where_Form("Opt_exp_format_Click", Frm), [&] {
    if (!Format_Index(index)) Raise(Err_Subscript);
    Opt_exp_format = static_cast<Export_Format>(index);
    Write_Ini_String(Canoe, QStringLiteral("expformat"), QString::number(index));
    Changed();
    if (on_focus_main) on_focus_main();
  });
}

// A heat whose data did not load is refused before anything else. With Alt held the user is asked
// for another name, suggested as "Heat" plus the heat label; a cancel gives an empty name. Any
// format other than CSV or LIF goes to Export_New_XML_File.
bool Results_Export::Cmd_export_Click(bool alt_held, const Heat_Facts& facts,
                                      const Result_Rows& rows) {
  return Trapped(Where_Form("Cmd_export_Click", Frm), false, [&] {
    if (!facts.unreadable_message.isEmpty()) {
      MsgBox(facts.unreadable_message);
      return false;
    }
    if (alt_held)
      Alternative_export_name =
          InputBox(QStringLiteral("Give alternative export file name"),
                   QStringLiteral("Enter filename"), QStringLiteral("Heat") + rows.Lbl_heat)
              .value_or(QString());
    if (!Check_Export_Folder()) return false;
    if (Opt_exp_format == Export_Format::CSV) return Export_CSV_file(facts, rows);
    if (Opt_exp_format == Export_Format::LIF) return Export_LIF_file(facts, rows);
    return Export_New_XML_File(facts, rows);
  });
}

// Builds the heat facts from the capture file handler and runs the export above.
bool Results_Export::Cmd_export_Click(bool alt_held, const cls_AVI_handler& file,
                                      const Result_Rows& rows) {
  return Trapped(Where_Form("Cmd_export_Click", Frm), false,
                 [&] { return Cmd_export_Click(alt_held, Heat_Facts_Of(file), rows); });
}

// Expects at least one row, since rows[0] is read. The stored event name is updated only when a
// file is open; otherwise the last one is reused. A write failure raises from Write_Result_File
// and the trap returns false.
bool Results_Export::Export_CSV_file(const Heat_Facts& facts, const Result_Rows& rows) {
  return Trapped(Where_Form("Export_CSV_file", "frm_kanot_2"), false, [&] {
    if (!Is_Folder(Export_folder)) {
      MsgBox(QStringLiteral("Can't find export folder!\r\n") + Export_folder);
      return false;
    }
    if (!rows.rows[0].Filled()) {
      MsgBox(QStringLiteral("Nothing to export!"));
      return false;
    }
    Last_export_file = Csv_Export_Path(Export_folder, rows.Lbl_heat, Alternative_export_name);
    if (Is_Read_Only(Last_export_file)) {
      MsgBox(QStringLiteral("A write-protected file already exists!"));
      return false;
    }
    if (facts.file_open) app().Export_event_name = facts.event_name;
    Write_Result_File(Last_export_file,
                      Csv_Bytes(facts, rows, app().Export_event_name, app().Computer_Name));
    Show_Export_Mess();
    return true;
  });
}

// Has no trap of its own and does not check the folder; Cmd_export_Click has already done so. A
// refused file name raises into the caller's trap.
bool Results_Export::Export_New_XML_File(const Heat_Facts& facts, const Result_Rows& rows) {
  Class_Quaymark_result_XML x;
  Last_export_file = Xml_Export_Path(Export_folder, facts.file_path);
  Build_New_XML(facts, rows, Last_export_file, x);
  if (!x.Serialize()) return false;
  Show_Export_Mess();
  return true;
}

bool Results_Export::Export_LIF_file(const Heat_Facts& facts, const Result_Rows& rows) {
  return Trapped(Where_Form("Export_LIF_file", Frm), false, [&] {
    if (!Is_Folder(Export_folder)) {
      MsgBox(QStringLiteral("Can't find export folder!\r\n") + Export_folder);
      return false;
    }
    if (!rows.rows[0].Filled()) {
      MsgBox(QStringLiteral("Nothing to export!"));
      return false;
    }
    // Cleared first, so a refusal or failure leaves no notes from an earlier export.
    Export_notes.clear();
    const Lif_Export lif =
        Make_Lif_Export(Export_folder, Start_List_Folder(), facts, rows, Decimals());
    // The notes are traced even when the export is refused.
    for (const QString& n : lif.notes) Trace_Text(n);
    if (!lif.refusal.isEmpty()) {
      MsgBox(lif.refusal);
      return false;
    }
    Last_export_file = lif.path;
    if (Is_Read_Only(Last_export_file)) {
      MsgBox(QStringLiteral("A write-protected file already exists!"));
      return false;
    }
    Write_Result_File(Last_export_file, lif.bytes);
    Export_notes = lif.notes;
    Show_Export_Mess();
    // Appended after Show_Export_Mess, which rewrites the message text from scratch.
    for (const QString& n : Export_notes) Text_export_mess += QStringLiteral("\r\n") + n;
    Changed();
    return true;
  });
}

// Writes a flat heat_result document, with a Latin-1 declaration and one result element per filled
// row. It goes to the same path as the new XML format.
bool Results_Export::Export_XML_file(const Heat_Facts& facts, const Result_Rows& rows) {
  return Trapped(Where_Form("Export_XML_file", Frm), false, [&] {
    Xml_Document doc;
    doc.Append_Declaration(Xml_Encoding::Latin1);
    doc.Append_Comment(QStringLiteral("XML file containing Quaymark course race results - ") +
                       QString::fromLatin1(Quaymark_Web_Address));
    Xml_Node h = doc.Append_Element(QStringLiteral("heat_result"));
    h.Set_Attribute(QStringLiteral("Event"), facts.event_name);
    h.Set_Attribute(QStringLiteral("heatID"), rows.Lbl_heat);
    h.Set_Attribute(QStringLiteral("CaptureTime"), facts.last_capture);
    h.Set_Attribute(QStringLiteral("ComputerName"), app().Computer_Name);
    const QString nl_tab = QStringLiteral("\r\n\t");
    h.Append_Text(nl_tab);
    for (const Result_Row& r : rows.rows) {
      if (!r.Filled()) continue;
      h.Append_Text(nl_tab);
      Xml_Node e = h.Append_Element(QStringLiteral("result"));
      e.Set_Attribute(QStringLiteral("pos"), r.place);
      e.Set_Attribute(QStringLiteral("lane"), r.lane);
      e.Set_Attribute(QStringLiteral("elapsed_time"), r.time);
      if (!r.delta.isEmpty()) e.Set_Attribute(QStringLiteral("delta_time"), r.delta);
    }
    h.Append_Text(QStringLiteral("\r\n"));
    Last_export_file = Xml_Export_Path(Export_folder, facts.file_path);
    Write_Result_File(Last_export_file, doc.Bytes());
    Show_Export_Mess();
    return true;
  });
}

// Replaces any earlier message text and shows the panel.
void Results_Export::Show_Export_Mess() {
  Text_export_mess = QStringLiteral("Exported results to file:\r\n") + Last_export_file;
  Frm_export_mess_visible = true;
  Changed();
}

void Results_Export::Cmd_result_export_OK_Click() {
  Frm_export_mess_visible = false;
  Changed();
}

void Results_Export::Load_Auto_Export() {
  Trapped(Where_Form("Load_Auto_Export", Frm), [&] { Auto_export = Auto_Export_Setting(); });
  // Called outside the trap, so the view refreshes even when reading the setting fails.
  Changed();
}

// Turning the option off clears the status. Turning it on records the heat on show as seen and
// exports it at once if it is open, readable and has a filled first row. A failed export clears
// seen_key_, so the next Results_Changed tries again.
void Results_Export::Chk_auto_export_Click(bool on, const Heat_Facts& facts,
                                           const Result_Rows& rows) {
  Trapped(Where_Form("Chk_auto_export_Click", Frm), [&] {
    Auto_export = on;
    Write_Auto_Export_Setting(on);
    if (!on) {
      Text_export_status.clear();
      return;
    }
    // The office gets the heat on show at once, not at its next change.
    seen_file_ = facts.file_path;
    seen_key_ = State_Key(facts, rows);
    if (facts.file_open && facts.unreadable_message.isEmpty() && rows.rows[0].Filled() &&
        !Auto_Export(facts, rows))
      seen_key_.clear();
  });
  Changed();
}

// Closing the file forgets both values. A new file path adopts the key without exporting. With
// automatic export off the key is adopted silently.
void Results_Export::Results_Changed(const Heat_Facts& facts, const Result_Rows& rows) {
  if (!facts.file_open) {
    seen_file_.clear();
    seen_key_.clear();
    return;
  }
  const QString key = State_Key(facts, rows);
  if (facts.file_path != seen_file_) {
    // Opening a heat changes none of its results.
    seen_file_ = facts.file_path;
    seen_key_ = key;
    return;
  }
  if (key == seen_key_) return;
  if (!Auto_export) {
    seen_key_ = key;
    return;
  }
  // A heat whose race data did not load gives no results out.
  if (!facts.unreadable_message.isEmpty()) return;
  // A failed write is tried again at the next change.
  if (Auto_Export(facts, rows)) seen_key_ = key;
  Changed();
}

// Never throws: every failure becomes text in the status line. The XML bytes come from the built
// document without Serialize, so the file name set inside Build_New_XML is not used. A LIF refusal
// counts as a failure.
bool Results_Export::Auto_Export(const Heat_Facts& facts, const Result_Rows& rows) {
  QString failure;
  QString path;
  QStringList notes;
  try {
    if (!Is_Folder(Export_folder)) {
      failure = QStringLiteral("Export folder not found: ") + Export_folder;
    } else {
      QByteArray bytes;
      switch (Opt_exp_format) {
        case Export_Format::CSV: {
          QString no_alternative;
          path = Csv_Export_Path(Export_folder, rows.Lbl_heat, no_alternative);
          if (facts.file_open) app().Export_event_name = facts.event_name;
          bytes = Csv_Bytes(facts, rows, app().Export_event_name, app().Computer_Name);
          break;
        }
        case Export_Format::XML: {
          path = Xml_Export_Path(Export_folder, facts.file_path);
          Class_Quaymark_result_XML x;
          Build_New_XML(facts, rows, path, x);
          bytes = x.Document().Bytes();
          break;
        }
        case Export_Format::LIF: {
          const Lif_Export lif =
              Make_Lif_Export(Export_folder, Start_List_Folder(), facts, rows, Decimals());
          failure = lif.refusal;
          path = lif.path;
          bytes = lif.bytes;
          notes = lif.notes;
          break;
        }
      }
      if (failure.isEmpty() && Is_Read_Only(path))
        failure = QStringLiteral("A write-protected file already exists! ") + path;
      if (failure.isEmpty()) Write_Result_File(path, bytes);
    }
  } catch (const Failure& f) {
    // The message names the path when one was already built, otherwise the folder.
    failure = f.description + QStringLiteral(": ") + (path.isEmpty() ? Export_folder : path);
  } catch (...) {
    failure = Err_Description(Err_Internal);
  }
  if (!failure.isEmpty()) {
    const QString text = QStringLiteral("Automatic export failed: ") + failure +
                         QStringLiteral(" (tried again at the next change)");
    // Told once, however many changes fail the same way.
    if (text != Text_export_status) {
      Text_export_status = text;
      Trace_Text(text);
      Changed();
    }
    return false;
  }
  // A successful export records the path, and the status lists any LIF notes on lines of their
  // own.
  Last_export_file = path;
  Text_export_status = QStringLiteral("Exported automatically: ") + path;
  for (const QString& n : notes) Text_export_status += QStringLiteral("\n") + n;
  Changed();
  return true;
}

}  // namespace qm
