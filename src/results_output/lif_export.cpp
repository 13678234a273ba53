/*
 * Writes a heat's results as a LIF file. Lif_File_Name names it from the event, round and heat
 * numbers; Lif_Bytes writes a header line and one line per filled result row, taking names from a
 * matched start-list event when there is one. Make_Lif_Export reads the start list, matches the
 * heat ID, finds the number and returns the path and bytes, with notes, or a refusal. The
 * remaining functions read and write the start-list folder and auto-export keys of the INI section
 * Settings.
 */
#include "results_output/lif_export.h"

#include "platform/dialogs.h"
#include "platform/failure.h"
#include "platform/settings.h"
#include "race_timing/lane_result.h"
#include "race_timing/mill_time.h"
#include "race_timing/result_rows.h"
#include "results_output/heat_facts.h"
#include "results_output/result_file.h"

#include <QDir>
#include <QFileInfo>

namespace qm {

namespace {

const QString Settings = QStringLiteral("Settings");

QString Two(int64_t n) {
  return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// A field as LIF readers split it: line breaks would end the line, a comma
// or a quote needs the field quoted.
QString Lif_Field(QString text) {
  // Control characters, line breaks included, become spaces; then a field with a comma or quote is
  // quoted with inner quotes doubled, so Smith, "Jr" becomes "Smith, ""Jr""".
  for (QChar& c : text)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = QLatin1Char(' ');
  if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"'))) return text;
  text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + text + QLatin1Char('"');
}

// The time as shown: truncated toward zero to the places shown.
int64_t Shown(int64_t ms, int decimals) {
  // Three decimals keep milliseconds, any other count keeps hundredths: with two, -12345 truncates
  // to -12340, not -12350.
  const int64_t unit = decimals == 3 ? 1 : 10;
  const int64_t a = (ms < 0 ? -ms : ms) / unit * unit;
  return ms < 0 ? -a : a;
}

// The result office's words: the window's, but "DQ" for a disqualification.
QString Status_Place(int32_t t) {
  return t == Status_DSQ ? QStringLiteral("DQ") : Status_Text(t);
}

bool Fits_Latin1(const QString& text) {
  for (QChar c : text)
    if (c.unicode() > 0xff) return false;
  return true;
}

}  // namespace

QString Lif_File_Name(const Heat_Number& number) {
  // The event is padded to three digits and the heat to two: event 7, round 1, heat 3 gives
  // 007-1-03.lif.
  return QStringLiteral("%1-%2-%3.lif")
      .arg(number.event, 3, 10, QLatin1Char('0'))
      .arg(number.round)
      .arg(number.heat, 2, 10, QLatin1Char('0'));
}

QString Lif_Time_Text(int64_t ms, int decimals) {
  const bool negative = ms < 0;
  const int64_t a = negative ? -ms : ms;
  const int64_t h = a / 3600000;
  const int64_t m = (a % 3600000) / 60000;
  const int64_t s = (a % 60000) / 1000;
  const QString fraction = decimals == 3
                               ? QStringLiteral("%1").arg(a % 1000, 3, 10, QLatin1Char('0'))
                               : Two(a % 1000 / 10);
  // Hours appear only when nonzero, and only then are minutes padded: 3725400 ms with two decimals
  // gives 1:02:05.40, and 65430 gives 1:05.43.
  QString t = h > 0 ? QString::number(h) + QLatin1Char(':') + Two(m) : QString::number(m);
  t += QLatin1Char(':') + Two(s) + QLatin1Char('.') + fraction;
  return negative ? QLatin1Char('-') + t : t;
}

QByteArray Lif_Bytes(const Heat_Facts& facts, const Result_Rows& rows, const Heat_Number& number,
                     const Start_Event* event, bool start_list_utf8, int decimals) {
  const QString eol = QStringLiteral("\r\n");
  const QString name = event && !event->name.isEmpty() ? event->name : facts.event_name;
  // Local start plus correction, wrapped into one day: 100 ms local with a -500 correction is
  // -400, which becomes one day less 400 ms.
  int64_t start = (int64_t{facts.start_local_ms} + facts.correction_ms) % Ms_Per_Day;
  if (start < 0) start += Ms_Per_Day;
  const QString start_text = Two(start / 3600000) + QLatin1Char(':') +
                             Two(start % 3600000 / 60000) + QLatin1Char(':') +
                             Two(start % 60000 / 1000) + QLatin1Char('.') +
                             QStringLiteral("%1").arg(start % 1000, 3, 10, QLatin1Char('0'));
  // Header line: event, round, heat, event name (the start list's when it has one), two empty
  // fields and the start time.
  QString t = QStringList{QString::number(number.event),
                          QString::number(number.round),
                          QString::number(number.heat),
                          Lif_Field(name),
                          QString(),
                          QString(),
                          start_text}
                  .join(QLatin1Char(',')) +
              eol;
  std::optional<int64_t> ahead;  // shown time of the boat ahead
  for (const Result_Row& r : rows.rows) {
    // Rows are taken only up to the first unfilled one.
    if (!r.Filled()) break;
    const Start_Competitor* c = event ? event->By_Lane(r.slot.lane) : nullptr;
    QString place = r.place;
    QString time;
    QString delta;
    if (Is_Real_Time(r.slot.time)) {
      const int64_t shown = Shown(int64_t{r.slot.time} - facts.correction_ms, decimals);
      time = Lif_Time_Text(shown, decimals);
      // The difference is to the previous row with a real time, and the first such row gets its
      // own time. A status row leaves time, difference and the boat ahead untouched.
      delta = Lif_Time_Text(ahead ? shown - *ahead : shown, decimals);
      ahead = shown;
    } else {
      place = Status_Place(r.slot.time);
    }
    QStringList f{place,
                  c ? Lif_Field(c->id) : QString(),
                  QString::number(r.slot.lane),
                  c ? Lif_Field(c->last_name) : QString(),
                  c ? Lif_Field(c->first_name) : QString(),
                  c ? Lif_Field(c->affiliation) : QString(),
                  time,
                  QString(),  // license
                  delta};
    // Each row ends up with fifteen fields, the last six empty.
    for (int i = 0; i < 6; ++i) f << QString();  // reaction, splits, start, user 1-3
    t += f.join(QLatin1Char(',')) + eol;
  }
  // UTF-8 when the start list was UTF-8 or any character lies above 0xFF; Latin-1 otherwise.
  return start_list_utf8 || !Fits_Latin1(t) ? t.toUtf8() : t.toLatin1();
}

Lif_Export Make_Lif_Export(const QString& export_folder, const QString& start_list_folder,
                           const Heat_Facts& facts, const Result_Rows& rows, int decimals) {
  Lif_Export out;
  std::optional<Start_List> list;
  // A blank folder means no start list and no note; notes never stop the export.
  const QString folder = start_list_folder.trimmed();
  if (!folder.isEmpty()) {
    if (!QFileInfo(folder).isDir()) {
      out.notes << QStringLiteral("Start list folder not found: ") + folder;
    } else {
      list = Read_Start_List(folder);
      if (!list) out.notes << QStringLiteral("No start list lynx.evt in ") + folder;
    }
  }
  const Start_Event* event = list ? list->Match_Heat(facts.heat_id) : nullptr;
  if (list) {
    for (const QString& p : list->problems) out.notes << QStringLiteral("Skipped ") + p;
    if (!event)
      out.notes << QStringLiteral("Heat ") + facts.heat_id +
                       QStringLiteral(" is not in the start list: no names");
  }
  // The number comes from the heat ID first and from the matched start-list event only when that
  // fails; with neither, out carries a refusal and no path or bytes.
  std::optional<Heat_Number> number = Parse_Heat_Number(facts.heat_id);
  if (!number && event) number = event->number;
  if (!number) {
    out.refusal = QStringLiteral("No event number for heat ID \"") + facts.heat_id +
                  QStringLiteral(
                      "\": the heat ID must be E, E-R or E-R-H, or an event name of "
                      "the start list.");
    return out;
  }
  const QString name = Lif_File_Name(*number);
  Require_Name_Inside_Folder(name);
  out.path = export_folder + QStringLiteral("/") + name;
  out.bytes = Lif_Bytes(facts, rows, *number, event, list && list->utf8, decimals);
  return out;
}

QString Start_List_Folder() {
  // The INI layer gives "N/A" for a key without a value.
  const QString v = Read_Ini_String(Settings, QStringLiteral("Startlist_folder"), "N/A");
  return v == QLatin1String("N/A") ? QString() : v;
}

QString item_start_list_folder_Click() {
  return Trapped(Where_Form("item_start_list_folder_Click", "frm_kanot_2"), QString(), [&] {
    File_Request r;
    r.kind = File_Request::Kind::Folder;
    r.title = QStringLiteral("Start list folder");
    const QString kept = Start_List_Folder();
    // The dialog opens at the stored folder or the home folder; an empty choice leaves the stored
    // folder unchanged.
    r.folder = kept.isEmpty() ? QDir::homePath() : kept;
    const QString chosen = dialogs().File(r);
    if (!chosen.isEmpty()) Write_Ini_String(Settings, QStringLiteral("Startlist_folder"), chosen);
    return chosen;
  });
}

bool Auto_Export_Setting() {
  const QString v =
      Read_Ini_String(Settings, QStringLiteral("Auto_export"), QStringLiteral("0")).trimmed();
  // Only -1, 1 or true in any case turn it on; any other text is off.
  return v == QLatin1String("-1") || v == QLatin1String("1") ||
         v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

void Write_Auto_Export_Setting(bool on) {
  Write_Ini_String(Settings, QStringLiteral("Auto_export"),
                   on ? QStringLiteral("-1") : QStringLiteral("0"));
}

}  // namespace qm
