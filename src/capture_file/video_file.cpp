// Video files as capture files: picture times from their stamps, the
// display's pictures decoded through the media reader, and the XML header
// written whole beside the file.
#include "capture_file/video_file.h"

#include "capture_file/avi_handler.h"
#include "capture_file/avi_handler_detail.h"
#include "capture_file/xml_header.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/trace.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>

namespace qm {

namespace {

using Wide = __int128;

// a / b to the nearest whole number, halves away from zero (b > 0).
int64_t Round_Div(Wide a, Wide b) {
  // Adds half the divisor, with the sign of a, then truncates. Example: 7/2 gives (7+1)/2 = 4, and
  // -7/2 gives (-7-1)/2 = -4. The overflow check runs on the 128-bit quotient.
  const Wide q = (a >= 0 ? a + b / 2 : a - b / 2) / b;
  // b odd: b / 2 is below the half, so the exact half cannot occur.
  if (q > INT64_MAX || q < INT64_MIN) Raise(Err_Overflow);
  return static_cast<int64_t>(q);
}

}  // namespace

// Bad time bases, or stamp and duration lists of different lengths, raise Err_Invalid_Call. The
// nominal frame time is 1000·den/num: 25/1 gives 40 ms, and 30000/1001 gives 33.37, stored as 33.
Video_Timing Time_Video_Pictures(const Video_Stamps& s) {
  if (s.time_base_num <= 0 || s.time_base_den <= 0 || s.duration.size() != s.pts.size())
    Raise(Err_Invalid_Call);
  Video_Timing t;
  if (s.rate_num > 0 && s.rate_den > 0)
    t.frame_ms = Checked_Int32(Round_Div(Wide{1000} * s.rate_den, s.rate_num));
  if (s.pts.empty()) return t;
  // Times count from the smallest stamp, not from the first entry, so no picture gets a negative
  // time.
  const int64_t first = *std::min_element(s.pts.begin(), s.pts.end());
  const Wide num = s.time_base_num, den = s.time_base_den;
  t.frame_us.reserve(s.pts.size());
  t.picture_ms.reserve(s.pts.size() * (s.interlaced ? 2 : 1));
  for (size_t i = 0; i < s.pts.size(); ++i) {
    const Wide rel = Wide{s.pts[i]} - first;
    // Example: time base 1/90000 and rel 3600 give frame_us 40000 and picture_ms 40.
    t.frame_us.push_back(Round_Div(rel * 1000000 * num, den));
    t.picture_ms.push_back(Checked_Int32(Round_Div(rel * 1000 * num, den)));
    if (!s.interlaced) continue;
    // Second field half a frame on: rel + d/2 ticks, or rel ticks plus half
    // the nominal frame time; one rounding of the exact sum.
    Wide a = 0, b = 1;
    // Example: time base 1/90000, rel 3600 and duration 3600 give (7200+3600)·1000 / 180000 = 60
    // ms. The rate branch gives the same at 25/1: 270000000 / 4500000 = 60. With neither a
    // duration nor a rate, the second field takes the first field's time.
    if (s.duration[i] > 0) {
      a = (2 * rel + s.duration[i]) * 1000 * num;
      b = 2 * den;
    } else if (s.rate_num > 0 && s.rate_den > 0) {
      a = (2 * rel * num * s.rate_num + den * s.rate_den) * 1000;
      b = 2 * den * s.rate_num;
    } else {
      a = rel * 1000 * num;
      b = den;
    }
    t.picture_ms.push_back(Checked_Int32(Round_Div(a, b)));
  }
  return t;
}

// The text must match the whole pattern and name a valid date and time, or nullopt is returned. A
// missing zone counts as UTC. The result is the time of day of that instant in the system's local
// zone.
std::optional<int32_t> First_Frame_Time_Of_Day(const QString& text) {
  static const QRegularExpression re(QStringLiteral(
      R"(^\s*(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2}):(\d{2})(?:[.,](\d+))?\s*(Z|[+-]\d{2}:?\d{2})?\s*$)"));
  const QRegularExpressionMatch m = re.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  const QTime whole(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
  if (!date.isValid() || !whole.isValid()) return std::nullopt;
  // Digits below the second, rounded to the millisecond (to the next second
  // when they round up to it).
  int64_t micro = 0;
  const QString frac = m.captured(7);
  if (!frac.isEmpty()) {
    const QString six = frac.left(6).leftJustified(6, QLatin1Char('0'));
    micro = six.toLongLong();
    // Only six digits are read; a seventh digit of 5 or more rounds up. Example: ".1234565" gives
    // 123457 µs. Milliseconds then round half up: ".9996" gives 999600 µs, which becomes 1000 ms,
    // carrying into the next second.
    if (frac.size() > 6 && frac.at(6) >= QLatin1Char('5')) ++micro;
  }
  const int64_t ms = (micro + 500) / 1000;
  QTimeZone zone = QTimeZone::utc();
  const QString z = m.captured(8);
  if (!z.isEmpty() && z != QLatin1String("Z")) {
    QString digits = z.mid(1);
    digits.remove(QLatin1Char(':'));
    // Example: "+05:30" or "+0530" gives digits "0530", so (5·60+30)·60 = 19800 s. A leading "-"
    // negates it.
    const int offset = (digits.left(2).toInt() * 60 + digits.mid(2, 2).toInt()) * 60;
    zone = QTimeZone(z.startsWith(QLatin1Char('-')) ? -offset : offset);
  }
  const QDateTime at = QDateTime(date, whole, zone).addMSecs(ms).toLocalTime();
  return at.time().msecsSinceStartOfDay();
}

// Appended to the whole path, suffix included: "race.mp4" becomes "race.mp4.qmheader.xml".
QString Video_Header_Path(const QString& capture_path) {
  return capture_path + QStringLiteral(".qmheader.xml");
}

// The comparison is exact, so "MP4" is not matched; callers pass the suffix in lower case.
bool Is_Video_Suffix(const QString& s) {
  return s == QLatin1String("mp4") || s == QLatin1String("mov") || s == QLatin1String("mkv") ||
         s == QLatin1String("m4v");
}

// --- The capture-file object's video branch ----------------------------------

void cls_AVI_handler::Open_Video() {
  // The video file is only read. A reader that cannot open it raises Err_Bad_Format with the
  // reader's reason. Picture times come from Time_Video_Pictures over the stamps of each picture,
  // and every frame is decoded here into a 24-bit BGR buffer.
  m_File.Open(m_File_name, File_Handle::Mode::Read);
  m_Video = std::make_unique<Video_State>();
  QString why;
  if (!m_Video->reader.Open(m_File_name, why)) Raise(Err_Bad_Format, why);
  const Media_Info& info = m_Video->reader.Info();
  Video_Stamps stamps;
  stamps.time_base_num = info.time_base_num;
  stamps.time_base_den = info.time_base_den;
  stamps.rate_num = info.rate_num;
  stamps.rate_den = info.rate_den;
  stamps.interlaced = info.interlaced;
  for (const Media_Picture& p : info.pictures) {
    stamps.pts.push_back(p.pts);
    stamps.duration.push_back(p.duration);
  }
  m_Video->timing = Time_Video_Pictures(stamps);
  m_Video->interlaced = info.interlaced;
  m_Video->top_field_first = info.top_field_first;
  m_Video->first_time_of_day = First_Frame_Time_Of_Day(info.creation_time);

  m_Raw_DV_ = false;
  m_DV_container_ = false;
  m_Is_Deinterlaced = false;
  m_NTSC = false;
  m_video_codec = info.codec;
  m_Width = Checked_Int16(info.width);
  m_Height = Checked_Int16(info.height);
  m_Decode_width = info.width;
  m_Decode_height = info.height;
  m_num_frames = Checked_Int32(static_cast<int64_t>(info.pictures.size()));
  m_Num_fields = Checked_Int32(static_cast<int64_t>(m_Video->timing.picture_ms.size()));
  m_Frame_ms_ = m_Video->timing.frame_ms;
  m_Field_ms_ = info.interlaced ? Round_Half_Even_Div(m_Frame_ms_, 2) : m_Frame_ms_;
  m_Frame_Rate = info.rate_num > 0
                     ? Checked_Int16(Round_Half_Even_Div(info.rate_num, info.rate_den))
                     : int16_t{0};
  // Rows are padded to a multiple of 4 bytes. Example: width 1918 gives 5754 bytes, padded to
  // 5756.
  const int32_t stride = ((info.width * 3 + 3) / 4) * 4;
  m_Frame_size_ = Checked_Int32(static_cast<int64_t>(stride) * info.height);
  m_Frame_buffer.assign(static_cast<size_t>(m_Frame_size_), 0);
  m_Source_format_ = Source_Format{};
  m_Source_format_.biWidth = info.width;
  m_Source_format_.biHeight = info.height;
  m_Source_format_.biBitCount = 24;
  m_Source_format_.biCompression = 0;  // the picture is decoded here, not by the display
  m_Source_format_.biSizeImage = static_cast<uint32_t>(m_Frame_size_);

  // The race data: beside the file, or a new header kept in memory until
  // something is stored. The video itself is never written, so only the
  // header file (or its folder) decides whether results can be stored.
  const QString beside = Video_Header_Path(m_File_name);
  // An existing header file decides this by its own access; otherwise the folder it would be
  // created in decides.
  m_Read_only = Is_Read_Only(File_Exists(beside) ? beside : QFileInfo(m_File_name).absolutePath());
  if (File_Exists(beside)) {
    File_Handle h;
    h.Open(beside, File_Handle::Mode::Read);
    QByteArray text(static_cast<qsizetype>(h.Size()), '\0');
    h.Read_Exact(0, text.data(), static_cast<size_t>(text.size()));
    Load_XML_text(text);
    Require_Valid_XML();
  } else {
    m_XML->Create_Header();
    // The new header's 16-bit frame count is held at INT16_MAX for longer videos.
    m_XML->Set_Frames_no(static_cast<int16_t>(std::min<int32_t>(m_num_frames, INT16_MAX)));
    m_XML->Set_XML_string(m_XML->XML_string());
  }
  const int16_t streams = m_XML->Streams_no();
  // A video always has one stream here; a header that names another number is only traced.
  m_Stream_count = 1;
  if (streams != 1)
    Trace_Text(QStringLiteral("*cls_AVI_handler, a video file has one stream; the header names ") +
               QString::number(streams));
  Read_Stream_Info();
  Trace_Text(QStringLiteral("*cls_AVI_handler, video ") + info.container + QStringLiteral(" ") +
             info.codec + QStringLiteral(", pictures: ") + QString::number(m_Num_fields));
}

void cls_AVI_handler::Read_Video_Frame(int32_t n) {
  // n counts from 1. Out of range, or when the reader fails, the buffer and the stored frame
  // number stay as they were.
  if (!m_Video || n < 1 || n > m_num_frames) return;
  const int32_t stride = ((m_Width * 3 + 3) / 4) * 4;
  const Bgr24_View view{m_Frame_buffer.data(), m_Width, m_Height, stride};
  if (!m_Video->reader.Picture(n - 1, view)) return;
  m_Frame_offset_in_buffer = 0;
  m_Frame_pos_ = 0;
  m_Frame_in_store = n;
  m_Frame_Length = m_Frame_size_;
}

bool cls_AVI_handler::Progressive() const {
  return m_Kind == Capture_Kind::Video && m_Video && !m_Video->interlaced;
}

int16_t cls_AVI_handler::Field_Lines(int16_t field_to_show) const {
  // With the top field first, fields 1 and 2 swap; any other value is returned unchanged.
  const bool swap = m_Kind == Capture_Kind::Video && m_Video && m_Video->top_field_first;
  return swap && (field_to_show == 1 || field_to_show == 2)
             ? static_cast<int16_t>(3 - field_to_show)
             : field_to_show;
}

Field_Selection cls_AVI_handler::Select_Field_Of(int32_t field) const {
  if (m_Kind != Capture_Kind::Video) return Select_Field(field);
  Field_Selection s;
  if (Progressive()) {
    s.eff_frameno = field;
    s.Field_To_Show = 1;
  } else {
    // Interlaced fields pair up with frames: 1 gives frame 1, field 1; 2 gives frame 1, field 2; 3
    // gives frame 2, field 1.
    s.eff_frameno = field >= 0 ? field / 2 + field % 2 : -((-field) / 2);
    s.Field_To_Show = (field % 2 != 0) ? 1 : 2;
  }
  return s;
}

int32_t cls_AVI_handler::Video_Shown_Picture() const {
  if (!m_Video || m_eff_frameno < 1) return 0;
  // The reverse of Select_Field_Of: picture 2·frame−1 for field 1, 2·frame for field 2. A picture
  // past the timed ones gives 0.
  const int64_t p = Progressive()
                        ? m_eff_frameno
                        : 2 * static_cast<int64_t>(m_eff_frameno) - (m_Field_To_Show == 2 ? 0 : 1);
  return p <= static_cast<int64_t>(m_Video->timing.picture_ms.size()) ? static_cast<int32_t>(p) : 0;
}

// The first frame's time of day, or 0 when the file named none, plus the picture's offset; picture
// 1 adds 0.
int32_t cls_AVI_handler::Video_Time_Of_Day(int32_t picture) const {
  if (!m_Video) return 0;
  const int32_t base = m_Video->first_time_of_day.value_or(0);
  if (picture < 1) return base;
  return Checked_Int32(int64_t{base} +
                       m_Video->timing.picture_ms[static_cast<size_t>(picture - 1)]);
}

const std::vector<int64_t>& cls_AVI_handler::Frame_stamps_us() const {
  static const std::vector<int64_t> none;
  return m_Video ? m_Video->timing.frame_us : none;
}

std::optional<int32_t> cls_AVI_handler::First_frame_time_of_day() const {
  return m_Video ? m_Video->first_time_of_day : std::nullopt;
}

const Media_Reader* cls_AVI_handler::Video_reader() const {
  return m_Video ? &m_Video->reader : nullptr;
}

// A read-only header raises Err_Permission_Denied before anything is written.
void cls_AVI_handler::Write_Header_Video() {
  Line(60);
  if (m_Read_only) Raise(Err_Permission_Denied);
  // Temporary beside it, synced, renamed over: the old or the new header.
  Write_Whole_File(Video_Header_Path(m_File_name), Header_Text_For_File());
}

}  // namespace qm
