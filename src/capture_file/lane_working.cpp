/*
 * Keeps the working behind each lane time in the header's DOM, under one lane_workings element
 * below the document root. Each lane_working is found by its heat and lane attributes and holds
 * point children. Writing removes the lane's old node and appends a new one. Reading gives nothing
 * when the stored time differs. Number and Whole raise Err_Type_Mismatch on a missing or
 * non-numeric attribute, so a malformed node aborts the whole read. Snapshot and Restore pass the
 * whole element as markup, so a caller can undo a change.
 */
#include "capture_file/lane_working.h"

#include "platform/failure.h"

namespace qm {

namespace {

const QString kWorkings = QStringLiteral("lane_workings");
const QString kWorking = QStringLiteral("lane_working");
const QString kPoint = QStringLiteral("point");

// Positions and the residual keep three decimals; the speed is written with five.
QString Decimal(double v) {
  return QString::number(v, 'f', 3);
}

double Number(const Xml_Node& n, const char* name) {
  bool ok = false;
  const double v = n.Attribute(QString::fromLatin1(name)).toDouble(&ok);
  if (!ok) Raise(Err_Type_Mismatch);
  return v;
}
int32_t Whole(const Xml_Node& n, const char* name) {
  bool ok = false;
  const int32_t v = n.Attribute(QString::fromLatin1(name)).toInt(&ok);
  if (!ok) Raise(Err_Type_Mismatch);
  return v;
}

// A null node when the document has no root or no workings element yet.
Xml_Node Workings(const Cls_XML_header& header) {
  const Xml_Node root = header.DOM().Document_Element();
  if (!root) return {};
  return root.Select_Single_Node(kWorkings);
}

// Only the first match is taken. Example: heat 3, lane 5 selects lane_working[@heat='3' and
// @lane='5'].
Xml_Node Working_Node(const Cls_XML_header& header, int heat, int lane) {
  const Xml_Node w = Workings(header);
  if (!w) return {};
  return w.Select_Single_Node(
      QStringLiteral("lane_working[@heat='%1' and @lane='%2']").arg(heat).arg(lane));
}

}  // namespace

std::optional<Lane_Working> Read_Lane_Working(const Cls_XML_header& header, int heat, int lane,
                                              int32_t stored_time) {
  const Xml_Node n = Working_Node(header, heat, lane);
  if (!n) return std::nullopt;
  Lane_Working w;
  w.method = n.Attribute(QStringLiteral("method"));
  w.time_ms = Whole(n, "time_ms");
  // Checked before the rest is parsed, so a stale working returns nothing without its points being
  // read.
  if (w.time_ms != stored_time) return std::nullopt;
  w.speed_px_per_ms = Number(n, "speed_px_per_ms");
  w.residual_px = Number(n, "residual_px");
  w.order = Whole(n, "order");
  // Only "point" children count, and they keep their document order.
  for (const Xml_Node& p : n.Child_Elements()) {
    if (p.Node_Name() != kPoint) continue;
    w.points.push_back({Whole(p, "field"), Whole(p, "time_ms"), Number(p, "x"), Number(p, "y")});
  }
  return w;
}

void Write_Lane_Working(Cls_XML_header& header, int heat, int lane, const Lane_Working& w) {
  // Removing first means this function leaves at most one node for the heat and lane.
  Remove_Lane_Working(header, heat, lane);
  Xml_Node root = header.DOM().Document_Element();
  if (!root) Raise(Err_Object_Missing);
  Xml_Node list = Workings(header);
  // The element is made on first use, at the end of the root, followed by a line break in the
  // text.
  if (!list) {
    list = root.Append_Element(kWorkings);
    root.Append_Text(QStringLiteral("\r\n"));
  }
  Xml_Node n = list.Append_Element(kWorking);
  n.Set_Attribute(QStringLiteral("heat"), QString::number(heat));
  n.Set_Attribute(QStringLiteral("lane"), QString::number(lane));
  n.Set_Attribute(QStringLiteral("method"), w.method);
  n.Set_Attribute(QStringLiteral("time_ms"), QString::number(w.time_ms));
  n.Set_Attribute(QStringLiteral("speed_px_per_ms"), QString::number(w.speed_px_per_ms, 'f', 5));
  n.Set_Attribute(QStringLiteral("residual_px"), Decimal(w.residual_px));
  n.Set_Attribute(QStringLiteral("order"), QString::number(w.order));
  for (const Working_Point& p : w.points) {
    Xml_Node e = n.Append_Element(kPoint);
    e.Set_Attribute(QStringLiteral("field"), QString::number(p.field));
    e.Set_Attribute(QStringLiteral("time_ms"), QString::number(p.time_ms));
    e.Set_Attribute(QStringLiteral("x"), Decimal(p.x));
    e.Set_Attribute(QStringLiteral("y"), Decimal(p.y));
  }
}

void Remove_Lane_Working(Cls_XML_header& header, int heat, int lane) {
  const Xml_Node n = Working_Node(header, heat, lane);
  if (!n) return;
  Xml_Node parent = n.Parent();
  parent.Remove_Child(n);
}

// Every working of the heat goes; other heats stay. Without the element nothing happens.
void Remove_All_Lane_Workings(Cls_XML_header& header, int heat) {
  Xml_Node w = Workings(header);
  if (!w) return;
  for (const Xml_Node& n : w.Select_Nodes(QStringLiteral("lane_working[@heat='%1']").arg(heat)))
    w.Remove_Child(n);
}

QString Lane_Workings_Snapshot(const Cls_XML_header& header) {
  const Xml_Node w = Workings(header);
  return w ? w.Xml() : QString();
}

// The current element is always dropped. An empty snapshot, the value Lane_Workings_Snapshot gives
// for none, leaves no element. Any other snapshot is parsed (raising Err_Internal if it does not
// parse) and copied back to the end of the root.
void Restore_Lane_Workings(Cls_XML_header& header, const QString& snapshot) {
  Xml_Node root = header.DOM().Document_Element();
  if (!root) return;
  if (const Xml_Node w = Workings(header)) root.Remove_Child(w);
  if (snapshot.isEmpty()) return;
  Xml_Document part;
  if (!part.Parse(snapshot).Ok()) Raise(Err_Internal);
  root.Append_Copy(part.Document_Element());
}

}  // namespace qm
