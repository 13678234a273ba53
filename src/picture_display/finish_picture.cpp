/*
 * Builds the finish picture and the data it carries. Finish_Ranking turns the results rows into
 * rank lines, Finish_Caption joins them into the semicolon caption, and Finish_Metadata_Of adds
 * the event name and the corrected start time. Finish_Picture_Jpeg encodes a QImage as JPEG in
 * memory, then reopens those bytes with Exiv2 to write IPTC and XMP into them, and
 * Save_Finish_Picture writes the result to disk. Finish_Field_Picture and Finish_Strip_Of_Session
 * make the pictures, one from a single rendered field with overlays, one from the finish strip
 * around the timed lanes, each inside Trapped with this module's name.
 */
#include "picture_display/finish_picture.h"

#include "capture_file/avi_handler.h"
#include "picture_display/field_render.h"
#include "picture_display/finish_strip.h"
#include "picture_display/overlays.h"
#include "picture_display/picture_surface.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "race_timing/mill_time.h"
#include "race_timing/race_session.h"

#include <QBuffer>

#include <exiv2/exiv2.hpp>

#include <mutex>
#include <string>

namespace qm {

namespace {

const char* const Module = "finish_picture";

// A field may not split its line into more fields or lines.
QString Caption_Field(QString text) {
  // A ";" becomes "," so each line keeps exactly seven fields, e.g. "Smith; Jr" becomes "Smith,
  // Jr".
  text.replace(QLatin1Char(';'), QLatin1Char(','));
  // "\r\n" is replaced before the lone '\r' and '\n', so a CRLF line break turns into one space
  // rather than two.
  text.replace(QLatin1String("\r\n"), QLatin1String(" "));
  text.replace(QLatin1Char('\r'), QLatin1Char(' '));
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return text;
}

// QString::toStdString yields UTF-8 bytes, which matches the UTF-8 character set declared in the
// IPTC envelope.
std::string Utf8(const QString& text) {
  return text.toStdString();
}

// Writes a language-alternative XMP value with only the "x-default" entry, the form that dc:title
// and dc:description take.
void Set_Lang_Alt(Exiv2::XmpData& xmp, const char* key, const QString& text) {
  Exiv2::LangAltValue value;
  value.value_["x-default"] = Utf8(text);
  xmp.add(Exiv2::XmpKey(key), &value);
}

void Start_Exiv2() {
  // The XMP toolkit is set up once, before any use; its complaints are ours
  // to report, not to print.
  static std::once_flag once;
  std::call_once(once, [] {
    // A null handler silences Exiv2's log output; its errors still arrive as exceptions, which
    // Finish_Picture_Jpeg turns into failures.
    Exiv2::LogMsg::setHandler(nullptr);
    Exiv2::XmpParser::initialize();
  });
}

}  // namespace

std::vector<Finish_Rank_Line> Finish_Ranking(const Result_Rows& rows, const Crew_Lookup& crews) {
  std::vector<Finish_Rank_Line> out;
  for (int i = 0; i < rows.filled; ++i) {
    const Result_Row& r = rows.rows[static_cast<size_t>(i)];
    // The loop stops at the first unfilled row, so rows after a gap are left out even when
    // rows.filled counts them.
    if (!r.Filled()) break;
    // An empty std::function is checked before it is called; without a lookup the bib, names and
    // nationality stay empty.
    const Finish_Crew crew = crews ? crews(r.slot.lane) : Finish_Crew{};
    out.push_back(
        {r.place, crew.bib, r.lane, crew.last_name, crew.first_name, crew.nat, r.time.trimmed()});
  }
  return out;
}

QString Finish_Caption(const std::vector<Finish_Rank_Line>& ranking) {
  QStringList lines;
  for (const Finish_Rank_Line& l : ranking) {
    QStringList fields;
    for (const QString* f :
         {&l.rank, &l.bib, &l.lane, &l.last_name, &l.first_name, &l.nat, &l.time})
      fields << Caption_Field(*f);
    lines << fields.join(QLatin1Char(';'));
  }
  return lines.join(QLatin1Char('\n'));
}

QString Time_Of_Day_Text(int64_t ms) {
  // The double modulo wraps negative values and values past midnight into one day; e.g. 3723004 ms
  // gives "01:02:03.004".
  const int64_t a = ((ms % Ms_Per_Day) + Ms_Per_Day) % Ms_Per_Day;
  return QStringLiteral("%1:%2:%3.%4")
      .arg(a / 3600000, 2, 10, QLatin1Char('0'))
      .arg(a / 60000 % 60, 2, 10, QLatin1Char('0'))
      .arg(a / 1000 % 60, 2, 10, QLatin1Char('0'))
      .arg(a % 1000, 3, 10, QLatin1Char('0'));
}

Finish_Metadata Finish_Metadata_Of(const Race_Session& session, const Crew_Lookup& crews) {
  Finish_Metadata meta;
  const cls_AVI_handler* file = session.File();
  // Without an open file the event name comes from the results rows' label and start_time stays
  // empty.
  if (file && file->File_open()) {
    meta.event_name = file->Event_name();
    // The start the corrected times count from.
    meta.start_time =
        Time_Of_Day_Text(int64_t{file->Start_local_Mill_Time(Race_Session::Active_Heat)} +
                         file->Heat_Start_Correction(Race_Session::Active_Heat));
  } else {
    meta.event_name = session.rows.Lbl_event_name;
  }
  meta.ranking = Finish_Ranking(session.rows, crews);
  return meta;
}

QByteArray Finish_Picture_Jpeg(const QImage& picture, const Finish_Metadata& meta) {
  if (picture.isNull()) Raise(Err_Invalid_Call, QStringLiteral("No picture to save"));
  QByteArray jpeg;
  {
    // The buffer lives in its own scope, so it is closed before the encoded bytes are handed to
    // Exiv2.
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "JPG", 92))
      Raise(Err_Internal, QStringLiteral("The picture could not be encoded as JPEG"));
  }
  Start_Exiv2();
  try {
    // Exiv2 reopens the encoded bytes from memory; readMetadata must come before the IPTC and XMP
    // are replaced and written back.
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(
        reinterpret_cast<const Exiv2::byte*>(jpeg.constData()), static_cast<long>(jpeg.size()));
    image->readMetadata();
    const QString caption = Finish_Caption(meta.ranking);

    Exiv2::IptcData iptc;
    iptc["Iptc.Envelope.CharacterSet"] = std::string("\x1b%G");  // UTF-8
    iptc["Iptc.Application2.ObjectName"] = Utf8(meta.event_name);
    iptc["Iptc.Application2.Headline"] = Utf8(meta.start_time);
    iptc["Iptc.Application2.Caption"] = Utf8(caption);
    image->setIptcData(iptc);

    Exiv2::XmpData xmp;
    Set_Lang_Alt(xmp, "Xmp.dc.title", meta.event_name);
    Set_Lang_Alt(xmp, "Xmp.dc.description", caption);
    xmp["Xmp.photoshop.Headline"] = Utf8(meta.start_time);
    image->setXmpData(xmp);

    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    // After writeMetadata the image's io holds the rewritten file; it is rewound and read whole,
    // and a short read raises rather than returning a truncated JPEG.
    io.seek(0, Exiv2::BasicIo::beg);
    const Exiv2::DataBuf bytes = io.read(static_cast<long>(io.size()));
    if (bytes.size_ != static_cast<long>(io.size()))
      Raise(Err_Internal, QStringLiteral("The picture's metadata could not be written"));
    return QByteArray(reinterpret_cast<const char*>(bytes.pData_),
                      static_cast<qsizetype>(bytes.size_));
  } catch (const Exiv2::AnyError& e) {
    // Any Exiv2 exception becomes an Err_Internal failure that carries Exiv2's own message.
    Raise(Err_Internal, QStringLiteral("Picture metadata: ") + QString::fromLocal8Bit(e.what()));
  }
}

bool Save_Finish_Picture(const QImage& picture, const Finish_Metadata& meta, const QString& path) {
  return Trapped(Where_Module("Save_Finish_Picture", Module), [&] {
    Extra(path);
    const QByteArray jpeg = Finish_Picture_Jpeg(picture, meta);
    try {
      Write_Whole_File(path, jpeg);
    } catch (const Failure&) {
      // A missing folder is named by its folder; the operator asked for the file.
      Extra(path);
      throw;
    }
  });
}

QImage Finish_Field_Picture(cls_AVI_handler& file, const Race_Session& session, int32_t field,
                            int16_t stream, bool rotated) {
  // Trapped hands back a null QImage when anything inside raises.
  return Trapped(Where_Module("Finish_Field_Picture", Module), QImage(), [&] {
    if (!file.File_open()) return QImage();
    // A fresh renderer with its own decoder and buffers is made for each call, so the field is
    // read and decoded anew every time.
    Field_Renderer render(file);
    // The box is 720x576, with the sides swapped for the rotated view.
    Picture_Surface box(rotated ? 576 : 720, rotated ? 720 : 576);
    render.Draw_field_3(field, box, 0, stream, rotated);
    Picture_Overlay overlay;
    overlay.Arrange(box.Width(), box.Height());
    overlay.Take_Options(session);
    overlay.Draw_Graphics(box, true, false, true, file.Lap_Count());
    // copy() detaches the picture from the box, which is destroyed when the lambda returns.
    return box.Image().copy();
  });
}

QImage Finish_Strip_Of_Session(const Strip_Options& view, const Race_Session& session) {
  return Trapped(Where_Module("Finish_Strip_Of_Session", Module), QImage(), [&] {
    const cls_AVI_handler* file = session.File();
    if (!file || !file->File_open()) return QImage();
    std::vector<Timed_Mark> marks;
    for (int i = 0; i < session.rows.filled; ++i) {
      const Result_Row& r = session.rows.rows[static_cast<size_t>(i)];
      // Only rows that have a real time and a known goal field get a hairline on the strip.
      if (!r.Real_Time() || r.slot.goal_field <= 0) continue;
      marks.push_back(
          {{r.place.toInt(), r.slot.lane, r.slot.time, r.time.trimmed()}, r.slot.goal_field});
    }
    // The scale is shifted by the active heat's start correction, so it shows corrected times.
    return Finish_Strip_Around(view, marks, session.markers, session.Markers_To_Draw(),
                               file->m_Field_ms(),
                               file->Heat_Start_Correction(Race_Session::Active_Heat));
  });
}

}  // namespace qm
