// The marathon results file from bytes: listed by the results grid, loaded
// by the result entry's document, its competitors counted, looked up,
// overridden and deleted (each change saves the file).
#include "fuzz_support.h"

#include "marathon/marathon_grid.h"
#include "platform/failure.h"
#include "results_output/result_xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qmfuzz::Fresh_Folder();
  const QString path = qmfuzz::Write_File(QStringLiteral("QuaymarkMarathon_Temp.xml"), data, size);
  qm::Marathon_Grid grid;
  grid.Fill(path);

  qm::Class_Quaymark_result_XML doc;
  doc.XML_Filename(path);
  if (!doc.Load_Existing_XML(path)) return 0;
  (void)doc.Count_Competitor_Nodes();
  for (const qm::Marathon_Grid_Row& row : grid.rows) {
    QString file;
    int16_t frame = 0;
    doc.Read_Competitor_node(row.heat_id, row.competitor, file, frame);
  }
  if (!grid.rows.empty()) {
    const qm::Marathon_Grid_Row first = grid.rows.front();
    doc.Override_Competitor_Node(first.heat_id, first.competitor, QStringLiteral("00:01:02,30"),
                                 QString(), QString(), QStringLiteral("heat.kv2"),
                                 QStringLiteral("42"));
    doc.Delete_Competitor_Node(grid.rows.back().heat_id, grid.rows.back().competitor);
  }
  // A new entry as "Set time" adds it; the competitor raises when the
  // document has no result element for it, for the caller's trap.
  try {
    doc.Create_Heat_node(QStringLiteral("301"), QStringLiteral("K1 men"),
                         QStringLiteral("10:00:00"));
    doc.Create_Result_Node(QStringLiteral("301"));
    doc.Create_Competitor_Node(QStringLiteral("301"), QStringLiteral("17"),
                               QStringLiteral("00:42:00,12"), QString(), QString(),
                               QStringLiteral("heat.kv2"), QStringLiteral("7"));
  } catch (const qm::Failure&) {
  }
  doc.Serialize();
  grid.Fill(path);
  return 0;
}
