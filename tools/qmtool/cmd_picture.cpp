// qmtool picture: the finish picture of a heat as a JPEG that carries the
// heat's ranking in its IPTC and XMP metadata: a field with its overlays, or
// the finish strip around the finish with the timed lanes' hairlines.
#include "capture_file/avi_handler.h"
#include "cli.h"
#include "picture_display/finish_picture.h"
#include "picture_display/finish_strip.h"
#include "race_timing/file_player.h"
#include "race_timing/race_session.h"
#include "shell/start_list_crews.h"

#include <QTextStream>

namespace {

const QString Cmd = QStringLiteral("picture");

int Run_Picture(qmtool::Session& session, qmtool::Args& args) {
  const bool strip = args.Flag(QStringLiteral("--strip"));
  bool bad = false;
  const std::optional<int32_t> field = args.Number(QStringLiteral("--field"), bad);
  const std::optional<QString> out = args.Value(QStringLiteral("-o"));
  const QStringList files = args.Positional();
  if (bad || files.size() != 1 || !args.Leftover_Options().isEmpty())
    return qmtool::Usage_Error(Cmd, QStringLiteral("one FILE and whole numbers expected"));
  if (strip == field.has_value())
    return qmtool::Usage_Error(Cmd, QStringLiteral("give either --field N or --strip"));
  if (!out) return qmtool::Usage_Error(Cmd, QStringLiteral("-o needed"));

  qm::cls_AVI_handler file;
  qm::Race_Session race;
  qm::File_Player player(file);
  if (!qmtool::Capture_File_There(files.at(0))) return session.Finish(false);
  // Opened as the main window opens it: lanes, flags, results, correction.
  if (!qm::Open_For_Timing(files.at(0), file, race, player)) return session.Finish(false);
  // Results that did not load whole are not given out, in a picture neither.
  if (!race.Race_Data_Writable()) return session.Finish(false);
  if (field && (*field < 1 || *field > file.Num_fields()))
    return qmtool::Usage_Error(
        Cmd, QStringLiteral("--field must lie in 1 to %1").arg(file.Num_fields()));

  // The view qmtool render and qmtool strip draw: stream 1 in the file's
  // own rotation.
  const bool rotated = file.rotated();
  QImage picture;
  if (strip) {
    qm::Strip_Options view;
    view.path = files.at(0);
    view.stream = 1;
    view.rotated = rotated;
    view.halves = rotated && file.Num_Video_streams() == 2;
    view.box_width = rotated ? 576 : 720;
    view.goal_line = race.Goal_line;
    picture = qm::Finish_Strip_Of_Session(view, race);
    if (picture.isNull()) {
      QTextStream(stderr) << "qmtool picture: no finish strip: no lane has a time with its "
                             "field, or the file has no goal line\n";
      return session.Finish(false);
    }
  } else {
    picture = qm::Finish_Field_Picture(file, race, *field, 1, rotated);
    if (picture.isNull()) return session.Finish(false);
  }
  return session.Finish(qm::Save_Finish_Picture(
      picture, qm::Finish_Metadata_Of(race, qm::Start_List_Crews(race.rows.Lbl_heat)), *out));
}

const qmtool::Registrar reg{
    {Cmd, QStringLiteral("picture FILE (--field N | --strip) -o OUT.jpg"), &Run_Picture}};

}  // namespace
