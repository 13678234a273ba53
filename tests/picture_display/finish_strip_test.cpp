// The finish strip core: field sampling against the field display's own
// field pictures, the demo heat's truth (a bow shows in the column of its
// field and not before), slices, slanted lines, times, build order, memory.
#include "picture_display/finish_strip.h"
#include "capture_file/avi_handler.h"
#include "capture_file/demo_heat.h"
#include "platform/field_graphics.h"
#include "race_timing/file_player.h"
#include "race_timing/lane.h"
#include "race_timing/race_session.h"
#include "support/test_env.h"

#include <chrono>
#include <cmath>
#include <random>
#include <thread>

namespace {

// Brightness of a strip pixel.
int Luma(const QImage& img, int x, int y) {
  const QRgb c = img.pixel(x, y);
  return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000;
}

struct Heat {
  QString path;
  qm::Demo_Truth truth;
  qm::Demo_Options demo;
  qm::Strip_Options strip;  // the whole heat, as the main window would ask
  qm::Lane_markers markers;
  int marker_count = 0;
};

class Finish_Strip_Test : public qmtest::Test {
 protected:
  Heat Make_Heat(const QString& name, bool rotated, int streams = 1) {
    Heat h;
    h.demo.seconds = 4;
    h.demo.rotated = rotated;
    h.demo.streams = streams;
    h.path = Tmp(name);
    h.truth = qm::Make_Demo_Heat(h.path, h.demo);
    qm::cls_AVI_handler file;
    qm::Race_Session race;
    qm::File_Player player(file);
    EXPECT_TRUE(qm::Open_For_Timing(h.path, file, race, player));
    h.strip.path = h.path;
    h.strip.rotated = file.rotated();
    h.strip.halves = h.strip.rotated && file.Num_Video_streams() == 2;
    h.strip.box_width = h.strip.rotated ? 576 : 720;
    h.strip.goal_line = race.Goal_line;
    h.markers = race.markers;
    h.marker_count = race.Markers_To_Draw();
    return h;
  }
};

// The sampler reads the shown picture straight from the interlaced frame:
// every pixel must be the one the field display's own field (and quarter
// turn) shows.
TEST_F(Finish_Strip_Test, Sampler_Reads_The_Field_The_Display_Shows) {
  const int32_t w = 36, h = 22;
  const int32_t stride = qm::Bgr24_Stride(w);
  std::vector<uint8_t> frame(static_cast<size_t>(stride * h));
  std::mt19937 rng(5);
  for (uint8_t& b : frame) b = static_cast<uint8_t>(rng());
  for (int field : {1, 2}) {
    for (bool rotated : {false, true}) {
      SCOPED_TRACE(testing::Message() << "field " << field << " rotated " << rotated);
      // The display's picture: full-height field, turned for the rotated view.
      const int32_t sw = rotated ? h : w, sh = rotated ? w : h;
      const int32_t sstride = qm::Bgr24_Stride(sw);
      std::vector<uint8_t> shown(static_cast<size_t>(sstride * sh));
      if (rotated)
        qm::Deinterlace_Rotate(frame.data(), shown.data(), w, h, field);
      else
        qm::deinterlaceFrame2(frame.data(), shown.data(), w, h, field);
      const qm::Field_Sampler s(frame.data(), w, h, field, rotated);
      ASSERT_EQ(s.Shown_Width(), sw);
      ASSERT_EQ(s.Shown_Height(), sh);
      int wrong = 0;
      for (int y = 0; y < sh; ++y) {
        for (int x = 0; x < sw; ++x) {
          const uint8_t* p = shown.data() + static_cast<ptrdiff_t>(sh - 1 - y) * sstride + x * 3;
          uint8_t rgb[3];
          s.Pixel(x, y, rgb);
          wrong += rgb[0] != p[2] || rgb[1] != p[1] || rgb[2] != p[0];
          // A point at a pixel's centre samples that pixel alone.
          uint8_t centre[3];
          s.Sample(QPointF(x + 0.5, y + 0.5), centre);
          wrong += centre[0] != rgb[0] || centre[1] != rgb[1] || centre[2] != rgb[2];
        }
      }
      EXPECT_EQ(wrong, 0);
    }
  }
}

// A slanted line: rows step evenly from the first point to the second, the
// slice steps away from it at right angles towards the boats' side, and the
// samples are bilinear (exact on a picture whose values rise linearly).
TEST_F(Finish_Strip_Test, Slanted_Line_Samples_Along_The_Segment) {
  // Frame 40 x 40 whose field-1 picture is R = 3x + 2, G = 2y + 10 (even
  // steps, so the averaged lines are exact too).
  const int32_t w = 40, h = 40, stride = qm::Bgr24_Stride(w);
  std::vector<uint8_t> frame(static_cast<size_t>(stride * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = frame.data() + static_cast<ptrdiff_t>(h - 1 - y) * stride + x * 3;
      p[2] = static_cast<uint8_t>(3 * x + 2);
      p[1] = static_cast<uint8_t>(2 * y + 10);
      p[0] = 0;
    }
  const qm::Field_Sampler s(frame.data(), w, h, 1, false);
  const qm::Strip_Line line{QPointF(12, 5), QPointF(18, 13)};  // 10 pixels long
  for (bool from_right : {false, true}) {
    const qm::Strip_Sampling g(line, 3, from_right);
    ASSERT_EQ(g.rows, 10);
    // Unit normal of (6, 8)/10 is (-0.8, 0.6) on the left side.
    const QPointF back = from_right ? QPointF(0.8, -0.6) : QPointF(-0.8, 0.6);
    for (int r = 0; r < g.rows; ++r) {
      for (int j = 0; j < 3; ++j) {
        const QPointF want = QPointF(12, 5) + QPointF(0.6, 0.8) * (r + 0.5) + back * j;
        const QPointF got = g.Point(r, j);
        EXPECT_NEAR(got.x(), want.x(), 1e-9);
        EXPECT_NEAR(got.y(), want.y(), 1e-9);
        uint8_t rgb[3];
        s.Sample(got, rgb);
        EXPECT_NEAR(rgb[0], 3 * (want.x() - 0.5) + 2, 0.51) << r << "," << j;
        EXPECT_NEAR(rgb[1], 2 * (want.y() - 0.5) + 10, 0.51) << r << "," << j;
      }
    }
  }
  // Lane rows: where each marker's row meets the slanted line.
  qm::Lane_markers markers;
  for (int y : {6, 9, 12}) {
    qm::Cls_lane& m = markers.Add();
    m.Set_Lane_number(static_cast<int16_t>(y));
    m.Lane_pos_X(30);
    m.Lane_pos_Y(y);
  }
  const qm::Strip_Sampling g(line, 1, false);
  const std::vector<qm::Strip_Lane> lanes = qm::Strip_Lanes(g, line, markers, 3, 1, false, 720);
  ASSERT_EQ(lanes.size(), 3u);
  // Marker centre y + 0.5 lies (y + 0.5 - 5) / 0.8 steps along, row r at
  // r + 0.5 steps: rows 1.375, 5.125 and 8.875, rounded.
  EXPECT_EQ(lanes[0].row, 1);
  EXPECT_EQ(lanes[1].row, 5);
  EXPECT_EQ(lanes[2].row, 9);
  EXPECT_EQ(lanes[0].y1, lanes[1].y0);
  EXPECT_EQ(lanes[1].y1, lanes[2].y0);
  for (const auto& l : lanes) EXPECT_TRUE(l.y0 <= l.row && l.row < l.y1) << l.lane;
}

// The demo heat's truth: each boat's bow shows on the goal line in the
// column of its truth field and not in the column before; landscape and
// rotated. Column times are the fields' stamped times.
TEST_F(Finish_Strip_Test, Bow_Appears_In_The_Column_Of_Its_Truth_Field) {
  for (bool rotated : {false, true}) {
    SCOPED_TRACE(rotated ? "rotated" : "landscape");
    Heat h = Make_Heat(rotated ? QStringLiteral("r.kv2") : QStringLiteral("l.kv2"), rotated);
    qm::Finish_Strip strip;
    ASSERT_TRUE(strip.Start(h.strip));
    strip.Wait();
    ASSERT_TRUE(strip.Finished());
    EXPECT_EQ(strip.Columns(), 4 * 50);
    const QImage img = strip.Image(0, strip.Columns());
    ASSERT_EQ(img.height(), strip.Rows());

    const qm::Strip_Line line =
        qm::Goal_Line_In_Stream(h.strip.goal_line, 1, h.strip.halves, h.strip.box_width);
    const auto lanes =
        qm::Strip_Lanes(*strip.Sampling(), line, h.markers, h.marker_count, 1, false, 720);
    ASSERT_EQ(lanes.size(), h.truth.lanes.size());
    for (const qm::Demo_Lane_Truth& t : h.truth.lanes) {
      SCOPED_TRACE(testing::Message() << "lane " << t.lane);
      const auto it = std::find_if(lanes.begin(), lanes.end(),
                                   [&](const qm::Strip_Lane& l) { return l.lane == t.lane; });
      ASSERT_NE(it, lanes.end());
      // The lane's centre row of the picture is the marker's row.
      const int row = it->row;
      EXPECT_NEAR(strip.Sampling()->Point(row, 0).y(),
                  h.truth.lane_center_y[static_cast<size_t>(t.lane - 1)] + 0.5, 0.01);
      ASSERT_GT(t.field, 10);
      const int at = strip.Column_Of_Field(t.field);
      const int water = Luma(img, strip.Column_Of_Field(t.field - 10), row);
      // A field later the bow is some 5 pixels past: hull on the line.
      const int hull = Luma(img, strip.Column_Of_Field(t.field + 1), row);
      ASSERT_GT(hull - water, 60);
      const int mid = (hull + water) / 2;
      EXPECT_GE(Luma(img, at, row), mid);
      EXPECT_LT(Luma(img, at - 1, row), mid);
    }
    // Every column carries its field's own stamped time: the instant the
    // generator rendered it at.
    const qm::Demo_Clock clock = qm::Make_Demo_Clock(h.demo);
    for (int32_t f = strip.First_Field(); f <= strip.Last_Field(); ++f) {
      ASSERT_TRUE(strip.Field_Time(f).has_value()) << f;
      EXPECT_EQ(*strip.Field_Time(f), clock.Field_Instant(f)) << f;
      EXPECT_DOUBLE_EQ(strip.Column_At(*strip.Field_Time(f)), strip.Column_Of_Field(f)) << f;
      EXPECT_DOUBLE_EQ(strip.Time_At(strip.Column_Of_Field(f)), *strip.Field_Time(f)) << f;
    }
  }
}

// A slice of k columns: column j of a field is the line moved j pixels
// towards the side the boats come from, columns left to right from the line.
TEST_F(Finish_Strip_Test, Slice_Columns_Step_Back_From_The_Line) {
  Heat h = Make_Heat(QStringLiteral("s.kv2"), false);
  const int k = 4;
  for (bool from_right : {false, true}) {
    SCOPED_TRACE(from_right ? "from the right" : "from the left");
    qm::Strip_Options o = h.strip;
    o.from = 60;
    o.to = 79;
    o.slice = k;
    o.boats_from_right = from_right;
    qm::Finish_Strip sliced;
    ASSERT_TRUE(sliced.Start(o));
    sliced.Wait();
    ASSERT_EQ(sliced.Columns(), 20 * k);
    const QImage wide = sliced.Image(0, sliced.Columns());
    for (int j = 0; j < k; ++j) {
      qm::Strip_Options one = o;
      one.slice = 1;
      const int16_t dx = static_cast<int16_t>(from_right ? j : -j);
      one.goal_line[0] = static_cast<int16_t>(o.goal_line[0] + dx);
      one.goal_line[2] = static_cast<int16_t>(o.goal_line[2] + dx);
      qm::Finish_Strip moved;
      ASSERT_TRUE(moved.Start(one));
      moved.Wait();
      const QImage narrow = moved.Image(0, moved.Columns());
      ASSERT_EQ(narrow.height(), wide.height());
      for (int i = 0; i < 20; ++i)
        for (int r = 0; r < wide.height(); ++r)
          ASSERT_EQ(wide.pixel(i * k + j, r), narrow.pixel(i, r)) << "field " << i << " col " << j;
    }
  }
  // Slices outside 1..8 and a missing goal line build nothing.
  qm::Finish_Strip none;
  qm::Strip_Options bad = h.strip;
  bad.slice = 9;
  EXPECT_FALSE(none.Start(bad));
  bad.slice = 1;
  bad.goal_line = {};
  EXPECT_FALSE(none.Start(bad));
}

// The frames around the current field are built first: whatever is done
// when the build is cancelled is one run of fields around it.
TEST_F(Finish_Strip_Test, Builds_Around_The_Current_Field_First) {
  Heat h = Make_Heat(QStringLiteral("o.kv2"), false);
  qm::Strip_Options o = h.strip;
  o.workers = 1;
  o.current_field = 121;
  qm::Finish_Strip strip;
  ASSERT_TRUE(strip.Start(o));
  while (strip.Fields_Done() < 8) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  strip.Cancel();
  std::vector<int32_t> ready;
  for (int32_t f = 1; f <= strip.Last_Field(); ++f)
    if (strip.Field_Ready(f)) ready.push_back(f);
  ASSERT_GE(ready.size(), 8u);
  EXPECT_EQ(ready.back() - ready.front() + 1, static_cast<int32_t>(ready.size()));
  EXPECT_LE(ready.front(), 121);
  EXPECT_GE(ready.back(), 121);
  // Not built: mid grey, no time.
  if (ready.front() > 1) {
    EXPECT_FALSE(strip.Field_Time(1).has_value());
    EXPECT_EQ(strip.Image(0, 1).pixel(0, 0), qRgb(128, 128, 128));
  }
}

// Memory: the strip holds its own pixels and a time stamp per field, plus
// buffers that do not grow with the heat's length.
TEST_F(Finish_Strip_Test, Holds_Its_Pixels_Plus_A_Constant) {
  Heat h = Make_Heat(QStringLiteral("m.kv2"), false);
  std::vector<int64_t> overhead;
  for (int32_t fields : {20, 190}) {
    qm::Strip_Options o = h.strip;
    o.from = 5;
    o.to = 5 + fields - 1;
    o.slice = 3;
    qm::Finish_Strip strip;
    ASSERT_TRUE(strip.Start(o));
    strip.Wait();
    ASSERT_EQ(strip.Field_Count(), fields);
    // 514 rows along the goal line from y 42 to 556.
    EXPECT_EQ(strip.Pixel_Bytes(), int64_t{fields} * 3 * 514 * 3);
    overhead.push_back(strip.Bytes_Held() - strip.Pixel_Bytes() - strip.Stamp_Bytes());
  }
  EXPECT_EQ(overhead[0], overhead[1]);
  // Two workers' frame and decode buffers: about two DV frames each.
  EXPECT_GT(overhead[0], 0);
  EXPECT_LT(overhead[0], 4 * 1024 * 1024);
}

}  // namespace
