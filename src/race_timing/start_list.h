#pragma once
// Start lists handed over by the result office: "lynx.evt" (events with
// their competitors by lane) and, where present, "lynx.ppl" (people by ID).
// Comma-separated lines, a field holding a comma in double quotes, ";"
// starts a comment line. An event line is "event, round, heat, name, ...";
// the competitor lines below it start with a blank or a comma and are
// "ID, lane, last name, first name, affiliation, ...". The text is UTF-8
// when it is valid UTF-8, Latin-1 otherwise. A line that does not parse is
// noted with its line number and skipped; the rest is used.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qm {

struct Start_Competitor {
  QString id;
  int lane = 0;
  QString last_name;
  QString first_name;
  QString affiliation;
};

// A heat's number: event, round and heat (round and heat 1 when not given).
struct Heat_Number {
  int event = 0;
  int round = 1;
  int heat = 1;
  bool operator==(const Heat_Number&) const = default;
};

struct Start_Event {
  Heat_Number number;
  QString name;
  int line = 0;  // line of the event in the file
  std::vector<Start_Competitor> competitors;
  // The competitor in `lane`, null when the lane is empty.
  const Start_Competitor* By_Lane(int lane) const;
};

struct Start_List {
  std::vector<Start_Event> events;
  // One text per skipped line: "lynx.evt line 7: ..." (the file, the line
  // number and why).
  QStringList problems;
  // Some text came as UTF-8 beyond ASCII (answers go back the same way).
  bool utf8 = false;

  // The event of the heat with this heat ID: "E", "E-R" or "E-R-H" matched
  // by its numbers; otherwise the event whose name equals the heat ID.
  // Null when none matches.
  const Start_Event* Match_Heat(const QString& heat_id) const;
};

// The numbers of a heat ID "E", "E-R" or "E-R-H" (digits, blanks around
// them allowed); empty for any other text.
std::optional<Heat_Number> Parse_Heat_Number(const QString& heat_id);

// Bytes to text: UTF-8 when they are valid UTF-8 (a byte order mark is
// dropped), Latin-1 otherwise. `utf8_beyond_ascii` tells whether UTF-8
// sequences of more than one byte were found.
QString Decode_Start_List_Text(const QByteArray& bytes, bool* utf8_beyond_ascii = nullptr);

// One line split into its fields: "," between fields, a field in double
// quotes may hold commas and doubled quotes. Blanks around unquoted fields
// are removed. Empty when the line has an unterminated quote.
std::optional<QStringList> Split_Start_List_Line(const QString& line);

// The events of a "lynx.evt" text; `file` names it in the problems.
Start_List Parse_Start_List(const QByteArray& evt,
                            const QString& file = QStringLiteral("lynx.evt"));

// Fills the names and affiliations that the event file left empty from a
// "lynx.ppl" text ("ID, last name, first name, affiliation, ...").
void Add_People(Start_List& list, const QByteArray& ppl,
                const QString& file = QStringLiteral("lynx.ppl"));

// Reads "lynx.evt" and "lynx.ppl" of `folder` (names in any letter case).
// Empty when the folder holds no "lynx.evt"; a file that cannot be read is
// a problem of the list.
std::optional<Start_List> Read_Start_List(const QString& folder);

// Largest start list file read (the biggest meetings stay far below).
inline constexpr qint64 Max_Start_List_Bytes = 16 * 1024 * 1024;

}  // namespace qm
