// A lane time taken from the bow's track keeps its working in the file:
// qmtool marks, tracks and stores; every later header write keeps the
// working; the lane's next time taken another way drops it.
#include "capture_file/avi_handler.h"
#include "capture_file/demo_heat.h"
#include "capture_file/lane_working.h"
#include "race_timing/file_player.h"
#include "race_timing/race_session.h"
#include "support/run_program.h"
#include "support/test_env.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

using qmtest::Qmtool;
using qmtest::Run_Result;

// Each test gets a freshly generated 4-lane, 3-second heat of seed 19 in its own temporary folder,
// with the generator's truth kept beside it. The options stay in o so tests can rebuild the same
// clock.
class Bow_Working_Test : public qmtest::Test {
 protected:
  qm::Demo_Options o;
  qm::Demo_Truth truth;
  QString path;
  void SetUp() override {
    qmtest::Test::SetUp();
    o.lanes = 4;
    o.seconds = 3;
    o.seed = 19;
    path = Tmp("Demo_Heat1_0001.kv2");
    truth = qm::Make_Demo_Heat(path, o);
  }
  // Returns the truth bow point at a field. If there is none, it records a non-fatal failure and
  // hands back the first point, so the test runs on and reports the failure.
  const qm::Demo_Bow_Point& Bow(const qm::Demo_Lane_Truth& l, int32_t field) const {
    for (const qm::Demo_Bow_Point& b : l.bow)
      if (b.field == field) return b;
    ADD_FAILURE() << "no truth for field " << field;
    return l.bow.front();
  }
  // Builds a mark in the form qmtool takes, field:x,y with three decimals. Mark(72, 431.5, 90.5)
  // gives "72:431.500,90.500".
  static QString Mark(int32_t field, double x, double y) {
    return QStringLiteral("%1:%2,%3").arg(field).arg(x, 0, 'f', 3).arg(y, 0, 'f', 3);
  }
  // Runs qmtool results --json on every call, so the row reflects what the file holds at that
  // moment. Lanes are matched as strings. A lane with no row yields an empty object, for which
  // contains("working") is false.
  QJsonObject Row_Of_Lane(int lane) {
    const Run_Result r = Qmtool({"results", path, "--json"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    for (const auto& v : QJsonDocument::fromJson(r.out).object()["rows"].toArray())
      if (v.toObject()["lane"].toString() == QString::number(lane)) return v.toObject();
    return {};
  }
};

TEST_F(Bow_Working_Test, BowTimeKeepsItsWorkingThroughLaterWritesUntilTheLaneIsRetimed) {
  const qm::Demo_Lane_Truth& a = truth.lanes[0];
  const qm::Demo_Lane_Truth& b = truth.lanes[1];
  // The mark is the truth bow in the field before the crossing, the accuracy test's "before" mark.
  const qm::Demo_Bow_Point& mark = Bow(a, a.field - 1);
  Run_Result r = Qmtool({"set-result", path, "--lane", QString::number(a.lane), "--bow",
                         Mark(mark.field, mark.x, mark.y), "--json"});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  const QJsonObject printed = QJsonDocument::fromJson(r.out).object();
  EXPECT_EQ(printed["method"].toString(), "fit");
  EXPECT_NEAR(printed["time_ms"].toInt(), a.crossing_ms, 5);
  EXPECT_GE(printed["fields"].toArray().size(), 6);
  EXPECT_EQ(printed["positions"].toArray().size(), printed["fields"].toArray().size());
  // The expected speed is the truth bow's x travel from field-1 to field+1 over 40 ms, which is
  // two field steps of 20 ms at 50 fields a second. A 10 px travel gives 0.25 px/ms, checked to
  // within 0.03.
  EXPECT_NEAR(printed["speed_px_per_ms"].toDouble(), (Bow(a, a.field + 1).x - mark.x) / 40.0, 0.03);
  EXPECT_LT(printed["residual_px"].toDouble(), 1.0);

  QJsonObject row = Row_Of_Lane(a.lane);
  EXPECT_EQ(row["time_ms"].toInt(), printed["time_ms"].toInt());
  // The stored goal field is the truth field, not the field that was marked.
  EXPECT_EQ(row["goal_field"].toInt(), a.field);
  // The working in the results must equal the printed working key for key.
  EXPECT_EQ(row["working"].toObject(), printed);

  // A start correction, another lane timed and the header written back by a
  // fresh object: the working is still there, as it was.
  ASSERT_EQ(Qmtool({"correction", path, "--set", "-250"}).status, 0);
  // Lane b is timed by field, so it must get no working of its own.
  ASSERT_EQ(Qmtool({"set-result", path, "--lane", QString::number(b.lane), "--field",
                    QString::number(b.field)})
                .status,
            0);
  {
    // A separate handler changes only the heat comment and writes the header. The working has to
    // survive a write by code that never touched it.
    qm::cls_AVI_handler f;
    ASSERT_TRUE(f.Open_File(path));
    f.XML_header().Set_Heat_comment(1, QStringLiteral("Round trip"));
    ASSERT_TRUE(f.Write_XML_header());
    f.Close_File();
  }
  row = Row_Of_Lane(a.lane);
  EXPECT_EQ(row["time_ms"].toInt(), printed["time_ms"].toInt());
  EXPECT_EQ(row["working"].toObject(), printed);
  EXPECT_FALSE(Row_Of_Lane(b.lane).contains("working"));

  // The lane timed again at a field: its working goes, in the file too.
  ASSERT_EQ(Qmtool({"set-result", path, "--lane", QString::number(a.lane), "--field",
                    QString::number(a.field), "--yes"})
                .status,
            0);
  // Retiming lane a at a field, confirmed with --yes, must drop its working.
  row = Row_Of_Lane(a.lane);
  EXPECT_FALSE(row.contains("working"));
  qm::cls_AVI_handler f;
  ASSERT_TRUE(f.Open_File(path));
  // The raw header XML is checked as well, so the working is gone from the file and not merely
  // hidden by results.
  EXPECT_FALSE(f.XML_header().XML_string().contains(QStringLiteral("<lane_working ")));
  Expect_No_Reports();
}

// The expected time interpolates between the two marked fields' instants by where goal_x falls
// between their x values. With tp=1000, tq=1020, p.x=400, q.x=410 and goal_x=404, it is 1000 + 20
// × 0.4 = 1008.
TEST_F(Bow_Working_Test, BetweenInterpolatesLinearlyAndStatusClearsTheWorking) {
  const qm::Demo_Lane_Truth& l = truth.lanes[2];
  const qm::Demo_Bow_Point& p = Bow(l, l.field - 1);
  const qm::Demo_Bow_Point& q = Bow(l, l.field);
  const qm::Demo_Clock clock = qm::Make_Demo_Clock(o);
  const double tp = clock.Field_Instant(p.field), tq = clock.Field_Instant(q.field);
  const int32_t expected =
      static_cast<int32_t>(std::lround(tp + (tq - tp) * (truth.goal_x - p.x) / (q.x - p.x)));
  const Run_Result r = Qmtool({"set-result", path, "--lane", QString::number(l.lane), "--between",
                               Mark(p.field, p.x, p.y), Mark(q.field, q.x, q.y)});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  QJsonObject row = Row_Of_Lane(l.lane);
  EXPECT_EQ(row["time_ms"].toInt(), expected);
  EXPECT_EQ(row["working"].toObject()["method"].toString(), "between");
  // A between working lists exactly the two marked fields.
  EXPECT_EQ(row["working"].toObject()["fields"].toArray(), (QJsonArray{p.field, q.field}));

  // Setting a status also clears the lane's working.
  ASSERT_EQ(
      Qmtool({"set-result", path, "--lane", QString::number(l.lane), "--status", "DNF", "--yes"})
          .status,
      0);
  row = Row_Of_Lane(l.lane);
  EXPECT_EQ(row["time"].toString(), "DNF");
  EXPECT_FALSE(row.contains("working"));
}

// A bow that cannot be timed stores nothing and says why.
TEST_F(Bow_Working_Test, UntrackableMarksStoreNothingAndSayWhy) {
  const qm::Demo_Lane_Truth& l = truth.lanes[0];
  const qm::Demo_Bow_Point& bow = Bow(l, l.field);
  // With 50 fields a second this is the film's last field: 150 for 3 seconds. No later fields are
  // left to track from it.
  const int32_t last = 2 * o.seconds * 25;
  struct Case {
    const char* name;
    QStringList args;
    const char* message;
  };
  const QString lane = QString::number(l.lane);
  // Each case must exit with status 1 and name its cause in the error text. Lane 8 does not exist
  // in this 4-lane heat. The between marks are one field apart and 5 px further right.
  const Case cases[] = {
      {"still water",
       {"--lane", lane, "--bow", Mark(l.field, 40, bow.y)},
       "never meets the goal line"},
      {"end of the film", {"--lane", lane, "--bow", Mark(last, bow.x, bow.y)}, "Too few fields"},
      {"outside the lane",
       {"--lane", lane, "--bow", Mark(l.field, bow.x, bow.y + 2 * 80)},
       "lane's band"},
      {"no such lane", {"--lane", "8", "--bow", Mark(l.field, bow.x, bow.y)}, "not in this heat"},
      {"same side",
       {"--lane", lane, "--between", Mark(l.field, bow.x, bow.y),
        Mark(l.field + 1, bow.x + 5, bow.y)},
       "same side of the goal line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Run_Result r = Qmtool(QStringList{"set-result", path} + c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
  }
  // After all the failures the heat must have no result rows at all, so no failed command stored a
  // time.
  const Run_Result r = Qmtool({"results", path, "--json"});
  EXPECT_TRUE(QJsonDocument::fromJson(r.out).object()["rows"].toArray().isEmpty())
      << r.out.toStdString();
}

// The offer waits for its own lane's timing command; another lane's command
// drops it and is timed at its field as ever.
TEST_F(Bow_Working_Test, OfferIsTakenOnlyByItsOwnLanesCommand) {
  // Drives the race session in-process with a made-up working, without qmtool.
  qm::cls_AVI_handler file;
  qm::Race_Session race;
  qm::File_Player player(file);
  ASSERT_TRUE(qm::Open_For_Timing(path, file, race, player));
  const qm::Demo_Lane_Truth& a = truth.lanes[0];
  const qm::Demo_Lane_Truth& b = truth.lanes[1];
  qm::Lane_Working w;
  w.method = QStringLiteral("fit");
  w.time_ms = a.crossing_ms;
  w.points = {{a.field, a.crossing_ms + 3, 431.0, 90.5}};
  const qm::Demo_Clock clock = qm::Make_Demo_Clock(o);

  // The offer is for lane a, but lane b is timed. The offer must be dropped, and b is timed at the
  // field on show.
  race.Offer_Bow(static_cast<int16_t>(a.lane), w, a.field);
  player.Show_Field(b.field);
  ASSERT_TRUE(race.Attach_Time(static_cast<int16_t>(b.lane), 0, false));
  EXPECT_FALSE(race.bow_offer.has_value());
  EXPECT_EQ(race.arrays.all[static_cast<size_t>(b.lane)].time, clock.Field_Instant(b.field));
  EXPECT_FALSE(race.Working_Of_Lane(static_cast<int16_t>(b.lane)));

  race.Offer_Bow(static_cast<int16_t>(a.lane), w, a.field);
  player.Show_Field(a.field + 3);  // the field on show does not matter
  ASSERT_TRUE(race.Attach_Time(static_cast<int16_t>(a.lane), 0, false));
  // Lane a takes the offered time and field, whatever field is on show.
  EXPECT_EQ(race.arrays.all[static_cast<size_t>(a.lane)].time, a.crossing_ms);
  EXPECT_EQ(race.arrays.all[static_cast<size_t>(a.lane)].goal_field, a.field);
  EXPECT_EQ(race.Working_Of_Lane(static_cast<int16_t>(a.lane)), w);
  // Only a and b are timed, and rows are ranked by time, so a's row is the first or the second.
  EXPECT_TRUE(race.rows.rows[0].worked || race.rows.rows[1].worked);
  Expect_No_Reports();
}

}  // namespace
