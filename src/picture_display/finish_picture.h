#pragma once
// Finish pictures for the press and the web: a JPEG of the field on show or
// of the finish strip, with the heat's ranking carried inside the picture
// (IPTC and XMP), so that the picture and its results travel together.
//
// IPTC: caption (Application2.Caption) the ranking as lines
// "Rank;Bib;Lane;LastName;FirstName;Nat;Time", object name the event name,
// headline the heat's start time; the text is UTF-8 (Envelope.CharacterSet
// ESC % G). XMP: the same in dc:description, dc:title, photoshop:Headline.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace qm {

class cls_AVI_handler;
class Race_Session;
struct Result_Rows;
struct Strip_Options;

// The crew of a lane as a start list names it.
struct Finish_Crew {
  QString bib;
  QString last_name;
  QString first_name;
  QString nat;
};
// Lane -> crew. Without a lookup (or for a lane it does not know) the crew
// stays empty and the line carries the lane alone.
using Crew_Lookup = std::function<Finish_Crew(int16_t lane)>;

// One line of the ranking a picture carries.
struct Finish_Rank_Line {
  QString rank, bib, lane, last_name, first_name, nat, time;
};

// The results window's rows with their crews: place, lane and time exactly
// as the window shows them (corrected, its decimals), without the time's
// leading space.
std::vector<Finish_Rank_Line> Finish_Ranking(const Result_Rows& rows,
                                             const Crew_Lookup& crews = {});

// The lines joined by line feeds. A ";" inside a field becomes "," and a line
// break a space, so that every line keeps its seven fields.
QString Finish_Caption(const std::vector<Finish_Rank_Line>& ranking);

struct Finish_Metadata {
  QString event_name;  // IPTC object name, XMP dc:title
  QString start_time;  // IPTC headline, XMP photoshop:Headline
  std::vector<Finish_Rank_Line> ranking;
};

// "hh:mm:ss.mmm" of a time of day, wrapped into the day.
QString Time_Of_Day_Text(int64_t ms);

// What the picture of the heat open in `session` carries: the event name,
// the corrected start time of day and the ranking of the results window.
Finish_Metadata Finish_Metadata_Of(const Race_Session& session, const Crew_Lookup& crews = {});

// The JPEG of `picture` with the metadata in it. Raises on failure.
QByteArray Finish_Picture_Jpeg(const QImage& picture, const Finish_Metadata& meta);

// Writes that JPEG to `path` whole (a temporary beside it, synced, renamed
// into place). A failure is reported with the file named; returns whether
// the picture was written.
bool Save_Finish_Picture(const QImage& picture, const Finish_Metadata& meta, const QString& path);

// Field `field` of stream `stream` as the main window shows it, with the
// overlays of `session` (goal line, lane markers in their results' colours).
// Null when the field cannot be drawn.
QImage Finish_Field_Picture(cls_AVI_handler& file, const Race_Session& session, int32_t field,
                            int16_t stream, bool rotated);

// The finish strip of the view `view` around the finish of the session's
// timed lanes, each hairline labelled with its row's place, lane and time as
// the results window shows them, the scale in corrected times. Null when no
// lane has a time with its field, or no strip can be built.
QImage Finish_Strip_Of_Session(const Strip_Options& view, const Race_Session& session);

}  // namespace qm
