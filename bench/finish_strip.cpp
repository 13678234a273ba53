// Finish strip figures on the demo heat (real PAL DV), as ratios measured in
// one run (wall time, manual timing):
//  - Strip_vs_Decode: building the strip of the whole heat (two workers)
//    against decoding every frame of it once on one thread; counter "ratio".
//  - Step_While_Building: the main window's field step (Draw_field_3 of the
//    next field) while the strip builds against without; counter "ratio".
#include "picture_display/finish_strip.h"
#include "capture_file/avi_handler.h"
#include "capture_file/demo_heat.h"
#include "picture_display/field_render.h"
#include "picture_display/picture_surface.h"
#include "platform/field_graphics.h"
#include "platform/video_codec.h"
#include "race_timing/file_player.h"
#include "race_timing/race_session.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

struct Heat {
  QTemporaryDir dir;
  QString path;
  qm::Strip_Options strip;
};

Heat& The_Heat() {
  static std::unique_ptr<Heat> h;
  if (!h) {
    h = std::make_unique<Heat>();
    h->path = h->dir.filePath(QStringLiteral("heat.kv2"));
    qm::Demo_Options o;
    o.seconds = 12;
    qm::Make_Demo_Heat(h->path, o);
    qm::cls_AVI_handler file;
    qm::Race_Session race;
    qm::File_Player player(file);
    qm::Open_For_Timing(h->path, file, race, player);
    h->strip.path = h->path;
    h->strip.goal_line = race.Goal_line;
    h->strip.box_width = 720;
  }
  return *h;
}

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Every frame read and decoded once, one thread, into a 24-bit buffer.
double Decode_All(const QString& path) {
  qm::cls_AVI_handler f;
  f.Open_File(path);
  qm::Video_Decoder dec(1);
  const int32_t w = f.Decode_width(), h = f.Decode_height();
  std::vector<uint8_t> buf(static_cast<size_t>(qm::Bgr24_Stride(w)) * static_cast<size_t>(h));
  const qm::Bgr24_View view{buf.data(), w, h, qm::Bgr24_Stride(w)};
  const auto t0 = Clock::now();
  for (int32_t i = 1; i <= f.num_frames(); ++i) {
    f.Read_Frame(i, 1);
    const qm::Source_Format& fmt = f.m_Source_format();
    dec.Decode(fmt.biCompression, fmt.biWidth, fmt.biHeight, f.Frame_address(),
               static_cast<size_t>(f.m_Frame_size()), view);
  }
  return Seconds(t0, Clock::now());
}

void BM_Strip_vs_Decode(benchmark::State& state) {
  Heat& h = The_Heat();
  double strip_s = 0, decode_s = 0;
  for (auto _ : state) {
    decode_s = Decode_All(h.path);
    qm::Finish_Strip strip;
    const auto t0 = Clock::now();
    strip.Start(h.strip);
    strip.Wait();
    strip_s = Seconds(t0, Clock::now());
    state.SetIterationTime(strip_s);
  }
  state.counters["decode_ms"] = decode_s * 1000;
  state.counters["strip_ms"] = strip_s * 1000;
  state.counters["ratio"] = strip_s / decode_s;
}

// Mean time of one field step of the main window's display over `steps`
// fields from `first`.
double Step_Fields(qm::Field_Renderer& render, qm::Picture_Surface& box, int32_t first,
                   int32_t steps) {
  const auto t0 = Clock::now();
  for (int32_t f = first; f < first + steps; ++f) render.Draw_field_3(f, box, 0, 1, false);
  return Seconds(t0, Clock::now()) / steps;
}

void BM_Step_While_Building(benchmark::State& state) {
  Heat& h = The_Heat();
  qm::cls_AVI_handler file;
  file.Open_File(h.path);
  qm::Field_Renderer render(file);
  qm::Picture_Surface box(720, 576);
  const int32_t steps = 120;
  double alone = 0, building = 0;
  for (auto _ : state) {
    alone = Step_Fields(render, box, 1, steps);
    qm::Finish_Strip strip;
    strip.Start(h.strip);
    building = Step_Fields(render, box, 200, steps);
    const bool overlapped = !strip.Finished();
    strip.Cancel();
    state.SetIterationTime(building * steps);
    if (!overlapped) state.SkipWithError("the strip was done before the steps");
  }
  state.counters["step_alone_us"] = alone * 1e6;
  state.counters["step_building_us"] = building * 1e6;
  state.counters["ratio"] = building / alone;
}

}  // namespace

BENCHMARK(BM_Strip_vs_Decode)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Step_While_Building)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
