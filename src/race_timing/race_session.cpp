/*
 * Connects the open capture file's XML header to the in-memory lane markers, result arrays,
 * results rows and start-correction panel. File_Opened loads the goal line, markers and lane
 * settings first and the results after them. File_Closed clears the session and falls back to the
 * INI values. User edits to results, the correction, markers, the goal line and heat texts are
 * pushed as commands on a QUndoStack. The Apply_* methods write a given state into the header, add
 * audit trail entries and write the file, putting both back when the write fails. Most steps run
 * inside Trapped under a form label, and Changed tells listeners to refresh.
 */
#include "race_timing/race_session.h"

#include "capture_file/avi_handler.h"
#include "capture_file/xml_header.h"
#include "platform/app_globals.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/failure.h"
#include "platform/settings.h"
#include "platform/trace.h"
#include "race_timing/mill_time.h"
#include "race_timing/result_commands.h"
#include "race_timing/result_history.h"

#include <QFont>
#include <QPainter>
#include <QUndoStack>

#include <algorithm>

#include <cmath>

namespace qm {

namespace {
// Form labels passed to Where_Form so a trapped failure names its place; the spellings are used as
// they stand.
constexpr const char* Frm_kanot = "Frm_kanot";
constexpr const char* Frm_kanot_2 = "Frm_kanot_2";
constexpr const char* frm_kanot_2 = "frm_kanot_2";
constexpr const char* Frm_results = "Frm_results";

// The three header values of one slot, saved before Store_Lane_Results overwrites them so a failed
// write can put them back.
struct Lane_Snapshot {
  int32_t time, click, field;
};
}  // namespace

namespace {
// Stored texts of header nodes: read and put back as they stand.
QString Raw(const Cls_XML_header& x, const QString& xpath) {
  // A missing node raises Err_Object_Missing instead of returning empty text, so a step inside
  // Trapped stops rather than storing or comparing an empty value.
  const Xml_Node n = x.DOM().Select_Single_Node(xpath);
  if (!n) Raise(Err_Object_Missing);
  return n.Text();
}
void Set_Raw(Cls_XML_header& x, const QString& xpath, const QString& text) {
  Xml_Node n = x.DOM().Select_Single_Node(xpath);
  if (!n) Raise(Err_Object_Missing);
  n.Set_Text(text);
}
// Slot 3 with leaf "heat_time_mill" gives
// //heat_record[@id='<Active_Heat>']//lane_record[@id='3']/heat_time_mill.
QString Lane_Node(int slot, const char* leaf) {
  return QStringLiteral("//heat_record[@id='%1']//lane_record[@id='%2']/%3")
      .arg(Race_Session::Active_Heat)
      .arg(slot)
      .arg(QLatin1String(leaf));
}
QString Correction_Node() {
  return QStringLiteral("//heat_record[@id='%1']/heat_correction_mill")
      .arg(Race_Session::Active_Heat);
}
QStringList Marker_Nodes(int slot) {
  // X node first, then Y, matching the X, Y pairs that Move_Marker builds and Apply_Marker writes.
  return {QStringLiteral("//lane_x_%1").arg(slot), QStringLiteral("//lane_y_%1").arg(slot)};
}
// Order x1, y1, x2, y2, matching the four values of Move_Goal_Line's array.
const QStringList Goal_Nodes{QStringLiteral("//goal_x_1"), QStringLiteral("//goal_y_1"),
                             QStringLiteral("//goal_x_2"), QStringLiteral("//goal_y_2")};
QStringList Raws(const Cls_XML_header& x, const QStringList& xpaths) {
  QStringList out;
  for (const QString& p : xpaths) out << Raw(x, p);
  return out;
}
void Set_Raws(Cls_XML_header& x, const QStringList& xpaths, const QStringList& texts) {
  // Pairs by index and stops at the shorter list, so extra texts or nodes are ignored.
  for (qsizetype i = 0; i < xpaths.size() && i < texts.size(); ++i) Set_Raw(x, xpaths[i], texts[i]);
}
// The numbers of stored texts for the trail ("000" is 0).
QString Numbers(const QStringList& texts) {
  QStringList out;
  // Each text is compared and logged by its number: {"012", "000"} gives "12,0", and text that is
  // not a number gives 0.
  for (const QString& t : texts) out << QString::number(t.trimmed().toLongLong());
  return out.join(QLatin1Char(','));
}

// The header's values put back and the trail's new entries taken out after a
// write that did not happen.
template <typename Restore>
bool Write_Or_Put_Back(cls_AVI_handler& file, const QString& trail_before, Restore restore) {
  // On failure the caller's values go back first, then the trail is cut back to what it held
  // before the entries were appended.
  if (file.Write_XML_header()) return true;
  restore();
  Restore_Audit(file.XML_header(), trail_before);
  return false;
}
}  // namespace

// The session owns the undo stack; its commands are given *this.
Race_Session::Race_Session() : m_undo(std::make_unique<QUndoStack>()) {}
Race_Session::~Race_Session() = default;

bool Race_Session::File_open() const {
  return m_file && m_file->File_open();
}

bool Race_Session::Race_Data_Writable() const {
  // Edits pass when there is no file or nothing in it was unreadable; otherwise the file's message
  // is shown and the edit is refused.
  if (!File_open() || m_file->Unreadable().isEmpty()) return true;
  MsgBox(m_file->Unreadable_Message());
  return false;
}

void Race_Session::Loaded(bool read, const QString& what) {
  // A failed read marks that part of the file unreadable, which then blocks edits through
  // Race_Data_Writable.
  if (!read && File_open()) m_file->Mark_Unreadable(what);
}

bool Race_Session::Lanes_Run_To_16() const {
  // A heat counts as running to lane 16 when a marker carries lane number 16, whatever its list
  // position.
  return markers.By_Lane_number(16) != nullptr;
}

int Race_Session::Result_Slot(int16_t lane) const {
  // A lane with no marker gets -1, so results are never stored for lanes the heat does not show.
  if (markers.By_Lane_number(lane) == nullptr) return -1;
  // The header has lane slots 0..15: in a heat of lanes 1 to 16, lane 16
  // takes slot 0, which such a heat never uses otherwise.
  return lane == Max_Lanes ? 0 : lane;
}

int16_t Race_Session::Lane_Of_Slot(int slot) const {
  // The reverse of Result_Slot: slot 0 is reported as lane 16 only in a heat that has lane 16.
  return static_cast<int16_t>(slot == 0 && Lanes_Run_To_16() ? Max_Lanes : slot);
}

void Race_Session::Changed() {
  for (auto& f : on_changed)
    if (f) f();
}

// --- Lanes and goal line -----------------------------------------------------

void Race_Session::Load_Lanes() {
  // A non-numeric piece in the INI raises inside Parse_Lanes and is reported by this trap; the
  // markers parsed before it stay.
  Trapped(Where_Form("Load_Lanes", Frm_kanot), [&] {
    markers.Clear();
    Parse_Lanes(markers, Read_Ini_String(QStringLiteral("Canoe"), QStringLiteral("Lanes"),
                                         QStringLiteral("None")));
  });
}

void Race_Session::Load_Goalline() {
  Trapped(Where_Form("Load_Goalline", Frm_kanot), [&] {
    // Reset first, so "None" or a failed read leaves a line of zeros.
    Ini_Goal_line = {0, 0, 0, 0};
    const QString v = Read_Ini_String(QStringLiteral("Canoe"), QStringLiteral("Goalline"),
                                      QStringLiteral("None"));
    if (v == QLatin1String("None")) return;
    // Groups are read at offsets 0, 4, 8 and 12, three characters each, skipping every fourth
    // character: "100 200 300 400" gives 100, 200, 300, 400.
    for (int i = 0; i < 4; ++i) Ini_Goal_line[static_cast<size_t>(i)] = To_Int16(v.mid(4 * i, 3));
  });
}

int16_t Race_Session::Lane_Slot(int position) {
  // The header has lane slots 0..15 only: marker 16 takes the slot that the
  // 1-based positions never use.
  return static_cast<int16_t>(position == Max_Lanes ? 0 : position);
}

void Race_Session::Load_Lanes_from_File() {
  const bool read = Trapped(Where_Form("Load_Lanes_from_File", Frm_kanot), [&] {
    markers.Clear();
    // With no file the list stays empty, unlike Load_Lanes, which falls back to the INI.
    if (!File_open()) return;
    int n = m_file->Lane_count();
    // A damaged count must not make markers the header has no slots for.
    if (n < 0) n = 0;
    if (n > Max_Lanes) n = Max_Lanes;
    const int16_t start = m_file->Start_lane();
    // Builds the whole list with default numbers and (15 k, 20 k) positions first, so Item(k) is
    // valid below and a read failing part way leaves the remaining markers placed.
    for (int k = 1; k <= n; ++k) {
      Cls_lane& l = markers.Add();
      l.Set_Lane_number(static_cast<int16_t>(k));
      l.Lane_pos_X(15 * k);
      l.Lane_pos_Y(20 * k);
    }
    for (int k = 1; k <= n; ++k) {
      Cls_lane& l = markers.Item(k);
      // Numbering starts at the file's Start_lane: start 3 with 4 lanes gives 3, 4, 5, 6. The sum
      // is computed in 64 bits before narrowing.
      l.Set_Lane_number(Checked_Int16(int64_t{start} + k - 1));
      l.Lane_pos_X(m_file->LaneX(Lane_Slot(k)));
      l.Lane_pos_Y(m_file->LaneY(Lane_Slot(k)));
    }
  });
  Loaded(read, QStringLiteral("the lane settings"));
}

void Race_Session::Take_File_Lane_Settings() {
  const bool read = Trapped(Where_Form("Take_File_Lane_Settings", Frm_kanot), [&] {
    if (!File_open()) return;
    const int16_t n = m_file->Lane_count();
    // A count of zero or less keeps the previous Markers_Drawn.
    if (n > 0) Markers_Drawn = n;
    Lanes_locked_checked = m_file->Lanes_locked();
    Goalline_shown = m_file->Show_goalline();
    Lanes_flipped_box = m_file->Lanes_flipped();
    Lanes_shown = m_file->Lanes_Visible();
  });
  Loaded(read, QStringLiteral("the lane settings"));
}

void Race_Session::Load_Goalline_from_File() {
  // Zeroed outside the trap, so a failed read leaves no line. A line whose first point has a
  // coordinate of zero or less also stays zeroed.
  Goal_line = {0, 0, 0, 0};
  const bool read = Trapped(Where_Form("Open_multi_file", frm_kanot_2), [&] {
    if (!File_open()) return;
    const std::array<int16_t, 4> g = m_file->Get_Goalline();
    if (g[0] > 0 && g[1] > 0) Goal_line = g;
  });
  Loaded(read, QStringLiteral("the goal line"));
}

void Race_Session::Save_lanes() {
  Trapped(Where_Form("Save_lanes", Frm_kanot), [&] {
    if (!File_open()) return;
    // Sets positions in the file object only, for at most 16 markers; Save_lanes_Command writes
    // the header afterwards.
    for (int k = 1; k <= markers.Count() && k <= Max_Lanes; ++k)
      m_file->File_Lane_Pos(Lane_Slot(k), markers.Item(k).X(), markers.Item(k).Y());
  });
}

int16_t Race_Session::Check_within_lanes(float x, float y) {
  // Reset before the trap, so a trapped failure leaves lane -1 and position 0.
  Picked_lane = -1;
  Picked_position = 0;
  Picked_lane = Trapped(Where_Form("Check_within_lanes", Frm_kanot), int16_t{-1},
                        [&] { return qm::Check_within_lanes(markers, x, y, &Picked_position); });
  return Picked_lane;
}

void Race_Session::Marker_Pressed(int16_t lane) {
  if (!File_open()) return;
  const int16_t place = Lane_To_Place(arrays, lane);
  // Place 0 means the lane has no place yet, so there is no goal field to show.
  if (place == 0) return;
  if (m_player) {
    m_player->Show_Field(Go_to_Goal_field(arrays, place));
    m_player->Print_Place_string(QString::number(place));
  }
}

void Race_Session::Toggle_Lanes_locked() {
  Trapped(Where_Form("item_toggle_lanes_locked_Click", frm_kanot_2), [&] {
    if (!File_open() || !Race_Data_Writable()) return;
    m_file->Lanes_locked(!m_file->Lanes_locked());
    // Read back from the file so the check mark shows the value the file holds.
    Lanes_locked_checked = m_file->Lanes_locked();
  });
}

void Race_Session::Toggle_Flip_Lanemarks() {
  Trapped(Where_Form("item_toggle_flip_Click", frm_kanot_2), [&] {
    if (!File_open()) return;
    // In memory only: written with the next header rewrite.
    m_file->Lanes_flipped(!m_file->Lanes_flipped());
  });
}

void Race_Session::Toggle_Showgoalline() {
  Trapped(Where_Form("item_toggle_showgoalline_Click", frm_kanot_2), [&] {
    if (!File_open() || !Race_Data_Writable()) return;
    m_file->Show_goalline(!m_file->Show_goalline());
    // Written at once, unlike the flip state, which waits for the next rewrite.
    m_file->Write_XML_header();
  });
}

void Race_Session::Set_lanenums() {
  Trapped(Where_Form("item_set_lanenums_Click", frm_kanot_2), [&] {
    if (!File_open() || !Race_Data_Writable()) return;
    const std::optional<QString> answer = InputBox(QStringLiteral("Lane numbers"));
    if (!answer) return;
    bool ok = false;
    const int n = answer->trimmed().toInt(&ok);
    // Accepts 0 to 16; text that is not a number or lies outside that range only shows the
    // message.
    if (!ok || n < 0 || n > Max_Lanes) {
      MsgBox(QStringLiteral("Lane numbers 0 to 16!"));
      return;
    }
    m_file->Lane_count(static_cast<int16_t>(n));
  });
}

void Race_Session::Save_lanes_Command() {
  if (!File_open() || !Race_Data_Writable()) return;
  Save_lanes();
  Trapped(Where_Form("item_save_lanes_Click", frm_kanot_2), [&] { m_file->Write_XML_header(); });
}

// --- Results -----------------------------------------------------------------

bool Race_Session::Attach_Time(int16_t lane, int32_t heat_result, bool plus_time) {
  // Stores a lane's result as an undoable command. Values below Status_DSQ mean "take the time
  // now", from the heat's time stamp or from a pending bow offer; other values are stored as
  // status codes with goal field 0. Returns whether the command reached the file.
  return Trapped(Where_Form("Attach_Time", frm_kanot_2), false, [&] {
    Extra(QStringLiteral("p_Active_Result = ") + QString::number(Active_Heat) +
          QStringLiteral("Lane = ") + QString::number(lane));
    Timing_Note.clear();
    if (!File_open()) return false;
    if (m_file->Read_only()) {
      MsgBox(QStringLiteral("File is read-only!"));
      return false;
    }
    if (!Race_Data_Writable()) return false;
    const int index = Result_Slot(lane);
    if (index < 0) {
      // A boat booked on a lane the heat does not have would be ranked and
      // printed with no marker to clear it from.
      if (m_player) m_player->Beep();
      MsgBox(QStringLiteral("Lane ") + QString::number(lane) +
             QStringLiteral(" is not in this heat: nothing stored."));
      return false;
    }
    // The value of heat_result is used only to choose this branch; a timing command never stores
    // heat_result itself.
    const bool takes_time = heat_result < Status_DSQ;
    // Only this lane's plain timing command takes a bow offer; any other
    // command drops it.
    const bool use_offer = bow_offer && bow_offer->lane == lane && takes_time && !plus_time;
    if (bow_offer && !use_offer) Discard_Bow_Offer();
    // Without a bow offer the time comes from the file's stamp, which needs the field's time to be
    // known.
    if (takes_time && !use_offer && !m_file->Field_Time_Known()) {
      if (m_player) m_player->Beep();
      MsgBox(
          QStringLiteral("This field has no time in the file (its frame or its time stamp "
                         "is missing): nothing stored."));
      return false;
    }
    Lane_result& slot = arrays.lane_all_heats_array(index);
    // Both 0 and No_result count as empty; only a real earlier result asks for confirmation.
    if (slot.time != 0 && slot.time != No_result) {
      if (MsgBox(QStringLiteral("Override existing result?"), Buttons::OK_Cancel) == Answer::Cancel)
        return false;
    }
    Lane_result changed = slot;
    // plus_time adds 10 ms to the stamp: a stamp of 3600000 stores 3600010. The sum is made in 64
    // bits before narrowing.
    changed.time =
        Checked_Int32(int64_t{m_file->Multi_TimeStamp(Active_Heat)} + (plus_time ? 10 : 0));
    // The press moment is kept as a tick count truncated to 32 bits.
    changed.click_time = static_cast<int32_t>(Tick_Count());
    if (takes_time) {
      changed.goal_field = Checked_Int16(m_player ? m_player->Current_Field() : 0);
    } else {
      changed.time = heat_result;
      changed.goal_field = 0;
    }
    std::optional<Bow_Offer> offer;
    if (use_offer) {
      offer = bow_offer;
      bow_offer.reset();
      // An accepted offer replaces both the stamped time and the current field with the offer's
      // own values.
      changed.time = offer->working.time_ms;
      changed.goal_field = Checked_Int16(offer->goal_field);
    }
    // Taken before the change, so the trail says "override" rather than "set time" when a result
    // was already there.
    const bool had_result = !Is_No_Result(slot.time);
    Trace_Text(QStringLiteral("Attach_Time lane ") + QString::number(lane) + QStringLiteral(" = ") +
               QString::number(changed.time));
    // The heat as the header will hold it: all 16 lanes from the arrays
    // with this one changed, and the lane's working (a time taken any other
    // way leaves none behind).
    Cls_XML_header& x = m_file->XML_header();
    const Result_State before = Stored_Results();
    Result_State after = before;
    for (size_t l = 0; l < Result_Slots; ++l) {
      // The other slots come from the in-memory arrays, not from the header, so any state held in
      // memory is written with this lane.
      const Lane_result& r = static_cast<int>(l) == index ? changed : arrays.all[l];
      after.lanes[l] = {QString::number(r.time), QString::number(r.click_time),
                        QString::number(r.goal_field)};
    }
    if (offer)
      Write_Lane_Working(x, Active_Heat, index, offer->working);
    else
      Remove_Lane_Working(x, Active_Heat, index);
    // The header's workings are changed only to snapshot them, then put back, so the header stays
    // as it was until the pushed command applies the new state.
    after.workings = Lane_Workings_Snapshot(x);
    Restore_Lane_Workings(x, before.workings);
    QString text = QStringLiteral("lane %1 ").arg(lane);
    QString command;
    if (!takes_time) {
      command = heat_result == No_result ? QStringLiteral("clear lane") : QStringLiteral("status");
      text += heat_result == No_result ? QStringLiteral("cleared") : Status_Text(heat_result);
    } else {
      command = had_result ? QStringLiteral("override") : QStringLiteral("set time");
      text += QStringLiteral("time ") + Display_Mill_Time(changed.time, false).trimmed();
    }
    // Said before the results are refilled, so the windows that follow
    // them show it with the new time.
    if (takes_time) Timing_Note = Clock_Gap_Note(m_file->Clock(), changed.goal_field);
    // A failed store drops the clock note so no window shows it for a time that was never kept.
    const bool stored = Push(new Lane_Result_Command(*this, text, command, before, after));
    if (!stored) Timing_Note.clear();
    // The delta read-out counts from the winner once the first boat is in.
    if (stored && takes_time && Count_Real_Times(arrays) == 1)
      Delta_Reference = m_file->Multi_TimeStamp(Active_Heat);
    if (m_player) {
      m_player->Focus_Slider();
      m_player->Redraw_Field();
    }
    return stored;
  });
}

bool Race_Session::Store_Lane_Results() {
  return Trapped(Where_Form("Store_Lane_Results", Frm_kanot_2), false, [&] {
    if (!File_open()) return false;
    Cls_XML_header& x = m_file->XML_header();
    // Header values are saved before the file object's setters overwrite them.
    std::array<Lane_Snapshot, Result_Slots> before{};
    for (int l = 0; l < Result_Slots; ++l)
      before[static_cast<size_t>(l)] = {x.Heat_result(Active_Heat, l),
                                        x.Heat_Click_time(Active_Heat, l),
                                        x.Heat_Goal_Field(Active_Heat, l)};
    for (int16_t l = 0; l < Result_Slots; ++l) {
      const Lane_result& r = arrays.all[static_cast<size_t>(l)];
      m_file->Heat_result(Active_Heat, l, r.time);
      m_file->Heat_Clicktime(Active_Heat, l, r.click_time);
      m_file->Heat_Goalfield(Active_Heat, l, r.goal_field);
    }
    if (m_file->Write_XML_header()) return true;
    // After a failed write the header's own setters put each slot back, so memory and file keep
    // agreeing.
    for (int l = 0; l < Result_Slots; ++l) {
      const Lane_Snapshot& b = before[static_cast<size_t>(l)];
      x.Set_Heat_result(Active_Heat, l, b.time);
      x.Set_Heat_Click_time(Active_Heat, l, b.click);
      x.Set_Heat_Goal_Field(Active_Heat, l, b.field);
    }
    return false;
  });
}

void Race_Session::Load_All_Heats_Array_from_File(int16_t heat) {
  // Lane by lane: one unreadable lane must not leave the later ones unread.
  for (int16_t l = 0; l < Result_Slots; ++l) {
    Lane_result& r = arrays.all[static_cast<size_t>(l)];
    const bool read = Trapped(Where_Form("Load_All_Heats_Array_from_File", Frm_kanot_2), [&] {
      r.lane = l;
      // With no file every slot reads as no result.
      if (!File_open()) {
        r = {l, No_result, 0, 0};
        return;
      }
      Lane_result loaded{l, 0, 0, 0};
      const int32_t t = m_file->Heat_time(heat, l);
      // A stored 0 is read as No_result, so empty lanes look the same whichever way they were
      // saved.
      loaded.time = t == 0 ? No_result : t;
      loaded.click_time = m_file->Heat_Clicktime(heat, l);
      loaded.goal_field = Checked_Int16(m_file->Heat_Goalfield(heat, l));
      r = loaded;
    });
    if (!read) {
      // A lane that raised reads as no result and is reported by lane number, with slot 0 named as
      // lane 16 when lanes run to 16.
      r = {l, No_result, 0, 0};
      Loaded(false, QStringLiteral("the result of lane ") + QString::number(Lane_Of_Slot(l)));
    }
  }
}

void Race_Session::Complete_Result_Array() {
  // Order matters: arrays are loaded, copied and relabelled, the correction is read, the rows are
  // sorted, and only then rebuilt and redrawn. Changed runs outside the trap, so listeners refresh
  // even after a failure.
  Trapped(Where_Form("laha", Frm_kanot_2), [&] {
    Load_All_Heats_Array_from_File(Active_Heat);
    Trapped(Where_Form("copy_active_heat", Frm_kanot_2), [&] {
      Copy_Active_Heat(arrays);
      // The first entry is relabelled as lane 16 before the sort, to match Result_Slot's use of
      // slot 0 in such a heat.
      if (Lanes_Run_To_16()) arrays.active[0].lane = Max_Lanes;
    });
    correction.Correction_ms = File_open() ? m_file->Heat_Start_Correction(Active_Heat) : 0;
    correction.Update_Corrected();
    Trapped(Where_Form("lane_active_heat_array_Sort", Frm_kanot_2),
            [&] { Lane_Active_Heat_Array_Sort(arrays); });
    Clear_Results();
    Fill_Results();
    if (m_player) {
      m_player->Redraw_Graphics();
      m_player->Redraw_Field();
    }
  });
  Changed();
}

// Not undoable. Memory is cleared first; with a file open, workings and results are written, and
// the workings come back if the write fails. File_Closed calls it with no file, so only memory is
// cleared.
void Race_Session::Clear_All_Results() {
  Trapped(Where_Form("Clear_All_Results", frm_kanot_2), [&] {
    for (Lane_result& r : arrays.all) {
      r.time = 0;
      r.click_time = 0;
      r.goal_field = 0;
    }
    bow_offer.reset();
    if (File_open()) {
      Cls_XML_header& x = m_file->XML_header();
      const QString workings_before = Lane_Workings_Snapshot(x);
      Remove_All_Lane_Workings(x, Active_Heat);
      if (!Store_Lane_Results()) Restore_Lane_Workings(x, workings_before);
    }
    Complete_Result_Array();
  });
}

void Race_Session::Clear_All_Results_Command() {
  Trapped(Where_Form("item_clear_all_results_Click", Frm_results), [&] {
    if (!File_open()) {
      if (m_player) m_player->Beep();
      return;
    }
    if (!Race_Data_Writable()) return;
    if (m_file->Read_only()) {
      MsgBox(QStringLiteral("Can\u00B4t alter this file, it is Read only!"));
      return;
    }
    const Answer a =
        MsgBox(QStringLiteral("This will clear all stored results for this heat, are you sure?"),
               Buttons::OK_Cancel, QStringLiteral("Clear results"), Icon::None, 2);
    if (a != Answer::OK) return;
    bow_offer.reset();
    // The after state starts from a default-made Result_State; only its workings are taken from a
    // trial removal, which is then undone so the header stays as it was until the command runs.
    const Result_State before = Stored_Results();
    Result_State after;
    Cls_XML_header& x = m_file->XML_header();
    Remove_All_Lane_Workings(x, Active_Heat);
    after.workings = Lane_Workings_Snapshot(x);
    Restore_Lane_Workings(x, before.workings);
    Push(new Lane_Result_Command(*this, QStringLiteral("clear all results"),
                                 QStringLiteral("clear all"), before, after));
    // Markers stop showing times at once, without waiting for the arrays to be refilled.
    Clear_Marker_Times();
    if (m_player) m_player->Redraw_Graphics();
    Changed();
  });
}

void Race_Session::Clear_Marker_Times() {
  for (Cls_lane& l : markers) l.Set_time(0);
}

void Race_Session::Set_Heat_start() {
  Trapped(Where_Form("item_set_heat_start_Click", frm_kanot_2), [&] {
    if (!File_open() || !Race_Data_Writable()) return;
    // Copies the file's Old_HeatStart into the active heat's PC start and writes the header.
    m_file->Start_PC_mill(Active_Heat, m_file->Old_HeatStart());
    m_file->Write_XML_header();
    if (m_player) m_player->Redraw_Field();
  });
}

void Race_Session::Set_Local_heat_start() {
  Trapped(Where_Form("item_set_local_heat_start_Click", frm_kanot_2), [&] {
    if (!File_open() || !Race_Data_Writable()) return;
    m_file->Start_local_mill(Active_Heat, Default_Local_Heat_Start);
    m_file->Write_XML_header();
    // The panel shows the start the file now holds.
    correction.orig_Start_Local_Time = m_file->Start_local_Mill_Time(Active_Heat);
    correction.Update_Corrected();
  });
  Changed();
}

void Race_Session::Set_heat_ID() {
  Trapped(Where_Form("item_set_heat_id_Click", frm_kanot_2), [&] {
    if (!File_open() || !Race_Data_Writable()) return;
    // Pre-filled with the current ID; Cancel gives no value and nothing changes.
    const std::optional<QString> id =
        InputBox(QStringLiteral("Give Heat ID!"), {}, m_file->Heat_ID(Active_Heat));
    if (!id) return;
    Push(
        new Heat_Text_Command(*this, QStringLiteral("heat ID"), m_file->Heat_ID(Active_Heat), *id));
  });
  Changed();
}

void Race_Session::Set_event() {
  Trapped(Where_Form("item_set_event_Click", frm_kanot_2), [&] {
    if (!File_open()) return;
    const std::optional<QString> name = InputBox(QStringLiteral("Event"), {}, m_file->Event_name());
    if (!name) return;
    // Both event menu items push the same kind of command under the item name "event name".
    Push(new Heat_Text_Command(*this, QStringLiteral("event name"), m_file->Event_name(), *name));
  });
  Set_Captions();
}

void Race_Session::Set_event_name() {
  Trapped(Where_Form("item_set_event_name_Click", frm_kanot_2), [&] {
    if (!File_open()) return;
    const std::optional<QString> name =
        InputBox(QStringLiteral("Event name?"), {}, m_file->Event_name());
    if (!name) return;
    Push(new Heat_Text_Command(*this, QStringLiteral("event name"), m_file->Event_name(), *name));
  });
  Set_Captions();
}

// --- Results window ----------------------------------------------------------

void Race_Session::Set_Captions() {
  Trapped(Where_Form("Set_Captions", frm_kanot_2), [&] {
    // With no file the label shows the application's export event name.
    rows.Lbl_event_name = File_open() ? m_file->Event_name() : app().Export_event_name;
  });
  Changed();
}

void Race_Session::Clear_Results() {
  Trapped(Where_Form("Clear_results", frm_kanot_2), [&] { rows.Clear(); });
}

void Race_Session::Fill_Results() {
  Trapped(Where_Form("fill_results", Frm_kanot_2), [&] {
    if (!File_open()) return;
    // The rows use the heat's start correction and the INI's Time_decimals setting, 2 unless it is
    // "3".
    qm::Fill_Results(
        arrays, m_file->Heat_Start_Correction(Active_Heat), true, m_file->Heat_ID(Active_Heat),
        m_file->Creation_Date(), markers, rows,
        Time_Decimals_Setting(Read_Ini_String(
            QStringLiteral("Settings"), QStringLiteral("Time_decimals"), QStringLiteral("2"))));
    for (int i = 0; i < rows.filled; ++i) {
      Result_Row& r = rows.rows[static_cast<size_t>(i)];
      // A row counts as worked only when it holds a real time and the lane has a stored working.
      r.worked = r.Real_Time() && Working_Of_Lane(r.slot.lane).has_value();
    }
  });
  // Recomputed on every fill; with no file Trail is empty, so no lane is marked changed.
  changed_lanes = Lanes_Changed_After_First(Trail());
}

void Race_Session::Offer_Bow(int16_t lane, const Lane_Working& working, int32_t goal_field) {
  // A new offer replaces any earlier one; Attach_Time either takes it or discards it.
  bow_offer = Bow_Offer{lane, working, goal_field};
  Changed();
}

void Race_Session::Discard_Bow_Offer() {
  if (!bow_offer) return;
  bow_offer.reset();
  Changed();
}

std::optional<Lane_Working> Race_Session::Working_Of_Lane(int16_t lane) const {
  std::optional<Lane_Working> w;
  Trapped(Where_Form("Working_Of_Lane", frm_kanot_2), [&] {
    const int index = Result_Slot(lane);
    if (!File_open() || index < 0) return;
    const Lane_result& r = arrays.all[static_cast<size_t>(index)];
    // Workings exist only for real times; with no file, an unknown lane or a status, the result is
    // empty.
    if (!Is_Real_Time(r.time)) return;
    w = Read_Lane_Working(m_file->XML_header(), Active_Heat, index, r.time);
  });
  return w;
}

void Race_Session::GoTo_Field(int row) {
  // Rows are 0-based and places 1-based: row 0 shows the winner's goal field.
  if (m_player) m_player->Show_Field(Go_to_Goal_field(arrays, row + 1));
}

bool Race_Session::Place_Row_Has_Time(int row) const {
  if (row < 0 || row >= Result_Row_Count) return false;
  return rows.rows[static_cast<size_t>(row)].Real_Time();
}

void Race_Session::Place_Row_Pressed(int row) {
  Trapped(Where_Form("Lbl_result_rank_MouseDown", Frm_results), [&] {
    if (!File_open() || row < 0 || row >= Result_Slots) return;
    // Values above 100000000, beyond any time of day (86400000 ms), are not times, so no field is
    // shown for that place.
    if (arrays.lane_active_heat_array(row + 1).time > 100000000) return;
    GoTo_Field(row);
    if (m_player) {
      m_player->Print_Place_string(QString::number(row + 1));
      m_player->Focus_Slider();
    }
  });
}

// --- Start correction ----------------------------------------------------------

void Race_Session::Correction_Label_Clicked(int k) {
  Trapped(Where_Form("Lbl_hms_correction_Click", Frm_results), [&] {
    if (!File_open()) return;
    correction.Select_Component(k);
  });
  Changed();
}

void Race_Session::Correction_Panel_Clicked() {
  correction.Deselect_Correction_Items();
  Changed();
}

int32_t Race_Session::Correction_Press(bool up) {
  const int32_t wait = Trapped(Where_Form("Cmd_time_MouseDown", Frm_results), int32_t{0}, [&] {
    if (!File_open() || !Race_Data_Writable()) return int32_t{0};
    // The wait returned is 0 when no hold begins; Correction_Repeat hands on the wait of each
    // repeated step.
    return correction.Begin_Hold(up);
  });
  Changed();
  return wait;
}

int32_t Race_Session::Correction_Repeat() {
  const int32_t wait = correction.Repeat_Step();
  Changed();
  return wait;
}

void Race_Session::Correction_Release() {
  Trapped(Where_Form("Cmd_time_MouseUp", Frm_results), [&] {
    // Only a running hold is ended and stored, so a release without a press writes nothing.
    if (!File_open() || !correction.Holding()) return;
    correction.End_Hold();
    Store_Correction();
  });
  Changed();
}

void Race_Session::Correction_Reset() {
  Trapped(Where_Form("Lbl_hms_correction_MouseDown", Frm_results), [&] {
    if (!File_open() || !Race_Data_Writable()) return;
    correction.Reset();
    Store_Correction();
  });
  Changed();
}

void Race_Session::Set_Correction(int32_t ms) {
  Trapped(Where_Form("Set_Correction", Frm_results), [&] {
    if (!File_open() || !Race_Data_Writable()) return;
    correction.Correction_ms = ms;
    correction.Update_Corrected();
    Store_Correction();
  });
  Changed();
}

void Race_Session::Type_Correction() {
  Trapped(Where_Form("Type_Correction", Frm_results), [&] {
    // While a button is held the release writes; a typed value would race it.
    if (!File_open() || correction.Holding() || !Race_Data_Writable()) return;
    // Pre-filled with the strip form: -1500 ms shows as "-1,50".
    QString text = Display_Mill_Time(correction.Correction_ms, true);
    for (;;) {
      const std::optional<QString> answer =
          InputBox(QStringLiteral("Start correction? (for example -1,50 or 0:01,00)"),
                   QStringLiteral("Start correction"), text);
      if (!answer) return;
      if (const std::optional<int32_t> ms = Parse_Mill_Time(*answer)) {
        correction.Correction_ms = *ms;
        correction.Update_Corrected();
        Store_Correction();
        return;
      }
      MsgBox(QStringLiteral("\"") + *answer +
                 QStringLiteral("\" is not a time. Type the correction as [-][h:]mm:ss,hh, "
                                "for example -1,50 or 0:01,00."),
             Buttons::OK, {}, Icon::Exclamation);
      // A rejected answer is offered again for editing; the loop ends only on a valid time or
      // Cancel.
      text = *answer;
    }
  });
  Changed();
}

void Race_Session::Store_Correction() {
  Trapped(Where_Form("Update_File_With_Time_Correction", Frm_results), [&] {
    if (!File_open()) return;
    const int32_t stored = m_file->Heat_Start_Correction(Active_Heat);
    // Only a real change becomes an undoable command, carrying the header's stored text as the old
    // value. The results are refilled either way.
    if (stored != correction.Correction_ms)
      Push(new Correction_Command(*this, Raw(m_file->XML_header(), Correction_Node()),
                                  QString::number(correction.Correction_ms)));
    else
      Update_File_With_Time_Correction();  // written as ever; nothing changed to undo
  });
  Fill_Results();
}

void Race_Session::Update_File_With_Time_Correction() {
  Trapped(Where_Form("Update_File_With_Time_Correction", Frm_results), [&] {
    if (File_open()) m_file->Heat_Start_Correction(Active_Heat, correction.Correction_ms);
  });
}

void Race_Session::Clear_Heat_Data() {
  rows.Lbl_heat.clear();
  correction.Clear_Heat_Data();
  Changed();
}

// --- Opening and closing -----------------------------------------------------

void Race_Session::File_Opened() {
  // Cleared first, so commands from the previous file can never apply to this one.
  m_undo->clear();
  const bool read = Trapped(Where_Form("item_open_Click", frm_kanot_2), [&] {
    if (!File_open()) return;
    // Goal line and markers load before the results, because Complete_Result_Array needs the
    // markers to know whether slot 0 holds lane 16.
    Load_Goalline_from_File();
    Load_Lanes_from_File();
    Take_File_Lane_Settings();
    Picked_lane = -1;
    Delta_Reference = 0;
    Timing_Note.clear();
    correction.Deselect_Correction_Items();
    correction.orig_Start_Local_Time = m_file->Start_local_Mill_Time(Active_Heat);
    Complete_Result_Array();
    Set_Captions();
    GoTo_Field(0);
  });
  // A heat whose record is missing or damaged takes no results.
  Loaded(read, QStringLiteral("the heat's race data"));
  Changed();
}

void Race_Session::File_Closed() {
  m_undo->clear();
  changed_lanes.clear();
  // The file is closed already: nothing is written.
  Timing_Note.clear();
  // With the file closed this clears memory only. Lanes and goal line then fall back to the INI.
  Clear_All_Results();
  Goal_line = {0, 0, 0, 0};
  Load_Lanes();
  Load_Goalline();
  Picked_lane = -1;
  Clear_Results();
  Clear_Heat_Data();
  Set_Captions();
}

// --- Undo, redo and the audit trail --------------------------------------------

QUndoStack& Race_Session::Undo_Stack() {
  return *m_undo;
}

bool Race_Session::Push(Race_Command* command) {
  // A command whose change did not reach the file takes itself off.
  const int before = m_undo->index();
  const int count = m_undo->count();
  m_undo->push(command);
  return m_undo->index() == before + 1 && m_undo->count() <= count + 1;
}

Race_Session::Result_State Race_Session::Stored_Results() const {
  Result_State s;
  // m_file is used without a check, so callers must have a file open.
  const Cls_XML_header& x = m_file->XML_header();
  for (int l = 0; l < Result_Slots; ++l)
    s.lanes[static_cast<size_t>(l)] = {Raw(x, Lane_Node(l, "heat_time_mill")),
                                       Raw(x, Lane_Node(l, "click_time_mill")),
                                       Raw(x, Lane_Node(l, "goal_field"))};
  s.workings = Lane_Workings_Snapshot(x);
  return s;
}

bool Race_Session::Apply_Results(const Result_State& state, const QString& command,
                                 const QString& how) {
  const bool stored = Trapped(Where_Form("Apply_Results", frm_kanot_2), false, [&] {
    if (!File_open()) return false;
    Cls_XML_header& x = m_file->XML_header();
    const Result_State before = Stored_Results();
    const QString trail_before = Audit_Snapshot(x);
    // Writes a whole state; the same lambda applies the new state and restores the old one.
    auto put = [&](const Result_State& s) {
      for (int l = 0; l < Result_Slots; ++l) {
        const Stored_Result& r = s.lanes[static_cast<size_t>(l)];
        Set_Raw(x, Lane_Node(l, "heat_time_mill"), r.time);
        Set_Raw(x, Lane_Node(l, "click_time_mill"), r.click);
        Set_Raw(x, Lane_Node(l, "goal_field"), r.field);
      }
      Restore_Lane_Workings(x, s.workings);
    };
    put(state);
    for (int l = 0; l < Result_Slots; ++l) {
      const Stored_Result& o = before.lanes[static_cast<size_t>(l)];
      const Stored_Result& n = state.lanes[static_cast<size_t>(l)];
      // Lanes are compared by their decoded values, so differently stored texts for the same value
      // add no entry; only changed lanes get a trail entry.
      const QString old_value = Result_Value(o.time.toInt(), o.click.toInt(), o.field.toInt());
      const QString new_value = Result_Value(n.time.toInt(), n.click.toInt(), n.field.toInt());
      // An empty lane stored as 0 or as "no result" is the same to the reader.
      if (old_value == new_value || (Is_No_Result(o.time.toInt()) && Is_No_Result(n.time.toInt())))
        continue;
      Audit_Entry e = New_Audit_Entry(QStringLiteral("result"), command, how);
      e.heat = Active_Heat;
      e.lane = Lane_Of_Slot(l);
      e.old_value = old_value;
      e.new_value = new_value;
      Append_Audit_Entry(x, e);
    }
    // A failed write puts back the state read before and the trail.
    return Write_Or_Put_Back(*m_file, trail_before, [&] { put(before); });
  });
  // Reloaded from the header whether or not the write succeeded, so memory shows what the file
  // holds.
  Complete_Result_Array();
  if (m_player) m_player->Redraw_Graphics();
  return stored;
}

QString Race_Session::Correction_Text(int32_t ms) {
  // Plain form with its leading space trimmed: 1500 gives "start correction 00:01,50" and -1500
  // gives "-00:01,50".
  return QStringLiteral("start correction ") + Display_Mill_Time(ms, false).trimmed();
}

bool Race_Session::Apply_Correction(const QString& ms, const QString& how) {
  const bool stored =
      Trapped(Where_Form("Update_File_With_Time_Correction", Frm_results), false, [&] {
        if (!File_open()) return false;
        Cls_XML_header& x = m_file->XML_header();
        const QString old = Raw(x, Correction_Node());
        const QString trail_before = Audit_Snapshot(x);
        Set_Raw(x, Correction_Node(), ms);
        Audit_Entry e =
            New_Audit_Entry(QStringLiteral("correction"), QStringLiteral("correction"), how);
        e.heat = Active_Heat;
        // Both values are logged as numbers, so "0150" and "150" are logged alike.
        e.old_value = Numbers({old});
        e.new_value = Numbers({ms});
        Append_Audit_Entry(x, e);
        // A correction that could not be written stays on show, as the panel
        // has always kept it; only its trail entry goes.
        return Write_Or_Put_Back(*m_file, trail_before, [] {});
      });
  Trapped(Where_Form("Update_File_With_Time_Correction", Frm_results), [&] {
    // The panel shows what the header holds.
    if (File_open()) correction.Correction_ms = m_file->Heat_Start_Correction(Active_Heat);
    correction.Update_Corrected();
  });
  Fill_Results();
  Changed();
  return stored;
}

bool Race_Session::Apply_Marker(int position, const QStringList& at, const QString& how) {
  const bool stored = Trapped(Where_Form("Save_lanes", Frm_kanot), false, [&] {
    // Positions outside 1..Count() store nothing and give false.
    if (!File_open() || position < 1 || position > markers.Count()) return false;
    Cls_XML_header& x = m_file->XML_header();
    const QStringList nodes = Marker_Nodes(Lane_Slot(position));
    const QStringList old = Raws(x, nodes);
    const QString trail_before = Audit_Snapshot(x);
    Set_Raws(x, nodes, at);
    Audit_Entry e = New_Audit_Entry(QStringLiteral("marker"), QStringLiteral("move"), how);
    e.heat = Active_Heat;
    e.lane = markers.Item(position).Lane_number();
    e.old_value = Numbers(old);
    e.new_value = Numbers(at);
    Append_Audit_Entry(x, e);
    const bool ok = Write_Or_Put_Back(*m_file, trail_before, [&] { Set_Raws(x, nodes, old); });
    // The marker stands where the header has it.
    Cls_lane& l = markers.Item(position);
    // Re-read after the write or its put-back, so the marker stands where the header has it.
    l.Lane_pos_X(m_file->LaneX(Lane_Slot(position)));
    l.Lane_pos_Y(m_file->LaneY(Lane_Slot(position)));
    return ok;
  });
  if (m_player) m_player->Redraw_Graphics();
  Changed();
  return stored;
}

bool Race_Session::Apply_Goal_Line(const QStringList& line, const QString& how) {
  const bool stored = Trapped(Where_Form("Fix_Goal_Line", frm_kanot_2), false, [&] {
    if (!File_open()) return false;
    Cls_XML_header& x = m_file->XML_header();
    const QStringList old = Raws(x, Goal_Nodes);
    const QString trail_before = Audit_Snapshot(x);
    Set_Raws(x, Goal_Nodes, line);
    Audit_Entry e = New_Audit_Entry(QStringLiteral("goal line"), QStringLiteral("move"), how);
    e.heat = Active_Heat;
    e.old_value = Numbers(old);
    e.new_value = Numbers(line);
    Append_Audit_Entry(x, e);
    return Write_Or_Put_Back(*m_file, trail_before, [&] { Set_Raws(x, Goal_Nodes, old); });
  });
  // Reloaded from the header, so a line whose first point is not positive shows as no line.
  Load_Goalline_from_File();
  if (m_player) m_player->Redraw_Graphics();
  Changed();
  return stored;
}

bool Race_Session::Apply_Heat_Text(const QString& item, const QString& text, const QString& how) {
  const bool heat_id = item == QLatin1String("heat ID");
  const bool stored = Trapped(
      Where_Form(heat_id ? "item_set_heat_id_Click" : "item_set_event_name_Click", frm_kanot_2),
      false, [&] {
        if (!File_open()) return false;
        Cls_XML_header& x = m_file->XML_header();
        // The event name is written to the first in the document.
        const QString node =
            heat_id ? QStringLiteral("//heat_record[@id='%1']/heat_ID").arg(Active_Heat)
                    : QStringLiteral("//event_name");
        const QString old = Raw(x, node);
        const QString trail_before = Audit_Snapshot(x);
        auto set = [&](const QString& t) { Set_Raw(x, node, t); };
        set(text);
        Audit_Entry e = New_Audit_Entry(item, item, how);
        e.heat = Active_Heat;
        e.old_value = old;
        e.new_value = text;
        Append_Audit_Entry(x, e);
        // On failure the old text goes back along with the trail.
        return Write_Or_Put_Back(*m_file, trail_before, [&] { set(old); });
      });
  Trapped(Where_Form("Set_Captions", frm_kanot_2), [&] {
    if (File_open()) rows.Lbl_heat = m_file->Heat_ID(Active_Heat);
  });
  Set_Captions();
  return stored;
}

bool Race_Session::Move_Marker(int position, QPoint from) {
  return Trapped(Where_Form("Save_lanes", Frm_kanot), false, [&] {
    if (!File_open() || position < 1 || position > markers.Count()) return false;
    const Cls_lane& l = markers.Item(position);
    // The marker already stands at its new place in memory; from is where the drag began, so no
    // movement means no command. The before values are the header's texts, not the drag start.
    if (QPoint(l.X(), l.Y()) == from) return false;
    const QStringList before = Raws(m_file->XML_header(), Marker_Nodes(Lane_Slot(position)));
    const QStringList after{QString::number(l.X()), QString::number(l.Y())};
    return Push(new Marker_Command(*this, position, before, after));
  });
}

bool Race_Session::Move_Goal_Line(const std::array<int16_t, 4>& to) {
  return Trapped(Where_Form("Fix_Goal_Line", frm_kanot_2), false, [&] {
    if (!File_open()) return false;
    const QStringList before = Raws(m_file->XML_header(), Goal_Nodes);
    QStringList after;
    for (int16_t v : to) after << QString::number(v);
    // Compared by number, so "012" and "12" count as the same place and push nothing.
    if (Numbers(before) == Numbers(after)) return false;
    return Push(new Goal_Line_Command(*this, before, after));
  });
}

bool Race_Session::Restore_Lane(int16_t lane, const QString& value) {
  return Trapped(Where_Form("Restore_Lane", Frm_results), false, [&] {
    // A value that does not parse, no file, or a lane outside the heat all give false before any
    // question is asked.
    const std::optional<Lane_result> r = Parse_Result_Value(value);
    const int index = Result_Slot(lane);
    if (!File_open() || !r || index < 0) return false;
    if (m_file->Read_only()) {
      MsgBox(QStringLiteral("File is read-only!"));
      return false;
    }
    if (!Race_Data_Writable()) return false;
    Cls_XML_header& x = m_file->XML_header();
    const Result_State before = Stored_Results();
    Result_State after = before;
    after.lanes[static_cast<size_t>(index)] = {
        QString::number(r->time), QString::number(r->click_time), QString::number(r->goal_field)};
    // The working of the time it replaces does not belong to the old value.
    Remove_Lane_Working(x, Active_Heat, index);
    after.workings = Lane_Workings_Snapshot(x);
    Restore_Lane_Workings(x, before.workings);
    // A bare entry used only to format the restored value as the trail shows results.
    Audit_Entry shown;
    shown.item = QStringLiteral("result");
    const QString text =
        QStringLiteral("lane %1 restored to %2").arg(lane).arg(Audit_Value_Text(shown, value));
    return Push(new Lane_Result_Command(*this, text, QStringLiteral("restore"), before, after));
  });
}

std::vector<Audit_Entry> Race_Session::Trail() const {
  return Trapped(Where_Form("Result_History", Frm_results), std::vector<Audit_Entry>{}, [&] {
    if (!File_open()) return std::vector<Audit_Entry>{};
    return Full_Audit_Trail(m_file->XML_header(), m_file->File_name());
  });
}

bool Race_Session::Lane_Changed(int lane) const {
  // Lanes are kept in changed_lanes by Fill_Results.
  return std::find(changed_lanes.begin(), changed_lanes.end(), lane) != changed_lanes.end();
}

// --- The place string --------------------------------------------------------

Place_String_Layout Place_String_Rect(int width, int height) {
  auto r = [](double v) { return static_cast<int>(std::nearbyint(v)); };
  // A 640×480 picture gives left 512, top 384, right 621 (620.8 rounded) and bottom 456.
  return {r(0.8 * width), r(0.8 * height), r(0.97 * width), r(0.95 * height)};
}

void Draw_Place_String(QImage& picture, const QString& text) {
  Trapped(Where_Form("Print_Place_string", frm_kanot_2), [&] {
    // A null image draws nothing.
    if (picture.isNull()) return;
    const Place_String_Layout p = Place_String_Rect(picture.width(), picture.height());
    QPainter painter(&picture);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(120);
    painter.setFont(f);
    painter.setPen(Qt::white);
    // QRect's two-point form includes its corners, so right and bottom are pulled in by one to
    // keep them exclusive.
    painter.drawText(QRect(QPoint(p.left, p.top), QPoint(p.right - 1, p.bottom - 1)),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine, text);
  });
}

}  // namespace qm
