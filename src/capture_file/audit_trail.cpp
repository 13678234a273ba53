/*
 * Keeps the change trail inside a capture file's XML header as <change> elements with one
 * attribute per field, under a single <audit_trail> element whose "next" attribute holds the
 * following sequence number. When the header grows too large, the oldest entries are written as
 * single lines to a journal file beside the capture, synced, and only then taken out of the
 * header. Reading merges journal and header by sequence number, and the header's copy wins.
 * Audit_Snapshot and Restore_Audit let a caller put the trail back as it was, which the move also
 * uses to measure how many entries must go.
 */
#include "capture_file/audit_trail.h"

#include "platform/date_time.h"
#include "platform/failure.h"
#include "platform/files.h"

#include <QDateTime>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <map>

namespace qm {

namespace {

const QString kTrail = QStringLiteral("audit_trail");
const QString kChange = QStringLiteral("change");

// Gives a null node when the document has no root or the root has no audit_trail child; every
// caller tests it before use.
Xml_Node Trail(const Cls_XML_header& header) {
  const Xml_Node root = header.DOM().Document_Element();
  if (!root) return {};
  return root.Select_Single_Node(kTrail);
}

// Reads an attribute as a 64-bit integer; text that is not a whole number raises
// Err_Type_Mismatch, which is how a malformed entry is refused.
int64_t Whole(const Xml_Node& n, const char* name) {
  bool ok = false;
  const int64_t v = n.Attribute(QString::fromLatin1(name)).toLongLong(&ok);
  if (!ok) Raise(Err_Type_Mismatch);
  return v;
}

// seq and heat must be numeric and raise otherwise; lane is parsed only when present and is -1
// without it; the other fields are taken as plain text.
Audit_Entry Entry_Of(const Xml_Node& n) {
  Audit_Entry e;
  e.seq = Whole(n, "seq");
  e.date = n.Attribute(QStringLiteral("date"));
  e.time = n.Attribute(QStringLiteral("time"));
  e.computer = n.Attribute(QStringLiteral("computer"));
  e.user = n.Attribute(QStringLiteral("user"));
  e.heat = static_cast<int>(Whole(n, "heat"));
  e.item = n.Attribute(QStringLiteral("item"));
  e.lane = n.Has_Attribute(QStringLiteral("lane")) ? static_cast<int>(Whole(n, "lane")) : -1;
  e.command = n.Attribute(QStringLiteral("command"));
  e.how = n.Attribute(QStringLiteral("how"));
  e.old_value = n.Attribute(QStringLiteral("old"));
  e.new_value = n.Attribute(QStringLiteral("new"));
  return e;
}

void Fill_Node(Xml_Node n, const Audit_Entry& e) {
  n.Set_Attribute(QStringLiteral("seq"), QString::number(e.seq));
  n.Set_Attribute(QStringLiteral("date"), e.date);
  n.Set_Attribute(QStringLiteral("time"), e.time);
  n.Set_Attribute(QStringLiteral("computer"), e.computer);
  n.Set_Attribute(QStringLiteral("user"), e.user);
  n.Set_Attribute(QStringLiteral("heat"), QString::number(e.heat));
  n.Set_Attribute(QStringLiteral("item"), e.item);
  // A heat-wide entry (lane -1) gets no lane attribute, so Entry_Of reads it back as -1.
  if (e.lane >= 0) n.Set_Attribute(QStringLiteral("lane"), QString::number(e.lane));
  n.Set_Attribute(QStringLiteral("command"), e.command);
  n.Set_Attribute(QStringLiteral("how"), e.how);
  n.Set_Attribute(QStringLiteral("old"), e.old_value);
  n.Set_Attribute(QStringLiteral("new"), e.new_value);
}

// Characters below 0x100 stay one byte; all others, and CR and LF, become numeric references, so
// an entry stays on one journal line that fromLatin1 reads back. Example: U+00E9 stays byte 0xE9,
// U+20AC becomes "&#8364;", a newline "&#10;".
QByteArray Latin1_With_References(const QString& text) {
  QByteArray out;
  out.reserve(text.size());
  for (const char32_t c : text.toUcs4()) {
    if (c < 0x100 && c != '\n' && c != '\r')
      out.append(static_cast<char>(c));
    else
      out.append("&#" + QByteArray::number(static_cast<uint>(c)) + ';');
  }
  return out;
}

// Takes the name of the effective user's passwd entry, and the USER environment variable only when
// that lookup gives nothing.
QString User_Name() {
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
    return QString::fromLocal8Bit(pw->pw_name);
  return qEnvironmentVariable("USER");
}

QString Computer_Name() {
  char host[256] = {};
  // One byte less than the zeroed buffer is offered, so even a cut-off name ends with a zero; a
  // failing call gives an empty name.
  if (::gethostname(host, sizeof host - 1) != 0) return {};
  return QString::fromLocal8Bit(host);
}

}  // namespace

// seq stays 0 until Append_Audit_Entry numbers the entry; heat keeps its default 1 and lane -1
// unless the caller sets them.
Audit_Entry New_Audit_Entry(const QString& item, const QString& command, const QString& how) {
  Audit_Entry e;
  const QDateTime now = Now();
  e.date = now.toString(QStringLiteral("yyyy-MM-dd"));
  e.time = now.toString(QStringLiteral("HH:mm:ss"));
  e.computer = Computer_Name();
  e.user = User_Name();
  e.item = item;
  e.command = command;
  e.how = how;
  return e;
}

void Append_Audit_Entry(Cls_XML_header& header, Audit_Entry& entry) {
  Xml_Node root = header.DOM().Document_Element();
  if (!root) Raise(Err_Object_Missing);
  Xml_Node trail = Trail(header);
  // The first entry creates the trail with next="1" and puts a CRLF text node after it in the
  // root.
  if (!trail) {
    trail = root.Append_Element(kTrail);
    trail.Set_Attribute(QStringLiteral("next"), QStringLiteral("1"));
    root.Append_Text(QStringLiteral("\r\n"));
  }
  // The counter outlives the entries that moved to the journal.
  int64_t next = trail.Has_Attribute(QStringLiteral("next")) ? Whole(trail, "next") : 1;
  // The number given is the larger of the counter and the highest seq plus one. Example: next="5"
  // while a change with seq 7 is present gives the entry 7 and sets next to 8.
  for (const Xml_Node& n : trail.Child_Elements())
    if (n.Node_Name() == kChange) next = std::max(next, Whole(n, "seq") + 1);
  entry.seq = next;
  trail.Set_Attribute(QStringLiteral("next"), QString::number(next + 1));
  Fill_Node(trail.Append_Element(kChange), entry);
}

std::vector<Audit_Entry> Header_Audit_Entries(const Cls_XML_header& header) {
  std::vector<Audit_Entry> out;
  const Xml_Node trail = Trail(header);
  if (!trail) return out;
  for (const Xml_Node& n : trail.Child_Elements())
    if (n.Node_Name() == kChange) out.push_back(Entry_Of(n));
  return out;
}

bool Has_Audit_Entries(const Cls_XML_header& header) {
  const Xml_Node trail = Trail(header);
  // True only when the trail holds at least one change element.
  return trail && trail.Select_Single_Node(kChange);
}

QString Audit_Snapshot(const Cls_XML_header& header) {
  const Xml_Node t = Trail(header);
  return t ? t.Xml() : QString();
}

void Restore_Audit(Cls_XML_header& header, const QString& snapshot) {
  Xml_Node root = header.DOM().Document_Element();
  if (!root) return;
  // Any trail present is removed first, so a restore never leaves two; an empty snapshot means the
  // header had no trail. The copy is appended at the end of the root.
  if (const Xml_Node t = Trail(header)) root.Remove_Child(t);
  if (snapshot.isEmpty()) return;
  Xml_Document part;
  // The old trail is already gone when an unparsable snapshot raises Err_Internal.
  if (!part.Parse(snapshot).Ok()) Raise(Err_Internal);
  root.Append_Copy(part.Document_Element());
}

QString Audit_Journal_Path(const QString& capture_path) {
  return capture_path + QStringLiteral(".qmaudit");
}

QByteArray Audit_Line(const Audit_Entry& entry) {
  Xml_Document d;
  Fill_Node(d.Append_Element(kChange), entry);
  // Trimmed and ended with '\n', so the journal holds exactly one entry per line.
  return Latin1_With_References(d.Document_Element().Xml().trimmed()) + '\n';
}

std::vector<Audit_Entry> Journal_Audit_Entries(const QString& capture_path) {
  std::vector<Audit_Entry> out;
  const QString path = Audit_Journal_Path(capture_path);
  if (!File_Exists(path)) return out;
  File_Handle f;
  f.Open(path, File_Handle::Mode::Read);
  // The whole journal is read at once; the buffer is cut to the byte count Read_At reports.
  QByteArray bytes(static_cast<qsizetype>(f.Size()), '\0');
  bytes.resize(
      static_cast<qsizetype>(f.Read_At(0, bytes.data(), static_cast<size_t>(bytes.size()))));
  // Each line is parsed alone; blank lines, lines that do not parse, non-change elements and
  // entries without a numeric seq or heat are passed over.
  for (const QByteArray& line : bytes.split('\n')) {
    if (line.trimmed().isEmpty()) continue;
    Xml_Document d;
    if (!d.Parse(QString::fromLatin1(line)).Ok()) continue;
    const Xml_Node n = d.Document_Element();
    if (!n || n.Node_Name() != kChange) continue;
    try {
      out.push_back(Entry_Of(n));
    } catch (const Failure&) {
      // A line that is not an entry tells nothing.
    }
  }
  return out;
}

std::vector<Audit_Entry> Full_Audit_Trail(const Cls_XML_header& header,
                                          const QString& capture_path) {
  // Journal entries go in first, with emplace, and header entries then replace any with the same
  // seq, as when a move stopped after the journal write. The map also sorts by seq, giving oldest
  // first.
  std::map<int64_t, Audit_Entry> by_seq;
  for (Audit_Entry& e : Journal_Audit_Entries(capture_path)) by_seq.emplace(e.seq, std::move(e));
  for (Audit_Entry& e : Header_Audit_Entries(header)) by_seq.insert_or_assign(e.seq, std::move(e));
  std::vector<Audit_Entry> out;
  out.reserve(by_seq.size());
  for (auto& [seq, e] : by_seq) out.push_back(std::move(e));
  return out;
}

int Move_Oldest_Audit_Entries(Cls_XML_header& header, const QString& capture_path,
                              const std::function<bool()>& fits) {
  // Nothing is snapshotted or written when the header already fits.
  if (fits()) return 0;
  // How many must go: taken off one by one on the tree, then put back, so
  // that nothing leaves the header before the journal holds it.
  const QString snapshot = Audit_Snapshot(header);
  std::vector<Audit_Entry> moving;
  for (;;) {
    const Xml_Node trail = Trail(header);
    const Xml_Node oldest = trail ? trail.Select_Single_Node(kChange) : Xml_Node();
    if (!oldest) break;
    // Entries are taken from the front of the trail one at a time, checking fits after each
    // removal; the loop also ends when no change is left, in which case every entry is moving.
    moving.push_back(Entry_Of(oldest));
    Xml_Node t = trail;
    t.Remove_Child(oldest);
    if (fits()) break;
  }
  // The trial removals are undone here so the header keeps every entry until the journal holds
  // them.
  Restore_Audit(header, snapshot);
  if (moving.empty()) return 0;

  QByteArray lines;
  for (const Audit_Entry& e : moving) lines += Audit_Line(e);
  const QString path = Audit_Journal_Path(capture_path);
  const bool fresh = !File_Exists(path);
  File_Handle j;
  j.Open(path, File_Handle::Mode::Create_Read_Write);
  const int64_t end = j.Size();
  // When the journal's last byte is not a newline, a newline goes first, so the cut-off line stays
  // separate and the reader skips it.
  if (end > 0) {
    // A line cut short by a crash ends here: the new ones start afresh.
    char last = '\n';
    j.Read_Exact(end - 1, &last, 1);
    if (last != '\n') lines.prepend('\n');
  }
  j.Write_At(end, lines.constData(), static_cast<size_t>(lines.size()));
  // The journal is synced before any entry leaves the header; a newly created journal also has its
  // folder synced.
  j.Sync();
  j.Close();
  if (fresh) Sync_Folder(ParsePath(path, 16));

  Xml_Node trail = Trail(header);
  // The same number of oldest change elements is now removed for real, front first.
  for (size_t i = 0; i < moving.size(); ++i) {
    const Xml_Node oldest = trail.Select_Single_Node(kChange);
    if (!oldest) break;
    trail.Remove_Child(oldest);
  }
  return static_cast<int>(moving.size());
}

}  // namespace qm
