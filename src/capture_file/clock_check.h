#pragma once
// The clock check of a capture file: from the pictures' own stamps alone
// (nothing is decoded) it measures the picture rate and finds the gaps
// (more than 1.5 picture steps between neighbouring stamps), the repeated
// stamps and the stamps that go backwards. It only reports: no time is ever
// made up for a picture that is missing.
//
// Any reader can feed it: one stamp per picture in file order, in
// microseconds on whatever clock the file keeps.

#include <QString>

#include <cstdint>
#include <limits>
#include <vector>

namespace qm {

struct Clock_Input {
  // A picture whose stamp cannot be read (frame missing, no stamp block).
  static constexpr int64_t No_Stamp = std::numeric_limits<int64_t>::min();
  std::vector<int64_t> stamps_us;  // one per picture, in file order
  int64_t nominal_step_us = 0;     // the step the file declares; 0: none
  int32_t fields_per_picture = 1;  // 2 when a picture is an interlaced frame
};

enum class Clock_Event_Kind { Gap, Repeat, Backward };

// One finding, placed at the picture whose stamp shows it, compared with the
// stamped picture before it.
struct Clock_Event {
  Clock_Event_Kind kind = Clock_Event_Kind::Gap;
  int32_t picture = 0;       // 1-based
  int32_t field = 0;         // the picture's first field (fields count from 1)
  int32_t before_field = 0;  // the last field of the stamped picture before
  int64_t stamp_us = 0;      // the picture's stamp
  // Gap: the time between the two stamps; backward: how far it goes back;
  // repeat: 0.
  int64_t size_us = 0;
};

struct Clock_Report {
  int32_t pictures = 0;
  int32_t stamped = 0;
  int32_t fields_per_picture = 1;
  int64_t step_us = 0;  // measured: the median of the forward steps
  int64_t nominal_step_us = 0;
  std::vector<Clock_Event> events;  // in file order
  int32_t gaps = 0, repeats = 0, backwards = 0;

  // Whether there were stamps enough to measure a step.
  bool Measured() const { return step_us > 0; }
  double Rate() const { return step_us > 0 ? 1e6 / static_cast<double>(step_us) : 0.0; }
  double Nominal_Rate() const {
    return nominal_step_us > 0 ? 1e6 / static_cast<double>(nominal_step_us) : 0.0;
  }
  int32_t Unstamped() const { return pictures - stamped; }
  // The longest gap; null when there is none.
  const Clock_Event* Largest_Gap() const;
  // The gap that field f borders (the last field before it or the first
  // after it); null when f borders none.
  const Clock_Event* Gap_Next_To(int32_t field) const;
};

Clock_Report Check_Clock(const Clock_Input& input);

// "25 fps", "29.97 fps".
QString Rate_Text(double rate);
// Milliseconds, whole ones unless a fraction matters ("80 ms", "0.5 ms").
QString Clock_ms_Text(int64_t us);
// "Clock: 25 fps, no gaps", "Clock: 3 gaps, largest 80 ms at field 1234",
// "Clock: no time stamps in this file".
QString Clock_Verdict(const Clock_Report& report);
// The finding in words, for the list ("Gap of 80 ms").
QString Clock_Event_Text(const Clock_Event& event);
// What the operator is told when a field next to a gap is timed; empty when
// the field borders none.
QString Clock_Gap_Note(const Clock_Report& report, int32_t field);

}  // namespace qm
