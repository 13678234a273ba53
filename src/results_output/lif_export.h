#pragma once
// The LIF result file that result offices import: "EEE-R-HH.lif" in the
// export folder. Line 1: event, round, heat, event name, wind, wind unit
// (both empty), the corrected heat start as a time of day "HH:MM:SS.mmm".
// Then one line per ranked lane: place (or "DQ", "DNS", "DNF" with no time),
// ID, lane, last name, first name, affiliation (from the start list), time
// "m:ss.hh" ("h:mm:ss.hh"; thousandths with Time_decimals 3), license
// (empty), the delta to the boat ahead (the winner's is its own time), then
// the format's further fields empty (reaction time, splits, time-trial
// start, user 1 to 3). CR LF after every line; a field holding a comma or a
// quote is quoted. Latin-1, or UTF-8 when the start list came in UTF-8 or a
// text does not fit Latin-1.

#include "race_timing/start_list.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace qm {

struct Heat_Facts;
struct Result_Rows;

// "EEE-R-HH.lif", for example "012-1-01.lif".
QString Lif_File_Name(const Heat_Number& number);

// A result time as LIF writes it: "m:ss.hh", "h:mm:ss.hh" from an hour on,
// truncated to `decimals` (2 or 3) places; "-" in front when negative.
QString Lif_Time_Text(int64_t ms, int decimals);

// The file's bytes. `event` is the start list's event of the heat (null
// without one); times are the rows' stored times less the correction of
// `facts`, as the results window shows them.
QByteArray Lif_Bytes(const Heat_Facts& facts, const Result_Rows& rows, const Heat_Number& number,
                     const Start_Event* event, bool start_list_utf8, int decimals);

// Everything an export of the heat in LIF needs, worked out from the start
// list folder. `refusal` is the operator's message when the heat has no
// event number (nothing can be written); `notes` tell what of the start list
// was skipped or not found.
struct Lif_Export {
  QString path;
  QByteArray bytes;
  QString refusal;
  QStringList notes;
};
// Reads the start list of `start_list_folder` (none when empty) afresh and
// builds the file for `export_folder`. Raises for a name that would leave
// the folder.
Lif_Export Make_Lif_Export(const QString& export_folder, const QString& start_list_folder,
                           const Heat_Facts& facts, const Result_Rows& rows, int decimals);

// The INI's [Settings] Startlist_folder ("" when not set).
QString Start_List_Folder();
// "Settings" -> "Start list folder": the folder dialog, starting at the
// folder kept; a chosen folder is kept. Returns it ("" when cancelled).
QString item_start_list_folder_Click();

// The INI's [Settings] Auto_export flag (default false) and its writing
// ("-1" true, "0" false).
bool Auto_Export_Setting();
void Write_Auto_Export_Setting(bool on);

}  // namespace qm
