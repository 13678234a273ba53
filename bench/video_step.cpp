// Stepping and jumping in a long-GOP camera file (H.264 1920 x 1080 at 50
// pictures a second, a key frame every second), as ratios measured in one
// run (wall time, manual timing):
//  - fwd_ratio: a step forward (p95) against one decode of a picture (p95);
//    goal <= 1.5.
//  - back_ratio: a step back once the group is cached (p95) against one
//    decode (p95); goal <= 2.
//  - jump_ratio: a jump to a picture outside the cache (mean) against
//    decoding one group of pictures from its key frame (mean); goal <= 1.2.
//  - open_ms, hour_open_ms: opening the file's index, and that time scaled
//    to an hour's pictures (goal < 200 ms).
//  - cache_MB against limit_MB after every picture of the file was shown.
// Every figure converts the picture to our 24-bit buffer, as the display does.
#include "fixtures/video_fixtures.h"
#include "platform/media_file.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int Gop = 50;
constexpr int Pictures = 6 * Gop;

struct File {
  QTemporaryDir dir;
  QString path;
};

File& The_File() {
  static std::unique_ptr<File> f;
  if (!f) {
    f = std::make_unique<File>();
    f->path = f->dir.filePath(QStringLiteral("hd.mp4"));
    qmfix::Video_Recipe s;
    s.width = 1920;
    s.height = 1080;
    s.tb_den = 50;
    s.rate_num = 50;
    s.gop = Gop;
    s.stamps = qmfix::Stamps(Pictures);
    qmfix::Make_Video(f->path, s);
  }
  return *f;
}

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

double P95(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(0.95 * static_cast<double>(v.size())))];
}

double Mean(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x;
  return s / static_cast<double>(v.size());
}

void Step_And_Jump(benchmark::State& state) {
  const File& f = The_File();
  std::vector<uint8_t> buf(1920 * 3 * 1080);
  const qm::Bgr24_View view{buf.data(), 1920, 1080, 1920 * 3};
  for (auto _ : state) {
    QString why;
    // One decode of a picture: a reader that keeps nothing, going on picture
    // by picture from a key frame.
    std::vector<double> decode, group;
    {
      qm::Media_Reader r(1);
      r.Open(f.path, why);
      for (int k = 0; k < Pictures; ++k) {
        const auto a = Clock::now();
        r.Picture(k, view);
        decode.push_back(Ms(a, Clock::now()));
      }
      for (int g = 0; g < Pictures / Gop; ++g) {
        double sum = 0;
        for (int k = g * Gop; k < (g + 1) * Gop; ++k) sum += decode[static_cast<size_t>(k)];
        group.push_back(sum);
      }
    }
    // Steps forward and back with the cache.
    std::vector<double> fwd, back;
    int64_t limit = 0, cached = 0;
    double open_ms = 0;
    {
      qm::Media_Reader r;
      const auto a = Clock::now();
      r.Open(f.path, why);
      open_ms = Ms(a, Clock::now());
      r.Picture(2 * Gop, view);
      for (int k = 2 * Gop + 1; k < 3 * Gop; ++k) {
        const auto t = Clock::now();
        r.Picture(k, view);
        fwd.push_back(Ms(t, Clock::now()));
      }
      for (int k = 3 * Gop - 2; k >= 2 * Gop; --k) {
        const auto t = Clock::now();
        r.Picture(k, view);
        back.push_back(Ms(t, Clock::now()));
      }
      for (int k = 0; k < Pictures; ++k) r.Picture(k, view);
      cached = r.Cached_Bytes();
      limit = int64_t{256} << 20;
    }
    // Jumps: a cache of about one group, so every jump lands outside it.
    std::vector<double> jump;
    {
      const int64_t one = 1920 * 1080 * 3 / 2;
      qm::Media_Reader r(Gop * one);
      r.Open(f.path, why);
      std::mt19937 rng(7);
      int last = 0;
      for (int i = 0; i < 12; ++i) {
        int k = 0;
        do {
          k = static_cast<int>(rng() % Pictures);
        } while (std::abs(k - last) < 2 * Gop);
        last = k;
        const auto t = Clock::now();
        r.Picture(k, view);
        jump.push_back(Ms(t, Clock::now()));
      }
    }
    state.SetIterationTime(Mean(fwd) / 1000);
    state.counters["decode_p95_ms"] = P95(decode);
    state.counters["fwd_ratio"] = P95(fwd) / P95(decode);
    state.counters["back_ratio"] = P95(back) / P95(decode);
    state.counters["jump_ratio"] = Mean(jump) / Mean(group);
    state.counters["open_ms"] = open_ms;
    state.counters["hour_open_ms"] = open_ms * (3600.0 * 50 / Pictures);
    state.counters["cache_MB"] = static_cast<double>(cached) / (1 << 20);
    state.counters["limit_MB"] = static_cast<double>(limit) / (1 << 20);
  }
}
BENCHMARK(Step_And_Jump)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
