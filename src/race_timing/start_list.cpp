/*
 * Reads a folder's event file and optional people file into a Start_List. The bytes are decoded as
 * UTF-8 or Latin-1 and cut into lines, and each line is split into fields by
 * Split_Start_List_Line. Parse_Start_List builds the events and attaches each competitor line to
 * the event above it. Add_People then fills blank names and affiliations by ID. A bad line becomes
 * a text in list.problems instead of stopping the read, and Match_Heat later finds an event by
 * heat ID.
 */
#include "race_timing/start_list.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringDecoder>

namespace qm {

namespace {

// Whole numbers of start lists: digits only, short enough for an int.
std::optional<int> Number(const QString& text) {
  const QString t = text.trimmed();
  // At most nine digits keeps n * 10 clear of int overflow: 999999999 fits. Signs, inner blanks
  // and empty text are refused.
  if (t.isEmpty() || t.size() > 9) return std::nullopt;
  int n = 0;
  for (QChar c : t) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    n = n * 10 + (c.unicode() - '0');
  }
  return n;
}

// A field past the end of the line reads as empty, so short lines need no length check.
QString Field(const QStringList& f, int i) {
  return i < f.size() ? f.at(i) : QString();
}

QStringList Lines(const QString& text) {
  // Lines may end in "\n" or "\r\n" and give the same text either way.
  QStringList lines = text.split(QLatin1Char('\n'));
  for (QString& l : lines)
    if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
  return lines;
}

bool Skipped_Line(const QString& line) {
  // A ";" counts only as the very first character. A line starting with a blank and then ";" is
  // not skipped.
  return line.trimmed().isEmpty() || line.startsWith(QLatin1Char(';'));
}

std::optional<QByteArray> Read_Bytes(const QString& path, QStringList& problems,
                                     const QString& name) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    problems << name + QStringLiteral(" cannot be read: ") + f.errorString();
    return std::nullopt;
  }
  // The size is checked before readAll, so an oversized file is never loaded whole.
  if (f.size() > Max_Start_List_Bytes) {
    problems << name + QStringLiteral(" is too large to be a start list");
    return std::nullopt;
  }
  return f.readAll();
}

// The file of that name in `folder`, whatever the letter case of its name.
QString Find_In_Folder(const QString& folder, const QString& name) {
  // Hidden files are included. When several names differ only in letter case, the first in the
  // listing wins.
  const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
  for (const QString& f : files)
    if (f.compare(name, Qt::CaseInsensitive) == 0) return QDir(folder).filePath(f);
  return {};
}

}  // namespace

const Start_Competitor* Start_Event::By_Lane(int lane) const {
  for (const Start_Competitor& c : competitors)
    if (c.lane == lane) return &c;
  return nullptr;
}

std::optional<Heat_Number> Parse_Heat_Number(const QString& heat_id) {
  const QStringList parts = heat_id.split(QLatin1Char('-'));
  // A heat ID with more than three parts is refused. Every part given must be a Number, so "3--1"
  // fails on its empty middle part. Missing parts become 1: "12" gives 12-1-1 and "12-2" gives
  // 12-2-1.
  if (parts.size() > 3) return std::nullopt;
  std::optional<int> n[3];
  for (qsizetype i = 0; i < parts.size(); ++i) {
    n[i] = Number(parts.at(i));
    if (!n[i]) return std::nullopt;
  }
  return Heat_Number{*n[0], n[1].value_or(1), n[2].value_or(1)};
}

const Start_Event* Start_List::Match_Heat(const QString& heat_id) const {
  // Numbers are tried first, so "3" finds the event numbered 3 even when another event is named
  // "3".
  if (const std::optional<Heat_Number> number = Parse_Heat_Number(heat_id))
    for (const Start_Event& e : events)
      if (e.number == *number) return &e;
  const QString name = heat_id.trimmed();
  // An empty heat ID never matches an event by name, not even an event whose name is empty.
  if (name.isEmpty()) return nullptr;
  for (const Start_Event& e : events)
    if (e.name.trimmed() == name) return &e;
  return nullptr;
}

QString Decode_Start_List_Text(const QByteArray& bytes, bool* utf8_beyond_ascii) {
  QByteArray b = bytes;
  const bool bom = b.startsWith("\xEF\xBB\xBF");
  if (bom) b.remove(0, 3);
  // A stateless decoder takes the whole buffer in one call, so hasError reports any invalid
  // sequence anywhere in it.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(b);
  bool multi = false;
  if (utf8.hasError()) {
    // Latin-1 maps every byte to a character, so this fallback always gives text.
    text = QString::fromLatin1(b);
  } else {
    for (char c : b)
      if (static_cast<unsigned char>(c) >= 0x80) {
        multi = true;
        break;
      }
  }
  // A byte order mark in front of plain ASCII still counts as UTF-8. Latin-1 text never does.
  if (utf8_beyond_ascii) *utf8_beyond_ascii = multi || (bom && !utf8.hasError());
  return text;
}

std::optional<QStringList> Split_Start_List_Line(const QString& line) {
  QStringList fields;
  QString field;
  bool quoted = false;      // inside quotes
  bool was_quoted = false;  // this field began with a quote
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar c = line.at(i);
    if (quoted) {
      if (c == QLatin1Char('"')) {
        // Inside quotes a doubled quote stands for one quote: "a""b" gives a"b. A single quote
        // closes the quoting, but the field runs on to the next comma.
        if (i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
          field += c;
          ++i;
        } else {
          quoted = false;
        }
      } else {
        field += c;
      }
      continue;
    }
    if (c == QLatin1Char(',')) {
      fields << (was_quoted ? field : field.trimmed());
      field.clear();
      was_quoted = false;
    } else if (c == QLatin1Char('"') && field.trimmed().isEmpty() && !was_quoted) {
      field.clear();
      quoted = true;
      was_quoted = true;
    } else if (!(was_quoted && c.isSpace())) {
      field += c;
    }
  }
  if (quoted) return std::nullopt;
  // The last field is always added, so an empty line gives one empty field and "a," gives two
  // fields.
  fields << (was_quoted ? field : field.trimmed());
  return fields;
}

Start_List Parse_Start_List(const QByteArray& evt, const QString& file) {
  Start_List list;
  const QStringList lines = Lines(Decode_Start_List_Text(evt, &list.utf8));
  auto problem = [&](qsizetype index, const QString& why) {
    list.problems << file + QStringLiteral(" line ") + QString::number(index + 1) +
                         QStringLiteral(": ") + why;
  };
  for (qsizetype i = 0; i < lines.size(); ++i) {
    QString line = lines.at(i);
    if (Skipped_Line(line)) continue;
    // The first character decides the line's kind: a comma or a blank means a competitor. The
    // leading comma is removed so that the ID becomes field 0.
    const bool competitor = line.at(0) == QLatin1Char(',') || line.at(0).isSpace();
    if (competitor) {
      line = line.trimmed();
      if (line.startsWith(QLatin1Char(','))) line.remove(0, 1);
    }
    const std::optional<QStringList> f = Split_Start_List_Line(line);
    if (!f) {
      problem(i, QStringLiteral("a quote is not closed"));
      continue;
    }
    if (competitor) {
      if (list.events.empty()) {
        problem(i, QStringLiteral("a competitor before the first event"));
        continue;
      }
      Start_Competitor c;
      c.id = Field(*f, 0);
      const QString lane = Field(*f, 1);
      const std::optional<int> n = Number(lane);
      // A blank lane is allowed and becomes -1, so By_Lane never finds that competitor. A lane
      // that is not a number drops the whole line.
      if (!lane.isEmpty() && !n) {
        problem(i, QStringLiteral("the lane is not a number"));
        continue;
      }
      c.lane = n.value_or(-1);  // no lane: nobody to find by lane
      c.last_name = Field(*f, 2);
      c.first_name = Field(*f, 3);
      c.affiliation = Field(*f, 4);
      list.events.back().competitors.push_back(std::move(c));
      continue;
    }
    const std::optional<int> event = Number(Field(*f, 0));
    const QString round = Field(*f, 1);
    const QString heat = Field(*f, 2);
    // A blank round or heat becomes 1, the same default Parse_Heat_Number uses, so the line "5,,,"
    // matches the heat ID "5".
    const std::optional<int> r = round.isEmpty() ? std::optional<int>(1) : Number(round);
    const std::optional<int> h = heat.isEmpty() ? std::optional<int>(1) : Number(heat);
    if (!event || !r || !h) {
      problem(i, QStringLiteral("event, round and heat must be numbers"));
      continue;
    }
    Start_Event e;
    e.number = Heat_Number{*event, *r, *h};
    e.name = Field(*f, 3);
    // One-based, the same numbering the problem texts use.
    e.line = static_cast<int>(i + 1);
    list.events.push_back(std::move(e));
  }
  return list;
}

void Add_People(Start_List& list, const QByteArray& ppl, const QString& file) {
  struct Person {
    QString last, first, affiliation;
  };
  QHash<QString, Person> people;
  bool utf8 = false;
  const QStringList lines = Lines(Decode_Start_List_Text(ppl, &utf8));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (Skipped_Line(lines.at(i))) continue;
    const std::optional<QStringList> f = Split_Start_List_Line(lines.at(i));
    if (!f || Field(*f, 0).isEmpty()) {
      list.problems << file + QStringLiteral(" line ") + QString::number(i + 1) +
                           QStringLiteral(": ") +
                           (f ? QStringLiteral("no ID") : QStringLiteral("a quote is not closed"));
      continue;
    }
    // QHash::insert replaces an entry, so when an ID appears twice the later line wins.
    people.insert(Field(*f, 0), Person{Field(*f, 1), Field(*f, 2), Field(*f, 3)});
  }
  bool used = false;
  for (Start_Event& e : list.events)
    for (Start_Competitor& c : e.competitors) {
      const auto p = people.constFind(c.id);
      // Only fields the event file left empty are filled. Competitors without an ID, or with an ID
      // not in the people file, are left as they are.
      if (c.id.isEmpty() || p == people.constEnd()) continue;
      used = true;
      if (c.last_name.isEmpty()) c.last_name = p->last;
      if (c.first_name.isEmpty()) c.first_name = p->first;
      if (c.affiliation.isEmpty()) c.affiliation = p->affiliation;
    }
  // The people file's encoding sets list.utf8 only when at least one of its entries was used.
  if (used && utf8) list.utf8 = true;
}

std::optional<Start_List> Read_Start_List(const QString& folder) {
  if (folder.trimmed().isEmpty()) return std::nullopt;
  const QString evt = Find_In_Folder(folder, QStringLiteral("lynx.evt"));
  if (evt.isEmpty()) return std::nullopt;
  QStringList problems;
  const std::optional<QByteArray> bytes = Read_Bytes(evt, problems, QStringLiteral("lynx.evt"));
  // An event file that cannot be read still gives a list, with no events, that carries the read
  // problem. Read problems come before the parse problems.
  Start_List list = bytes ? Parse_Start_List(*bytes) : Start_List{};
  list.problems = problems + list.problems;
  const QString ppl = Find_In_Folder(folder, QStringLiteral("lynx.ppl"));
  if (!ppl.isEmpty())
    if (const std::optional<QByteArray> p =
            Read_Bytes(ppl, list.problems, QStringLiteral("lynx.ppl")))
      Add_People(list, *p);
  return list;
}

}  // namespace qm
