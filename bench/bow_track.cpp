// One bow track and fit on the demo heat (goal: under 50 ms), against one
// field display of a new frame, as a ratio: the track reads about a dozen
// fields through its own capture-file object, so it costs some field
// displays plus the matching.
#include "capture_file/avi_handler.h"
#include "capture_file/demo_heat.h"
#include "picture_display/bow_timing.h"
#include "picture_display/field_render.h"
#include "picture_display/picture_surface.h"
#include "race_timing/file_player.h"
#include "race_timing/race_session.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

struct Heat {
  QTemporaryDir dir;
  QString path;
  qm::Demo_Truth truth;
};

Heat& The_Heat() {
  static std::unique_ptr<Heat> h;
  if (!h) {
    h = std::make_unique<Heat>();
    h->path = h->dir.filePath(QStringLiteral("bench.kv2"));
    qm::Demo_Options o;
    o.lanes = 6;
    o.seconds = 4;
    o.seed = 3;
    h->truth = qm::Make_Demo_Heat(h->path, o);
  }
  return *h;
}

double track_ms = 0, field_ms = 0;

void BM_Track_And_Fit(benchmark::State& state) {
  Heat& h = The_Heat();
  qm::cls_AVI_handler file;
  qm::Race_Session race;
  qm::File_Player player(file);
  if (!qm::Open_For_Timing(h.path, file, race, player)) state.SkipWithError("open");
  const qm::Bow_Line line{QPointF(race.Goal_line[0], race.Goal_line[1]),
                          QPointF(race.Goal_line[2], race.Goal_line[3])};
  size_t k = 0;
  for (auto _ : state) {
    const qm::Demo_Lane_Truth& l = h.truth.lanes[k++ % h.truth.lanes.size()];
    const qm::Demo_Bow_Point& b = l.bow[4];
    // A fresh source each time: the operator's mark opens its own reader.
    qm::Capture_Field_Source source(h.path, 1, false, 720, 576);
    const qm::Bow_Proposal p = qm::Track_Bow(source, b.field, QPointF(b.x, b.y), line,
                                             *qm::Lane_Band(race.markers, l.lane, line));
    if (!p.Ok()) state.SkipWithError("no track");
    benchmark::DoNotOptimize(p.working->time_ms);
  }
}

void BM_New_Frame_Field(benchmark::State& state) {
  Heat& h = The_Heat();
  qm::cls_AVI_handler file;
  file.Open_File(h.path);
  qm::Field_Renderer r(file, 1);
  qm::Picture_Surface box(720, 576);
  int32_t f = 1;
  for (auto _ : state) {
    r.Draw_field_3(f, box, 0, 1, false);
    f = f + 2 > file.Num_fields() ? 1 : f + 2;  // a new frame every time
  }
}

BENCHMARK(BM_Track_And_Fit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_New_Frame_Field)->Unit(benchmark::kMillisecond);

class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      const double ms = r.GetAdjustedRealTime();  // in the run's unit, ms
      if (r.benchmark_name() == "BM_Track_And_Fit") track_ms = ms;
      if (r.benchmark_name() == "BM_New_Frame_Field") field_ms = ms;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (track_ms > 0 && field_ms > 0)
    std::printf("bow track and fit: %.1f ms (goal < 50 ms) = %.1f x one new-frame field display\n",
                track_ms, track_ms / field_ms);
  benchmark::Shutdown();
  return 0;
}
