#pragma once
// The crews of the start list in the settings' start-list folder, for the
// ranking a finish picture carries. Read afresh on every call, as the
// result files read it at every export.
#include <QString>

#include "picture_display/finish_picture.h"

namespace qm {

// An empty lookup when no folder is set, no lynx.evt is there or the heat
// is not in it: the picture's lines then carry their lanes alone.
Crew_Lookup Start_List_Crews(const QString& heat_id);

}  // namespace qm
