/*
 * Turns a lane's bow-timing working into the JSON printed by results and set-result: its time,
 * method, speed, residual and order, with the points given twice, once as a bare list of field
 * numbers and once as field, time and position objects, both in the order of w.points.
 */
#pragma once
// A lane's bow-timing working as qmtool prints it.
#include "capture_file/lane_working.h"

#include <QJsonArray>
#include <QJsonObject>

namespace qmtool {

inline QJsonObject Working_Json(const qm::Lane_Working& w) {
  QJsonArray fields, positions;
  for (const qm::Working_Point& p : w.points) {
    fields.append(p.field);
    positions.append(QJsonObject{{QStringLiteral("field"), p.field},
                                 {QStringLiteral("time_ms"), p.time_ms},
                                 {QStringLiteral("x"), p.x},
                                 {QStringLiteral("y"), p.y}});
  }
  return QJsonObject{{QStringLiteral("time_ms"), w.time_ms},
                     {QStringLiteral("method"), w.method},
                     {QStringLiteral("fields"), fields},
                     {QStringLiteral("positions"), positions},
                     {QStringLiteral("speed_px_per_ms"), w.speed_px_per_ms},
                     {QStringLiteral("residual_px"), w.residual_px},
                     {QStringLiteral("order"), w.order}};
}

}  // namespace qmtool
