// qmtool strip: the finish strip of one stream (the goal line against time),
// built by the same core as the "Finish strip" window, written as a PNG.
#include "capture_file/avi_handler.h"
#include "cli.h"
#include "picture_display/finish_strip.h"
#include "race_timing/file_player.h"
#include "race_timing/race_session.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace {

const QString Cmd = QStringLiteral("strip");

int Run_Strip(qmtool::Session& session, qmtool::Args& args) {
  const bool json = args.Flag(QStringLiteral("--json"));
  const std::optional<QString> out = args.Value(QStringLiteral("-o"));
  bool bad = false;
  // Each Number call sets bad on a value that is not a whole number; all of them are checked
  // together below.
  const std::optional<int32_t> stream = args.Number(QStringLiteral("--stream"), bad);
  const std::optional<int32_t> from = args.Number(QStringLiteral("--from"), bad);
  const std::optional<int32_t> to = args.Number(QStringLiteral("--to"), bad);
  const std::optional<int32_t> slice = args.Number(QStringLiteral("--slice"), bad);
  const QStringList files = args.Positional();
  if (bad || files.size() != 1 || !args.Leftover_Options().isEmpty())
    return qmtool::Usage_Error(Cmd, QStringLiteral("one FILE and whole numbers expected"));
  if (!out) return qmtool::Usage_Error(Cmd, QStringLiteral("-o needed"));
  // A --slice outside 1 to Max_Slice is refused before the file is opened.
  if (slice && (*slice < 1 || *slice > qm::Finish_Strip::Max_Slice))
    return qmtool::Usage_Error(Cmd, QStringLiteral("--slice takes 1 to 8"));

  qm::cls_AVI_handler file;
  qm::Race_Session race;
  qm::File_Player player(file);
  // Opened as the main window opens it, for its goal line and lane markers.
  if (!qm::Open_For_Timing(files.at(0), file, race, player)) return session.Finish(false);
  // The stream count is known only from the opened file, so --stream is checked here rather than
  // with the other options.
  if (stream && (*stream < 1 || *stream > file.Num_Video_streams()))
    return qmtool::Usage_Error(Cmd, QStringLiteral("no such stream"));

  // Unset options fall back to stream 1, from field 1, --to as 0 and slice 1, and the strip starts
  // its current field at from.
  qm::Strip_Options o;
  o.path = files.at(0);
  o.stream = static_cast<int16_t>(stream.value_or(1));
  o.from = from.value_or(1);
  o.to = to.value_or(0);
  o.slice = slice.value_or(1);
  // The view qmtool render draws: the file's own rotation, two rotated
  // streams side by side.
  o.rotated = file.rotated();
  // Halves are used only for a rotated file with exactly two video streams, and stream 2 is taken
  // to have boats coming from the right.
  o.halves = o.rotated && file.Num_Video_streams() == 2;
  o.box_width = o.rotated ? 576 : 720;
  o.boats_from_right = o.stream == 2;
  o.goal_line = race.Goal_line;
  o.current_field = o.from;

  qm::Finish_Strip strip;
  // Start fails when the file gives no goal line or no fields; otherwise Wait blocks until the
  // strip is built, and the image covers every column from 0.
  if (!strip.Start(o)) {
    QTextStream(stderr) << "qmtool strip: no strip: the file has no goal line or no fields\n";
    return session.Finish(false);
  }
  strip.Wait();
  const QImage img = strip.Image(0, strip.Columns());
  // A null image and a failed save are both reported as a write failure.
  if (img.isNull() || !img.save(*out, "PNG")) {
    QTextStream(stderr) << "qmtool strip: cannot write " << *out << "\n";
    return session.Finish(false);
  }
  if (json) {
    QJsonArray columns;
    // Each column lists its field and that field's time, with time_ms null where Field_Time gives
    // none.
    for (int32_t x = 0; x < strip.Columns(); ++x) {
      const int32_t f = strip.Field_Of_Column(x);
      const std::optional<int32_t> t = strip.Field_Time(f);
      columns.append(QJsonObject{{QStringLiteral("x"), x},
                                 {QStringLiteral("field"), f},
                                 {QStringLiteral("time_ms"), t ? QJsonValue(*t) : QJsonValue()}});
    }
    QJsonArray lanes;
    // The lane bands use the goal line mapped into this stream with the same halves and box width
    // as the strip, so their y0 and y1 match the PNG rows.
    const qm::Strip_Line line =
        qm::Goal_Line_In_Stream(o.goal_line, o.stream, o.halves, o.box_width);
    for (const qm::Strip_Lane& l :
         qm::Strip_Lanes(*strip.Sampling(), line, race.markers, race.Markers_To_Draw(), o.stream,
                         o.halves, o.box_width))
      lanes.append(QJsonObject{{QStringLiteral("lane"), l.lane},
                               {QStringLiteral("y0"), l.y0},
                               {QStringLiteral("y1"), l.y1}});
    QTextStream(stdout) << QJsonDocument(QJsonObject{{QStringLiteral("columns"), columns},
                                                     {QStringLiteral("lanes"), lanes}})
                               .toJson(QJsonDocument::Indented);
  }
  return session.Finish(true);
}

const qmtool::Registrar reg{
    {Cmd,
     QStringLiteral("strip FILE -o OUT.png [--stream S] [--from A] [--to B] [--slice K] [--json]"),
     &Run_Strip}};

}  // namespace
