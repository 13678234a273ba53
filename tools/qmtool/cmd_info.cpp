// qmtool info: what the capture-file object makes of a file once opened.
#include "capture_file/avi_handler.h"
#include "capture_file/xml_header.h"
#include "cli.h"
#include "platform/failure.h"
#include "platform/files.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace {

// A value the file cannot give (a missing node, a text that is no number) is null.
template <class F>
QJsonValue Or_Null(F&& read) {
  // read runs inside the try, so a qm::Failure becomes null. Any other exception still passes
  // through.
  try {
    return QJsonValue(read());
  } catch (const qm::Failure&) {
    return QJsonValue(QJsonValue::Null);
  }
}

// Whole milliseconds stay integers and anything else becomes a fraction: 40000 µs gives 40, and
// 33367 µs gives 33.367.
QJsonValue Ms_Of(int64_t us) {
  return us % 1000 == 0 ? QJsonValue(static_cast<qint64>(us / 1000))
                        : QJsonValue(static_cast<double>(us) / 1000.0);
}

// The clock check of the file's stamps: rate, counts and every finding.
QJsonObject Clock_Json(const qm::Clock_Report& r) {
  const QJsonValue null(QJsonValue::Null);
  QJsonObject c;
  c.insert(QStringLiteral("verdict"), qm::Clock_Verdict(r));
  // The rate and step are null until the check has measured them. The nominal rate below is null
  // when the nominal step is not positive.
  c.insert(QStringLiteral("rate"), r.Measured() ? QJsonValue(r.Rate()) : null);
  c.insert(QStringLiteral("step_ms"), r.Measured() ? Ms_Of(r.step_us) : null);
  c.insert(QStringLiteral("nominal_rate"),
           r.nominal_step_us > 0 ? QJsonValue(r.Nominal_Rate()) : null);
  c.insert(QStringLiteral("pictures"), r.pictures);
  c.insert(QStringLiteral("fields_per_picture"), r.fields_per_picture);
  c.insert(QStringLiteral("stamped"), r.stamped);
  c.insert(QStringLiteral("unstamped"), r.Unstamped());
  c.insert(QStringLiteral("gaps"), r.gaps);
  c.insert(QStringLiteral("repeats"), r.repeats);
  c.insert(QStringLiteral("backwards"), r.backwards);
  QJsonArray list;
  for (const qm::Clock_Event& e : r.events) {
    QJsonObject o;
    // Any kind other than Gap or Repeat is reported as "backward".
    o.insert(QStringLiteral("kind"), e.kind == qm::Clock_Event_Kind::Gap ? QStringLiteral("gap")
                                     : e.kind == qm::Clock_Event_Kind::Repeat
                                         ? QStringLiteral("repeat")
                                         : QStringLiteral("backward"));
    o.insert(QStringLiteral("picture"), e.picture);
    o.insert(QStringLiteral("field"), e.field);
    o.insert(QStringLiteral("before_field"), e.before_field);
    o.insert(QStringLiteral("size_ms"), Ms_Of(e.size_us));
    o.insert(QStringLiteral("stamp_ms"), Ms_Of(e.stamp_us));
    list.append(o);
  }
  c.insert(QStringLiteral("list"), list);
  return c;
}

// Values that belong to one kind of file are null for the others. The calculated frame count and
// both header lengths are KV only, Progressive is video only, and the index placement is AVI only.
QJsonObject Info_Json(qm::cls_AVI_handler& h) {
  using K = qm::Capture_Kind;
  const bool kv = h.Kind() == K::KV;
  const bool xml = h.XML_header().Valid();
  const QJsonValue null(QJsonValue::Null);
  QJsonObject o;
  // The kind is the lowercased suffix, so Heat.KV2 gives "kv2".
  o.insert(QStringLiteral("kind"), qm::File_Suffix(h.File_name()).toLower());
  o.insert(QStringLiteral("is_Quaymark"), h.is_Quaymark());
  o.insert(QStringLiteral("Read_only"), h.Read_only());
  o.insert(QStringLiteral("Num_Video_streams"), h.Num_Video_streams());
  o.insert(QStringLiteral("num_frames"), h.num_frames());
  o.insert(QStringLiteral("Num_fields"), h.Num_fields());
  o.insert(QStringLiteral("num_Calculated_frames"),
           kv ? QJsonValue(h.num_Calculated_frames()) : null);
  o.insert(QStringLiteral("Width"), h.Width());
  o.insert(QStringLiteral("Height"), h.Height());
  o.insert(QStringLiteral("Frame_Rate"), h.Frame_Rate());
  o.insert(QStringLiteral("m_Frame_ms"), h.m_Frame_ms());
  o.insert(QStringLiteral("m_Field_ms"), h.m_Field_ms());
  o.insert(QStringLiteral("mill_per_frame"), h.mill_per_frame());
  o.insert(QStringLiteral("video_codec"), h.video_codec());
  o.insert(QStringLiteral("NTSC"), h.NTSC());
  o.insert(QStringLiteral("Is_Deinterlaced"), h.Is_Deinterlaced());
  o.insert(QStringLiteral("is_DV"), h.is_DV());
  const bool video = h.Kind() == K::Video;
  o.insert(QStringLiteral("Progressive"), video ? QJsonValue(h.Progressive()) : null);
  const auto tod = h.First_frame_time_of_day();
  o.insert(QStringLiteral("First_frame_time_of_day"), tod ? QJsonValue(*tod) : null);
  o.insert(QStringLiteral("m_Index_placement"),
           h.Kind() == K::AVI ? QJsonValue(qm::Placement_Name(h.m_Index_placement())) : null);
  o.insert(QStringLiteral("Has_XML_header"), h.Has_XML_header());
  o.insert(QStringLiteral("Header_len"), kv ? QJsonValue(h.Header_len()) : null);
  o.insert(QStringLiteral("XML_len"), kv ? QJsonValue(h.XML_len()) : null);

  // Without a valid XML header, read is never called and the key is null. Otherwise, a read that
  // fails gives null for that key alone.
  const auto from_xml = [&](const QString& key, auto&& read) {
    o.insert(key, xml ? Or_Null(read) : null);
  };
  from_xml(QStringLiteral("Event_name"), [&] { return h.Event_name(); });
  from_xml(QStringLiteral("Heat_ID"), [&] { return h.Heat_ID(1); });
  from_xml(QStringLiteral("Lane_count"), [&] { return int(h.Lane_count()); });
  from_xml(QStringLiteral("Start_lane"), [&] { return int(h.Start_lane()); });
  from_xml(QStringLiteral("Goal_line"), [&] {
    // The goal line's four numbers become one array.
    const auto g = h.Get_Goalline();
    return QJsonArray{g[0], g[1], g[2], g[3]};
  });
  from_xml(QStringLiteral("Lanes_locked"), [&] { return h.Lanes_locked(); });
  from_xml(QStringLiteral("Lanes_flipped"), [&] { return h.Lanes_flipped(); });
  from_xml(QStringLiteral("Lanes_Visible"), [&] { return h.Lanes_Visible(); });
  from_xml(QStringLiteral("Show_goalline"), [&] { return h.Show_goalline(); });
  // rotated is read whether or not there is an XML header.
  o.insert(QStringLiteral("rotated"), h.rotated());
  from_xml(QStringLiteral("Creation_Date"), [&] { return h.Creation_Date(); });
  from_xml(QStringLiteral("Last_Capture_time"), [&] { return h.Last_Capture_time(); });
  from_xml(QStringLiteral("Computer_name"), [&] { return h.Computer_name(); });
  from_xml(QStringLiteral("Heat_comment"), [&] { return h.Heat_comment(1); });
  from_xml(QStringLiteral("Start_PC_mill"), [&] { return h.Start_PC_Mill_time(1); });
  from_xml(QStringLiteral("Start_local_mill"), [&] { return h.Start_local_Mill_Time(1); });
  from_xml(QStringLiteral("Heat_Start_Correction"), [&] { return h.Heat_Start_Correction(1); });
  const auto lanes = [&](const QString& key, auto&& read) {
    QJsonArray a;
    // There are always 16 entries, lanes 0 to 15. Each lane is read on its own, so one unreadable
    // lane is null while the others keep their values.
    for (int16_t l = 0; l < 16; ++l) a.append(xml ? Or_Null([&] { return read(l); }) : null);
    o.insert(key, a);
  };
  lanes(QStringLiteral("Heat_time"), [&](int16_t l) { return h.Heat_time(1, l); });
  lanes(QStringLiteral("Heat_Clicktime"), [&](int16_t l) { return h.Heat_Clicktime(1, l); });
  lanes(QStringLiteral("Heat_Goalfield"), [&](int16_t l) { return h.Heat_Goalfield(1, l); });
  // The clock report is included for every file kind.
  o.insert(QStringLiteral("clock"), Clock_Json(h.Clock()));
  return o;
}

// Arrays print as their elements joined by spaces, each through Plain again. For example,
// Heat_time prints 16 values, with "-" for each null.
QString Plain(const QJsonValue& v) {
  if (v.isNull()) return QStringLiteral("-");
  if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  if (v.isDouble()) return QString::number(v.toInteger());
  if (v.isArray()) {
    QStringList parts;
    for (const QJsonValue& e : v.toArray()) parts << Plain(e);
    return parts.join(QLatin1Char(' '));
  }
  return v.toString();
}

int Run_Info(qmtool::Session& session, qmtool::Args& args) {
  const bool json = args.Flag(QStringLiteral("--json"));
  const QStringList files = args.Positional();
  if (files.size() != 1 || !args.Leftover_Options().isEmpty())
    return qmtool::Usage_Error(QStringLiteral("info"), QStringLiteral("one FILE expected"));
  qm::cls_AVI_handler h;
  if (!qmtool::Capture_File_There(files.at(0))) return session.Finish(false);
  if (!h.Open_File(files.at(0))) return session.Finish(false);
  const QJsonObject o = Info_Json(h);
  QTextStream out(stdout);
  if (json) {
    out << QJsonDocument(o).toJson(QJsonDocument::Indented);
  } else {
    // Sets the plain output's order. The clock is not in it: its verdict follows as its own line.
    // Progressive and First_frame_time_of_day appear only in the JSON.
    static const char* const order[] = {"kind",
                                        "is_Quaymark",
                                        "Read_only",
                                        "Num_Video_streams",
                                        "num_frames",
                                        "Num_fields",
                                        "num_Calculated_frames",
                                        "Width",
                                        "Height",
                                        "Frame_Rate",
                                        "m_Frame_ms",
                                        "m_Field_ms",
                                        "mill_per_frame",
                                        "video_codec",
                                        "NTSC",
                                        "Is_Deinterlaced",
                                        "is_DV",
                                        "m_Index_placement",
                                        "Has_XML_header",
                                        "Header_len",
                                        "XML_len",
                                        "Event_name",
                                        "Heat_ID",
                                        "Lane_count",
                                        "Start_lane",
                                        "Goal_line",
                                        "Lanes_locked",
                                        "Lanes_flipped",
                                        "Lanes_Visible",
                                        "Show_goalline",
                                        "rotated",
                                        "Creation_Date",
                                        "Last_Capture_time",
                                        "Computer_name",
                                        "Heat_comment",
                                        "Start_PC_mill",
                                        "Start_local_mill",
                                        "Heat_Start_Correction",
                                        "Heat_time",
                                        "Heat_Clicktime",
                                        "Heat_Goalfield"};
    for (const char* key : order) out << key << ": " << Plain(o.value(QLatin1String(key))) << "\n";
    // The clock verdict is always the last plain line.
    out << qm::Clock_Verdict(h.Clock()) << "\n";
  }
  out.flush();
  h.Close_File();
  return session.Finish(true);
}

qmtool::Registrar reg{{QStringLiteral("info"), QStringLiteral("info FILE [--json]"), &Run_Info}};

}  // namespace
