/*
 * Copies the open capture file's heat-1 facts and its changed-lanes note into a Heat_Facts, and
 * formats its creation date and start time for export.
 */
#include "results_output/heat_facts.h"

#include "capture_file/avi_handler.h"
#include "race_timing/mill_time.h"
#include "race_timing/result_history.h"

namespace qm {

Heat_Facts Heat_Facts_Of(const cls_AVI_handler& file) {
  Heat_Facts f;
  // No file name means no open file: every field keeps its default.
  if (file.File_name().isEmpty()) return f;
  f.file_open = true;
  f.file_path = file.File_name();
  f.event_name = file.Event_name();
  f.heat_id = file.Heat_ID(1);
  f.heat_comment = file.Heat_comment(1);
  f.creation_date = file.Creation_Date();
  f.last_capture = file.Last_Capture_time();
  f.capture_host = file.Computer_name();
  f.start_local_ms = file.Start_local_Mill_Time(1);
  f.correction_ms = file.Heat_Start_Correction(1);
  if (!file.Unreadable().isEmpty()) f.unreadable_message = file.Unreadable_Message();
  // The note is built from the full audit trail read from the XML header and the file name.
  f.changed_note = Changed_Lanes_Footer(
      Lanes_Changed_After_First(Full_Audit_Trail(file.XML_header(), file.File_name())));
  return f;
}

QString Export_Date_Text(const QString& creation_date) {
  return creation_date.startsWith(QLatin1String("20")) ? creation_date
                                                       : QStringLiteral("20") + creation_date;
}

QString Export_Heat_Start_Text(int32_t start_local_ms) {
  // mid(1, 8) takes eight characters starting at the second.
  return Display_Mill_Time(start_local_ms, false).mid(1, 8);
}

}  // namespace qm
