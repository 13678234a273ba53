// One-click bow timing against the demo heat's truth: the bow marked at its
// true picture position (or 2 px off it) in the field before or after the
// crossing must give the truth's crossing instant within 3 ms on average and
// 5 ms at worst, on landscape, rotated and two-stream heats of several seeds.
#include "capture_file/avi_handler.h"
#include "capture_file/demo_heat.h"
#include "picture_display/bow_timing.h"
#include "race_timing/file_player.h"
#include "race_timing/race_session.h"
#include "support/test_env.h"

#include <cmath>
#include <cstdio>

namespace {

struct Heat_Case {
  const char* name;
  bool rotated;
  int lanes, streams;
  uint32_t seed;
};

struct Mark_Case {
  const char* name;
  int field_offset;  // -1: the field before the truth field, 0: the truth field
  double dx, dy;
};

const Mark_Case Marks[] = {{"before", -1, 0, 0},     {"after", 0, 0, 0},
                           {"before +2x", -1, 2, 0}, {"before -2x", -1, -2, 0},
                           {"before +2y", -1, 0, 2}, {"after -2y", 0, 0, -2}};

using Bow_Accuracy = qmtest::Test;

// Every heat, mark and lane gives one timing. Each error must be at most 5 ms, and the error
// pooled over all timings must average at most 3 ms. One table row is printed per heat and mark so
// the figures can be read.
TEST_F(Bow_Accuracy, DemoHeatsWithinThreeMsOnAverageAndFiveAtWorst) {
  const Heat_Case heats[] = {
      {"landscape", false, 6, 1, 3},   {"landscape", false, 6, 1, 41},
      {"rotated", true, 9, 1, 5},      {"rotated", true, 6, 1, 42},
      {"two streams", false, 4, 2, 8}, {"rotated two streams", true, 4, 2, 43}};
  // The column widths here match the per-row line at 86 and the total line at 92.
  std::printf("%-20s %5s %-11s %6s %6s %6s\n", "heat", "seed", "mark", "n", "mean", "worst");
  double total = 0, worst_all = 0;
  int count = 0;
  for (const Heat_Case& h : heats) {
    SCOPED_TRACE(h.name);
    qm::Demo_Options o;
    o.rotated = h.rotated;
    o.lanes = h.lanes;
    o.streams = h.streams;
    o.seconds = 4;
    o.seed = h.seed;
    const QString path = Tmp(QStringLiteral("heat%1.kv2").arg(h.seed));
    const qm::Demo_Truth truth = qm::Make_Demo_Heat(path, o);

    qm::cls_AVI_handler file;
    qm::Race_Session race;
    qm::File_Player player(file);
    ASSERT_TRUE(qm::Open_For_Timing(path, file, race, player));
    // The goal line is read from the opened race as two end points, x0,y0 to x1,y1, and is passed
    // both to Lane_Band and to Track_Bow.
    const qm::Bow_Line line{QPointF(race.Goal_line[0], race.Goal_line[1]),
                            QPointF(race.Goal_line[2], race.Goal_line[3])};
    // The source reads the same capture file with the file's own rotation and the truth's picture
    // size. The marked coordinates and the truth bow points are therefore taken in the same
    // picture frame.
    qm::Capture_Field_Source source(path, 1, file.rotated(), truth.picture_width,
                                    truth.picture_height);
    ASSERT_TRUE(source.Opened());
    for (const Mark_Case& m : Marks) {
      double sum = 0, worst = 0;
      int n = 0;
      for (const qm::Demo_Lane_Truth& l : truth.lanes) {
        // The clicked field is the lane's truth field itself or the one before it, as the mark's
        // offset says.
        const int32_t field = l.field + m.field_offset;
        const auto at = std::find_if(l.bow.begin(), l.bow.end(),
                                     [&](const qm::Demo_Bow_Point& b) { return b.field == field; });
        // The truth must hold a bow point at the clicked field. Otherwise there is nothing to
        // place the mark from.
        ASSERT_NE(at, l.bow.end());
        const auto band = qm::Lane_Band(race.markers, l.lane, line);
        ASSERT_TRUE(band);
        const qm::Bow_Proposal p =
            qm::Track_Bow(source, field, QPointF(at->x + m.dx, at->y + m.dy), line, *band);
        ASSERT_TRUE(p.Ok()) << m.name << " lane " << l.lane << ": " << p.failure.toStdString();
        const double err = std::abs(p.working->time_ms - l.crossing_ms);
        EXPECT_LE(err, 5) << m.name << " lane " << l.lane;
        // A pass requires more than a close time: the result must come from a fit over at least
        // six tracked points.
        EXPECT_EQ(p.working->method, QStringLiteral("fit"));
        EXPECT_GE(p.working->points.size(), 6u);
        sum += err;
        worst = std::max(worst, err);
        ++n;
      }
      // The mean is over this heat's lanes only. The worst value is printed as whole milliseconds.
      std::printf("%-20s %5u %-11s %6d %6.2f %6.0f\n", h.name, h.seed, m.name, n, sum / n, worst);
      total += sum;
      count += n;
      worst_all = std::max(worst_all, worst);
    }
  }
  std::printf("%-20s %5s %-11s %6d %6.2f %6.0f\n", "all", "", "", count, total / count, worst_all);
  // The pooled mean is total over count, so every lane weighs the same. Six 6-lane rows and one
  // 9-lane row give 45 timings, and the 9-lane row counts for 9 of them, not one seventh.
  EXPECT_LE(total / count, 3.0);
  EXPECT_LE(worst_all, 5.0);
  Expect_No_Reports();
}

}  // namespace
