/*
 * Converts between millisecond times and the texts shown, typed and read from the INI.
 * Display_Mill_Time and Time_Component both cut the time into hours, minutes, seconds and a
 * fraction by taking it modulo one day. Parse_Mill_Time works the other way: it reads a sign, an
 * optional fraction and up to three colon parts, and checks each part against its bound.
 * Time_Decimals_Setting decides whether the display shows hundredths or milliseconds.
 */
#include "race_timing/mill_time.h"

#include <QRegularExpression>
#include <QStringList>

#include <array>

namespace qm {

namespace {
QString Two(int64_t v) {
  return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}
}  // namespace

QString Display_Mill_Time(int64_t ms, bool strip, int decimals) {
  const bool milli = decimals == 3;
  const bool negative = ms < 0;
  // The magnitude is taken by unsigned negation, so even the most negative int64_t gets an
  // absolute value without signed overflow.
  const uint64_t magnitude = negative ? 0u - static_cast<uint64_t>(ms) : static_cast<uint64_t>(ms);
  // Times wrap at a day: 90000000 ms leaves 3600000, which shows as "1:00:00,00" with the sign
  // kept separately.
  const int64_t a = static_cast<int64_t>(magnitude % Ms_Per_Day);
  const int64_t h = a / 3600000;
  const int64_t m = (a % 3600000) / 60000;
  const int64_t s = (a % 60000) / 1000;
  // The fraction is truncated, not rounded: 1234 ms gives hundredths 23, or 234 with 3 decimals.
  const int64_t c = milli ? a % 1000 : (a % 1000) / 10;
  QString text;
  if (h > 0) text = QString::number(h) + QLatin1Char(':');
  text += Two(m) + QLatin1Char(':') + Two(s) + QLatin1Char(',') +
          (milli ? QStringLiteral("%1").arg(c, 3, 10, QLatin1Char('0')) : Two(c));
  if (!strip) return (negative ? QStringLiteral("-") : QStringLiteral(" ")) + text;
  const qsizetype keep = milli ? 5 : 4;
  // Example with 1500 ms and 2 decimals: "00:01,50" loses "0", "0", ":", "0" and stops at "1,50".
  // With 500 ms the minimum length keeps "0,50".
  while (text.size() > keep && (text[0] == QLatin1Char('0') || text[0] == QLatin1Char(':')))
    text.remove(0, 1);
  if (negative) text.prepend(QLatin1Char('-'));
  return text;
}

int Time_Decimals_Setting(const QString& ini_value) {
  // Only "3", after trimming, selects milliseconds; empty text, "03" or "4" all give 2.
  return ini_value.trimmed() == QLatin1String("3") ? 3 : 2;
}

int16_t Time_Component(const QString& part, int32_t ms) {
  int64_t a = ms % Ms_Per_Day;
  // A negative time counts back from midnight: -1000 becomes 86399000, so the parts read 23, 59,
  // 59.
  if (a < 0) a += Ms_Per_Day;
  if (part == QLatin1String("h")) return static_cast<int16_t>(a / 3600000);
  if (part == QLatin1String("m")) return static_cast<int16_t>((a % 3600000) / 60000);
  if (part == QLatin1String("s")) return static_cast<int16_t>((a % 60000) / 1000);
  if (part == QLatin1String("t")) return static_cast<int16_t>((a % 1000) / 10);
  return 0;
}

std::optional<int32_t> Parse_Mill_Time(const QString& typed) {
  QString text = typed.trimmed();
  int32_t sign = 1;
  if (!text.isEmpty() && (text[0] == QLatin1Char('-') || text[0] == QChar(0x2212))) {
    sign = -1;
    text.remove(0, 1);
  } else if (text.startsWith(QLatin1Char('+'))) {
    text.remove(0, 1);
  }
  auto digits = [](const QString& s, qsizetype min, qsizetype max) -> std::optional<int32_t> {
    if (s.size() < min || s.size() > max) return std::nullopt;
    int32_t v = 0;
    for (const QChar c : s) {
      if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
      v = v * 10 + (c.unicode() - '0');
    }
    return v;
  };

  int32_t fraction_ms = 0;
  // Only the first "," or "." splits the text; anything after it must be one or two digits, so a
  // second mark is refused.
  const qsizetype mark = text.indexOf(QRegularExpression(QStringLiteral("[,.]")));
  if (mark >= 0) {
    const QString f = text.mid(mark + 1);
    const std::optional<int32_t> v = digits(f, 1, 2);
    if (!v) return std::nullopt;
    // One digit is tenths and two are hundredths: "5" gives 500 ms and "05" gives 50 ms.
    fraction_ms = f.size() == 1 ? *v * 100 : *v * 10;
    text.truncate(mark);
  }
  const QStringList parts = text.split(QLatin1Char(':'));
  // "1,50" is accepted as seconds because it has a fraction; "150" with no colon and no fraction
  // is refused.
  if (parts.size() > 3 || (parts.size() == 1 && mark < 0)) return std::nullopt;
  // Units of the parts from the last (seconds) back, and the bound of the first.
  static constexpr std::array<int32_t, 3> Unit{1000, 60000, 3600000};
  static constexpr std::array<int32_t, 3> Bound{60, 60, 24};
  int64_t ms = fraction_ms;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const size_t from_end = static_cast<size_t>(parts.size() - 1 - i);
    // The leading part may have one digit; the ones after a colon have two.
    const std::optional<int32_t> v = digits(parts[i], i == 0 ? 1 : 2, 2);
    // The bound is indexed from the end, like the unit. "1:05:30,25" gives from_end 2, 1, 0 and
    // adds 3600000 + 300000 + 30000 + 250 = 3930250. An empty part fails the minimum length.
    if (!v || *v >= Bound[from_end]) return std::nullopt;
    ms += int64_t{*v} * Unit[from_end];
  }
  // The largest accepted value, 23:59:59,99, fits in int32_t, so the narrowing cannot lose digits.
  return static_cast<int32_t>(sign * ms);
}

}  // namespace qm
