// qmtool history: the audit trail of the file's race data (its journal and
// its header), with what each change replaced, and --restore SEQ to put a
// lane back to the value an entry replaced.
#include "capture_file/avi_handler.h"
#include "cli.h"
#include "race_timing/file_player.h"
#include "race_timing/race_session.h"
#include "race_timing/result_history.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace {

// One name is shared by the usage errors and the registrar.
const QString Cmd = QStringLiteral("history");

QJsonObject Entry_Json(const qm::Audit_Entry& e) {
  QJsonObject o;
  o.insert(QStringLiteral("seq"), static_cast<qint64>(e.seq));
  o.insert(QStringLiteral("date"), e.date);
  o.insert(QStringLiteral("time"), e.time);
  o.insert(QStringLiteral("computer"), e.computer);
  o.insert(QStringLiteral("user"), e.user);
  o.insert(QStringLiteral("heat"), e.heat);
  o.insert(QStringLiteral("item"), e.item);
  // A negative lane means the entry has no lane and gives JSON null.
  o.insert(QStringLiteral("lane"), e.lane >= 0 ? QJsonValue(e.lane) : QJsonValue());
  o.insert(QStringLiteral("command"), e.command);
  o.insert(QStringLiteral("how"), e.how);
  o.insert(QStringLiteral("old"), e.old_value);
  o.insert(QStringLiteral("new"), e.new_value);
  o.insert(QStringLiteral("old_text"), qm::Audit_Value_Text(e, e.old_value));
  o.insert(QStringLiteral("new_text"), qm::Audit_Value_Text(e, e.new_value));
  return o;
}

int Run_History(qmtool::Session& session, qmtool::Args& args) {
  const bool json = args.Flag(QStringLiteral("--json"));
  bool bad = false;
  const std::optional<int32_t> lane = args.Number(QStringLiteral("--lane"), bad);
  // --lane and --restore share bad, so either one malformed is a usage error.
  const std::optional<int32_t> restore = args.Number(QStringLiteral("--restore"), bad);
  const QStringList files = args.Positional();
  if (bad || files.size() != 1 || !args.Leftover_Options().isEmpty())
    return qmtool::Usage_Error(Cmd, QStringLiteral("one FILE expected"));
  if (!qmtool::Capture_File_There(files.at(0))) return session.Finish(false);

  qm::cls_AVI_handler file;
  qm::Race_Session race;
  // This is set before the file is opened, so it is in place for everything the session does
  // during this run, including a restore.
  race.change_how = QStringLiteral("command line");
  qm::File_Player player(file);
  if (!qm::Open_For_Timing(files.at(0), file, race, player)) return session.Finish(false);
  // This is a copy. Filtering by --lane replaces only the copy, while the changed-lanes summary
  // reads race.Trail() again and so always covers every lane.
  std::vector<qm::Audit_Entry> trail = race.Trail();

  if (restore) {
    const auto it = std::find_if(trail.begin(), trail.end(),
                                 [&](const qm::Audit_Entry& e) { return e.seq == *restore; });
    // Only an existing entry whose item is "result" can be restored. An unknown SEQ or any other
    // item is a usage error.
    if (it == trail.end() || it->item != QLatin1String("result"))
      return qmtool::Usage_Error(Cmd, QStringLiteral("--restore SEQ names no lane result entry"));
    // Puts the entry's old value back on its lane. The exit status is Restore_Lane's result, and
    // nothing is listed.
    return session.Finish(race.Restore_Lane(static_cast<int16_t>(it->lane), it->old_value));
  }

  if (lane) trail = qm::Lane_History(trail, *lane);
  QTextStream out(stdout);
  if (json) {
    QJsonArray list;
    for (const qm::Audit_Entry& e : trail) list.append(Entry_Json(e));
    QJsonObject o;
    o.insert(QStringLiteral("entries"), list);
    QJsonArray changed;
    for (int l : qm::Lanes_Changed_After_First(race.Trail())) changed.append(l);
    o.insert(QStringLiteral("changed_lanes"), changed);
    out << QJsonDocument(o).toJson(QJsonDocument::Indented);
  } else {
    // Each result entry carries the restore command for its own seq, so the listing shows how to
    // undo it.
    for (const qm::Audit_Entry& e : trail) {
      out << qm::Audit_Line_Text(e);
      if (e.item == QLatin1String("result"))
        out << "  [put back: qmtool history FILE --restore " << e.seq << "]";
      out << "\n";
    }
    const QString footer = qm::Changed_Lanes_Footer(qm::Lanes_Changed_After_First(race.Trail()));
    // The footer line is printed only when Changed_Lanes_Footer gives text.
    if (!footer.isEmpty()) out << footer << "\n";
  }
  out.flush();
  return session.Finish(true);
}

const qmtool::Registrar reg{
    {Cmd, QStringLiteral("history FILE [--lane L] [--json] [--restore SEQ]"), &Run_History}};

}  // namespace
