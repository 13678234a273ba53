#pragma once
// Time texts of results, read-outs, exports and prints.

#include <QString>

#include <cstdint>
#include <optional>

namespace qm {

// "[h:]mm:ss,hh" with hundredths truncated. Plain form: a leading "-" for a
// negative time, a leading space otherwise. Strip form: leading zeros and
// colons removed down to "s,hh" (kept at least 4 characters), then "-" when
// negative. With 3 decimals the same to the millisecond ("mm:ss,hhh", strip
// form kept at least 5 characters).
QString Display_Mill_Time(int64_t ms, bool strip, int decimals = 2);

// The INI's [Settings] Time_decimals: 3, or 2 for anything else.
int Time_Decimals_Setting(const QString& ini_value);

// One component of a time of day: part "h", "m", "s" or "t" (hundredths);
// anything else gives 0. Times wrap at midnight; a time before midnight
// (negative) counts back from the end of the day.
int16_t Time_Component(const QString& part, int32_t ms);

// A signed time typed in the form the program shows: an optional sign ("-",
// "+" or the typographic minus), then [[h:]m:]s with two-digit minutes and
// seconds after a colon, and a fraction of one or two digits after "," or
// ".". A bare number is refused: "1500" could mean seconds or milliseconds.
// Every part stays within a day (h < 24, m and s < 60). Empty when the text
// is not such a time.
std::optional<int32_t> Parse_Mill_Time(const QString& text);

inline constexpr int32_t Ms_Per_Day = 86400000;

}  // namespace qm
