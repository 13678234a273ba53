#pragma once
// Who changed which race value, when, from what to what, and how. The trail
// lives in the XML header in an element of its own
// (<audit_trail next=..><change seq= .../></audit_trail>) that the header's
// properties, the exports and older readers never select. When the header
// would outgrow its room, the oldest entries move to a journal beside the
// capture file (<file>.qmaudit, one <change/> a line, only ever appended and
// synced), so the trail as a whole is the journal followed by the header.
//
// Like the header's properties these raise on a malformed node; the calling
// procedure traps.

#include "capture_file/xml_header.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace qm {

struct Audit_Entry {
  int64_t seq = 0;  // given by Append_Audit_Entry, 1 upwards, never reused
  QString date;     // yyyy-MM-dd, local
  QString time;     // HH:mm:ss, local
  QString computer;
  QString user;
  int heat = 1;
  // What changed: "result", "correction", "marker", "goal line", "heat ID",
  // "event name".
  QString item;
  int lane = -1;    // the lane number as shown; -1 for a heat-wide value
  QString command;  // the change as the operator asked for it ("set time")
  QString how;      // "key", "mouse", "menu", "command line", "undo", "redo"
  QString old_value, new_value;
  bool operator==(const Audit_Entry&) const = default;
};

// Now, this computer, this user.
Audit_Entry New_Audit_Entry(const QString& item, const QString& command, const QString& how);

// Adds `entry` behind the header's entries and gives it the next number.
void Append_Audit_Entry(Cls_XML_header& header, Audit_Entry& entry);
// The entries the header holds, oldest first.
std::vector<Audit_Entry> Header_Audit_Entries(const Cls_XML_header& header);
bool Has_Audit_Entries(const Cls_XML_header& header);

// The whole trail element as markup, and that markup put back, so that a
// failed header write leaves no entry for a change that did not happen.
QString Audit_Snapshot(const Cls_XML_header& header);
void Restore_Audit(Cls_XML_header& header, const QString& snapshot);

QString Audit_Journal_Path(const QString& capture_path);
// The journal's entries; a line cut short by a crash is passed over.
std::vector<Audit_Entry> Journal_Audit_Entries(const QString& capture_path);
// Journal and header together, each number once, oldest first.
std::vector<Audit_Entry> Full_Audit_Trail(const Cls_XML_header& header,
                                          const QString& capture_path);

// Moves the oldest entries of the header into the journal until `fits` says
// the header fits (or none is left). The journal is appended and synced
// before they leave the header, so a stop in between leaves them twice,
// never nowhere. Returns how many moved.
int Move_Oldest_Audit_Entries(Cls_XML_header& header, const QString& capture_path,
                              const std::function<bool()>& fits);

// One entry as a single line of markup, one byte a character.
QByteArray Audit_Line(const Audit_Entry& entry);

}  // namespace qm
