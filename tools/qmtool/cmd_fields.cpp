// qmtool fields: one row per field, the field chosen exactly as the field
// display chooses it, with its time and the DV packs of its frame.
#include "capture_file/avi_handler.h"
#include "capture_file/dv_timecode.h"
#include "cli.h"
#include "platform/failure.h"
#include "race_timing/mill_time.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <algorithm>

namespace {

// A video picture's time comes from its stamp alone: nothing is decoded.
QJsonObject Video_Field_Json(qm::cls_AVI_handler& h, int32_t field) {
  // The handler's own Select_Field_Of picks the picture of a video file. Set_Draw_State then makes
  // eff_frameno, Field_To_Show and the stamp below refer to that picture.
  const qm::Field_Selection s = h.Select_Field_Of(field);
  h.Set_Draw_State(s);
  QJsonObject o;
  o.insert(QStringLiteral("field"), field);
  o.insert(QStringLiteral("eff_frameno"), h.eff_frameno());
  // A progressive picture has no second field, so 0 is reported.
  o.insert(QStringLiteral("Field_To_Show"), h.Progressive() ? 0 : h.Field_To_Show());
  const int32_t t = h.Multi_TimeStamp(1);
  o.insert(QStringLiteral("Multi_TimeStamp"), t);
  o.insert(QStringLiteral("time_text"), qm::Display_Mill_Time(t, false));
  o.insert(QStringLiteral("Frame_time"), h.Field_time_of_day());
  const auto& us = h.Frame_stamps_us();
  // eff_frameno counts from 1 and the stamp list from 0, so picture 1 reads us[0]. If eff_frameno
  // were 0, k would wrap to a huge value and the bounds check would give null.
  const auto k = static_cast<size_t>(h.eff_frameno() - 1);
  o.insert(QStringLiteral("stamp_us"),
           k < us.size() ? QJsonValue(static_cast<qint64>(us[k])) : QJsonValue(QJsonValue::Null));
  return o;
}

QJsonObject Field_Json(qm::cls_AVI_handler& h, int32_t field, int16_t stream) {
  const QJsonValue null(QJsonValue::Null);
  // DV frames use the free Select_Field. The DV header parse below fills the global camera clock,
  // shutter, line system and timecode getters used at the end of this row.
  const qm::Field_Selection s = qm::Select_Field(field);
  h.Set_Draw_State(s);
  h.Read_Frame(s.eff_frameno, stream);
  const uint8_t* frame = h.Frame_address();
  // A missing frame is parsed with length 0.
  qm::DV_Header_Parse(frame, frame ? static_cast<size_t>(h.m_Frame_size()) : 0);
  QJsonObject o;
  o.insert(QStringLiteral("field"), field);
  o.insert(QStringLiteral("eff_frameno"), h.eff_frameno());
  o.insert(QStringLiteral("Field_To_Show"), h.Field_To_Show());
  // Only KV frames carry stamps; the times of other kinds mean nothing.
  QJsonValue stamp = null, text = null, time_of_day = null, laps = null;
  if (h.Kind() == qm::Capture_Kind::KV) {
    // An unreadable stamp leaves the stamp and its text null, and the row is still written.
    try {
      const int32_t t = h.Multi_TimeStamp(1);
      stamp = t;
      text = qm::Display_Mill_Time(t, false);
    } catch (const qm::Failure&) {
    }
    time_of_day = h.Field_time_of_day();
    laps = h.Lap_Count();
  }
  o.insert(QStringLiteral("Multi_TimeStamp"), stamp);
  o.insert(QStringLiteral("time_text"), text);
  o.insert(QStringLiteral("Frame_time"), time_of_day);
  o.insert(QStringLiteral("Lap_Count"), laps);
  o.insert(QStringLiteral("Camera_clock_text"), qm::Camera_clock_text());
  o.insert(QStringLiteral("Shutter_text"), qm::Shutter_text());
  o.insert(QStringLiteral("Line_system"), qm::Line_system());
  o.insert(QStringLiteral("Timecode_frame_number"), qm::Timecode_frame_number());
  return o;
}

// Null prints as "-", numbers print through toInteger, and anything else prints as text. A key
// missing from a row, such as Lap_Count in a video row, is undefined rather than null, so it
// prints as an empty cell.
QString Plain(const QJsonValue& v) {
  if (v.isNull()) return QStringLiteral("-");
  if (v.isDouble()) return QString::number(v.toInteger());
  return v.toString();
}

int Run_Fields(qmtool::Session& session, qmtool::Args& args) {
  const bool json = args.Flag(QStringLiteral("--json"));
  bool bad = false;
  // All three numbers share bad, so any malformed one is a usage error.
  const std::optional<int32_t> from = args.Number(QStringLiteral("--from"), bad);
  const std::optional<int32_t> to = args.Number(QStringLiteral("--to"), bad);
  const std::optional<int32_t> stream = args.Number(QStringLiteral("--stream"), bad);
  const QStringList files = args.Positional();
  if (bad || files.size() != 1 || !args.Leftover_Options().isEmpty())
    return qmtool::Usage_Error(QStringLiteral("fields"),
                               QStringLiteral("one FILE and whole numbers expected"));
  qm::cls_AVI_handler h;
  if (!qmtool::Capture_File_There(files.at(0))) return session.Finish(false);
  if (!h.Open_File(files.at(0))) return session.Finish(false);

  QJsonArray rows;
  const bool video = h.Kind() == qm::Capture_Kind::Video;
  // Files that are neither video nor non-deinterlaced DV give no rows: the JSON is an empty array
  // and the table is its header alone.
  const bool dv_frames = (h.is_DV() || h.m_Raw_DV()) && !h.Is_Deinterlaced();
  if (video && h.Num_fields() > 0) {
    // With 100 fields, --from 0 --to 500 lists 1 to 100. With --from 90 --to 50, the loop gives no
    // rows.
    const int32_t a = std::clamp(from.value_or(1), 1, h.Num_fields());
    const int32_t b = std::clamp(to.value_or(h.Num_fields()), 1, h.Num_fields());
    for (int32_t f = a; f <= b; ++f) rows.append(Video_Field_Json(h, f));
  } else if (dv_frames && h.Num_fields() > 0) {
    const int32_t a = std::clamp(from.value_or(1), 1, h.Num_fields());
    const int32_t b = std::clamp(to.value_or(h.Num_fields()), 1, h.Num_fields());
    // The stream is forced into 1 to 5.
    const int16_t s = static_cast<int16_t>(std::clamp(stream.value_or(1), 1, 5));
    for (int32_t f = a; f <= b; ++f) {
      try {
        rows.append(Field_Json(h, f, s));
      } catch (const qm::Failure&) {
        // The listing ends at the first failure, and the rows gathered so far are still printed.
        break;  // beyond the display's 16-bit frame numbers
      }
    }
  }
  QTextStream out(stdout);
  if (json) {
    out << QJsonDocument(rows).toJson(QJsonDocument::Indented);
  } else {
    // Sets the table's columns and their order. stamp_us is only in the JSON output.
    static const char* const keys[] = {"field",
                                       "eff_frameno",
                                       "Field_To_Show",
                                       "Multi_TimeStamp",
                                       "time_text",
                                       "Frame_time",
                                       "Lap_Count",
                                       "Camera_clock_text",
                                       "Shutter_text",
                                       "Line_system",
                                       "Timecode_frame_number"};
    QStringList head;
    for (const char* k : keys) head << QLatin1String(k);
    out << head.join(QLatin1Char('\t')) << "\n";
    for (const QJsonValue& r : rows) {
      QStringList cells;
      for (const char* k : keys) cells << Plain(r.toObject().value(QLatin1String(k)));
      out << cells.join(QLatin1Char('\t')) << "\n";
    }
  }
  out.flush();
  h.Close_File();
  return session.Finish(true);
}

qmtool::Registrar reg{{QStringLiteral("fields"),
                       QStringLiteral("fields FILE [--from A] [--to B] [--stream S] [--json]"),
                       &Run_Fields}};

}  // namespace
