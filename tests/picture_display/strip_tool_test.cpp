// qmtool strip in its own process: the PNG, the columns' fields and times
// against qmtool fields, the lane bands against the demo heat's lanes, and
// its usage errors.
#include "capture_file/demo_heat.h"
#include "support/run_program.h"
#include "support/test_env.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using Strip_Tool = qmtest::Test;

// A two-second demo heat is written. Then strip renders fields 20 to 60, both ends included, at
// two columns per field to a PNG, and prints its column and lane data as JSON.
TEST_F(Strip_Tool, Columns_Carry_The_Fields_And_Times_Of_Qmtool_Fields) {
  qm::Demo_Options o;
  o.seconds = 2;
  const QString heat = Tmp("demo.kv2");
  const qm::Demo_Truth truth = qm::Make_Demo_Heat(heat, o);
  const QString png = Tmp("strip.png");
  const qmtest::Run_Result r = qmtest::Qmtool(
      {QStringLiteral("strip"), heat, QStringLiteral("-o"), png, QStringLiteral("--from"),
       QStringLiteral("20"), QStringLiteral("--to"), QStringLiteral("60"),
       QStringLiteral("--slice"), QStringLiteral("2"), QStringLiteral("--json")});
  // A nonzero status stops the test at once and shows the tool's stderr.
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  // 41 fields of 2 columns; the goal line runs from y 42 to 556.
  EXPECT_EQ(QImage(png).size(), QSize(82, 514));

  // qmtool fields over the same inclusive range gives the 41 reference fields that the strip
  // columns are checked against.
  const qmtest::Run_Result f = qmtest::Qmtool(
      {QStringLiteral("fields"), heat, QStringLiteral("--from"), QStringLiteral("20"),
       QStringLiteral("--to"), QStringLiteral("60"), QStringLiteral("--json")});
  ASSERT_EQ(f.status, 0);
  const QJsonArray fields = QJsonDocument::fromJson(f.out).array();
  ASSERT_EQ(fields.size(), 41);
  const QJsonObject doc = QJsonDocument::fromJson(r.out).object();
  const QJsonArray columns = doc.value(QStringLiteral("columns")).toArray();
  // With --slice 2 each field yields two columns, so there are 82, and column x belongs to field x
  // / 2. For example, columns 6 and 7 both map to the field at index 3.
  ASSERT_EQ(columns.size(), 82);
  for (int x = 0; x < columns.size(); ++x) {
    const QJsonObject c = columns.at(x).toObject();
    const QJsonObject want = fields.at(x / 2).toObject();
    EXPECT_EQ(c.value(QStringLiteral("x")).toInt(), x);
    EXPECT_EQ(c.value(QStringLiteral("field")).toInt(),
              want.value(QStringLiteral("field")).toInt());
    // time_ms is compared as a raw JSON value against the Multi_TimeStamp that qmtool fields
    // reports for the same field.
    EXPECT_EQ(c.value(QStringLiteral("time_ms")), want.value(QStringLiteral("Multi_TimeStamp")))
        << x;
  }
  // One band per lane, in order down the line, each holding its lane's
  // centre row (the line starts at y 42).
  const QJsonArray lanes = doc.value(QStringLiteral("lanes")).toArray();
  // The demo heat has six lanes, so the tool must report six bands, numbered from 1.
  ASSERT_EQ(lanes.size(), 6);
  for (int i = 0; i < lanes.size(); ++i) {
    const QJsonObject l = lanes.at(i).toObject();
    EXPECT_EQ(l.value(QStringLiteral("lane")).toInt(), i + 1);
    // lane_center_y counts rows of the whole picture, while the band rows start at the goal line's
    // top, hence the subtraction of 42. Each band must satisfy y0 <= centre < y1.
    const int centre = truth.lane_center_y.at(static_cast<size_t>(i)) - 42;
    EXPECT_LE(l.value(QStringLiteral("y0")).toInt(), centre);
    EXPECT_GT(l.value(QStringLiteral("y1")).toInt(), centre);
    // Bands abut, each y0 equal to the previous y1, so no row lies between two lanes.
    if (i > 0) {
      EXPECT_EQ(l.value(QStringLiteral("y0")),
                lanes.at(i - 1).toObject().value(QStringLiteral("y1")));
    }
  }

  // Usage errors.
  for (const QStringList& bad : {QStringList{QStringLiteral("strip"), heat},
                                 QStringList{QStringLiteral("strip"), heat, QStringLiteral("-o"),
                                             png, QStringLiteral("--slice"), QStringLiteral("9")},
                                 QStringList{QStringLiteral("strip"), heat, QStringLiteral("-o"),
                                             png, QStringLiteral("--stream"), QStringLiteral("2")},
                                 QStringList{QStringLiteral("strip"), heat, QStringLiteral("-o"),
                                             png, QStringLiteral("--from"), QStringLiteral("x")}})
    EXPECT_EQ(qmtest::Qmtool(bad).status, 2) << bad.join(' ').toStdString();
}

}  // namespace
