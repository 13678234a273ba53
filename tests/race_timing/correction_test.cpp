// The start-correction panel's state: steps, hold-to-repeat, displays.
#include "race_timing/mill_time.h"
#include "race_timing/start_correction.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using qm::Start_Correction;

// Components 0 to 3 select hours, minutes, seconds and hundredths, and each sets its step in
// milliseconds. Deselecting sets the selection to -1 and the step to 0.
TEST(Start_Correction, LabelSelectsStepAndDeselectClears) {
  Start_Correction c;
  const std::vector<int32_t> steps = {3600000, 60000, 1000, 10};
  for (int k = 0; k < 4; ++k) {
    c.Select_Component(k);
    EXPECT_EQ(c.Selected(), k);
    EXPECT_EQ(c.Correction_step, steps[k]);
  }
  c.Deselect_Correction_Items();
  EXPECT_EQ(c.Selected(), -1);
  EXPECT_EQ(c.Correction_step, 0);
  // Without a component the buttons change nothing.
  c.Begin_Hold(true);
  c.End_Hold();
  EXPECT_EQ(c.Correction_ms, 0);
}

// Begin_Hold applies one step and returns the first repeat delay. Each Repeat_Step applies another
// step and returns the next delay, which shrinks 200, 150, 100, 50 and then stays at 50 ms.
TEST(Start_Correction, HoldStepsAtOnceThenAfterShrinkingDelays) {
  Start_Correction c;
  c.Select_Component(2);  // seconds
  std::vector<int32_t> waits{c.Begin_Hold(true)};
  EXPECT_EQ(c.Correction_ms, 1000);  // the first step comes with the press
  for (int i = 0; i < 5; ++i) waits.push_back(c.Repeat_Step());
  EXPECT_EQ(waits, (std::vector<int32_t>{200, 150, 100, 50, 50, 50}));
  // One press and five repeats make six steps of 1000 ms.
  EXPECT_EQ(c.Correction_ms, 6000);
  c.End_Hold();
  EXPECT_EQ(c.Repeat_Step(), 0);  // released: no more steps
  EXPECT_EQ(c.Correction_ms, 6000);
  // A new press starts again at 200, downwards.
  EXPECT_EQ(c.Begin_Hold(false), 200);
  EXPECT_EQ(c.Correction_ms, 5000);
}

// Texts gives each time as four two-digit strings: hours, minutes, seconds, hundredths. -1500 ms
// shows as 00 00 01 50, with the minus visible and in red. 10:30:00,00 less 1.5 s gives
// 10:29:58,50.
TEST(Start_Correction, NegativeCorrectionDisplay) {
  Start_Correction c;
  c.orig_Start_Local_Time = 10 * 3600000 + 30 * 60000;  // 10:30:00,00
  c.Correction_ms = -1500;
  c.Update_Corrected();
  const auto d = c.Texts();
  EXPECT_TRUE(d.minus_visible);
  EXPECT_EQ(d.correction_colour, QColor(255, 0, 0));
  EXPECT_EQ(d.correction, (std::array<QString, 4>{"00", "00", "01", "50"}));
  EXPECT_EQ(d.original, (std::array<QString, 4>{"10", "30", "00", "00"}));
  EXPECT_EQ(d.corrected, (std::array<QString, 4>{"10", "29", "58", "50"}));
  c.Correction_ms = 250;
  c.Update_Corrected();
  EXPECT_FALSE(c.Texts().minus_visible);
  // A positive correction hides the minus and turns the correction blue.
  EXPECT_EQ(c.Texts().correction_colour, QColor(0, 0, 255));
}

// 23:59:59,50 plus one second is 24:00:00,50, which shows wrapped to 00:00:00,50. The original
// display is left unchanged.
TEST(Start_Correction, CorrectedStartWrapsAtMidnight) {
  Start_Correction c;
  c.orig_Start_Local_Time = 23 * 3600000 + 59 * 60000 + 59 * 1000 + 500;
  c.Select_Component(2);
  c.Begin_Hold(true);
  c.End_Hold();
  EXPECT_EQ(c.Texts().corrected, (std::array<QString, 4>{"00", "00", "00", "50"}));
  EXPECT_EQ(c.Texts().original, (std::array<QString, 4>{"23", "59", "59", "50"}));
}

// Reset zeroes the correction and the selection but keeps the original start, so the corrected
// start is 5000 again. Clear_Heat_Data also zeroes both the original and the corrected start.
TEST(Start_Correction, ResetAndClearHeatData) {
  Start_Correction c;
  c.orig_Start_Local_Time = 5000;
  c.Select_Component(0);
  c.Begin_Hold(true);
  c.End_Hold();
  c.Reset();
  EXPECT_EQ(c.Correction_ms, 0);
  EXPECT_EQ(c.Selected(), -1);
  EXPECT_EQ(c.Corrected_Start_Local_Time, 5000);
  c.Correction_ms = 70;
  c.Clear_Heat_Data();
  EXPECT_EQ(c.Correction_ms, 0);
  EXPECT_EQ(c.orig_Start_Local_Time, 0);
  EXPECT_EQ(c.Corrected_Start_Local_Time, 0);
}

// The typed correction reads back what the program shows, and nothing else.
TEST(Parse_Mill_Time, ReadsTheShownFormsAndRefusesTheRest) {
  // Each text is paired with its milliseconds, or with nullopt for a refusal. Accepted forms take
  // one optional sign, ASCII or typographic, then seconds, minutes:seconds or
  // hours:minutes:seconds, with a comma or point before one or two fraction digits ("1,5" is 1500
  // ms). With a colon the fraction may be left off. Seconds and minutes stay below 60, hours below
  // 24, and each part after a colon takes two digits.
  const std::vector<std::pair<QString, std::optional<int32_t>>> cases{
      {"-1,50", -1500},
      {"1,5", 1500},
      {"0:01,00", 1000},
      {"+01:02,03", 62030},
      {" 1:02:03,45 ", 3723450},
      {"1.25", 1250},
      {"-0:00,01", -10},
      {"0:30", 30000},
      {QString::fromUtf8("\u22122,00"), -2000},  // typographic minus
      {"", std::nullopt},
      {"-", std::nullopt},
      {"1500", std::nullopt},  // seconds or milliseconds?
      {"abc", std::nullopt},
      {"1,5x", std::nullopt},
      {"1,505", std::nullopt},  // finer than the panel shows
      {"1,", std::nullopt},
      {",50", std::nullopt},
      {"60,00", std::nullopt},
      {"1:60,00", std::nullopt},
      {"1:5,00", std::nullopt},
      {"24:00:00,00", std::nullopt},
      {"1:00:00:00,00", std::nullopt},
      {"--1,00", std::nullopt},
      {"- 1,00", std::nullopt},
      {"1,50,00", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(qm::Parse_Mill_Time(text), expected) << text.toStdString();
  }
  // Every time the panel can show comes back as itself.
  for (const int32_t ms : {0, 10, -10, 59990, -3723450, 86399990}) {
    EXPECT_EQ(qm::Parse_Mill_Time(qm::Display_Mill_Time(ms, true)), ms) << ms;
    EXPECT_EQ(qm::Parse_Mill_Time(qm::Display_Mill_Time(ms, false)), ms) << ms;
  }
}

}  // namespace
