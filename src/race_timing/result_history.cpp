/*
 * Turns raw audit-trail entries into the words, lane lists and per-lane histories the operator
 * reads. A lane result travels through the trail as a "time/click/field" string: Result_Value
 * writes it and Parse_Result_Value reads it back. The text, change and history functions all go
 * through that parse and fall back to the raw value when it fails. Lanes_Changed_After_First picks
 * the lanes and Changed_Lanes_Footer puts them into words.
 */
#include "race_timing/result_history.h"

#include "race_timing/mill_time.h"

#include <QStringList>

#include <set>

namespace qm {

QString Result_Value(int32_t time, int32_t click, int32_t field) {
  return QStringLiteral("%1/%2/%3").arg(time).arg(click).arg(field);
}

// Exactly three slash-separated integers are needed: "120/5" and "1/2/3/4" give empty. A field
// outside the int16 range is refused rather than cut, so "100/0/40000" gives empty.
std::optional<Lane_result> Parse_Result_Value(const QString& value) {
  const QStringList parts = value.split(QLatin1Char('/'));
  if (parts.size() != 3) return std::nullopt;
  bool a = false, b = false, c = false;
  Lane_result r;
  r.time = parts[0].toInt(&a);
  r.click_time = parts[1].toInt(&b);
  const int field = parts[2].toInt(&c);
  if (!a || !b || !c || field < INT16_MIN || field > INT16_MAX) return std::nullopt;
  r.goal_field = static_cast<int16_t>(field);
  return r;
}

bool Is_No_Result(int32_t time) {
  return time == 0 || time == No_result;
}

// Each item kind has its own wording. A value that does not parse for its kind, a marker value
// without exactly one comma, or an unlisted item comes back unchanged.
QString Audit_Value_Text(const Audit_Entry& entry, const QString& value) {
  if (entry.item == QLatin1String("result")) {
    const std::optional<Lane_result> r = Parse_Result_Value(value);
    if (!r) return value;
    if (Is_No_Result(r->time)) return QStringLiteral("no result");
    if (Is_Status(r->time)) return Status_Text(r->time);
    return Display_Mill_Time(r->time, false).trimmed();
  }
  if (entry.item == QLatin1String("correction")) {
    bool ok = false;
    const int32_t ms = value.toInt(&ok);
    return ok ? Display_Mill_Time(ms, false).trimmed() : value;
  }
  if (entry.item == QLatin1String("marker")) {
    const QStringList p = value.split(QLatin1Char(','));
    if (p.size() == 2) return QStringLiteral("x %1, y %2").arg(p[0], p[1]);
  }
  if (entry.item == QLatin1String("heat ID") || entry.item == QLatin1String("event name"))
    return QLatin1Char('"') + value + QLatin1Char('"');
  return value;
}

QString Audit_Line_Text(const Audit_Entry& e) {
  // An entry with a negative lane belongs to no lane and shows only its item name.
  QString what = e.lane >= 0 ? QStringLiteral("lane %1 %2").arg(e.lane).arg(e.item) : e.item;
  return QStringLiteral("%1 %2 %3 %4: %5 -> %6 (%7, %8, %9@%10)")
      .arg(e.date, e.time, QStringLiteral("#") + QString::number(e.seq), what,
           Audit_Value_Text(e, e.old_value), Audit_Value_Text(e, e.new_value), e.command, e.how,
           e.user, e.computer);
}

// Only an old value that parses to a stored result counts. Setting a lane from "0/0/0" or
// No_result leaves the lane out, and any later change of it puts the lane in. The set keeps each
// lane once, in ascending order.
std::vector<int> Lanes_Changed_After_First(const std::vector<Audit_Entry>& trail) {
  std::set<int> lanes;
  for (const Audit_Entry& e : trail) {
    if (e.item != QLatin1String("result") || e.lane < 0) continue;
    const std::optional<Lane_result> old = Parse_Result_Value(e.old_value);
    // A result that was there and went or changed, whatever came after.
    if (old && !Is_No_Result(old->time)) lanes.insert(e.lane);
  }
  return {lanes.begin(), lanes.end()};
}

QString Changed_Lanes_Footer(const std::vector<int>& lanes) {
  if (lanes.empty()) return {};
  QStringList names;
  for (int l : lanes) names << QString::number(l);
  // The singular or plural wording follows the count, so [3] gives "lane 3" and [3, 5] gives
  // "lanes 3, 5".
  return (lanes.size() == 1 ? QStringLiteral("Changed after first entry: lane ")
                            : QStringLiteral("Changed after first entry: lanes ")) +
         names.join(QStringLiteral(", "));
}

std::vector<Audit_Entry> Lane_History(const std::vector<Audit_Entry>& trail, int lane) {
  std::vector<Audit_Entry> out;
  for (const Audit_Entry& e : trail)
    if (e.lane == lane) out.push_back(e);
  return out;
}

}  // namespace qm
