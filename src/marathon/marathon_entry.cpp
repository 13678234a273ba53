/*
 * Runs the marathon result entry form: each competitor entry is stored as an elapsed time in a
 * results XML document saved at Result_File, which is loaded or created on form load and closed by
 * renaming it aside under a time-stamped name. The class, its start time and the field's time of
 * day come from the race sheet row last selected and the open capture file, and are written to the
 * labels before an entry is made. A second entry for the same class and competitor number opens
 * the duplicate window, whose state is kept in dual; from there the user can override the result,
 * switch between the earlier and current video, or leave the entry as it is. Most actions end with
 * Changed so that the listener can refresh.
 */
#include "marathon/marathon_entry.h"

#include "capture_file/avi_handler.h"
#include "marathon/marathon_host.h"
#include "marathon/marathon_sheet.h"
#include "platform/app_globals.h"
#include "platform/date_time.h"
#include "platform/dialogs.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "race_timing/mill_time.h"

#include <QDir>
#include <QFileInfo>

namespace qm {

namespace {

// Form names passed to Where_Form: the entry form and the duplicate-entry window.
constexpr const char* Frm = "Frm_Quaymark_Marathon_settime";
constexpr const char* Dual = "frm_dualentry";

// Twelve-digit stamp to the second, used in the names of closed and set-aside files.
QString Stamp(const QDateTime& when) {
  return when.toString(QStringLiteral("yyMMddHHmmss"));
}

}  // namespace

// Strips spaces only, not tabs; e.g. "  1:02" gives "1:02".
QString Without_Leading_Spaces(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && text[i] == QLatin1Char(' ')) ++i;
  return text.mid(i);
}

QString Marathon_Result_Path() {
  return QDir::homePath() + QStringLiteral("/QuaymarkMarathon_Temp.xml");
}

QString Closed_Result_Path(const QString& result_file, const QDateTime& when) {
  // The closed file goes beside the result file, and its name ends in a space followed by ".xml".
  return QFileInfo(result_file).absolutePath() + QStringLiteral("/MarathonResults") + Stamp(when) +
         QStringLiteral(" .xml");
}

Marathon_Result_Entry::Marathon_Result_Entry(Marathon_Sheet& sheet, Marathon_Host& host)
    : sheet_(sheet), host_(host) {}

void Marathon_Result_Entry::Changed() {
  // When no listener is set, nothing is notified.
  if (on_change) on_change();
}

QString Marathon_Result_Entry::Capture_Path() {
  cls_AVI_handler* f = host_.Capture_File();
  // Empty when no capture file is open; callers treat empty as having no video to record.
  return f ? f->File_name() : QString();
}

// ---- The results file ---------------------------------------------------------------

void Marathon_Result_Entry::Form_Load() {
  // Once exit is requested the whole load is skipped, Changed included.
  if (app().Exit_Requested) return;
  Trapped(Where_Form("Form_Load", Frm), [&] {
    Check_For_Existing_Result_File();
    Update_Num_Entries();
  });
}

void Marathon_Result_Entry::Check_For_Existing_Result_File() {
  Trapped(Where_Form("Check_For_Existing_Result_File", Frm), [&] {
    Class_Quaymark_result_XML& x = obj_Marathon_Result;
    if (File_Exists(Result_File)) {
      if (x.Load_Existing_XML(Result_File)) {
        x.XML_Filename(Result_File);
        const Xml_Node last = x.Document().Select_Single_Node(QStringLiteral("//lastfile"));
        // compare returns nonzero when the text differs from "true" ignoring case, so a missing or
        // non-true lastfile means the file is still open and is kept as loaded.
        if (last.Is_None() || last.Text().compare(QStringLiteral("true"), Qt::CaseInsensitive)) {
          const int16_t count = x.Count_Competitor_Nodes();
          MsgBox(QStringLiteral("Loaded existing Marathon results file") + QStringLiteral("\r\n") +
                 QString::number(count) + QStringLiteral(" Competitor entries"));
          return;
        }
        // Closed, but the program stopped before the move: finish it.
        try {
          Move_To_Closed_Name();
        } catch (const Failure&) {
          // Stays open; the next save takes the mark off.
          x.lastFile(QStringLiteral("false"));
          // Rethrown after the mark is cleared in memory, so no fresh file is created over the
          // entries.
          throw;
        }
        // The old name is now free, so the code goes on to create a fresh file under it.
        MsgBox(QStringLiteral("The result file is now closed"));
      } else {
        // Unreadable (reported by the load): kept aside, never overwritten.
        const QString aside =
            Result_File + QStringLiteral(".unreadable-") + Stamp(Now()) + QStringLiteral(".xml");
        Rename_File(Result_File, aside);
      }
    }
    // A failed write was reported already; "created" would be a lie.
    if (Initialize_Result_File()) MsgBox(QStringLiteral("Created a new Marathon result file"));
  });
  // Runs also when the load returned early after keeping the open file.
  Changed();
}

bool Marathon_Result_Entry::Initialize_Result_File() {
  bool saved = false;
  Trapped(Where_Form("Initialize_Result_File", Frm), [&] {
    Class_Quaymark_result_XML& x = obj_Marathon_Result;
    // The document is reset before filling, so a file made after closing starts with no entries.
    x.Initialize_DOM();
    x.XML_Filename(Result_File);
    if (cls_AVI_handler* f = host_.Capture_File()) {
      // A header without these values leaves the defaults.
      try {
        x.Capture_Host(f->Computer_name());
      } catch (...) {
      }
      try {
        x.EventName(f->Event_name());
      } catch (...) {
      }
    }
    x.Backoffice_Host(app().Computer_Name);
    x.RaceType(QStringLiteral("marathon"));
    x.Set_Comment(
        QStringLiteral("XML file containg Quaymark result data for marathon race. Produced by : ") +
        app().Product_Name + QStringLiteral(" ") + app().Version_String +
        QStringLiteral(" Compiled at : ") + app().Build_Stamp);
    // saved stays false unless Serialize is reached and returns true.
    saved = x.Serialize();
  });
  return saved;
}

void Marathon_Result_Entry::Update_Num_Entries() {
  Trapped(Where_Form("Update_Num_Entries", Frm), [&] {
    Label_num_competitors =
        QString::number(obj_Marathon_Result.Count_Competitor_Nodes()) + QStringLiteral(" entries");
  });
  Changed();
}

bool Marathon_Result_Entry::Set_Time_Labels(const QString& start) {
  cls_AVI_handler* f = host_.Capture_File();
  if (!f) return false;
  // A start that cannot be parsed counts as 0 seconds, which makes the elapsed time equal the time
  // of day.
  const int64_t start_seconds = Time_Of_Day_Seconds(start).value_or(0);
  const int32_t t = f->Field_time_of_day();
  Label_heattime = Display_Mill_Time(t, false);
  Label_starttime = start;
  // The start is in seconds and the field time in milliseconds; e.g. a start of 36000 s and a
  // field time of 36125500 ms give 125500 ms elapsed.
  Label_elapsed = Display_Mill_Time(t - start_seconds * 1000, false);
  return true;
}

void Marathon_Result_Entry::Update_Marathon_Time() {
  Trapped(Where_Form("Update_Marathon_Time", "frm_kanot_2"), [&] {
    const std::optional<QString> start = sheet_.Selected_Start();
    // With no start selected, or an empty one, the labels keep what they showed.
    if (!start || start->isEmpty()) return;
    Set_Time_Labels(*start);
  });
  Changed();
}

bool Marathon_Result_Entry::Take_Class_And_Time() {
  // The labels may still show another class or their first captions: the
  // class, its start and the time are taken afresh from the sheet and the
  // field on show.
  const int k = sheet_.last_Selected_Heat;
  // k is a 1-based row number; 0 or anything above Classes means no row was chosen.
  if (k < 1 || k > Marathon_Sheet::Classes) {
    MsgBox(QStringLiteral("No class chosen on the race sheet."));
    return false;
  }
  const Sheet_Row& row = sheet_.rows[static_cast<size_t>(k - 1)];
  if (row.heat.trimmed().isEmpty()) {
    MsgBox(QStringLiteral("No class number in row %1 of the race sheet.").arg(k));
    return false;
  }
  if (row.start.trimmed().isEmpty()) {
    MsgBox(QStringLiteral("No start time for class ") + row.heat + QStringLiteral("."));
    return false;
  }
  // The class labels are set before the time, so they change even when no video is open.
  Lbl_heatID = row.heat;
  Lbl_heatname = row.name;
  if (!Set_Time_Labels(row.start)) {
    MsgBox(QStringLiteral("No video open to take the time from."));
    return false;
  }
  return true;
}

// ---- Entries ---------------------------------------------------------------------------

void Marathon_Result_Entry::Command_XML_Click() {
  Trapped(Where_Form("Command_XML_Click", Frm), [&] {
    if (Text_kanoe_num.isEmpty()) {
      MsgBox(QStringLiteral("No competitor entered!"));
      return;
    }
    if (host_.Main_Visible()) host_.Focus_Slider();
    const bool ready = Take_Class_And_Time();
    // Called before the early return, so the form shows the labels just taken even when the entry
    // is refused.
    Changed();
    if (!ready) return;
    // XPath_Literal quotes both values, so the lookup finds the entry for this class and
    // competitor number.
    const Xml_Node earlier = obj_Marathon_Result.Document().Select_Single_Node(
        QStringLiteral("//result[@id=") + XPath_Literal(Lbl_heatID) +
        QStringLiteral("]/competitor[@nbr=") + XPath_Literal(Text_kanoe_num) + QStringLiteral("]"));
    if (!earlier.Is_None()) {
      // Also an entry made without a capture file is a duplicate; its field
      // number is read whole (a long marathon film passes 32767 fields).
      const Xml_Node file = earlier.Select_Single_Node(QStringLiteral("video_file"));
      const Xml_Node frame = earlier.Select_Single_Node(QStringLiteral("video_frame"));
      Earlier_File = file.Is_None() ? QString() : file.Text();
      // A missing or non-numeric video_frame gives field 0, since toInt returns 0 on failure.
      Earlier_Field = frame.Is_None() ? 0 : frame.Text().trimmed().toInt();
      Handle_Duplicate_Entry();
      return;
    }
    // The entry is saved straight away and the count refreshed.
    Add_Marathon_XML();
    obj_Marathon_Result.Serialize();
    Update_Num_Entries();
  });
  Changed();
}

void Marathon_Result_Entry::Add_Marathon_XML() {
  Trapped(Where_Form("Add_Marathon_XML", Frm), [&] {
    Class_Quaymark_result_XML& x = obj_Marathon_Result;
    x.Create_Heat_node(Lbl_heatID, Lbl_heatname, Without_Leading_Spaces(Label_starttime));
    x.Create_Result_Node(Lbl_heatID);
    const QString file = Capture_Path();
    x.Create_Competitor_Node(Lbl_heatID, Text_kanoe_num, Without_Leading_Spaces(Label_elapsed),
                             QString(), QString(), file,
                             file.isEmpty() ? QString() : host_.Frame_Label());
  });
}

void Marathon_Result_Entry::Move_To_Closed_Name() {
  // Two closings within one second: the later one takes the next free second.
  QDateTime when = Now();
  QString target = Closed_Result_Path(Result_File, when);
  // e.g. if the name for stamp S exists, S plus one second is tried, and so on until a name is
  // free.
  while (File_Exists(target)) {
    when = when.addSecs(1);
    target = Closed_Result_Path(Result_File, when);
  }
  Rename_File(Result_File, target);
}

void Marathon_Result_Entry::Command_close_Click() {
  Trapped(Where_Form("Command_close_Click", Frm), [&] {
    Class_Quaymark_result_XML& x = obj_Marathon_Result;
    // The mark is saved in place first: the file is then closed, whether the
    // move below or the next load's check moves it.
    x.lastFile(QStringLiteral("true"));
    // A failed save takes the mark back off in memory and stops; nothing is moved.
    if (!x.Serialize()) {
      x.lastFile(QStringLiteral("false"));
      return;
    }
    try {
      Move_To_Closed_Name();
    } catch (const Failure&) {
      // The entries stay in the open file: nothing starts afresh over them.
      x.lastFile(QStringLiteral("false"));
      x.Serialize();
      throw;
    }
    // A new, empty file takes the old name.
    const bool fresh = Initialize_Result_File();
    Update_Num_Entries();
    // A new file that could not be saved has been reported instead.
    if (fresh) MsgBox(QStringLiteral("The result file is now closed"));
  });
  Changed();
}

// ---- The duplicate-entry window ------------------------------------------------------------

void Marathon_Result_Entry::Handle_Duplicate_Entry() {
  Trapped(Where_Form("Handle_Duplicate_Entry", Frm), [&] {
    // The initial state is set only on the first show; later shows keep the button state left by
    // the last use.
    if (!dual.loaded) dual = Dual_Entry_State{true, false, true, false};
    dual.visible = true;
    Changed();
    if (show_duplicate) show_duplicate();
  });
}

void Marathon_Result_Entry::Override_Result() {
  Trapped(Where_Form("Override_Result", Dual), [&] {
    Class_Quaymark_result_XML& x = obj_Marathon_Result;
    Xml_Node c = x.Document().Select_Single_Node(
        QStringLiteral("//result[@id=") + XPath_Literal(Lbl_heatID) +
        QStringLiteral("]/competitor[@nbr=") + XPath_Literal(Text_kanoe_num) + QStringLiteral("]"));
    // An entry made without a capture file has no video elements yet.
    if (!c.Is_None()) {
      // Any missing video element is added empty, so all three exist before
      // Override_Competitor_Node runs.
      for (const char* name : {"elapsed_time", "video_file", "video_frame"})
        if (c.Select_Single_Node(QString::fromLatin1(name)).Is_None())
          c.Append_Element(QString::fromLatin1(name));
    }
    const QString file = Capture_Path();
    const bool saved = x.Override_Competitor_Node(
        Lbl_heatID, Text_kanoe_num, Without_Leading_Spaces(Label_elapsed), QString(), QString(),
        file, file.isEmpty() ? QString() : host_.Frame_Label());
    if (!saved) return;  // "Override failed!" has been shown; the window stays
    MsgBox(QStringLiteral("New result saved"));
    // The window hides only after a successful save.
    dual.visible = false;
  });
  Changed();
}

void Marathon_Result_Entry::Do_Nothing() {
  // Hides the window without changing the entry or the video on show.
  dual.visible = false;
  Changed();
}

void Marathon_Result_Entry::See_Previous() {
  Trapped(Where_Form("See_Previous", Dual), [&] {
    // Ignored while the earlier entry is already on show, or when that entry had no video file.
    if (!dual.previous_enabled || Earlier_File.isEmpty()) return;
    dual.current_enabled = true;
    dual.previous_enabled = false;
    // The current file and field are kept so that See_Current can return to them.
    Kept_File = Capture_Path();
    Kept_Field = host_.Current_Field();
    // The earlier video is opened only when it differs from the one on show; if the open fails,
    // the earlier field is not shown.
    if (Capture_Path() != Earlier_File && !host_.Open_Video(Earlier_File)) return;
    host_.Show_Field(Earlier_Field);
  });
  Changed();
}

void Marathon_Result_Entry::See_Current() {
  Trapped(Where_Form("See_Current", Dual), [&] {
    // Only the earlier entry on show has a position to go back to.
    const bool earlier_on_show = dual.current_enabled;
    dual.previous_enabled = true;
    dual.current_enabled = false;
    if (!earlier_on_show || Kept_File.isEmpty()) return;
    if (Capture_Path() != Kept_File && !host_.Open_Video(Kept_File)) return;
    host_.Show_Field(Kept_Field);
  });
  Changed();
}

void Marathon_Result_Entry::Dual_Closed_By_Frame() {
  // Returns to the current entry's view before resetting, unless the program is exiting.
  if (!app().Exit_Requested) See_Current();
  // Reset to the default state, so the next Handle_Duplicate_Entry starts afresh.
  dual = Dual_Entry_State{};
  Changed();
}

}  // namespace qm
