/*
 * Turns the ranked result arrays into the text rows and counters of Result_Rows, and sets each
 * lane marker's time along the way. Each fill empties all rows and markers first, so nothing from
 * an earlier heat survives.
 */
#include "race_timing/result_rows.h"

#include "race_timing/lane.h"
#include "race_timing/mill_time.h"

namespace qm {

void Result_Rows::Clear() {
  for (Result_Row& r : rows) r = Result_Row{};
  filled = 0;
  real_times = 0;
  Lbl_capture_time.clear();
}

void Fill_Results(const Result_Arrays& arrays, int32_t correction_ms, bool file_open,
                  const QString& heat_id, const QString& creation_date, Lane_markers& markers,
                  Result_Rows& out, int decimals) {
  // With no file open, both the rows and the markers keep whatever they held before.
  if (!file_open) return;
  for (Cls_lane& l : markers) l.Set_time(0);
  for (Result_Row& r : out.rows) r = Result_Row{};
  out.filled = 0;
  out.real_times = 0;
  // Deltas are measured from slot 1's stored time. Neither side is corrected, so the start
  // correction cancels out of every delta.
  const int32_t winner = arrays.lane_active_heat_array(1).time;
  for (int i = 1; i <= Result_Slots; ++i) {
    const Lane_result& slot = arrays.lane_active_heat_array(i);
    // The first slot at or above No_result ends the fill, and the slots after it are not read.
    if (slot.time >= No_result) break;
    Result_Row& row = out.rows[static_cast<size_t>(out.filled)];
    row.slot = slot;
    // Places count filled rows, so place and row index always agree: row 0 shows "1".
    row.place = QString::number(out.filled + 1);
    row.lane = QString::number(slot.lane);
    if (Is_Real_Time(slot.time)) {
      // 64-bit: a hostile stored time must not wrap the differences.
      row.time = Display_Mill_Time(int64_t{slot.time} - correction_ms, false, decimals);
      row.delta = QLatin1Char('+') + Display_Mill_Time(int64_t{slot.time} - winner, true, decimals);
      ++out.real_times;
    } else {
      row.time = Status_Text(slot.time);
    }
    // A ranked lane without a marker still gets its row; only the marker update is skipped.
    if (Cls_lane* l = markers.By_Lane_number(slot.lane)) l->Set_time(slot.time);
    ++out.filled;
  }
  out.Lbl_capture_time = creation_date;
  out.Lbl_heat = heat_id;
}

}  // namespace qm
