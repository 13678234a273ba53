// qmtool demo: films the demo heat and writes its ground truth beside it.
#include "capture_file/demo_heat.h"
#include "cli.h"
#include "platform/failure.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

// Reads the options into a Demo_Options, rejects any bad, unknown or positional argument before
// anything is written, then makes the heat and its truth file inside one trapped call.
int Run_Demo(qmtool::Session& session, qmtool::Args& args) {
  qm::Demo_Options o;
  const auto out = args.Value(QStringLiteral("-o"));
  if (!out)
    return qmtool::Usage_Error(QStringLiteral("demo"),
                               QStringLiteral("-o FILE.kv2 (or FILE.mp4) is required"));
  bool ok = true;
  // An absent option keeps the default already in target. A present one is stored even when it is
  // not a number or is out of range, but it also sets ok to false, so the run stops at the usage
  // check below. For example, --lanes 12 fails the 1 to 9 range.
  auto number = [&](const char* name, int& target, int lo, int hi) {
    if (auto v = args.Value(QString::fromLatin1(name))) {
      bool good = false;
      const int n = v->toInt(&good);
      if (!good || n < lo || n > hi) ok = false;
      target = n;
    }
  };
  number("--lanes", o.lanes, 1, 9);
  number("--seconds", o.seconds, 1, 600);
  number("--streams", o.streams, 1, 2);
  int seed = 1;
  // The 0 to 2^30 range keeps the value non-negative, so the cast to uint32_t below keeps it
  // unchanged.
  number("--seed", seed, 0, 1 << 30);
  o.seed = static_cast<uint32_t>(seed);
  o.rotated = args.Flag(QStringLiteral("--rotated"));
  if (!ok || !args.Leftover_Options().isEmpty() || !args.Positional().isEmpty())
    return qmtool::Usage_Error(QStringLiteral("demo"), QStringLiteral("bad option"));

  const QString path = *out;
  // made is false when the body does not run through, so no path is printed and Finish reports
  // failure.
  const bool made = qm::Trapped(qm::Where_Module("Make_Demo_Heat", "Module_demo"), [&] {
    const qm::Demo_Truth truth = qm::Make_Demo_Heat(path, o);
    const QFileInfo fi(path);
    // The truth file goes beside the heat with only its last suffix replaced: out/a.b.kv2 becomes
    // out/a.b.truth.json.
    QFile json(fi.path() + QStringLiteral("/") + fi.completeBaseName() +
               QStringLiteral(".truth.json"));
    // Raising here ends the trapped body before the JSON is written.
    if (!json.open(QIODevice::WriteOnly | QIODevice::Truncate)) qm::Raise(qm::Err_Path_Access);
    json.write(qm::Demo_Truth_Json(truth));
  });
  if (made) QTextStream(stdout) << path << "\n";
  return session.Finish(made);
}

qmtool::Registrar reg{
    {QStringLiteral("demo"),
     QStringLiteral("demo -o FILE.kv2|FILE.mp4 [--lanes N] [--seconds S] [--rotated] "
                    "[--streams 1|2] [--seed K]"),
     &Run_Demo}};

}  // namespace
