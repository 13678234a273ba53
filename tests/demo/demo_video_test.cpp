// The demo heat filmed as a camera of today films it (H.264, 50 progressive
// pictures a second, race data beside the file): timing every boat at its
// truth picture gives the truth's order and times.
#include "capture_file/avi_handler.h"
#include "capture_file/demo_heat.h"
#include "capture_file/video_file.h"
#include "demo/hull_pixels.h"
#include "picture_display/field_render.h"
#include "picture_display/picture_surface.h"
#include "race_timing/race_session.h"
#include "support/run_program.h"
#include "support/test_env.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

using qmtest::Bow_Column;

// Draws each requested picture into an unrotated 720×576 surface and remembers its number. The
// session times at that picture, and the test reads the drawn pixels.
class Picture_Player : public qm::Race_Player {
 public:
  explicit Picture_Player(qm::cls_AVI_handler& file) : renderer_(file, 1), box_(720, 576) {}
  void Show_Field(int32_t field) override {
    field_ = field;
    renderer_.Draw_field_3(field, box_, 0, 1, false);
  }
  int32_t Current_Field() const override { return field_; }
  const QImage& Picture() const { return box_.Image(); }

 private:
  qm::Field_Renderer renderer_;
  qm::Picture_Surface box_;
  int32_t field_ = 0;
};

// Holds what the truth JSON gives for each lane.
struct Lane_Truth {
  int lane = 0, crossing_ms = 0, field = 0;
};

using Demo_Video_Test = qmtest::Test;

TEST_F(Demo_Video_Test, TimingEveryBoatOnTheH264HeatRanksAsTheTruth) {
  qm::Demo_Options o;
  o.lanes = 5;
  o.seconds = 4;
  o.seed = 7;
  const QString path = Tmp("heat.mp4");
  const qmtest::Run_Result made =
      qmtest::Qmtool({"demo", "-o", path, "--lanes", "5", "--seconds", "4", "--seed", "7"});
  ASSERT_EQ(made.status, 0) << made.err.toStdString();
  // The race data lives in a separate file beside the video, and the demo command must have
  // created it.
  ASSERT_TRUE(QFile::exists(qm::Video_Header_Path(path)));
  // For heat.mp4 the truth is read from heat.truth.json in the same folder.
  QFile json(Tmp("heat.truth.json"));
  ASSERT_TRUE(json.open(QIODevice::ReadOnly));
  std::vector<Lane_Truth> truth;
  for (const auto& v :
       QJsonDocument::fromJson(json.readAll()).object()[QStringLiteral("lanes")].toArray()) {
    const QJsonObject l = v.toObject();
    truth.push_back({l["lane"].toInt(), l["crossing_ms"].toInt(), l["field"].toInt()});
  }
  ASSERT_EQ(truth.size(), 5u);
  // Picture p shows the instant 20 ms after picture p - 1, from the first
  // field instant of the same heat filmed in DV.
  const int32_t film_start = qm::Make_Demo_Clock(o).Field_Instant(1);
  // This DV heat of the same options is made only for its geometry: the lanes' centre rows and
  // goal_x.
  const qm::Demo_Truth scene = qm::Make_Demo_Heat(Tmp("geometry.kv2"), o);

  qm::cls_AVI_handler file;
  ASSERT_TRUE(file.Open_File(path));
  ASSERT_TRUE(file.is_Quaymark());
  EXPECT_TRUE(file.Progressive());
  EXPECT_EQ(file.Num_fields(), o.seconds * 50);
  EXPECT_EQ(file.video_codec(), QStringLiteral("h264"));
  Picture_Player player(file);
  qm::Race_Session session;
  session.Set_File(&file);
  session.Set_Player(&player);
  session.File_Opened();
  for (const Lane_Truth& l : truth) {
    SCOPED_TRACE(l.lane);
    ASSERT_GT(l.field, 1);
    player.Show_Field(l.field);
    const int y = scene.lane_center_y[static_cast<size_t>(l.lane - 1)];
    // Picture p shows film_start + 20 × (p - 1). Picture 1 is film_start, and picture 101 is 2000
    // ms later.
    const QImage shown = qm::Render_Demo_Scene(o, 1, film_start + 20 * (l.field - 1));
    EXPECT_NEAR(Bow_Column(player.Picture(), y), Bow_Column(shown, y), 3);
    // At the truth picture the bow must be on or past the goal line, allowing 3 px of compression
    // blur.
    EXPECT_GE(Bow_Column(player.Picture(), y), scene.goal_x - 3);
    ASSERT_TRUE(session.Attach_Time(static_cast<int16_t>(l.lane), 0, false));
  }

  std::vector<Lane_Truth> order = truth;
  std::sort(order.begin(), order.end(),
            [](const auto& a, const auto& b) { return a.crossing_ms < b.crossing_ms; });
  ASSERT_EQ(session.rows.filled, o.lanes);
  for (size_t i = 0; i < order.size(); ++i) {
    SCOPED_TRACE(i);
    const qm::Result_Row& row = session.rows.rows[i];
    EXPECT_EQ(row.place, QString::number(i + 1));
    EXPECT_EQ(row.lane, QString::number(order[i].lane));
    EXPECT_GE(row.slot.time, order[i].crossing_ms);
    // The time may not reach the truth by a full 20 ms picture step. Within that step the order
    // matches the truth's crossing order.
    EXPECT_LT(row.slot.time - order[i].crossing_ms, 20);
    EXPECT_EQ(row.slot.goal_field, order[i].field);
  }

  // The file is closed and reopened with a fresh handler, so the goal pictures and times below are
  // read back from what was written.
  file.Close_File();
  qm::cls_AVI_handler again;
  ASSERT_TRUE(again.Open_File(path));
  for (const Lane_Truth& l : truth) {
    EXPECT_EQ(again.Heat_Goalfield(1, static_cast<int16_t>(l.lane)), l.field);
    EXPECT_GE(again.Heat_time(1, static_cast<int16_t>(l.lane)), l.crossing_ms);
  }
  Expect_No_Reports();
}

}  // namespace
