// Times to 1/100 s or 1/1000 s, and ties at 1/100 s ranked by the stored
// milliseconds.
#include "capture_file/avi_handler.h"
#include "fixtures/kv_fixtures.h"
#include "platform/settings.h"
#include "race_timing/file_player.h"
#include "race_timing/lane.h"
#include "race_timing/mill_time.h"
#include "race_timing/race_session.h"
#include "race_timing/result_rows.h"
#include "support/test_env.h"

namespace {

using Time_Decimals = qmtest::Test;

TEST_F(Time_Decimals, MillisecondTexts) {
  struct Case {
    int64_t ms;
    bool strip;
    const char* text;
  };
  const Case cases[] = {{83456, false, " 01:23,456"}, {3723004, false, " 1:02:03,004"},
                        {-1500, false, "-00:01,500"}, {5, true, "0,005"},
                        {41550, true, "41,550"},      {-1500, true, "-1,500"}};
  // Each case is formatted with three decimals. 83456 ms is 1 min 23.456 s and prints as "
  // 01:23,456", with a leading blank where a negative time shows "-". 3723004 ms adds an hour
  // field: " 1:02:03,004". With strip set, the minute field and the blank are dropped, so 41550 ms
  // reads "41,550".
  for (const Case& c : cases) EXPECT_EQ(qm::Display_Mill_Time(c.ms, c.strip, 3), c.text) << c.ms;
  EXPECT_EQ(qm::Time_Decimals_Setting(QStringLiteral("3")), 3);
  // Only the exact text "3" selects three decimals; an empty text, any other number or a
  // non-number gives 2.
  for (const char* other : {"", "2", "4", "x"})
    EXPECT_EQ(qm::Time_Decimals_Setting(QString::fromLatin1(other)), 2) << other;
}

// Two boats within the same hundredth: the photo's milliseconds decide, in
// either resolution.
TEST_F(Time_Decimals, TieAtHundredthsIsRankedByMilliseconds) {
  qm::Result_Arrays a;
  for (auto& s : a.all) s.time = qm::No_result;
  // Lanes 3 and 5 are 5 ms apart (60128 against 60123), and both read 01:00,12 at hundredths.
  // Every other slot stays No_result and is left out of the rows, hence filled is 2.
  a.all[3].time = 60128;
  a.all[5].time = 60123;
  a.all[3].click_time = 1;  // lane 3 timed first: the click must not decide
  a.all[5].click_time = 2;
  qm::Copy_Active_Heat(a);
  qm::Lane_Active_Heat_Array_Sort(a);
  qm::Lane_markers markers;
  struct Case {
    int decimals;
    const char *first, *second, *delta;
  };
  for (const Case& c : {Case{2, " 01:00,12", " 01:00,12", "+0,00"},
                        Case{3, " 01:00,123", " 01:00,128", "+0,005"}}) {
    qm::Result_Rows rows;
    qm::Fill_Results(a, 0, true, QStringLiteral("H"), QString(), markers, rows, c.decimals);
    ASSERT_EQ(rows.filled, 2);
    EXPECT_EQ(rows.rows[0].lane, QStringLiteral("5"));
    EXPECT_EQ(rows.rows[1].lane, QStringLiteral("3"));
    EXPECT_EQ(rows.rows[0].time, c.first);
    EXPECT_EQ(rows.rows[1].time, c.second);
    EXPECT_EQ(rows.rows[1].delta, c.delta);
  }
}

// The session's rows (which the window, the exports and the sheet show)
// follow the INI setting.
TEST_F(Time_Decimals, SessionRowsFollowTheIniSetting) {
  qmtest::KV2_Options o;
  o.frames = 10;
  o.lanes = 4;
  const qmtest::KV2_Written w = qmtest::Make_KV2(Tmp("Heat1_0001.kv2"), o);
  ASSERT_TRUE(w.ok);
  qm::cls_AVI_handler file;
  qm::Race_Session race;
  qm::File_Player player(file);
  ASSERT_TRUE(qm::Open_For_Timing(w.path, file, race, player));
  qm::Lane_Working bow;
  bow.method = QStringLiteral("between");
  bow.time_ms = 10113;
  // A bow at 10113 ms is offered for lane 2 and then attached, which gives the single row, shown
  // at the default two decimals as 00:10,11.
  race.Offer_Bow(2, bow, 7);
  ASSERT_TRUE(race.Attach_Time(2, 0, false));
  ASSERT_EQ(race.rows.filled, 1);
  EXPECT_EQ(race.rows.rows[0].time, QStringLiteral(" 00:10,11"));
  // Writing "3" and then "2" shows that each Complete_Result_Array reads the INI value again:
  // 10113 ms becomes 00:10,113 and then 00:10,11 once more.
  for (const char* value : {"3", "2"}) {
    qm::Write_Ini_String(QStringLiteral("Settings"), QStringLiteral("Time_decimals"),
                         QString::fromLatin1(value));
    race.Complete_Result_Array();
    EXPECT_EQ(race.rows.rows[0].time, QString::fromLatin1(value) == QLatin1String("3")
                                          ? QStringLiteral(" 00:10,113")
                                          : QStringLiteral(" 00:10,11"));
  }
  Expect_No_Reports();
}

}  // namespace
