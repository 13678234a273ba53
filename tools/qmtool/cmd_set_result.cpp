// qmtool set-result: one timing command on a lane, as the operator gives it
// on the field on show.
#include "capture_file/avi_handler.h"
#include "cli.h"
#include "picture_display/bow_timing.h"
#include "race_timing/file_player.h"
#include "race_timing/lane_result.h"
#include "race_timing/race_session.h"
#include "working_json.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTextStream>

namespace {

const QString Cmd = QStringLiteral("set-result");

// Maps status text to a result code, with "clear" giving No_result; any other text, including
// lower-case "dsq", gives nullopt and so a usage error.
std::optional<int32_t> Status_Code(const QString& s) {
  if (s == QLatin1String("DSQ")) return qm::Status_DSQ;
  if (s == QLatin1String("DNS")) return qm::Status_DNS;
  if (s == QLatin1String("DNF")) return qm::Status_DNF;
  if (s == QLatin1String("clear")) return qm::No_result;
  return std::nullopt;
}

// "FIELD:X,Y", a bow mark in picture coordinates.
std::optional<std::pair<int32_t, QPointF>> Parse_Mark(const QString& text) {
  // The whole text must match: a field of digits, then X and Y with optional minus sign and
  // decimal part, so "120:351.5,-4" gives field 120 at (351.5, -4); field 0 passes here but the
  // range check in Run_Bow refuses it.
  static const QRegularExpression re(
      QStringLiteral("^(\\d+):(-?\\d+(?:\\.\\d+)?),(-?\\d+(?:\\.\\d+)?)$"));
  const QRegularExpressionMatch m = re.match(text);
  if (!m.hasMatch()) return std::nullopt;
  return std::pair{m.captured(1).toInt(),
                   QPointF(m.captured(2).toDouble(), m.captured(3).toDouble())};
}

// --bow and --between: the time proposed from the bow's marks, accepted with
// the lane's timing command as the operator would.
int Run_Bow(qmtool::Session& session, const QString& path, int16_t lane, bool json,
            const std::pair<int32_t, QPointF>& mark,
            const std::optional<std::pair<int32_t, QPointF>>& second) {
  qm::cls_AVI_handler file;
  qm::Race_Session race;
  // Set before the file is opened and any result attached, so every change this run makes carries
  // the "command line" label.
  race.change_how = QStringLiteral("command line");
  qm::File_Player player(file);
  if (!qm::Open_For_Timing(path, file, race, player)) return session.Finish(false);
  // The range 1 to Num_fields is known only after opening; with a single mark its field is simply
  // checked twice.
  for (int32_t f : {mark.first, second ? second->first : mark.first})
    if (f < 1 || f > file.Num_fields())
      return qmtool::Usage_Error(
          Cmd, QStringLiteral("a mark's field must lie in 1 to %1").arg(file.Num_fields()));
  // Race.Goal_line holds the goal line's two end points as x0, y0, x1, y1.
  const qm::Bow_Line line{QPointF(race.Goal_line[0], race.Goal_line[1]),
                          QPointF(race.Goal_line[2], race.Goal_line[3])};
  // The lane's band comes from the lane markers about the goal line; a lane with no band stops the
  // command before anything is written.
  const auto band = qm::Lane_Band(race.markers, lane, line);
  if (!band) {
    qm::MsgBox(QStringLiteral("Lane ") + QString::number(lane) +
               QStringLiteral(" is not in this heat: nothing stored."));
    return session.Finish(false);
  }
  // The unrotated view of stream 1 as `qmtool render` draws it.
  const bool rotate = file.rotated();
  qm::Capture_Field_Source source(path, 1, rotate, rotate ? 576 : 720, rotate ? 720 : 576);
  qm::Bow_Proposal p;
  if (second) {
    // Both marks start with time 0 and get their times from the source; if either field yields no
    // picture or time, p keeps a failure text and is not Ok.
    qm::Bow_Mark a{mark.first, 0, mark.second}, b{second->first, 0, second->second};
    const bool timed = source.Field(a.field, a.time_ms) && source.Field(b.field, b.time_ms);
    if (timed)
      p = qm::Bow_Between(a, b, line);
    else
      p.failure = QStringLiteral("A marked field has no picture or no time in the file.");
  } else {
    // With one mark the bow is tracked from that field and point, inside the lane's band, against
    // the goal line.
    p = qm::Track_Bow(source, mark.first, mark.second, line, *band);
  }
  if (!p.Ok()) {
    qm::MsgBox(p.failure + QStringLiteral(" Nothing stored."));
    return session.Finish(false);
  }
  // Order matters: the proposal is offered first, then the goal field is put on show, and
  // Attach_Time with no status and no --plus attaches the time at that field as the lane's timing
  // command would.
  race.Offer_Bow(lane, *p.working, p.goal_field);
  player.Show_Field(p.goal_field);
  const bool stored = race.Attach_Time(lane, 0, false);
  // What the file now holds, as `qmtool results` shows it.
  if (stored && json)
    if (const auto w = race.Working_Of_Lane(lane))
      QTextStream(stdout)
          << QJsonDocument(qmtool::Working_Json(*w)).toJson(QJsonDocument::Indented);
  // The exit reports whether the time was stored; JSON is printed only in that case.
  return session.Finish(stored);
}

// Two forms share one option set: a bow form (--bow or --between) handled by Run_Bow, and a field
// or status form attached directly.
int Run_Set_Result(qmtool::Session& session, qmtool::Args& args) {
  const bool yes = args.Flag(QStringLiteral("--yes"));
  const bool plus = args.Flag(QStringLiteral("--plus"));
  const std::optional<QString> lane_text = args.Value(QStringLiteral("--lane"));
  const std::optional<QString> field_text = args.Value(QStringLiteral("--field"));
  const std::optional<QString> status_text = args.Value(QStringLiteral("--status"));
  const std::optional<QString> bow_text = args.Value(QStringLiteral("--bow"));
  const std::optional<QString> between_text = args.Value(QStringLiteral("--between"));
  const bool json = args.Flag(QStringLiteral("--json"));
  QStringList files = args.Positional();
  if (bow_text || between_text) {
    bool ok = false;
    const int16_t lane = lane_text ? lane_text->toShort(&ok) : int16_t{0};
    if (!lane_text || !ok) return qmtool::Usage_Error(Cmd, QStringLiteral("--lane L is required"));
    // The bow form refuses --field, --status and --plus, and --bow and --between together.
    if ((bow_text && between_text) || field_text || status_text || plus)
      return qmtool::Usage_Error(Cmd, QStringLiteral("--bow and --between stand alone"));
    std::optional<std::pair<int32_t, QPointF>> second;
    if (between_text) {
      // --between takes the second mark as a positional, so "f.avi --lane 3 --between 10:1,2
      // 14:5,6" leaves ["f.avi", "14:5,6"], and takeLast removes the mark to leave only FILE.
      if (files.size() != 2)
        return qmtool::Usage_Error(Cmd, QStringLiteral("--between FA:XA,YA FB:XB,YB"));
      second = Parse_Mark(files.takeLast());
      if (!second) return qmtool::Usage_Error(Cmd, QStringLiteral("a mark is FIELD:X,Y"));
    }
    const auto mark = Parse_Mark(bow_text ? *bow_text : *between_text);
    if (!mark) return qmtool::Usage_Error(Cmd, QStringLiteral("a mark is FIELD:X,Y"));
    if (files.size() != 1 || !args.Leftover_Options().isEmpty())
      return qmtool::Usage_Error(Cmd, QStringLiteral("one FILE expected"));
    // Answer_With is set before the file is opened, so any question asked while storing is
    // answered OK.
    if (yes) session.dialogs().Answer_With(qm::Answer::OK);
    return Run_Bow(session, files.at(0), lane, json, *mark, second);
  }
  // JSON output exists only for the bow form, so here it is a usage error.
  if (json) return qmtool::Usage_Error(Cmd, QStringLiteral("--json goes with --bow"));
  if (files.size() != 1 || !args.Leftover_Options().isEmpty())
    return qmtool::Usage_Error(Cmd, QStringLiteral("one FILE expected"));
  bool ok = false;
  const int lane = lane_text ? lane_text->toShort(&ok) : 0;
  if (!lane_text || !ok) return qmtool::Usage_Error(Cmd, QStringLiteral("--lane L is required"));
  // Exactly one of --field and --status must be given: both or neither are refused.
  if (field_text.has_value() == status_text.has_value())
    return qmtool::Usage_Error(Cmd, QStringLiteral("give either --field F or --status S"));
  if (plus && !field_text) return qmtool::Usage_Error(Cmd, QStringLiteral("--plus needs --field"));
  // The field form keeps heat_result 0, and the status form keeps field 0 and shows no field.
  int32_t heat_result = 0;
  int32_t field = 0;
  if (status_text) {
    const std::optional<int32_t> code = Status_Code(*status_text);
    if (!code) return qmtool::Usage_Error(Cmd, QStringLiteral("--status DSQ|DNS|DNF|clear"));
    heat_result = *code;
  } else {
    field = field_text->toInt(&ok);
    if (!ok) return qmtool::Usage_Error(Cmd, QStringLiteral("--field F must be a whole number"));
  }

  // The override question is answered OK only when asked to.
  if (yes) session.dialogs().Answer_With(qm::Answer::OK);

  qm::cls_AVI_handler file;
  qm::Race_Session race;
  race.change_how = QStringLiteral("command line");
  qm::File_Player player(file);
  if (!qmtool::Capture_File_There(files.at(0))) return session.Finish(false);
  if (!qm::Open_For_Timing(files.at(0), file, race, player)) return session.Finish(false);
  // The field is range-checked only once the file is open, then put on show so Attach_Time applies
  // to that field.
  if (field_text) {
    if (field < 1 || field > file.Num_fields())
      return qmtool::Usage_Error(
          Cmd, QStringLiteral("--field must lie in 1 to %1").arg(file.Num_fields()));
    player.Show_Field(field);
  }
  return session.Finish(race.Attach_Time(static_cast<int16_t>(lane), heat_result, plus));
}

const qmtool::Registrar reg{
    {Cmd,
     QStringLiteral("set-result FILE --lane L (--field F [--plus] | --status DSQ|DNS|DNF|clear | "
                    "--bow FIELD:X,Y [--json] | --between FA:XA,YA FB:XB,YB) [--yes]"),
     &Run_Set_Result}};

}  // namespace
