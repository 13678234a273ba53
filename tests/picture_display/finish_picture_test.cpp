// Finish pictures: the JPEG of a field or of the finish strip, with the
// heat's ranking, event name and start time in its IPTC and XMP, read back
// by the exiv2 command-line tool and checked against the demo heat's truth.
#include "picture_display/finish_picture.h"
#include "capture_file/avi_handler.h"
#include "capture_file/demo_heat.h"
#include "platform/fault_injection.h"
#include "platform/settings.h"
#include "race_timing/file_player.h"
#include "race_timing/lane_result.h"
#include "race_timing/race_session.h"
#include "support/run_program.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cerrno>

namespace {

// A time as the results window shows it, from the figures alone:
// [h:]mm:ss,hh (or ,hhh), truncated, "-" in front when negative.
QString Shown_Time(int64_t ms, int decimals) {
  // The figures are taken from the magnitude, so the divisions and remainders stay non-negative,
  // and the sign is put back only at the end. For example, ms = -3723456 with 2 decimals gives h
  // 1, m 2, s 3 and frac 456 / 10 = 45, so the result is "-1:02:03,45".
  const int64_t a = ms < 0 ? -ms : ms;
  const int64_t h = a / 3600000, m = a / 60000 % 60, s = a / 1000 % 60;
  // With 3 decimals the whole milliseconds are shown; otherwise the hundredths are truncated, not
  // rounded, so 999 ms shows as 99.
  const int64_t frac = decimals == 3 ? a % 1000 : a % 1000 / 10;
  // Hours appear only from one full hour on and are not padded, while minutes and seconds are
  // always two digits: 61090 ms gives "01:01,09".
  QString t = h > 0 ? QString::number(h) + QLatin1Char(':') : QString();
  t += QStringLiteral("%1:%2,%3")
           .arg(m, 2, 10, QLatin1Char('0'))
           .arg(s, 2, 10, QLatin1Char('0'))
           .arg(frac, decimals, 10, QLatin1Char('0'));
  return ms < 0 ? QLatin1Char('-') + t : t;
}

// Fixed-width hh:mm:ss.mmm with no sign and no wrap at 24 hours. For example, 52201250 ms gives
// "14:30:01.250".
QString Clock_Text(int64_t ms) {
  return QStringLiteral("%1:%2:%3.%4")
      .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
      .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
      .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
      .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

// What the picture says, as the exiv2 tool reads it.
struct Read_Back {
  // Each IPTC value has an XMP twin, and Expect_Carries holds both copies to the same expectation.
  QString charset, object_name, headline, caption;  // IPTC
  QString title, description, xmp_headline;         // XMP
};

// Each call reads one tag: -K selects the key and -Pv prints only its value. A non-zero exit is
// recorded as a test failure, but whatever was printed is still returned, so the remaining checks
// still run.
QString Exiv2_Value(const QString& jpeg, const char* key) {
  const qmtest::Run_Result r = qmtest::Run_Program(
      QStringLiteral("exiv2"), {QStringLiteral("-q"), QStringLiteral("-K"),
                                QString::fromLatin1(key), QStringLiteral("-Pv"), jpeg});
  EXPECT_EQ(r.status, 0) << key << " " << r.err.toStdString();
  QString v = QString::fromUtf8(r.out);
  // Only the final newline is dropped. The newlines inside a multi-line caption stay, so the
  // caller can split the ranking lines.
  if (v.endsWith(QLatin1Char('\n'))) v.chop(1);
  // Language alternatives come as lang="x-default" text.
  const QString lang = QStringLiteral("lang=\"x-default\" ");
  // Without stripping this prefix, the XMP title could never equal the plain IPTC object name.
  if (v.startsWith(lang)) v = v.mid(lang.size());
  return v;
}

// The two listings, IPTC and then XMP, make a duplicated tag fail even when the value read
// afterwards is right. Seven further exiv2 runs then read the values one key at a time.
Read_Back Read_Metadata(const QString& jpeg) {
  // The summaries name every tag once: nothing else is written.
  const qmtest::Run_Result pi =
      qmtest::Run_Program(QStringLiteral("exiv2"), {QStringLiteral("-pi"), jpeg});
  const qmtest::Run_Result px =
      qmtest::Run_Program(QStringLiteral("exiv2"), {QStringLiteral("-px"), jpeg});
  EXPECT_EQ(pi.status, 0) << pi.err.toStdString();
  EXPECT_EQ(px.status, 0) << px.err.toStdString();
  for (const char* key : {"Iptc.Envelope.CharacterSet", "Iptc.Application2.ObjectName",
                          "Iptc.Application2.Headline", "Iptc.Application2.Caption"})
    EXPECT_EQ(pi.out.count(key), 1) << key;
  for (const char* key : {"Xmp.dc.title", "Xmp.dc.description", "Xmp.photoshop.Headline"})
    EXPECT_EQ(px.out.count(key), 1) << key;
  Read_Back r;
  r.charset = Exiv2_Value(jpeg, "Iptc.Envelope.CharacterSet");
  r.object_name = Exiv2_Value(jpeg, "Iptc.Application2.ObjectName");
  r.headline = Exiv2_Value(jpeg, "Iptc.Application2.Headline");
  r.caption = Exiv2_Value(jpeg, "Iptc.Application2.Caption");
  r.title = Exiv2_Value(jpeg, "Xmp.dc.title");
  r.description = Exiv2_Value(jpeg, "Xmp.dc.description");
  r.xmp_headline = Exiv2_Value(jpeg, "Xmp.photoshop.Headline");
  return r;
}

// The whole list of lines is compared, so the rank order, the line count and every field within a
// line must match exactly.
void Expect_Carries(const QString& jpeg, const QString& event, const QString& start,
                    const QStringList& lines) {
  const Read_Back r = Read_Metadata(jpeg);
  EXPECT_EQ(r.charset, QStringLiteral("\x1b%G"));  // UTF-8
  EXPECT_EQ(r.object_name, event);
  EXPECT_EQ(r.title, event);
  EXPECT_EQ(r.headline, start);
  EXPECT_EQ(r.xmp_headline, start);
  EXPECT_EQ(r.caption.split(QLatin1Char('\n')), lines);
  EXPECT_EQ(r.description.split(QLatin1Char('\n')), lines);
}

class Finish_Picture : public qmtest::Test {
 protected:
  // The demo heat is four seconds long. The truth gives each lane's finishing field, and the clock
  // turns field numbers into instants. The later tests rely on the six lanes checked here.
  void SetUp() override {
    qmtest::Test::SetUp();
    options.seconds = 4;
    heat = Tmp("demo.kv2");
    truth = qm::Make_Demo_Heat(heat, options);
    clock = qm::Make_Demo_Clock(options);
    ASSERT_EQ(truth.lanes.size(), 6u);
  }
  // This finds the truth entry by its lane number, not by its position in truth.lanes.
  const qm::Demo_Lane_Truth& Lane(int lane) const {
    return *std::find_if(truth.lanes.begin(), truth.lanes.end(),
                         [&](const qm::Demo_Lane_Truth& l) { return l.lane == lane; });
  }
  // Timing commands on the lanes' finishing fields, in the order given.
  void Time(qm::Race_Session& race, qm::File_Player& player,
            const std::vector<std::pair<int, int32_t>>& lane_fields) {
    // The field must be shown before Attach_Time, because status 0 takes the time of the shown
    // field. The order of the pairs is also the order lanes are timed in, which decides between
    // lanes tied on one field.
    for (const auto& [lane, field] : lane_fields) {
      player.Show_Field(field);
      ASSERT_TRUE(race.Attach_Time(static_cast<int16_t>(lane), 0, false)) << lane;
    }
  }

  qm::Demo_Options options;
  QString heat;
  qm::Demo_Truth truth;
  qm::Demo_Clock clock;
};

// The timing objects live only inside the block, so they are gone before qmtool is run on the
// heat.
TEST_F(Finish_Picture, Demo_Heat_Field_And_Strip_Carry_The_Ranking) {
  {
    qm::cls_AVI_handler file;
    qm::Race_Session race;
    qm::File_Player player(file);
    ASSERT_TRUE(qm::Open_For_Timing(heat, file, race, player));
    std::vector<std::pair<int, int32_t>> timed;
    for (const qm::Demo_Lane_Truth& l : truth.lanes) timed.push_back({l.lane, l.field});
    Time(race, player, timed);
  }
  // The ranking from the truth: the instants the finishing fields show.
  std::vector<qm::Demo_Lane_Truth> ranked = truth.lanes;
  // A stable sort keeps the truth order for lanes whose fields show the same instant.
  std::stable_sort(ranked.begin(), ranked.end(), [&](const auto& a, const auto& b) {
    return clock.Field_Instant(a.field) < clock.Field_Instant(b.field);
  });
  QStringList lines;
  // The empty fields between rank, lane and time are the crew columns (number, names, club) that
  // the start-list test fills in.
  for (size_t i = 0; i < ranked.size(); ++i)
    lines << QStringLiteral("%1;;%2;;;;%3")
                 .arg(i + 1)
                 .arg(ranked[i].lane)
                 .arg(Shown_Time(clock.Field_Instant(ranked[i].field), 2));
  const QString event = QStringLiteral("Quaymark Demo Regatta");
  const QString start = Clock_Text(clock.start_local_mill);

  const QString field_jpg = Tmp("field.jpg");
  // The picture is the earliest finishing field, yet its metadata carries the full ranking.
  const int32_t first_field = ranked.front().field;
  qmtest::Run_Result r =
      qmtest::Qmtool({QStringLiteral("picture"), heat, QStringLiteral("--field"),
                      QString::number(first_field), QStringLiteral("-o"), field_jpg});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_EQ(QImage(field_jpg, "JPG").size(), QSize(truth.picture_width, truth.picture_height));
  Expect_Carries(field_jpg, event, start, lines);

  const QString strip_jpg = Tmp("strip.jpg");
  r = qmtest::Qmtool({QStringLiteral("picture"), heat, QStringLiteral("--strip"),
                      QStringLiteral("-o"), strip_jpg});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  // A quarter of a second (12 fields of 20 ms) either side of the first and
  // the last finish, three columns a field, widened to half again the goal
  // line's 514 rows; above it a label row per timed lane, below the scale.
  int32_t lo = ranked.front().field, hi = lo;
  // lo and hi end as the first and last finishing fields of all the lanes.
  for (const auto& l : truth.lanes) {
    lo = std::min(lo, l.field);
    hi = std::max(hi, l.field);
  }
  // For example, with lo 100 and hi 150: (51 + 24) * 3 = 225 columns.
  const int columns = (hi - lo + 1 + 2 * 12) * 3, rows = 514;
  // The zoom is the ceiling of 1.5 * rows / columns and at least 2. With 225 columns, (771 + 224)
  // / 225 = 4, so the strip is 28 + 900 + 8 = 936 wide and 108 + 4 + 514 + 26 = 652 high.
  const int zoom = std::max(2, (3 * rows / 2 + columns - 1) / columns);
  EXPECT_EQ(QImage(strip_jpg, "JPG").size(),
            QSize(28 + columns * zoom + 8, 18 * 6 + 4 + rows + 26));
  Expect_Carries(strip_jpg, event, start, lines);
}

// qmtool takes the crews from the start list in the settings' folder, matched
// by the heat ID (the demo heat is 12: event 12, round 1, heat 1).
TEST_F(Finish_Picture, The_Start_List_Of_The_Settings_Names_The_Crews) {
  {
    // Only lanes 2 and 5 are timed, so only they get lines.
    qm::cls_AVI_handler file;
    qm::Race_Session race;
    qm::File_Player player(file);
    ASSERT_TRUE(qm::Open_For_Timing(heat, file, race, player));
    Time(race, player, {{Lane(2).lane, Lane(2).field}, {Lane(5).lane, Lane(5).field}});
  }
  const QString lists = Tmp("lists");
  ASSERT_TRUE(QDir().mkpath(lists));
  {
    QFile f(lists + QStringLiteral("/lynx.evt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Heat 11 also lists a crew on lane 2. If the wrong heat were matched, "Wrong" would appear in
    // lane 2's line. The quoted club must keep its comma.
    f.write(
        "; demo\r\n11,1,1,Other\r\n,9,2,Wrong,Crew,X\r\n"
        "12,1,1,K1 Men 500m\r\n,41,2,Berg,Anna,\"Club, North\"\r\n,55,5,Lund,Eva,SWE\r\n");
  }
  qm::Write_Ini_String(QStringLiteral("Settings"), QStringLiteral("Startlist_folder"), lists);
  // The comparison uses <= so that on equal instants lane 2, timed first, ranks first.
  const bool two_first = clock.Field_Instant(Lane(2).field) <= clock.Field_Instant(Lane(5).field);
  const QString two = QStringLiteral(";41;2;Berg;Anna;Club, North;") +
                      Shown_Time(clock.Field_Instant(Lane(2).field), 2);
  const QString five =
      QStringLiteral(";55;5;Lund;Eva;SWE;") + Shown_Time(clock.Field_Instant(Lane(5).field), 2);
  const QStringList lines =
      two_first ? QStringList{"1" + two, "2" + five} : QStringList{"1" + five, "2" + two};
  const QString jpg = Tmp("named.jpg");
  const qmtest::Run_Result r =
      qmtest::Qmtool({QStringLiteral("picture"), heat, QStringLiteral("--field"),
                      QString::number(Lane(2).field), QStringLiteral("-o"), jpg});
  // The folder is cleared before the assertion, so this still runs when the assertion ends the
  // test.
  qm::Write_Ini_String(QStringLiteral("Settings"), QStringLiteral("Startlist_folder"), QString());
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  Expect_Carries(jpg, QStringLiteral("Quaymark Demo Regatta"), Clock_Text(clock.start_local_mill),
                 lines);
}

// A tie (two lanes on one field), statuses, a start correction, times to the
// thousandth and crews from a lookup; the lane without a result has no line.
TEST_F(Finish_Picture, Tie_Statuses_Correction_And_Crews) {
  // Three decimals make the metadata times thousandths; the setting is put back to 2 once the
  // picture is saved.
  ASSERT_TRUE(qm::Write_Ini_String(QStringLiteral("Settings"), QStringLiteral("Time_decimals"),
                                   QStringLiteral("3")));
  // The non-ASCII letters test the UTF-8 text, and the semicolon tests that the event name is
  // carried whole.
  const QString event = QStringLiteral("Sjöå Regatta; Final č");
  const int32_t correction = 1250;
  const QString jpg = Tmp("tie.jpg");
  {
    qm::cls_AVI_handler file;
    qm::Race_Session race;
    qm::File_Player player(file);
    ASSERT_TRUE(qm::Open_For_Timing(heat, file, race, player));
    file.Event_name(event);
    // Lanes 2 and 4 are both timed on lane 4's truth field, which makes the tie. Lane 6 is never
    // timed and gets no line.
    Time(race, player, {{2, Lane(4).field}, {4, Lane(4).field}, {1, Lane(1).field}});
    // The status codes take the place of a time; the expected lines show them where the time would
    // go.
    ASSERT_TRUE(race.Attach_Time(3, qm::Status_DSQ, false));
    ASSERT_TRUE(race.Attach_Time(5, qm::Status_DNS, false));
    // The correction moves every time 1250 ms earlier and the start time 1250 ms later, as the
    // expectations below show.
    race.Set_Correction(correction);
    const qm::Crew_Lookup crews = [](int16_t lane) {
      if (lane == 1) return qm::Finish_Crew{"101", "Öberg", "Åsa", "SWE"};
      // The ';' and the newline inside crew names come back as ',' and ' ', so they cannot break
      // the field or line split.
      if (lane == 4) return qm::Finish_Crew{"104", "Smith;Jones", "Ann\nMary", "GBR"};
      return qm::Finish_Crew{};
    };
    // The picture is built in-process so that the crew lookup can be passed to Finish_Metadata_Of.
    const QImage picture = qm::Finish_Field_Picture(file, race, Lane(1).field, 1, false);
    ASSERT_FALSE(picture.isNull());
    ASSERT_TRUE(qm::Save_Finish_Picture(picture, qm::Finish_Metadata_Of(race, crews), jpg));
  }
  qm::Write_Ini_String(QStringLiteral("Settings"), QStringLiteral("Time_decimals"),
                       QStringLiteral("2"));
  Expect_No_Reports();

  // For example, if the field's instant is 62340, then t1 = 61090, which shows as "01:01,090".
  const int32_t t1 = clock.Field_Instant(Lane(1).field) - correction;
  const int32_t tie = clock.Field_Instant(Lane(4).field) - correction;
  // Lane 2 was timed before lane 4 on the same field: it ranks first.
  QStringList timed{QStringLiteral(";2;;;;") + Shown_Time(tie, 3),
                    QStringLiteral("104;4;Smith,Jones;Ann Mary;GBR;") + Shown_Time(tie, 3)};
  // Lane 1 goes before the tied pair only when it is strictly earlier; otherwise it goes after
  // both.
  timed.insert(t1 < tie ? 0 : 2, QStringLiteral("101;1;Öberg;Åsa;SWE;") + Shown_Time(t1, 3));
  QStringList lines;
  for (int i = 0; i < timed.size(); ++i)
    lines << QString::number(i + 1) + QLatin1Char(';') + timed.at(i);
  // The lanes with a status rank after the three timed ones: the lane in the third field, the
  // status in the time field.
  lines << QStringLiteral("4;;3;;;;DSQ") << QStringLiteral("5;;5;;;;DNS");
  Expect_Carries(jpg, event, Clock_Text(clock.start_local_mill + correction), lines);
  EXPECT_EQ(QImage(jpg, "JPG").size(), QSize(720, 576));
}

TEST_F(Finish_Picture, Failures_Name_The_File_And_Leave_Nothing) {
  // A folder that is not there, through qmtool: reported, not done.
  const QString gone = Tmp("gone/finish.jpg");
  const qmtest::Run_Result r =
      qmtest::Qmtool({QStringLiteral("picture"), heat, QStringLiteral("--field"),
                      QStringLiteral("30"), QStringLiteral("-o"), gone});
  // Status 1 marks a failed job and status 2 a usage error, as the last loop expects.
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.contains(gone.toUtf8())) << r.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(gone));

  // The system refuses the write (a read-only folder, even for root).
  qm::cls_AVI_handler file;
  qm::Race_Session race;
  qm::File_Player player(file);
  ASSERT_TRUE(qm::Open_For_Timing(heat, file, race, player));
  const QImage picture = qm::Finish_Field_Picture(file, race, 30, 1, false);
  ASSERT_FALSE(picture.isNull());
  const QString target = Tmp("refused.jpg");
  // The armed EACCES failure is disarmed right after the save, so the file calls that follow in
  // this test are unaffected.
  qm::Fault_Fail_At(1, EACCES);
  const bool saved = qm::Save_Finish_Picture(picture, qm::Finish_Metadata_Of(race), target);
  qm::Fault_Disarm();
  EXPECT_FALSE(saved);
  // Exactly one report is expected, carrying the permission error and the target path.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].errnum, qm::Err_Permission_Denied);
  EXPECT_EQ(reports[0].err_extra, target);
  // The pattern, with hidden files included, catches the target and any name extending it, so no
  // partly written picture may be left.
  EXPECT_EQ(QDir(tmp.path()).entryList({QStringLiteral("*.jpg*")}, QDir::Files | QDir::Hidden),
            QStringList());

  // Results that did not load whole are not given out.
  QFile damaged(heat);
  ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
  QByteArray bytes = damaged.readAll();
  const QByteArray tag("<heat_time_mill>000<");
  // at must be past the start of the file, and the three zeros after '>' are the digits changed
  // below.
  const qsizetype at = bytes.indexOf(tag);
  ASSERT_GT(at, 0);
  bytes.replace(at + tag.size() - 3, 2, "x0");  // same length: the header stays in place
  ASSERT_TRUE(damaged.seek(0));
  ASSERT_EQ(damaged.write(bytes), bytes.size());
  damaged.close();
  const qmtest::Run_Result refused =
      qmtest::Qmtool({QStringLiteral("picture"), heat, QStringLiteral("--field"),
                      QStringLiteral("30"), QStringLiteral("-o"), target});
  // The damaged result must stop the run before anything is written.
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(refused.err.contains("Could not read the result of lane"))
      << refused.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(target));
  // This restores the zeros. The file is rewritten at the same length, so the heat is whole again
  // for the checks below.
  bytes.replace(at + tag.size() - 3, 2, "00");
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  ASSERT_EQ(damaged.write(bytes), bytes.size());
  damaged.close();

  // No strip without a timed lane; usage errors.
  EXPECT_EQ(qmtest::Qmtool({QStringLiteral("picture"), heat, QStringLiteral("--strip"),
                            QStringLiteral("-o"), target})
                .status,
            1);
  EXPECT_FALSE(QFileInfo::exists(target));
  // The four cases are: neither --field nor --strip, both at once, no -o, and field 0.
  for (const QStringList& bad :
       {QStringList{heat, QStringLiteral("-o"), target},
        QStringList{heat, QStringLiteral("--strip"), QStringLiteral("--field"), QStringLiteral("3"),
                    QStringLiteral("-o"), target},
        QStringList{heat, QStringLiteral("--field"), QStringLiteral("3")},
        QStringList{heat, QStringLiteral("--field"), QStringLiteral("0"), QStringLiteral("-o"),
                    target}})
    EXPECT_EQ(qmtest::Qmtool(QStringList{QStringLiteral("picture")} + bad).status, 2)
        << bad.join(' ').toStdString();
}

}  // namespace
