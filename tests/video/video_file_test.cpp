// Camera video files (MP4, MOV, MKV) as capture files: every picture timed
// from the stamp the writer stored, pictures decoded from the nearest key
// frame through a bounded cache, and the race data beside the file.
#include "capture_file/video_file.h"
#include "capture_file/avi_handler.h"
#include "capture_file/xml_header.h"
#include "fixtures/video_fixtures.h"
#include "picture_display/field_render.h"
#include "picture_display/finish_strip.h"
#include "picture_display/picture_surface.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/media_file.h"
#include "race_timing/file_player.h"
#include "race_timing/race_session.h"
#include "support/fault_sweep.h"
#include "support/run_program.h"
#include "support/test_env.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <algorithm>
#include <cstdlib>

namespace qmtest {
namespace {

// Local time of day of a UTC instant, the way the operator's clock reads it.
int32_t Local_Time_Of_Day(const QDateTime& utc) {
  return utc.toLocalTime().time().msecsSinceStartOfDay();
}

struct Stamp_Case {
  const char* name;
  const char* file;
  qmfix::Video_Recipe recipe;
  // The first picture's local time of day the file gives, none when absent.
  std::optional<QDateTime> first_utc = std::nullopt;
  // What the clock check must find in the stamps written: the gaps' sizes
  // in file order, and the repeated stamps.
  std::vector<int> gaps_ms = {};
  int repeats = 0;
};

qmfix::Video_Recipe Recipe(const char* codec, int tb_num, int tb_den, int rate_num, int rate_den,
                           std::vector<int64_t> stamps, bool interlaced = false,
                           const char* created = "") {
  qmfix::Video_Recipe s;
  s.codec = QString::fromLatin1(codec);
  s.tb_num = tb_num;
  s.tb_den = tb_den;
  s.rate_num = rate_num;
  s.rate_den = rate_den;
  s.stamps = std::move(stamps);
  s.interlaced = interlaced;
  s.creation_time = QString::fromLatin1(created);
  return s;
}

std::vector<int64_t> Without(std::vector<int64_t> s, std::vector<int64_t> dropped) {
  s.erase(std::remove_if(s.begin(), s.end(),
                         [&](int64_t v) {
                           return std::find(dropped.begin(), dropped.end(), v) != dropped.end();
                         }),
          s.end());
  return s;
}

std::vector<int64_t> Variable_90k() {
  // 40 ms give or take a few, as a camera with a wandering clock writes.
  const int64_t steps[] = {3600, 3690, 3510, 3603, 3597, 4500, 2700, 3600, 3601, 3599};
  std::vector<int64_t> s{900};
  for (int i = 0; i < 24; ++i) s.push_back(s.back() + steps[i % 10]);
  return s;
}

std::vector<int64_t> With_Repeat() {
  std::vector<int64_t> s = qmfix::Stamps(12);
  s.insert(s.begin() + 5, 4);  // picture 6 carries picture 5's stamp again
  return s;
}

std::vector<int64_t> Ntsc_Rate(int n) {
  std::vector<int64_t> s;
  for (int i = 0; i < n; ++i) s.push_back(1001 * i);
  return s;
}

const QDateTime Created_Whole(QDate(2026, 5, 1), QTime(9, 30, 12), QTimeZone::utc());
const QDateTime Created_Fine(QDate(2026, 5, 1), QTime(23, 59, 58, 346), QTimeZone::utc());

const Stamp_Case Stamp_Cases[] = {
    {"h264_25_constant_mp4", "a.mp4", Recipe("libx264", 1, 25, 25, 1, qmfix::Stamps(30)),
     std::nullopt},
    {"h264_50_created_mp4", "b.mp4",
     Recipe("libx264", 1, 50, 50, 1, qmfix::Stamps(40), false, "2026-05-01T09:30:12Z"),
     Created_Whole},
    {"mjpeg_120_created_mkv", "c.mkv",
     Recipe("mjpeg", 1, 120, 120, 1, qmfix::Stamps(60), false, "2026-05-01T23:59:58.345678Z"),
     Created_Fine},
    {"h264_variable_rate_mp4", "d.mp4", Recipe("libx264", 1, 90000, 25, 1, Variable_90k()),
     std::nullopt},
    {"h264_dropped_frames_mkv",
     "e.mkv",
     Recipe("libx264", 1, 50, 50, 1, Without(qmfix::Stamps(40), {7, 8, 20})),
     std::nullopt,
     {60, 40}},
    {"mjpeg_repeated_stamp_mkv",
     "f.mkv",
     Recipe("mjpeg", 1, 25, 25, 1, With_Repeat()),
     std::nullopt,
     {},
     1},
    {"h264_interlaced_25_mkv", "g.mkv", Recipe("libx264", 1, 25, 25, 1, qmfix::Stamps(20), true),
     std::nullopt},
    {"mjpeg_interlaced_ntsc_mov", "h.mov",
     Recipe("mjpeg", 1, 30000, 30000, 1001, Ntsc_Rate(16), true), std::nullopt},
};

class Video_Stamps_Test : public Test, public ::testing::WithParamInterface<Stamp_Case> {};

// qmtool fields gives each picture its time from the stamp the writer
// stored, never a picture number times a rate; the first picture's time of
// day comes from the container where it has one.
TEST_P(Video_Stamps_Test, FieldsCarryTheirOwnStamps) {
  const Stamp_Case& c = GetParam();
  const QString path = Tmp(QString::fromLatin1(c.file));
  const qm::Media_Written w = qmfix::Make_Video(path, c.recipe);
  ASSERT_EQ(w.pts.size(), c.recipe.stamps.size());
  const std::vector<int32_t> expected = qmfix::Expected_Picture_Ms(w, c.recipe.interlaced);

  const Run_Result r = Qmtool({"fields", path, "--json"});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  const QJsonArray rows = QJsonDocument::fromJson(r.out).array();
  ASSERT_EQ(rows.size(), static_cast<qsizetype>(expected.size()));
  const int64_t first = *std::min_element(w.pts.begin(), w.pts.end());
  const int32_t tod0 = c.first_utc ? Local_Time_Of_Day(*c.first_utc) : 0;
  for (qsizetype i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i + 1);
    const QJsonObject row = rows[i].toObject();
    EXPECT_EQ(row["field"].toInt(), i + 1);
    EXPECT_EQ(row["Multi_TimeStamp"].toInt(), expected[static_cast<size_t>(i)]);
    EXPECT_EQ(row["Frame_time"].toInt(), tod0 + expected[static_cast<size_t>(i)]);
    const size_t frame = c.recipe.interlaced ? static_cast<size_t>(i / 2) : static_cast<size_t>(i);
    EXPECT_EQ(row["eff_frameno"].toInt(), static_cast<int>(frame) + 1);
    const int64_t rel = w.pts[frame] - first;
    const int64_t us =
        (2 * rel * 1000000 * w.time_base_num + w.time_base_den) / (2 * w.time_base_den);
    EXPECT_EQ(row["stamp_us"].toInteger(), us);
  }

  const Run_Result info = Qmtool({"info", path, "--json"});
  ASSERT_EQ(info.status, 0) << info.err.toStdString();
  const QJsonObject o = QJsonDocument::fromJson(info.out).object();
  EXPECT_EQ(o["Progressive"].toBool(), !c.recipe.interlaced);
  EXPECT_EQ(o["num_frames"].toInt(), static_cast<int>(c.recipe.stamps.size()));
  EXPECT_EQ(o["Width"].toInt(), c.recipe.width);
  EXPECT_EQ(o["First_frame_time_of_day"].isNull(), !c.first_utc.has_value());
  // The clock check reads the same stamps: only the gaps and repeats made.
  const QJsonObject clock = o["clock"].toObject();
  EXPECT_EQ(clock["gaps"].toInt(), static_cast<int>(c.gaps_ms.size()));
  EXPECT_EQ(clock["repeats"].toInt(), c.repeats);
  EXPECT_EQ(clock["backwards"].toInt(), 0);
  std::vector<int> gaps;
  for (const QJsonValue e : clock["list"].toArray())
    if (e.toObject()["kind"].toString() == QLatin1String("gap"))
      gaps.push_back(e.toObject()["size_ms"].toInt());
  EXPECT_EQ(gaps, c.gaps_ms);
  // Opening reads; nothing is written beside the file until something is stored.
  EXPECT_FALSE(QFile::exists(qm::Video_Header_Path(path)));
}

INSTANTIATE_TEST_SUITE_P(Files, Video_Stamps_Test, ::testing::ValuesIn(Stamp_Cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The stamp arithmetic on its own, where rounding shows: 1/90000 ticks that
// land on half a millisecond, the second field of a frame whose packet has
// no duration (half the nominal frame), and stamps beyond 32-bit ms.
TEST(Video_Timing, RoundsOnceFromTheExactStamp) {
  qm::Video_Stamps s;
  s.time_base_num = 1;
  s.time_base_den = 90000;
  s.pts = {1000, 1045, 1089, 1000 + 90000 * 3 + 44};
  s.duration = {0, 0, 0, 0};
  const qm::Video_Timing t = qm::Time_Video_Pictures(s);
  EXPECT_EQ(t.picture_ms, (std::vector<int32_t>{0, 1, 1, 3000}));  // 0.5 up, 0.989 up, 3000.489
  EXPECT_EQ(t.frame_us, (std::vector<int64_t>{0, 500, 989, 3000489}));

  s.time_base_den = 30000;
  s.rate_num = 30000;
  s.rate_den = 1001;
  s.interlaced = true;
  s.pts = {0, 1001, 2002};
  s.duration = {1001, 0, 0};
  // 33.3667 ms a frame: fields at 0, 16.683, 33.367, 50.05, 66.733, 83.417.
  EXPECT_EQ(qm::Time_Video_Pictures(s).picture_ms, (std::vector<int32_t>{0, 17, 33, 50, 67, 83}));
  EXPECT_EQ(qm::Time_Video_Pictures(s).frame_ms, 33);

  s.interlaced = false;
  s.time_base_den = 1000;
  s.pts = {0, int64_t{1} << 33};
  s.duration = {0, 0};
  EXPECT_THROW(qm::Time_Video_Pictures(s), qm::Failure);
}

TEST(Video_Timing, FirstFrameTimeOfDayFromTheContainersText) {
  struct Case {
    const char* text;
    std::optional<QDateTime> utc;
  };
  const Case cases[] = {
      {"2026-05-01T09:30:12.000000Z",
       QDateTime(QDate(2026, 5, 1), QTime(9, 30, 12), QTimeZone::utc())},
      {"2026-05-01T09:30:12.3456Z",
       QDateTime(QDate(2026, 5, 1), QTime(9, 30, 12, 346), QTimeZone::utc())},
      {"2026-05-01T09:30:12.9996Z",
       QDateTime(QDate(2026, 5, 1), QTime(9, 30, 13), QTimeZone::utc())},
      {"2026-05-01 09:30:12+02:00",
       QDateTime(QDate(2026, 5, 1), QTime(7, 30, 12), QTimeZone::utc())},
      {"2026-05-01T09:30:12.5-0130",
       QDateTime(QDate(2026, 5, 1), QTime(11, 0, 12, 500), QTimeZone::utc())},
      {"", std::nullopt},
      {"yesterday", std::nullopt},
      {"2026-13-01T09:30:12Z", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<int32_t> got = qm::First_Frame_Time_Of_Day(QString::fromLatin1(c.text));
    ASSERT_EQ(got.has_value(), c.utc.has_value());
    if (c.utc) {
      EXPECT_EQ(*got, Local_Time_Of_Day(*c.utc));
    }
  }
}

// --- Pictures ------------------------------------------------------------------

int Centre_Grey(const qm::Bgr24_View& v) {
  const uint8_t* p = v.Row(v.height / 2) + (v.width / 2) * 3;
  return p[1];
}

class Video_Picture_Test : public Test {
 protected:
  void SetUp() override {
    Test::SetUp();
    path = Tmp("gop.mp4");
    qmfix::Video_Recipe s = Recipe("libx264", 1, 50, 50, 1, qmfix::Stamps(60));
    s.gop = 12;
    qmfix::Make_Video(path, s);
  }
  QString path;
};

// Any order of requests shows the picture asked for: forward, backward,
// jumps across groups of pictures, the last picture.
TEST_F(Video_Picture_Test, EveryRequestShowsItsOwnPicture) {
  qm::Media_Reader r;
  QString why;
  ASSERT_TRUE(r.Open(path, why)) << why.toStdString();
  ASSERT_EQ(r.Info().pictures.size(), 60u);
  std::vector<uint8_t> buf(160 * 3 * 128);
  const qm::Bgr24_View v{buf.data(), 160, 128, 160 * 3};
  for (int k : {0, 1, 2, 11, 12, 5, 4, 3, 59, 58, 30, 29, 13, 0, 40}) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(r.Picture(k, v));
    EXPECT_NEAR(Centre_Grey(v), qmfix::Video_Level(k), 6);
  }
  EXPECT_FALSE(r.Picture(60, v));
  EXPECT_FALSE(r.Picture(-1, v));
}

// Once a group of pictures has been stepped through, stepping back costs no
// decode at all; a jump decodes at most its own group (plus the pictures the
// decoder holds back for reordering); the cache never outgrows its size.
TEST_F(Video_Picture_Test, StepsAndJumpsCostAtMostTheirGroup) {
  const int64_t one = 160 * 128 * 3 / 2;  // a decoded picture, 4:2:0
  qm::Media_Reader r(40 * one);
  QString why;
  ASSERT_TRUE(r.Open(path, why)) << why.toStdString();
  std::vector<uint8_t> buf(160 * 3 * 128);
  const qm::Bgr24_View v{buf.data(), 160, 128, 160 * 3};

  ASSERT_TRUE(r.Picture(24, v));  // a key frame: group 24 .. 35
  for (int k = 25; k <= 35; ++k) {
    const int64_t before = r.Decodes();
    ASSERT_TRUE(r.Picture(k, v));
    EXPECT_LE(r.Decodes() - before, 3) << k;
  }
  EXPECT_LE(r.Seeks(), 1);
  const int64_t decoded = r.Decodes();
  for (int k = 35; k >= 24; --k) ASSERT_TRUE(r.Picture(k, v));
  EXPECT_EQ(r.Decodes(), decoded);  // all from the cache

  const int64_t before_jump = r.Decodes();
  ASSERT_TRUE(r.Picture(47, v));  // last of group 36 .. 47
  EXPECT_LE(r.Decodes() - before_jump, 12 + 3);
  EXPECT_NEAR(Centre_Grey(v), qmfix::Video_Level(47), 6);

  for (int k = 0; k < 60; ++k) ASSERT_TRUE(r.Picture(k, v));
  EXPECT_LE(r.Cached_Bytes(), 40 * one + 2 * one);
  EXPECT_LE(r.Cached_Pictures(), 42);
}

// The field display shows a progressive picture whole, scaled into the box,
// and an interlaced frame's fields apart, as DV fields are shown.
TEST_F(Video_Picture_Test, DisplayShowsProgressivePicturesWholeAndInterlacedFieldsApart) {
  qm::cls_AVI_handler file;
  ASSERT_TRUE(file.Open_File(path));
  EXPECT_TRUE(file.Progressive());
  EXPECT_EQ(file.Num_fields(), 60);
  qm::Field_Renderer renderer(file, 1);
  qm::Picture_Surface box(720, 576);
  for (int f : {1, 2, 33, 32, 60}) {
    renderer.Draw_field_3(f, box, 0, 1, false);
    const QRgb c = box.Image().pixel(360, 288);
    EXPECT_NEAR(qGreen(c), qmfix::Video_Level(f - 1), 6) << f;
  }

  const QString inter = Tmp("inter.mkv");
  qmfix::Make_Video(inter, Recipe("mjpeg", 1, 25, 25, 1, qmfix::Stamps(4), true));
  qm::cls_AVI_handler ifile;
  ASSERT_TRUE(ifile.Open_File(inter));
  EXPECT_FALSE(ifile.Progressive());
  ASSERT_EQ(ifile.Num_fields(), 8);
  qm::Field_Renderer ir(ifile, 1);
  for (int f = 1; f <= 8; ++f) {
    ir.Draw_field_3(f, box, 0, 1, false);
    const int frame = (f - 1) / 2;
    // Field 1 holds the even lines (level), field 2 the odd lines (level + step).
    const int want = qmfix::Video_Level(frame) + (f % 2 == 0 ? qmfix::Field_Step : 0);
    EXPECT_NEAR(qGreen(box.Image().pixel(360, 288)), want, 8) << f;
  }
  Expect_No_Reports();
}

// Pictures up to 3840 x 2160 open and show scaled into the box; larger ones
// are refused with the reason.
TEST_F(Video_Picture_Test, LargestPicturesShowScaledAndLargerAreRefused) {
  const QString big = Tmp("uhd.mkv");
  qmfix::Video_Recipe s = Recipe("mjpeg", 1, 25, 25, 1, qmfix::Stamps(2));
  s.width = 3840;
  s.height = 2160;
  qmfix::Make_Video(big, s);
  qm::cls_AVI_handler file;
  ASSERT_TRUE(file.Open_File(big));
  EXPECT_EQ(file.Width(), 3840);
  EXPECT_EQ(file.Height(), 2160);
  qm::Field_Renderer renderer(file, 1);
  qm::Picture_Surface box(720, 405);
  renderer.Draw_field_3(2, box, 0, 1, false);
  EXPECT_NEAR(qGreen(box.Image().pixel(700, 400)), qmfix::Video_Level(1), 6);

  const QString bigger = Tmp("bigger.mkv");
  s.width = 4096;
  qmfix::Make_Video(bigger, s);
  qm::cls_AVI_handler refused;
  EXPECT_FALSE(refused.Open_File(bigger));
  const QStringList said = dialogs.Texts();
  ASSERT_FALSE(said.isEmpty());
  EXPECT_TRUE(said.back().contains(QStringLiteral("at most 3840 x 2160")))
      << said.back().toStdString();
}

// A file named as a video that holds none is refused with its reason, and
// nothing is written beside it.
TEST_F(Video_Picture_Test, NoVideoInsideIsRefusedWithTheReason) {
  const QString junk = Tmp("clip.mov");
  QFile f(junk);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(4000, '\x01'));
  f.close();
  qm::cls_AVI_handler h;
  EXPECT_FALSE(h.Open_File(junk));
  EXPECT_FALSE(h.File_open());
  const QStringList said = dialogs.Texts();
  ASSERT_EQ(said.size(), 1);
  EXPECT_TRUE(said[0].contains(QStringLiteral("The file cannot be read as a video file")))
      << said[0].toStdString();
  EXPECT_FALSE(QFile::exists(qm::Video_Header_Path(junk)));
}

// --- Race data beside the file ----------------------------------------------------

class Video_Race_Data_Test : public Test {
 protected:
  void SetUp() override {
    Test::SetUp();
    path = Tmp("heat.mkv");
    written = qmfix::Make_Video(path, Recipe("libx264", 1, 1000, 50, 1, Variable_Ms()));
    // Lanes and markers, as the operator places them; the first write
    // creates the header file.
    qm::cls_AVI_handler h;
    ASSERT_TRUE(h.Open_File(path));
    qm::Cls_XML_header& x = h.XML_header();
    x.Set_Num_Lanes(3);
    for (int lane = 1; lane <= 3; ++lane) x.Lane_pos(lane, 80, 20 + 30 * lane);
    x.Set_Goalline(80, 10, 80, 120);
    x.Set_Event_name(QStringLiteral("Video regatta"));
    ASSERT_TRUE(h.Write_XML_header());
    ASSERT_TRUE(QFile::exists(qm::Video_Header_Path(path)));
  }
  static std::vector<int64_t> Variable_Ms() {
    std::vector<int64_t> s{0};
    for (int i = 1; i < 30; ++i) s.push_back(s.back() + (i % 3 == 0 ? 23 : 19));
    return s;
  }
  QString path;
  qm::Media_Written written;
};

// A lane timed on a picture stores that picture's stamp time in the file
// beside the video, and a fresh open reads it back with the goal field.
TEST_F(Video_Race_Data_Test, LaneTimedLandsInTheHeaderFileAndSurvivesReopen) {
  const std::vector<int32_t> ms = qmfix::Expected_Picture_Ms(written, false);
  {
    qm::cls_AVI_handler file;
    qm::Race_Session race;
    qm::File_Player player(file);
    ASSERT_TRUE(qm::Open_For_Timing(path, file, race, player));
    player.Show_Field(17);
    ASSERT_TRUE(race.Attach_Time(2, 0, false));
    player.Show_Field(22);
    ASSERT_TRUE(race.Attach_Time(1, 0, false));
    ASSERT_EQ(race.rows.filled, 2);
    EXPECT_EQ(race.rows.rows[0].lane, QStringLiteral("2"));
  }
  qm::cls_AVI_handler again;
  ASSERT_TRUE(again.Open_File(path));
  EXPECT_EQ(again.Event_name(), QStringLiteral("Video regatta"));
  EXPECT_EQ(again.Heat_time(1, 2), ms[16]);
  EXPECT_EQ(again.Heat_Goalfield(1, 2), 17);
  EXPECT_EQ(again.Heat_time(1, 1), ms[21]);
  // The video itself is untouched by every write.
  const Run_Result r = Qmtool({"results", path, "--json"});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  const QJsonArray rows = QJsonDocument::fromJson(r.out).object()["rows"].toArray();
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].toObject()["time_ms"].toInt(), ms[16]);
  Expect_No_Reports();
}

// "Set Heat start" on a picture makes times count from that picture.
TEST_F(Video_Race_Data_Test, HeatStartSetOnAPictureCountsFromIt) {
  const std::vector<int32_t> ms = qmfix::Expected_Picture_Ms(written, false);
  qm::cls_AVI_handler file;
  qm::Race_Session race;
  qm::File_Player player(file);
  ASSERT_TRUE(qm::Open_For_Timing(path, file, race, player));
  player.Show_Field(5);
  race.Set_Heat_start();
  player.Show_Field(20);
  EXPECT_EQ(file.Multi_TimeStamp(1), ms[19] - ms[4]);
  ASSERT_TRUE(race.Attach_Time(3, 0, false));
  qm::cls_AVI_handler again;
  ASSERT_TRUE(again.Open_File(path));
  EXPECT_EQ(again.Heat_time(1, 3), ms[19] - ms[4]);
  Expect_No_Reports();
}

// The finish strip takes each progressive picture whole, as one column, at
// the time of its own stamp.
TEST_F(Video_Race_Data_Test, FinishStripHasAColumnAndTheStampTimeForEveryPicture) {
  const std::vector<int32_t> ms = qmfix::Expected_Picture_Ms(written, false);
  qm::Finish_Strip strip;
  qm::Strip_Options o;
  o.path = path;
  o.goal_line = {80, 10, 80, 120};
  o.box_width = 160;
  ASSERT_TRUE(strip.Start(o));
  strip.Wait();
  ASSERT_EQ(strip.Field_Count(), 30);
  const QImage img = strip.Image(0, strip.Columns());
  for (int32_t p = 1; p <= 30; ++p) {
    SCOPED_TRACE(p);
    ASSERT_TRUE(strip.Field_Time(p).has_value());
    EXPECT_EQ(*strip.Field_Time(p), ms[static_cast<size_t>(p - 1)]);
    EXPECT_NEAR(qGreen(img.pixel(strip.Column_Of_Field(p), img.height() / 2)),
                qmfix::Video_Level(p - 1), 6);
  }
  Expect_No_Reports();
}

// The header file is written whole or not at all: every file call failing
// in turn, and the process stopped at each, leaves the old or the new
// header, and a failure is reported naming it.
TEST_F(Video_Race_Data_Test, HeaderWriteLeavesOldOrNew) {
  const QString header = qm::Video_Header_Path(path);
  QFile f(header);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray original = f.readAll();
  f.close();
  Sweep_Op op;
  op.name = QStringLiteral("video header file");
  op.prepare = [=] {
    QFile out(header);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(original);
    out.close();
    QFile::remove(qm::Temp_Path_Beside(header));
  };
  const QString p = path;
  op.run = [p] {
    qm::cls_AVI_handler file;
    qm::Race_Session race;
    qm::File_Player player(file);
    if (!qm::Open_For_Timing(p, file, race, player)) return false;
    player.Show_Field(9);
    return race.Attach_Time(3, 0, false);
  };
  op.state = [p] {
    File_State s;
    qm::cls_AVI_handler h;
    s[QStringLiteral("opens")] = h.Open_File(p) ? "yes" : "no";
    s[QStringLiteral("event")] = h.Event_name().toUtf8();
    s[QStringLiteral("lane 3")] =
        QByteArray::number(h.Heat_time(1, 3)) + "/" + QByteArray::number(h.Heat_Goalfield(1, 3));
    return s;
  };
  op.named = {header};
  const Sweep_Figures fig = Sweep(op, reports, dialogs);
  EXPECT_GT(fig.stop_old, 0);
  EXPECT_GT(fig.stop_new, 0);
}

}  // namespace
}  // namespace qmtest
