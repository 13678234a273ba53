// The start list from bytes, read as "lynx.evt" and as "lynx.ppl": every
// event is found again by its own numbers, every competitor by its lane, and
// each skipped line is named with its file and line.
#include "fuzz_support.h"

#include "race_timing/start_list.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qmfuzz::Scratch();
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  qm::Start_List list = qm::Parse_Start_List(bytes);
  for (const QString& p : list.problems)
    if (!p.startsWith(QLatin1String("lynx.evt line "))) std::abort();
  qm::Add_People(list, bytes);
  for (const qm::Start_Event& e : list.events) {
    const QString id =
        QStringLiteral("%1-%2-%3").arg(e.number.event).arg(e.number.round).arg(e.number.heat);
    const qm::Start_Event* found = list.Match_Heat(id);
    if (!found || found->number != e.number) std::abort();
    if (!e.name.isEmpty() && !list.Match_Heat(e.name)) std::abort();
    for (const qm::Start_Competitor& c : e.competitors) {
      const qm::Start_Competitor* by_lane = e.By_Lane(c.lane);
      if (!by_lane || by_lane->lane != c.lane) std::abort();
    }
  }
  (void)qm::Parse_Heat_Number(qm::Decode_Start_List_Text(bytes.left(64)));
  return 0;
}
