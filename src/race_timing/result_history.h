#pragma once
// The audit trail as the operator reads it: the values in words, the lanes
// whose result was changed after it was first set, and the trail as lines
// and as JSON (qmtool history).

#include "capture_file/audit_trail.h"
#include "race_timing/lane_result.h"

#include <QString>

#include <optional>
#include <vector>

namespace qm {

// A lane's stored result as the trail keeps it: "time/click/field".
QString Result_Value(int32_t time, int32_t click, int32_t field);
std::optional<Lane_result> Parse_Result_Value(const QString& value);
// A stored time of 0 or No_result: the lane has no result.
bool Is_No_Result(int32_t time);

// One value of an entry in words ("01:46,07", "DSQ", "no result", "-00:01,50",
// "x 120, y 200").
QString Audit_Value_Text(const Audit_Entry& entry, const QString& value);
// "20:45:03 lane 3 result 01:46,07 -> 01:46,11 (override, key, anna@finish1)"
QString Audit_Line_Text(const Audit_Entry& entry);

// Lanes whose result was changed after it was first set, in lane order.
std::vector<int> Lanes_Changed_After_First(const std::vector<Audit_Entry>& trail);
// "Changed after first entry: lanes 3, 5"; empty when no lane was.
QString Changed_Lanes_Footer(const std::vector<int>& lanes);
// The entries of one lane (all items), oldest first.
std::vector<Audit_Entry> Lane_History(const std::vector<Audit_Entry>& trail, int lane);

}  // namespace qm
