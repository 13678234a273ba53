// The clock check: gaps, repeated stamps and stamps going back, found from
// the stamps alone, and what the open file's check makes of its frames.
#include "capture_file/clock_check.h"
#include "capture_file/avi_handler.h"
#include "capture_file/dv_timecode.h"
#include "fixtures/kv_fixtures.h"
#include "support/test_env.h"

#include <QFile>

#include <algorithm>

namespace {

using qm::Clock_Event_Kind;
using qm::Clock_Input;

struct Expected_Event {
  Clock_Event_Kind kind;
  int32_t picture, field, before_field;
  int64_t size_us;
};

void Expect_Events(const qm::Clock_Report& r, const std::vector<Expected_Event>& want) {
  ASSERT_EQ(r.events.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    const qm::Clock_Event& e = r.events[i];
    EXPECT_EQ(e.kind, want[i].kind) << i;
    EXPECT_EQ(e.picture, want[i].picture) << i;
    EXPECT_EQ(e.field, want[i].field) << i;
    EXPECT_EQ(e.before_field, want[i].before_field) << i;
    EXPECT_EQ(e.size_us, want[i].size_us) << i;
  }
}

Clock_Input Stamps_ms(std::vector<int64_t> ms, int32_t per = 1, int64_t nominal_us = 0) {
  Clock_Input in;
  for (int64_t t : ms) in.stamps_us.push_back(t == -1 ? Clock_Input::No_Stamp : t * 1000);
  in.fields_per_picture = per;
  in.nominal_step_us = nominal_us;
  return in;
}

TEST(Clock_Check, FindsGapsRepeatsAndStepsBack) {
  struct Case {
    const char* what;
    std::vector<int64_t> ms;  // -1: no stamp
    int32_t per;
    std::vector<Expected_Event> events;
    int64_t step_us;
  } cases[] = {
      {"steady", {0, 40, 80, 120, 160}, 2, {}, 40000},
      {"one picture dropped",
       {0, 40, 80, 160, 200},
       2,
       {{Clock_Event_Kind::Gap, 4, 7, 6, 80000}},
       40000},
      {"exactly 1.5 steps is no gap", {0, 20, 40, 70, 90}, 1, {}, 20000},
      {"just over 1.5 steps",
       {0, 20, 40, 71, 91},
       1,
       {{Clock_Event_Kind::Gap, 4, 4, 3, 31000}},
       20000},
      {"repeat and step back",
       {0, 40, 40, 80, 40, 80},
       2,
       {{Clock_Event_Kind::Repeat, 3, 5, 4, 0}, {Clock_Event_Kind::Backward, 5, 9, 8, 40000}},
       40000},
      // A picture without a stamp keeps its place: two steps across it are
      // no gap, three are.
      {"unstamped in a steady run", {0, 40, -1, 120, 160}, 2, {}, 40000},
      {"unstamped beside a drop",
       {0, 40, -1, 160, 200, 240},
       2,
       {{Clock_Event_Kind::Gap, 4, 7, 4, 120000}},
       40000},
      // 120 fps with its rounded stamps: 8 or 9 ms apart is the rate itself.
      {"rounded stamps at 120 fps",
       {0, 8, 17, 25, 33, 42, 50, 67, 75},
       1,
       {{Clock_Event_Kind::Gap, 8, 8, 7, 17000}},
       8000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const qm::Clock_Report r = qm::Check_Clock(Stamps_ms(c.ms, c.per));
    Expect_Events(r, c.events);
    EXPECT_EQ(r.step_us, c.step_us);
    EXPECT_EQ(r.pictures, static_cast<int32_t>(c.ms.size()));
  }
}

TEST(Clock_Check, VerdictSaysRateOrWhatWasFound) {
  struct Case {
    std::vector<int64_t> ms;
    int64_t nominal_us;
    const char* verdict;
  } cases[] = {
      {{0, 40, 80, 120}, 40000, "Clock: 25 fps, no gaps"},
      {{0, 20, 40, 60}, 0, "Clock: 50 fps, no gaps"},
      // Every other picture missing: no gap against its own median, but the
      // rate gives it away.
      {{0, 80, 160, 240}, 40000, "Clock: 12.5 fps (file says 25 fps), no gaps"},
      {{0, 40, 120, 160, 180, 260, 300, 300},
       40000,
       "Clock: 2 gaps, largest 80 ms at field 3; 1 repeated stamp"},
      {{0, 40, 80, 40, 80, 120, -1}, 0, "Clock: 1 step back; 1 picture without stamp"},
      {{0, 40, 80, 113, 153, 193}, 0, "Clock: 25 fps, no gaps"},
      {{0, 40, 80, 153, 193, 233}, 0, "Clock: 1 gap, largest 73 ms at field 4"},
      {{5000}, 40000, "Clock: no time stamps in this file"},
      {{-1, -1, -1}, 40000, "Clock: no time stamps in this file"},
  };
  for (const Case& c : cases) {
    const qm::Clock_Report r = qm::Check_Clock(Stamps_ms(c.ms, 1, c.nominal_us));
    EXPECT_EQ(qm::Clock_Verdict(r), QString::fromLatin1(c.verdict)) << c.verdict;
  }
  EXPECT_EQ(qm::Rate_Text(30000.0 / 1001.0), QStringLiteral("29.97 fps"));
  EXPECT_EQ(qm::Clock_ms_Text(16667), QStringLiteral("16.7 ms"));
}

TEST(Clock_Check, OnlyTheFieldsBesideAGapAreNextToIt) {
  // Frames of two fields; frame 4 follows a dropped one, frame 7 too.
  const qm::Clock_Report r = qm::Check_Clock(Stamps_ms({0, 40, 80, 160, 200, 200, 280, 320}, 2));
  ASSERT_EQ(r.gaps, 2);
  for (int32_t f = 1; f <= 16; ++f) {
    const qm::Clock_Event* g = r.Gap_Next_To(f);
    const bool beside = f == 6 || f == 7 || f == 12 || f == 13;
    EXPECT_EQ(g != nullptr, beside) << f;
    EXPECT_EQ(qm::Clock_Gap_Note(r, f).isEmpty(), !beside) << f;
    if (g) {
      EXPECT_EQ(g->field, f <= 7 ? 7 : 13) << f;
    }
  }
  // The repeat at field 11 is no gap.
  EXPECT_EQ(r.Gap_Next_To(11), nullptr);
  EXPECT_EQ(r.Largest_Gap()->field, 7);
}

class Clock_File_Test : public qmtest::Test {};

// Frames stamped by the capture program with one frame dropped, one stamped
// twice and one stamped 40 ms early.
TEST_F(Clock_File_Test, KVFileStampsAreCheckedAtOpen) {
  const int32_t base = 2000000;
  const std::vector<int32_t> written = {0, 40, 80, 160, 200, 200, 240, 200, 240, 280};
  qmtest::KV2_Options o;
  o.frames = static_cast<int32_t>(written.size());
  for (int32_t t : written) o.blocks.push_back({base + t, 1990000, 36000000, 0, 0});
  const qmtest::KV2_Written w = qmtest::Make_KV2(Tmp(QStringLiteral("gaps.kv2")), o);
  ASSERT_TRUE(w.ok);

  qm::cls_AVI_handler h;
  ASSERT_TRUE(h.Open_File(w.path));
  const qm::Clock_Report& r = h.Clock();
  EXPECT_EQ(r.pictures, 10);
  EXPECT_EQ(r.stamped, 10);
  EXPECT_EQ(r.step_us, 40000);
  EXPECT_EQ(r.fields_per_picture, 2);
  // Frame k holds fields 2k - 1 and 2k.
  Expect_Events(r, {{Clock_Event_Kind::Gap, 4, 7, 6, 80000},
                    {Clock_Event_Kind::Repeat, 6, 11, 10, 0},
                    {Clock_Event_Kind::Backward, 8, 15, 14, 40000}});
  EXPECT_EQ(
      qm::Clock_Verdict(r),
      QStringLiteral("Clock: 1 gap, largest 80 ms at field 7; 1 repeated stamp; 1 step back"));
  // The stamps are those the fields' times count from: the gap is the jump
  // the shown times make.
  const auto time_of = [&](int32_t field) {
    h.Set_Draw_State(qm::Select_Field(field));
    h.Read_Frame(qm::Select_Field(field).eff_frameno, 1);
    return h.Multi_TimeStamp(1);
  };
  EXPECT_EQ(time_of(7) - time_of(5), r.events[0].size_us / 1000);
  EXPECT_EQ(time_of(11), time_of(9));
  Expect_No_Reports();
}

TEST_F(Clock_File_Test, KVFramesWithoutAStampAreCountedNotTimed) {
  qmtest::KV2_Options o;
  o.frames = 6;
  const qmtest::KV2_Written w = qmtest::Make_KV2(Tmp(QStringLiteral("short.kv2")), o);
  ASSERT_TRUE(w.ok);
  // The capture stopped in the middle of the last frame: the header still
  // counts it.
  ASSERT_TRUE(QFile::resize(w.path, w.file_length - 100000));
  qm::cls_AVI_handler h;
  ASSERT_TRUE(h.Open_File(w.path));
  EXPECT_EQ(h.Clock().pictures, 6);
  EXPECT_EQ(h.Clock().stamped, 5);
  EXPECT_TRUE(h.Clock().events.empty());
  EXPECT_EQ(qm::Clock_Verdict(h.Clock()), QStringLiteral("Clock: 1 picture without stamp"));

  // Frames without the block at all: nothing to check.
  o.sscd_offset = -1;
  const qmtest::KV2_Written bare = qmtest::Make_KV2(Tmp(QStringLiteral("bare.kv2")), o);
  ASSERT_TRUE(h.Open_File(bare.path));
  EXPECT_EQ(h.Clock().stamped, 0);
  EXPECT_EQ(qm::Clock_Verdict(h.Clock()), QStringLiteral("Clock: no time stamps in this file"));
}

// Raw DV frames keep the camera's time code: a frame lost on the way shows
// as a jump of it.
TEST_F(Clock_File_Test, DVTimeCodesAreTheClockOfTheOtherKinds) {
  const std::vector<int32_t> codes = {10, 11, 12, 13, 15, 15, 14, 15, 16, 17};
  qmtest::Bytes out;
  for (size_t i = 0; i < codes.size(); ++i) {
    qmtest::Bytes f = qmtest::DV_Frame(false, 1 + static_cast<int>(i % 3));
    qmtest::Put_Timecode(f, codes[i]);
    out.insert(out.end(), f.begin(), f.end());
  }
  const QString path = Tmp(QStringLiteral("codes.dv"));
  ASSERT_TRUE(qmtest::Save_Bytes(path, out));
  qm::cls_AVI_handler h;
  ASSERT_TRUE(h.Open_File(path));
  const qm::Clock_Report& r = h.Clock();
  EXPECT_EQ(r.stamped, 10);
  EXPECT_EQ(r.step_us, 40000);
  Expect_Events(r, {{Clock_Event_Kind::Gap, 5, 9, 8, 80000},
                    {Clock_Event_Kind::Repeat, 6, 11, 10, 0},
                    {Clock_Event_Kind::Backward, 7, 13, 12, 40000}});

  // Frames as libavcodec encodes them carry no time code: nothing to check,
  // and nothing is said to be wrong.
  qmtest::Make_VDV(Tmp(QStringLiteral("plain.vdv")), 5, 1);
  ASSERT_TRUE(h.Open_File(Tmp(QStringLiteral("plain.vdv"))));
  EXPECT_EQ(h.Clock().pictures, 5);
  EXPECT_TRUE(h.Clock().events.empty());
  EXPECT_EQ(qm::Clock_Verdict(h.Clock()), QStringLiteral("Clock: no time stamps in this file"));
}

TEST(Clock_Check, DropFrameTimeCodeCountsOnAcrossTheMinute) {
  // 00:00:59;29 is followed by 00:01:00;02 in drop-frame time code.
  const auto frames_of = [](uint8_t ff, uint8_t ss, uint8_t mm, bool drop) {
    std::vector<uint8_t> area(qm::DV_Pack_Area, 0xFF);
    const uint8_t pack[5] = {0x13, static_cast<uint8_t>(ff | (drop ? 0x40 : 0)), ss, mm, 0x00};
    std::copy(pack, pack + 5, area.begin() + 80 + 8 - 2);
    return qm::Timecode_Frames_Of(area.data(), 30);
  };
  EXPECT_EQ(frames_of(0x02, 0x00, 0x01, true) - frames_of(0x29, 0x59, 0x00, true), 1);
  EXPECT_EQ(frames_of(0x00, 0x00, 0x10, true), 17982);  // ten minutes
  EXPECT_EQ(frames_of(0x02, 0x00, 0x01, false), 1802);
  EXPECT_EQ(frames_of(0x30, 0x00, 0x00, false), -1);
}

}  // namespace
