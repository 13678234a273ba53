/*
 * Builds a lane-to-crew lookup for one heat from the start list in the start-list folder; the
 * returned function gives an empty Finish_Crew for any lane the heat does not list.
 */
#include "shell/start_list_crews.h"

#include <QFileInfo>
#include <map>

#include "race_timing/start_list.h"
#include "results_output/lif_export.h"

namespace qm {

Crew_Lookup Start_List_Crews(const QString& heat_id) {
  const QString folder = Start_List_Folder().trimmed();
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return {};
  const std::optional<Start_List> list = Read_Start_List(folder);
  if (!list) return {};
  const Start_Event* event = list->Match_Heat(heat_id);
  if (!event) return {};
  std::map<int16_t, Finish_Crew> by_lane;
  // When two competitors share a lane, the later one overwrites the earlier.
  for (const Start_Competitor& c : event->competitors)
    by_lane[static_cast<int16_t>(c.lane)] = {c.id, c.last_name, c.first_name, c.affiliation};
  return [by_lane = std::move(by_lane)](int16_t lane) {
    const auto it = by_lane.find(lane);
    return it == by_lane.end() ? Finish_Crew{} : it->second;
  };
}

}  // namespace qm
