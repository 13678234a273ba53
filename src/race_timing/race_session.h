#pragma once
// The race session: the timing state of the open heat without any window.
// It owns the lane markers, the two result arrays, the rows of the results
// window, the start correction and the delta reference, and refers to the
// capture file. The main window, qmtool and the tests drive the very same
// object; the field display is reached through the small Race_Player
// interface.
//
// Every change goes file first: the slot is changed in memory, the whole
// heat is written into the file's XML header, and the arrays are reloaded
// from the file, so screen, file, exports and paper agree.

#include "capture_file/audit_trail.h"
#include "capture_file/lane_working.h"
#include "race_timing/lane.h"
#include "race_timing/lane_result.h"
#include "race_timing/result_rows.h"
#include "race_timing/start_correction.h"

#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QUndoStack;

namespace qm {

class cls_AVI_handler;
class Race_Command;

// What the timing needs of the field display.
class Race_Player {
 public:
  virtual ~Race_Player() = default;
  // Sets the play slider to `field` and shows it (the capture file's
  // Multi_TimeStamp then gives that field's time).
  virtual void Show_Field(int32_t field) = 0;
  // The number in the "Video field" box: the field on show.
  virtual int32_t Current_Field() const = 0;
  // The overlay graphics (lane markers, goal line) rebuilt.
  virtual void Redraw_Graphics() {}
  // The shown field drawn again (with its overlays).
  virtual void Redraw_Field() {}
  virtual void Focus_Slider() {}
  // The place number written large on the main picture.
  virtual void Print_Place_string(const QString& /*text*/) {}
  virtual void Beep() {}
};

class Race_Session {
 public:
  static constexpr int16_t Active_Heat = 1;
  // "Set Local heat start": 10:46:33.000.
  static constexpr int32_t Default_Local_Heat_Start = 38793000;

  Race_Session();
  ~Race_Session();
  Race_Session(const Race_Session&) = delete;
  Race_Session& operator=(const Race_Session&) = delete;

  void Set_File(cls_AVI_handler* file) { m_file = file; }
  cls_AVI_handler* File() const { return m_file; }
  void Set_Player(Race_Player* player) { m_player = player; }
  bool File_open() const;
  // Whether the open file's race data may be written: false, with the
  // operator told what could not be read, after a part of it failed to load.
  bool Race_Data_Writable() const;
  // The header slot of a lane of this heat; -1 when the heat has no marker
  // for it.
  int Result_Slot(int16_t lane) const;
  int16_t Lane_Of_Slot(int slot) const;

  // --- State the windows show ------------------------------------------------
  Lane_markers markers;
  Result_Arrays arrays;
  Result_Rows rows;
  Start_Correction correction;
  int16_t Picked_lane = -1;
  int Picked_position = 0;  // list position of the picked marker, 0: none
  int32_t Delta_Reference = 0;
  // Display flags of the main window.
  int Markers_Drawn = 16;
  bool Lanes_shown = true;
  bool Lanes_flipped_box = false;
  bool Goalline_shown = true;  // "Show goalline" is on at start
  bool Goalline_inverted = false;
  bool Lanes_locked_checked = false;
  int Markers_To_Draw() const {
    return Markers_Drawn < markers.Count() ? Markers_Drawn : markers.Count();
  }
  std::array<int16_t, 4> Goal_line{0, 0, 0, 0};
  // The INI's second goal line (only an editing mode would draw it).
  std::array<int16_t, 4> Ini_Goal_line{0, 0, 0, 0};

  // Called after every change of rows, markers or correction (the results
  // window and the overlays follow). A listener that goes sets its entry to
  // null.
  std::vector<std::function<void()>> on_changed;

  // --- Lanes and goal line ---------------------------------------------------
  // Markers from the INI value "Lanes" of section Canoe.
  void Load_Lanes();
  void Load_Goalline();
  void Load_Lanes_from_File();
  // The lane settings of a freshly opened file, in their order.
  void Take_File_Lane_Settings();
  // The file's goal line when x1 > 0 and y1 > 0, else (0, 0, 0, 0).
  void Load_Goalline_from_File();
  void Save_lanes();
  // Header slot of marker k (1..16): k, and 0 for marker 16.
  static int16_t Lane_Slot(int position);

  // Press on the picture: sets Picked_lane.
  int16_t Check_within_lanes(float x, float y);
  // A plain left press on a marker (lanes locked): moves the player to the
  // lane's finishing field and prints its place, when it has one.
  void Marker_Pressed(int16_t lane);

  // Specials menu.
  void Toggle_Lanes_locked();
  void Toggle_Flip_Lanemarks();
  void Toggle_Showgoalline();
  void Set_lanenums();
  void Save_lanes_Command();

  // --- Results -----------------------------------------------------------
  // Returns whether the result is now in the file.
  bool Attach_Time(int16_t lane, int32_t heat_result, bool plus_time);
  // What the last timing command should make the operator look at again
  // (a time stored on a field next to a gap in the file's clock); empty
  // otherwise. Cleared by the next timing command and by opening a file.
  QString Timing_Note;
  // Writes all 16 lanes into the header and the header into the file. When
  // the write fails the header in memory is put back as it was, so nothing
  // shows a result that the file does not hold. Returns whether it was written.
  bool Store_Lane_Results();
  void Load_All_Heats_Array_from_File(int16_t heat);
  void Complete_Result_Array();
  void Clear_All_Results();
  // Results window "Clear all results": asks first.
  void Clear_All_Results_Command();
  // Debug "Clear ranks": without asking.
  void Clear_ranks() { Clear_All_Results(); }
  void Clear_Marker_Times();
  // Count of real times of the last fill.
  int Real_Times() const { return rows.real_times; }

  // --- Bow timing ----------------------------------------------------------
  // A time proposed from the bow's track, waiting for its lane's timing
  // command: that command (digit key, F + press, "Set time") stores it with
  // its working instead of the field's time; another lane's command, a
  // status or "Set time + 1/100" discards it.
  struct Bow_Offer {
    int16_t lane = 0;
    Lane_Working working;
    int32_t goal_field = 0;
  };
  std::optional<Bow_Offer> bow_offer;
  void Offer_Bow(int16_t lane, const Lane_Working& working, int32_t goal_field);
  void Discard_Bow_Offer();
  // The working kept with the lane's stored time, none when the time was
  // taken otherwise.
  std::optional<Lane_Working> Working_Of_Lane(int16_t lane) const;

  // Heat commands.
  void Set_Heat_start();
  void Set_Local_heat_start();
  void Set_heat_ID();
  void Set_event();
  void Set_event_name();

  // --- Results window ------------------------------------------------------
  void Set_Captions();
  void Clear_Results();
  void Fill_Results();
  // Moves the player to the finishing field of place row + 1.
  void GoTo_Field(int row);
  // A press on the place label of row r (0-based).
  void Place_Row_Pressed(int row);
  // Whether row r's place label takes the "FRAME" pointer.
  bool Place_Row_Has_Time(int row) const;

  // --- Start correction ------------------------------------------------------
  void Correction_Label_Clicked(int k);
  void Correction_Panel_Clicked();  // frames and start-time labels: deselect
  // Button held: first step now; returns the wait before Correction_Repeat.
  int32_t Correction_Press(bool up);
  int32_t Correction_Repeat();
  // Release: the one write of the press, then the results refilled.
  void Correction_Release();
  void Correction_Reset();  // right press on a correction label
  // Sets the correction to `ms` and writes it, as a press would.
  void Set_Correction(int32_t ms);
  // Double click on the correction or Ctrl+K: asks for a signed time text and
  // stores it as a release does. Text that is not a time is refused with a
  // message and asked again; Cancel stores nothing.
  void Type_Correction();
  void Update_File_With_Time_Correction();
  void Clear_Heat_Data();

  // --- File opening and closing --------------------------------------------
  // After the capture file has opened a file: lanes, flags, goal line,
  // results, start time and the player at place 1.
  void File_Opened();
  // After the capture file has closed: results emptied (nothing written),
  // INI markers back, rows and heat data cleared.
  void File_Closed();

  // --- Undo, redo and the audit trail ---------------------------------------
  // One command per change of the race data; emptied when a file opens or
  // closes (the trail in the file outlives it).
  QUndoStack& Undo_Stack();
  // How the changes being made were asked for, for the trail: "key",
  // "mouse", "menu", "command line".
  QString change_how = QStringLiteral("menu");
  // The heat's lane records and bow workings as the header holds them.
  // The node texts as stored ("000" and "0" alike), so that an undo puts
  // back the very bytes.
  struct Stored_Result {
    QString time = QStringLiteral("0"), click = QStringLiteral("0"), field = QStringLiteral("0");
    bool operator==(const Stored_Result&) const = default;
  };
  struct Result_State {
    std::array<Stored_Result, Result_Slots> lanes{};
    QString workings;
  };
  Result_State Stored_Results() const;
  // The road of every change, also for undo and redo: the values into the
  // header with an audit entry for each value that changed, the header
  // written, the arrays reloaded. A failed write leaves the header as it was.
  bool Apply_Results(const Result_State& state, const QString& command, const QString& how);
  // The stored texts of the correction, of a marker's x and y, of the goal
  // line's four numbers.
  bool Apply_Correction(const QString& ms, const QString& how);
  bool Apply_Marker(int position, const QStringList& at, const QString& how);
  bool Apply_Goal_Line(const QStringList& line, const QString& how);
  // item "heat ID" or "event name".
  bool Apply_Heat_Text(const QString& item, const QString& text, const QString& how);
  static QString Correction_Text(int32_t ms);
  // A marker dragged from `from` to where it stands now: written as a change.
  bool Move_Marker(int position, QPoint from);
  bool Move_Goal_Line(const std::array<int16_t, 4>& to);
  // Sets a lane back to a value the trail holds ("time/click/field").
  bool Restore_Lane(int16_t lane, const QString& value);
  // The open file's whole trail, oldest first.
  std::vector<Audit_Entry> Trail() const;
  // Lanes whose result was changed after it was first set (refilled with
  // the rows).
  std::vector<int> changed_lanes;
  bool Lane_Changed(int lane) const;

 private:
  // Pushes and runs the command; whether its change is in the file.
  bool Push(Race_Command* command);
  std::unique_ptr<QUndoStack> m_undo;
  void Changed();
  // A part of the race data that failed to load marks the file unwritable.
  void Loaded(bool read, const QString& what);
  bool Lanes_Run_To_16() const;
  // The end of every change of the correction: written, results refilled.
  void Store_Correction();
  cls_AVI_handler* m_file = nullptr;
  Race_Player* m_player = nullptr;
};

// Names how the changes made while it lives were asked for.
class Change_Source {
 public:
  Change_Source(Race_Session& session, const QString& how)
      : session_(session), previous_(session.change_how) {
    session.change_how = how;
  }
  ~Change_Source() { session_.change_how = previous_; }
  Change_Source(const Change_Source&) = delete;
  Change_Source& operator=(const Change_Source&) = delete;

 private:
  Race_Session& session_;
  QString previous_;
};

// The rectangle of the picture in which the place number is written.
struct Place_String_Layout {
  int left, top, right, bottom;
};
Place_String_Layout Place_String_Rect(int width, int height);
// Writes `text` in white, Arial 120 pixels high, centred in that rectangle.
void Draw_Place_String(QImage& picture, const QString& text);

}  // namespace qm
