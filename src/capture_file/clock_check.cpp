/*
 * Check_Clock makes two passes over the stamps, in file order. The first takes the forward steps
 * between directly neighbouring stamped pictures and keeps their median as the measured step. The
 * second compares each stamped picture with the stamped one before it and records repeats,
 * backward steps and gaps as events. Because fields grow with the picture index, the events come
 * out sorted by field, which Gap_Next_To's binary search relies on. The remaining functions turn a
 * report and its events into the texts shown to the operator.
 */
#include "capture_file/clock_check.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

// Picture 3 with two fields a picture gives fields 5 to 6; both ends are clamped so that huge
// counts cannot overflow.
int32_t First_Field(int64_t picture, int32_t per) {
  return static_cast<int32_t>(std::min<int64_t>((picture - 1) * per + 1, INT32_MAX));
}
int32_t Last_Field(int64_t picture, int32_t per) {
  return static_cast<int32_t>(std::min<int64_t>(picture * per, INT32_MAX));
}

QString Count_Of(int32_t n, const char* one, const char* many) {
  return QString::number(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
}

}  // namespace

Clock_Report Check_Clock(const Clock_Input& input) {
  Clock_Report r;
  const int32_t per = std::max<int32_t>(input.fields_per_picture, 1);
  r.fields_per_picture = per;
  r.nominal_step_us = std::max<int64_t>(input.nominal_step_us, 0);
  // Both passes look only at this many stamps.
  r.pictures = static_cast<int32_t>(std::min<size_t>(input.stamps_us.size(), INT32_MAX));

  // The step is measured between neighbours only; the median stands firm
  // against the very gaps and repeats the check is looking for.
  std::vector<int64_t> steps;
  steps.reserve(input.stamps_us.size());
  int64_t prev_index = -1;
  for (int64_t i = 0; i < r.pictures; ++i) {
    const int64_t s = input.stamps_us[static_cast<size_t>(i)];
    if (s == Clock_Input::No_Stamp) continue;
    ++r.stamped;
    // A step across an unstamped picture spans several steps and would pull the median up, so it
    // is left out.
    if (prev_index >= 0 && prev_index == i - 1) {
      const int64_t prev = input.stamps_us[static_cast<size_t>(prev_index)];
      // Stamps far apart on a hostile clock must not overflow the step.
      if (s > prev && s - prev > 0) steps.push_back(s - prev);
    }
    prev_index = i;
  }
  if (!steps.empty()) {
    // With an even count the upper middle is taken: steps 40, 80, 40, 40 sort to 40, 40, 40, 80,
    // and index 2 gives 40.
    auto mid = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2);
    std::nth_element(steps.begin(), mid, steps.end());
    r.step_us = *mid;
  } else {
    r.step_us = 0;
  }
  // Without a measured step the nominal one is used; when both are 0, no gap can ever be found.
  const int64_t step = r.step_us > 0 ? r.step_us : r.nominal_step_us;

  prev_index = -1;
  for (int64_t i = 0; i < r.pictures; ++i) {
    const int64_t s = input.stamps_us[static_cast<size_t>(i)];
    if (s == Clock_Input::No_Stamp) continue;
    if (prev_index >= 0) {
      const int64_t prev = input.stamps_us[static_cast<size_t>(prev_index)];
      Clock_Event e;
      e.picture = static_cast<int32_t>(i + 1);
      e.field = First_Field(i + 1, per);
      // The stamped picture before may lie several pictures back, past unstamped ones.
      e.before_field = Last_Field(prev_index + 1, per);
      e.stamp_us = s;
      bool found = true;
      if (s == prev) {
        e.kind = Clock_Event_Kind::Repeat;
        ++r.repeats;
      } else if (s < prev) {
        e.kind = Clock_Event_Kind::Backward;
        // Subtracting in unsigned arithmetic keeps stamps that lie far apart from overflowing a
        // signed subtraction.
        e.size_us = static_cast<int64_t>(static_cast<uint64_t>(prev) - static_cast<uint64_t>(s));
        ++r.backwards;
      } else {
        // Pictures without a stamp in between still have their place: n
        // steps apart, a gap is more than n + 0.5 steps.
        const uint64_t d = static_cast<uint64_t>(s) - static_cast<uint64_t>(prev);
        // With a step of 40000 and one unstamped picture in between, the two pictures are 2 steps
        // apart, so up to 100000 is allowed: 80000 is no gap, 120000 is.
        const double allowed =
            (static_cast<double>(i - prev_index) + 0.5) * static_cast<double>(step);
        found = step > 0 && static_cast<double>(d) > allowed;
        e.kind = Clock_Event_Kind::Gap;
        e.size_us = static_cast<int64_t>(std::min<uint64_t>(d, INT64_MAX));
        if (found) ++r.gaps;
      }
      if (found) r.events.push_back(e);
    }
    prev_index = i;
  }
  return r;
}

const Clock_Event* Clock_Report::Largest_Gap() const {
  const Clock_Event* best = nullptr;
  for (const Clock_Event& e : events)
    if (e.kind == Clock_Event_Kind::Gap && (!best || e.size_us > best->size_us)) best = &e;
  return best;
}

const Clock_Event* Clock_Report::Gap_Next_To(int32_t field) const {
  // Events are in file order: a binary search finds the first one at or
  // after the field.
  auto it = std::lower_bound(events.begin(), events.end(), field,
                             [](const Clock_Event& e, int32_t f) { return e.field < f; });
  // At most two events are looked at: one starting at the field itself, or the next one, whose
  // before_field may be the field.
  for (int k = 0; k < 2 && it != events.end(); ++k, ++it)
    if (it->kind == Clock_Event_Kind::Gap && (it->field == field || it->before_field == field))
      return &*it;
  return nullptr;
}

QString Rate_Text(double rate) {
  QString t = QString::number(rate, 'f', 2);
  while (t.endsWith(QLatin1Char('0'))) t.chop(1);
  if (t.endsWith(QLatin1Char('.'))) t.chop(1);
  return t + QStringLiteral(" fps");
}

QString Clock_ms_Text(int64_t us) {
  // The value is rounded to tenths of a millisecond: 80000 gives "80 ms", 450 gives "0.5 ms".
  const int64_t tenths = (us + 50) / 100;
  QString t = QString::number(tenths / 10);
  if (tenths % 10 != 0) t += QLatin1Char('.') + QString::number(tenths % 10);
  return t + QStringLiteral(" ms");
}

QString Clock_Verdict(const Clock_Report& r) {
  // With fewer than two stamps there is no neighbour to compare with.
  if (r.stamped < 2) return QStringLiteral("Clock: no time stamps in this file");
  QStringList parts;
  if (const Clock_Event* g = r.Largest_Gap())
    parts << Count_Of(r.gaps, "gap", "gaps") + QStringLiteral(", largest ") +
                 Clock_ms_Text(g->size_us) + QStringLiteral(" at field ") +
                 QString::number(g->field);
  if (r.repeats > 0) parts << Count_Of(r.repeats, "repeated stamp", "repeated stamps");
  if (r.backwards > 0) parts << Count_Of(r.backwards, "step back", "steps back");
  if (r.Unstamped() > 0)
    parts << Count_Of(r.Unstamped(), "picture without stamp", "pictures without stamp");
  if (parts.isEmpty()) {
    QString rate = Rate_Text(r.Rate());
    // A rate far from the declared one is worth a look even without gaps.
    if (r.nominal_step_us > 0 && std::abs(r.Rate() - r.Nominal_Rate()) > 0.01 * r.Nominal_Rate())
      rate += QStringLiteral(" (file says ") + Rate_Text(r.Nominal_Rate()) + QLatin1Char(')');
    return QStringLiteral("Clock: ") + rate + QStringLiteral(", no gaps");
  }
  return QStringLiteral("Clock: ") + parts.join(QStringLiteral("; "));
}

QString Clock_Event_Text(const Clock_Event& e) {
  switch (e.kind) {
    case Clock_Event_Kind::Gap:
      return QStringLiteral("Gap of ") + Clock_ms_Text(e.size_us);
    case Clock_Event_Kind::Repeat:
      return QStringLiteral("Repeated stamp");
    case Clock_Event_Kind::Backward:
      return QStringLiteral("Stamp goes back ") + Clock_ms_Text(e.size_us);
  }
  // Reached only for a value outside the three kinds.
  return {};
}

QString Clock_Gap_Note(const Clock_Report& r, int32_t field) {
  const Clock_Event* g = r.Gap_Next_To(field);
  if (!g) return {};
  return QStringLiteral("Field ") + QString::number(field) +
         QStringLiteral(" lies next to a gap of ") + Clock_ms_Text(g->size_us) +
         QStringLiteral(" in the file's clock (fields ") + QString::number(g->before_field) +
         QStringLiteral(" to ") + QString::number(g->field) +
         QStringLiteral("): the boat may have crossed in pictures the file does not hold.");
}

}  // namespace qm
