#pragma once
// The working behind a lane time taken from the bow's track: the method, the
// fields and bow positions used, the fitted speed and the residual. It lives
// in the XML header in an element of its own beside the race data
// (<lane_workings><lane_working heat= lane= ...><point .../></lane_working>),
// which the header's own properties, the exports and older readers never
// select; the lane's time stays in its heat_time_mill as it always was.
//
// Like the header's properties these raise on a malformed node; the calling
// procedure traps.

#include "capture_file/xml_header.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace qm {

struct Working_Point {
  int32_t field = 0;
  int32_t time_ms = 0;  // the field's time from the heat start
  double x = 0, y = 0;  // bow position in picture coordinates
  bool operator==(const Working_Point&) const = default;
};

struct Lane_Working {
  QString method;       // "fit" (tracked and fitted) or "between" (two marks)
  int32_t time_ms = 0;  // the lane time it gave, stored, uncorrected
  std::vector<Working_Point> points;
  double speed_px_per_ms = 0;
  double residual_px = 0;
  int order = 1;  // 1: straight line, 2: second-order curve
  bool operator==(const Lane_Working&) const = default;
};

// The working of a lane, or none. A working whose time is not `stored_time`
// belongs to a time since replaced and is not given.
std::optional<Lane_Working> Read_Lane_Working(const Cls_XML_header& header, int heat, int lane,
                                              int32_t stored_time);
// Replaces the lane's working.
void Write_Lane_Working(Cls_XML_header& header, int heat, int lane, const Lane_Working& working);
void Remove_Lane_Working(Cls_XML_header& header, int heat, int lane);
void Remove_All_Lane_Workings(Cls_XML_header& header, int heat);

// The whole workings element as markup ("" when there is none), and that
// markup put back, so a failed header write can undo a change.
QString Lane_Workings_Snapshot(const Cls_XML_header& header);
void Restore_Lane_Workings(Cls_XML_header& header, const QString& snapshot);

}  // namespace qm
