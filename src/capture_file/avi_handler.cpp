/*
 * Opens capture files of several kinds (KV1/KV2, VDV, raw DV, AVI and other video), chosen by file
 * suffix, and serves one frame at a time from a byte buffer. Open_File clears the previous file's
 * header and timing, then picks the kind and hands over to one Open_* routine. That routine sets
 * geometry, timing, stream count and buffer size; Open_File then derives the clip length and clock
 * report, and any failure ends in Reset_File_State and a false return. Read_Frame works out each
 * frame's file offset from the kind's layout (fixed-size DV frames, or the AVI index) and fills
 * m_Frame_buffer, which Frame_address exposes. A header part that fails to load is recorded by
 * Mark_Unreadable so nothing is written from it. Close_File writes an updated frame count back to
 * a KV header when frames were appended, then resets everything.
 */
#include "capture_file/avi_handler.h"

#include "capture_file/avi_handler_detail.h"
#include "capture_file/avi_info.h"
#include "capture_file/dv_timecode.h"
#include "capture_file/xml_header.h"
#include "platform/codec_registry.h"
#include "platform/dialogs.h"
#include "platform/failure.h"
#include "platform/trace.h"

#include <QFile>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace qm {

namespace {
// Class name handed to Where_Class so that trapped failures name this class.
const char* const Cls = "cls_AVI_handler";
}  // namespace

// Divides and rounds to the nearest integer, with ties going to the even quotient; b must be
// positive or Err_Division_By_Zero is raised. C++ division truncates, so a negative remainder is
// first moved into 0..b-1 and the quotient lowered to match. Example a=-5, b=2: q=-2, r=-1 becomes
// q=-3, r=1; 2r equals b and q is odd, so the result is -2. The result must fit int32 through
// Checked_Int32.
int32_t Round_Half_Even_Div(int64_t a, int64_t b) {
  if (b <= 0) Raise(Err_Division_By_Zero);
  int64_t q = a / b;
  int64_t r = a % b;
  if (r < 0) {
    r += b;
    --q;
  }
  // Rounds up when the remainder is over half, or exactly half with an odd quotient: 7/2 gives
  // q=3, r=1, a tie with odd q, so 4; 5/2 gives q=2, a tie with even q, so it stays 2.
  if (2 * r > b || (2 * r == b && (q % 2 != 0))) ++q;
  return Checked_Int32(q);
}

// Maps a field number to the frame that holds it and to which of that frame's two fields is shown:
// odd fields show field 1, even fields show field 2. Field 5 gives frame 3, field 1; field 6 gives
// frame 3, field 2; field 0 gives frame 0, field 2.
Field_Selection Select_Field(int32_t field) {
  Field_Selection s;
  // (f + 0.5) / 2 rounded is the ceiling of f / 2 for every whole f.
  const int64_t frame =
      field >= 0 ? (static_cast<int64_t>(field) + 1) / 2 : -((-static_cast<int64_t>(field)) / 2);
  // Negative fields use minus the truncated half of the magnitude, which is again the ceiling:
  // field -3 gives frame -1. The frame must fit int16.
  s.eff_frameno = Checked_Int16(frame);
  s.Field_To_Show = (field % 2 != 0) ? 1 : 2;
  return s;
}

// Packs four characters little-endian with the first in the lowest byte, the way a FOURCC is
// stored in RIFF data; code must point at four readable bytes.
uint32_t Fourcc_Of(const char* code) {
  return static_cast<uint32_t>(static_cast<uint8_t>(code[0])) |
         (static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 8) |
         (static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(code[3])) << 24);
}

uint32_t Fourcc_Of(const QString& code) {
  // Encodes as Latin-1, then pads with spaces or truncates to exactly four bytes, so "CDV" becomes
  // "CDV " and a longer code keeps its first four characters.
  const QByteArray b = code.toLatin1().leftJustified(4, ' ', true);
  return Fourcc_Of(b.constData());
}

QString Chosen_DV_codec() {
  // Start-up's choice; a capture-file object used without it (qmtool) asks.
  return Ensure_DV_Codec();
}

// Line_system takes no frame, so it reads what the preceding parse of the pack area left behind;
// the two calls must stay in this order. Open_Raw_DV treats 60 as the 480-line system.
int16_t DV_Line_System_Of(const uint8_t* frame) {
  DV_Header_Parse(frame, DV_Pack_Area);
  return Line_system();
}

// Same parse-then-read order as above, returning the frame number from the time code.
int32_t DV_Frame_Counter_Of(const uint8_t* frame) {
  DV_Header_Parse(frame, DV_Pack_Area);
  return Timecode_frame_number();
}

// Returns an empty string when path names a regular file, otherwise a message saying why it cannot
// be opened. Missing paths, including links that point at nothing, get "File does not exist!".
// Folders, FIFOs, devices, sockets and other stat errors get "File cannot be opened!" with the
// reason.
QString Not_A_File_Message(const QString& path) {
  struct stat st {};
  const QByteArray native = QFile::encodeName(path);
  const bool found = !path.isEmpty() && ::stat(native.constData(), &st) == 0;
  // errno is taken straight after stat, before any other call can change it.
  const int e = found ? 0 : errno;
  if (found && S_ISREG(st.st_mode)) return {};
  const QString file = QStringLiteral("\r\nFile: ") + path;
  // An empty path, a missing entry or a path through a non-folder all count as not existing;
  // lstat, which does not follow links, then tells a dangling link from a plain missing name.
  if (path.isEmpty() || e == ENOENT || e == ENOTDIR) {
    struct stat link {};
    if (!path.isEmpty() && ::lstat(native.constData(), &link) == 0 && S_ISLNK(link.st_mode))
      return QStringLiteral("File does not exist!") + file +
             QStringLiteral(" is a link to a file that does not exist");
    return QStringLiteral("File does not exist!") + file;
  }
  QString why;
  // Here found means stat succeeded on something that is not a regular file; otherwise the saved
  // stat error is shown as text.
  if (found)
    why = S_ISDIR(st.st_mode) ? QStringLiteral("is a folder, not a capture file")
                              : QStringLiteral("is not a regular file (a FIFO, device or socket)");
  else
    why = QStringLiteral("cannot be opened: ") + QString::fromLocal8Bit(std::strerror(e));
  return QStringLiteral("File cannot be opened!") + file + QLatin1Char(' ') + why;
}

namespace {
// The open file as the AVI walk's byte source.
class Handle_Source : public Byte_Source {
 public:
  // Caches the file size once. The handle is held by reference, so this source must not outlive
  // the File_Handle it wraps.
  explicit Handle_Source(const File_Handle& f) : f_(f), length_(f.Size()) {}
  bool Read_At(int64_t off, void* dst, int32_t n) override {
    // Rejects negative arguments and any range past the cached length; the test is written as n >
    // length_ - off so the sum cannot overflow. A short read or a Failure from the handle gives
    // false and does not propagate.
    if (off < 0 || n < 0 || off > length_ || n > length_ - off) return false;
    try {
      return f_.Read_At(off, dst, static_cast<size_t>(n)) == static_cast<size_t>(n);
    } catch (const Failure&) {
      return false;
    }
  }
  int64_t Length() override { return length_; }

 private:
  const File_Handle& f_;
  int64_t length_;
};
}  // namespace

// Each accessor reads a little-endian value at a fixed offset in bytes: 24, 28 and 32 for the
// 32-bit values, 166 and 172 for the 16-bit ones.
int32_t Frame_Extra_Data::Capture_mill_time() const {
  return Get_LE32(bytes.data() + 24);
}
int32_t Frame_Extra_Data::Old_HeatStart() const {
  return Get_LE32(bytes.data() + 28);
}
int32_t Frame_Extra_Data::Frame_time() const {
  return Get_LE32(bytes.data() + 32);
}
int16_t Frame_Extra_Data::Lap_Count() const {
  return Get_LE16(bytes.data() + 166);
}
int16_t Frame_Extra_Data::m_Timing_bias() const {
  return Get_LE16(bytes.data() + 172);
}

cls_AVI_handler::cls_AVI_handler() : m_XML(std::make_unique<Cls_XML_header>()) {
  // Made before start-up chooses: the format is filled again at each open.
  const QString chosen = DV_Codec_Code();
  // Falls back to the CDVC code when no codec has been chosen yet, with PAL DV geometry until an
  // open fills the format again.
  Fill_DV_Source_Format(Fourcc_Of(chosen.isEmpty() ? QStringLiteral("CDVC") : chosen), 720, 576,
                        DV_PAL_frame);
}

cls_AVI_handler::~cls_AVI_handler() {
  // Closing here still writes a pending KV frame count before the handle goes.
  Close_File();
}

Cls_XML_header& cls_AVI_handler::XML_header() {
  return *m_XML;
}
const Cls_XML_header& cls_AVI_handler::XML_header() const {
  return *m_XML;
}

void cls_AVI_handler::File_name(const QString& path) {
  // Keeps the suffix in step with the name; Reset_File_State clears the suffix but leaves the
  // name.
  m_File_name = path;
  m_Current_File_Suffix = File_Suffix(path);
}

// KV and VDV files are always DV. An AVI counts only when its codec code, in lower case, is msdv,
// dvsd or cdvc; Open_AVI rewrites dvsd and dv50 to CDVC, so both count once a file is open.
bool cls_AVI_handler::is_DV() const {
  if (m_Kind == Capture_Kind::KV || m_Kind == Capture_Kind::VDV) return true;
  if (m_Kind == Capture_Kind::AVI) {
    const QString c = m_video_codec.toLower();
    return c == QLatin1String("msdv") || c == QLatin1String("dvsd") || c == QLatin1String("cdvc");
  }
  return false;
}

// KV files always carry an XML header, and so does the Video kind. An AVI has one only when
// Parse_Chunks found an XML chunk; raw DV, VDV and no file report false.
bool cls_AVI_handler::Has_XML_header() const {
  if (m_Kind == Capture_Kind::KV) return true;
  if (m_Kind == Capture_Kind::AVI) return m_XML_chunk_pos_ > 0;
  return m_Kind == Capture_Kind::Video;
}

// Null when no file is open or the buffer was released. The pointer goes stale when the next open
// reassigns the buffer or a close frees it.
const uint8_t* cls_AVI_handler::Frame_address() const {
  if (m_Frame_buffer.empty()) return nullptr;
  return m_Frame_buffer.data() + m_Frame_offset_in_buffer;
}

// Streams are numbered from 1; 0 or a number above Max_streams raises Err_Subscript. Slots past
// m_Stream_count keep their reset defaults.
const Stream_Info& cls_AVI_handler::Stream(int16_t s) const {
  if (s < 1 || s > Max_streams) Raise(Err_Subscript);
  return m_Stream_info[static_cast<size_t>(s - 1)];
}

int32_t cls_AVI_handler::Video_index_count() const {
  // Zero unless an AVI has been opened; every other kind leaves m_Avi empty after
  // Reset_File_State.
  return m_Avi ? m_Avi->index.Count() : 0;
}

void cls_AVI_handler::Fill_DV_Source_Format(uint32_t compression, int32_t width, int32_t height,
                                            int32_t image_size) {
  // Rebuilds the format from scratch, keeping only an earlier bit count (24 when none was set);
  // every field not passed returns to its default.
  const int16_t bits = m_Source_format_.biBitCount == 0 ? 24 : m_Source_format_.biBitCount;
  m_Source_format_ = Source_Format{};
  m_Source_format_.biWidth = width;
  m_Source_format_.biHeight = height;
  m_Source_format_.biBitCount = bits;
  m_Source_format_.biCompression = compression;
  m_Source_format_.biSizeImage = static_cast<uint32_t>(image_size);
}

void cls_AVI_handler::Clear_Held_Timing() {
  // Drops the KV extra data and frame stamps. It sets the SSCD offset to -1 and its searched flag
  // to false.
  m_Extra = Frame_Extra_Data{};
  m_SSCD_offset_ = -1;
  m_SSCD_searched_ = false;
  m_Frame_stamp_ = 0;
  m_Stamp_frame = 0;
}

void cls_AVI_handler::Clear_Draw_State() {
  m_eff_frameno = 0;
  m_Field_To_Show = 0;
}

void cls_AVI_handler::Set_Draw_State(const Field_Selection& s) {
  m_eff_frameno = s.eff_frameno;
  m_Field_To_Show = s.Field_To_Show;
}

// Closes the handle and returns the per-file fields to their closed values. The frame buffer's
// memory is released with shrink_to_fit, and the AVI and video state are dropped. The XML header
// and the held timing are not cleared here; Open_File does that. The display is told last, once
// all state reads as closed.
void cls_AVI_handler::Reset_File_State() {
  m_File.Close();
  m_Kind = Capture_Kind::None;
  m_num_frames = 0;
  m_Num_fields = 0;
  m_num_Calculated_frames = 0;
  m_Frame_in_store = 0;
  m_Stamp_frame = 0;
  m_Unreadable.clear();
  m_Frame_Length = 0;
  m_Frame_pos_ = 0;
  m_Frame_offset_in_buffer = 0;
  m_Width = 0;
  m_Height = 0;
  m_Frame_ms_ = 0;
  m_Field_ms_ = 0;
  m_Frame_Rate = 0;
  m_Clip_length = 0;
  m_RIFF_size = 0;
  m_File_size = 0;
  m_NTSC = false;
  m_Raw_DV_ = false;
  m_DV_container_ = false;
  m_Is_Deinterlaced = false;
  m_Stream_count = 0;
  m_video_codec = QStringLiteral("0");
  m_Current_File_Suffix.clear();
  m_Frame_buffer.clear();
  m_Frame_buffer.shrink_to_fit();
  m_XML_chunk_pos_ = 0;
  m_XML_chunk_size = 0;
  m_Index_pos_ = 0;
  m_Index_placement_ = Index_Placement::None;
  m_Avi.reset();
  m_Video.reset();
  m_KVS_header = KVS_header_record{};
  m_DV_header = DV_header_record{};
  m_Stream_info = {};
  m_DV_frames_appended = 0;
  m_File_Initiated = false;
  m_Append_pos = 0;
  m_Torn_journal = false;
  m_Clock = Clock_Report{};
  Clear_Draw_State();
  if (m_Display) m_Display->File_Closed();
}

void cls_AVI_handler::Clear_XML() {
  m_XML->Set_XML_string(QString());
}

void cls_AVI_handler::Load_XML_text(const QByteArray& bytes) {
  // One byte a character; the text ends at the first zero byte.
  const qsizetype zero = bytes.indexOf('\0');
  // Bytes with no zero are taken whole. Latin-1 maps every byte to one character, so no byte is
  // rejected.
  m_XML->Set_XML_string(QString::fromLatin1(zero < 0 ? bytes : bytes.left(zero)));
}

bool cls_AVI_handler::Open_File(const QString& path) {
  Trace_Text(QStringLiteral("*cls_AVI_handler Open_file, File_name = ") + path);
  // Closing first writes any pending KV frame count of the previous file before its state is
  // reset.
  Close_File();
  // A file never inherits the previous file's header or time stamps.
  Clear_XML();
  Clear_Held_Timing();
  File_name(path);
  m_Unreadable.clear();
  // A part of the header that failed to load is reported where it failed;
  // the file still opens, but must not be written from what was not read.
  Failure_Watch watch;

  try {
    // A missing file gives only a trace here, not a message box.
    if (!File_Exists(path)) {
      Trace_Text(QStringLiteral("*OF1, filename = ") + path);
      return false;
    }
    const int64_t length = File_Length(path);
    // Files shorter than 100 bytes are refused before any kind is chosen.
    if (length < 100) {
      MsgBox(QStringLiteral("Corrupt file, (Invalid file length)\r\nFile: ") + path);
      return false;
    }
    // The kind comes from the lower-cased suffix alone, not from the content. kv1 and kv2 share
    // one reader, and a suffix that Is_Video_Suffix does not accept is refused.
    const QString suffix = File_Suffix(path).toLower();
    Capture_Kind kind = Capture_Kind::None;
    if (suffix == QLatin1String("avi"))
      kind = Capture_Kind::AVI;
    else if (suffix == QLatin1String("kv1") || suffix == QLatin1String("kv2"))
      kind = Capture_Kind::KV;
    else if (suffix == QLatin1String("vdv"))
      kind = Capture_Kind::VDV;
    else if (suffix == QLatin1String("dv"))
      kind = Capture_Kind::Raw_DV;
    else if (Is_Video_Suffix(suffix))
      kind = Capture_Kind::Video;
    if (kind == Capture_Kind::None) {
      MsgBox(QStringLiteral("cls_AVI_handler can't open this file type! ") + path);
      return false;
    }
    // Offsets are 32-bit: a file of 2 GiB or more cannot be addressed. A
    // video file is read by the media reader, never by offsets of ours.
    if (length > INT32_MAX && kind != Capture_Kind::Video)
      Raise(Err_Bad_Format, QStringLiteral("File too large"));
    // Only a Video file can be over INT32_MAX here, and its size is clamped rather than refused.
    m_File_size = static_cast<int32_t>(std::min<int64_t>(length, INT32_MAX));
    // Each opener uses this to decide between a read-only and a read-write handle.
    m_Read_only = Is_Read_Only(path);
    m_Kind = kind;

    // An opener throws Branch_Failed for a quiet failure: the state is reset and false returned
    // without the error box below.
    bool ok = true;
    try {
      switch (kind) {
        case Capture_Kind::KV:
          Open_KV();
          break;
        case Capture_Kind::VDV:
          Open_VDV();
          break;
        case Capture_Kind::AVI:
          Open_AVI();
          break;
        case Capture_Kind::Raw_DV:
          Open_Raw_DV();
          break;
        case Capture_Kind::Video:
          Open_Video();
          break;
        case Capture_Kind::None:
          break;
      }
    } catch (const Branch_Failed&) {
      ok = false;
    }
    if (!ok) {
      Reset_File_State();
      return false;
    }
    // Clip length in ms is frame time times frame count, for example 40 × 1500 = 60000;
    // Checked_Int32 guards the product. After the clock check, a file with failures reported
    // during the open is marked unreadable, and its torn journal is kept.
    m_Clip_length = Checked_Int32(static_cast<int64_t>(m_Frame_ms_) * m_num_frames);
    m_Clock = Check_Clock(Read_Clock_Stamps());
    // A torn journal goes only once the file it belonged to read well.
    if (watch.Count() > 0)
      Mark_Unreadable(QStringLiteral("the file's header"));
    else
      Drop_Torn_Journal();
    // The display learns the decode size only after a successful open.
    if (m_Display) m_Display->File_Opened(m_Decode_width, m_Decode_height);
    return true;
  } catch (...) {
    int32_t number = Err_Internal;
    QString description;
    int16_t line = 0;
    try {
      throw;
    } catch (const Failure& f) {
      number = f.number;
      description = f.description.isEmpty() ? Err_Description(f.number) : f.description;
      line = f.line;
    } catch (const std::bad_alloc&) {
      number = Err_Out_Of_Memory;
      description = Err_Description(number);
    } catch (const std::exception& e) {
      description = QString::fromLocal8Bit(e.what());
    }
    Trace_Text(QStringLiteral("*OF Open_File_Error"));
    // Permission denied gets a short box and no error trace; every other error shows its number
    // and description and is traced with the source line.
    if (number == Err_Permission_Denied) {
      MsgBox(QStringLiteral("Permission denied!"));
    } else {
      MsgBox(QStringLiteral("File: ") + path + QStringLiteral(" Open error! ") +
             QStringLiteral("\r\n") + QString::number(number) + QStringLiteral(" ") + description);
      Trace_Text(QString::number(line) + QStringLiteral("*File error ") + QString::number(number) +
                 QStringLiteral(" ") + description);
    }
    Reset_File_State();
    return false;
  }
}

// Sets fixed PAL DV geometry, reads the KVS header and XML, and prefers a recovered header when
// Recover_Header produced one. Valid XML is required before streams and frame counts are taken
// from it. Frames follow Header_len interleaved by stream: one PAL DV frame per stream for each
// frame number.
void cls_AVI_handler::Open_KV() {
  Trace_Text(QStringLiteral("kv2"));
  Trace_Text(QStringLiteral("m_Read_only = ") +
             (m_Read_only ? QStringLiteral("True") : QStringLiteral("False")));
  m_File.Open(m_File_name, m_Read_only ? File_Handle::Mode::Read : File_Handle::Mode::Read_Write);
  m_Raw_DV_ = false;
  m_DV_container_ = true;
  m_Is_Deinterlaced = false;
  m_Frame_size_ = DV_PAL_frame;
  m_NTSC = false;
  m_Decode_width = 720;
  m_Decode_height = 576;

  Recover_Header();
  // Reported where it failed, with the details.
  if (!Get_KVS_header() && !m_Recovered)
    Raise(Err_Bad_Format, QStringLiteral("The file's header cannot be read"));
  // A recovered header replaces what Get_KVS_header read, even when that read succeeded.
  if (m_Recovered) {
    m_KVS_header = m_Recovered->kvs;
    Load_XML_text(m_Recovered->text);
  }
  Require_Valid_XML();

  // The count must be 1..Max_streams, the number of Stream_Info slots.
  const int16_t streams = m_XML->Streams_no();
  if (streams <= 0) Raise(Err_Bad_Format, QStringLiteral("The header names no video stream"));
  if (streams > Max_streams)
    Raise(Err_Bad_Format,
          QStringLiteral("The header names %1 video streams, at most %2 can be read")
              .arg(streams)
              .arg(Max_streams));
  m_Stream_count = streams;
  Read_Stream_Info();

  // The calculated count includes every stream's frames and rounds half-even: a payload of 2.5 PAL
  // frames gives 2, and 3.5 gives 4.
  const int64_t frame_bytes = static_cast<int64_t>(m_File_size) - m_KVS_header.Header_len;
  m_num_Calculated_frames = Round_Half_Even_Div(frame_bytes, DV_PAL_frame);
  m_num_frames = Header_Frame_Count();
  if (m_num_frames == 0 && frame_bytes > 0) {
    // A capture that stopped before it wrote its frame count: the complete
    // frames of every stream are still there to be timed.
    const int64_t counted = frame_bytes / (static_cast<int64_t>(DV_PAL_frame) * m_Stream_count);
    // Capped at INT16_MAX, since counts are later stored through Checked_Int16; for example, 7
    // whole PAL frames of payload with 2 streams counts 3.
    m_num_frames = static_cast<int32_t>(std::min<int64_t>(counted, INT16_MAX));
    if (m_num_frames > 0)
      Trace_Text(QStringLiteral("*cls_AVI_handler, no frame count in the header, ") +
                 QString::number(m_num_frames) + QStringLiteral(" frames counted from the length"));
  }
  m_Num_fields = 2 * m_num_frames;

  // Only one frame is read at a time; a hostile stream count must not decide
  // the size of an allocation.
  const int32_t held = std::min<int32_t>(m_Stream_count, Max_streams);
  m_Frame_buffer.assign(static_cast<size_t>(held) * DV_PAL_frame, 0);
  // KV is fixed at PAL timing: 40 ms frames, 20 ms fields, 25 fps.
  m_Frame_ms_ = 40;
  m_Field_ms_ = 20;
  m_Frame_Rate = 25;
  m_Width = 720;
  m_Height = 576;
  Fill_DV_Source_Format(Fourcc_Of(Chosen_DV_codec()), 720, 576, DV_PAL_frame);
  m_video_codec = Chosen_DV_codec();
}

// Reads the fixed-size record at offset 0. It checks that Header_len lies between the record size
// and the file size, and that the XML fits between the record's end and Header_len. It then reads
// XML_len bytes right after the record. m_KVS_header is replaced only once both checks pass.
void cls_AVI_handler::Read_KVS_header_and_XML() {
  uint8_t raw[KVS_header_record::Size];
  m_File.Read_Exact(0, raw, sizeof raw);
  KVS_header_record rec = KVS_header_record::Unpack(raw);
  m_XML_start = KVS_header_record::Size;
  const int64_t size = m_File.Size();
  if (rec.Header_len < KVS_header_record::Size || rec.Header_len > size)
    Raise(Err_Bad_Format, QStringLiteral("Header length outside the file"));
  if (rec.XML_len < 0 || rec.XML_len > rec.Header_len - m_XML_start)
    Raise(Err_Bad_Format, QStringLiteral("XML length outside the header"));
  m_KVS_header = rec;
  QByteArray text(rec.XML_len, '\0');
  m_File.Read_Exact(m_XML_start, text.data(), static_cast<size_t>(text.size()));
  Load_XML_text(text);
}

// Returns false instead of throwing when the read fails, with the class, method and file name
// attached to the reported failure.
bool cls_AVI_handler::Get_KVS_header() {
  return Trapped(Where_Class("Get_KVS_header", Cls), [&] {
    Extra(QStringLiteral("File: ") + m_File_name);
    Read_KVS_header_and_XML();
  });
}

// Raises Err_XML_Parse with the parser's reason, line and column when the XML header did not
// parse.
void cls_AVI_handler::Require_Valid_XML() const {
  if (m_XML->Valid()) return;
  const Xml_Parse_Error& e = m_XML->DOM().Parse_Error();
  Raise(Err_XML_Parse,
        QStringLiteral("The XML header cannot be read as XML: %1, line %2, column %3")
            .arg(e.reason)
            .arg(e.line)
            .arg(e.column));
}

// An overflow from Frames_no becomes -1, so it raises the same bad-format error as a negative
// count, quoting the raw num_frames text; other failures pass through unchanged.
int32_t cls_AVI_handler::Header_Frame_Count() const {
  int32_t n = 0;
  try {
    n = m_XML->Frames_no();
  } catch (const Failure& f) {
    if (f.number != Err_Overflow) throw;
    n = -1;
  }
  // 0 is a capture that stopped before it wrote its count; a count a frame
  // number cannot reach or below 0 is a damaged header.
  if (n < 0)
    Raise(Err_Bad_Format,
          QStringLiteral("The header's frame count %1 is no count of frames")
              .arg(m_XML->DOM().Select_Single_Node(QStringLiteral("//num_frames")).Text()));
  return n;
}

// Does nothing without an open handle; otherwise sets the ID before packing and writes the record
// at offset 0.
void cls_AVI_handler::Write_KVS_header() {
  if (!m_File.Is_Open()) return;
  m_KVS_header.Set_ID();
  const auto bytes = m_KVS_header.Pack();
  m_File.Write_At(0, bytes.data(), bytes.size());
  m_XML_start = KVS_header_record::Size;
}

// Writes the 6-byte KV_hdrend marker at KV_hdrend_pos, then sets Header_len to end just after it
// and rewrites the record so the length on disk matches.
void cls_AVI_handler::Add_Header_padding() {
  m_File.Write_At(KV_hdrend_pos, KV_hdrend, 6);
  m_KVS_header.Header_len = KV_hdrend_pos + 6;
  Write_KVS_header();
}

// Checks header length, stream count and frame count from the fixed-size record, then sets PAL DV
// geometry. Frames follow Header_len, with Streams frames per frame number.
void cls_AVI_handler::Open_VDV() {
  m_Raw_DV_ = false;
  m_DV_container_ = true;
  m_File.Open(m_File_name, m_Read_only ? File_Handle::Mode::Read : File_Handle::Mode::Read_Write);
  m_Is_Deinterlaced = false;
  std::vector<uint8_t> raw(DV_header_record::Size);
  m_File.Read_Exact(0, raw.data(), raw.size());
  m_DV_header = DV_header_record::Unpack(raw.data());
  if (m_DV_header.Header_len < 0 || m_DV_header.Header_len > m_File_size)
    Raise(Err_Bad_Format, QStringLiteral("Header length outside the file"));
  // The upper bound is INT16_MAX because the count is stored in int16_t below.
  if (m_DV_header.Streams < 1 || m_DV_header.Streams > INT16_MAX)
    Raise(Err_Bad_Format, QStringLiteral("Invalid stream count"));
  if (m_DV_header.Frames < 0) Raise(Err_Bad_Format, QStringLiteral("Invalid frame count"));
  m_video_codec = QStringLiteral("CDVC");
  m_num_frames = m_DV_header.Frames;
  m_Num_fields = Checked_Int32(2 * static_cast<int64_t>(m_num_frames));
  m_Stream_count = static_cast<int16_t>(m_DV_header.Streams);
  // Only stream 1 is ever read from a VDV file.
  m_Frame_buffer.assign(DV_PAL_frame, 0);
  m_Frame_size_ = DV_PAL_frame;
  m_Frame_ms_ = 40;
  m_Field_ms_ = 20;
  m_Frame_Rate = 25;
  m_Width = 720;
  m_Height = 576;
  Fill_DV_Source_Format(Fourcc_Of(Chosen_DV_codec()), 720, 576, DV_PAL_frame);
  m_NTSC = false;
  m_Decode_width = 720;
  m_Decode_height = 576;
}

// Reads the first 1001 bytes and chooses NTSC or PAL from the DV line system. 60 gives 720×480 at
// 30 fps with 33 ms frames; anything else gives PAL. A short read leaves the rest of head zero.
void cls_AVI_handler::Open_Raw_DV() {
  m_Raw_DV_ = true;
  m_File.Open(m_File_name, m_Read_only ? File_Handle::Mode::Read : File_Handle::Mode::Read_Write);
  std::vector<uint8_t> head(1001, 0);
  m_File.Read_At(0, head.data(), head.size());
  const bool sixty = DV_Line_System_Of(head.data()) == 60;
  if (sixty) {
    m_NTSC = true;
    m_Frame_size_ = DV_NTSC_frame;
    m_Width = 720;
    m_Height = 480;
    m_Frame_ms_ = 33;
    m_Field_ms_ = 16;
    m_Frame_Rate = 30;
  } else {
    m_NTSC = false;
    m_Frame_size_ = DV_PAL_frame;
    m_Width = 720;
    m_Height = 576;
    m_Frame_ms_ = 40;
    m_Field_ms_ = 20;
    m_Frame_Rate = 25;
  }
  m_Decode_width = 720;
  m_Decode_height = m_Height;
  m_Frame_buffer.assign(static_cast<size_t>(m_Frame_size_), 0);
  m_video_codec = Chosen_DV_codec();
  // The count is the file size over the frame size, rounded half-even, so a trailing piece of more
  // than half a frame counts as one frame.
  m_num_frames = Round_Half_Even_Div(m_File_size, m_Frame_size_);
  m_Num_fields = 2 * m_num_frames;
  // Set first so that Fill_DV_Source_Format keeps 24 bits instead of an earlier file's count.
  m_Source_format_.biBitCount = 24;
  Fill_DV_Source_Format(Fourcc_Of(m_video_codec), m_Width, m_Height, m_Frame_size_);
}

// Parses the RIFF structure through clsAVIInfo and takes size, rate and codec from it. It copies
// the bitmap header when one is present and normalises codec spellings. It then reads chunks, XML
// and the index, and sizes the buffer to the longest indexed chunk.
void cls_AVI_handler::Open_AVI() {
  m_File.Open(m_File_name, m_Read_only ? File_Handle::Mode::Read : File_Handle::Mode::Read_Write);
  m_Avi = std::make_unique<Avi_State>();
  Handle_Source src(m_File);
  clsAVIInfo& info = m_Avi->info;
  // When parsing fails, the first 12 bytes tell a RIFF/AVI file that is cut short from something
  // that is not AVI at all.
  if (!info.ReadFile(src)) {
    uint8_t h[12] = {};
    const bool riff = src.Read_At(0, h, 12) && std::memcmp(h, "RIFF", 4) == 0 &&
                      std::memcmp(h + 8, "AVI ", 4) == 0;
    Raise(Err_Bad_Format, riff ? QStringLiteral("This is not a whole AVI file: it ends before "
                                                "its frames")
                               : QStringLiteral("This is not an AVI file"));
  }
  m_Width = Checked_Int16(info.Width);
  m_Height = Checked_Int16(info.Height);
  m_num_frames = Checked_Int32(info.NumFrames);
  m_Frame_Rate = Checked_Int16(info.FrameRate);
  m_video_codec = info.VideoCodec;
  m_RIFF_size = static_cast<int32_t>(std::min<uint32_t>(info.RIFFsize, INT32_MAX));
  m_Frame_Length = 0;
  m_Stream_count = 0;
  // With a frame rate of 0 the frame and field times keep their reset value 0. 25 fps gives 40 and
  // 20 ms; 30 fps gives 33 and 16, because 1000/30 rounds to 33 and 33/2 is a tie that goes to the
  // even 16.
  if (m_Frame_Rate > 0) {
    m_Frame_ms_ = Round_Half_Even_Div(1000, m_Frame_Rate);
    m_Field_ms_ = Round_Half_Even_Div(m_Frame_ms_, 2);
  }
  const int16_t bits = info.BitDepth == 0 ? 24 : static_cast<int16_t>(info.BitDepth);
  const QString chosen = Chosen_DV_codec();
  // The offsets follow the BITMAPINFOHEADER layout: size, width, height, planes, bit count,
  // compression, image size, resolutions and colour counts.
  if (const uint8_t* bmi = info.bmi_address()) {
    m_Source_format_.biSize = Get_LE32(bmi);
    m_Source_format_.biWidth = Get_LE32(bmi + 4);
    m_Source_format_.biHeight = Get_LE32(bmi + 8);
    m_Source_format_.biPlanes = Get_LE16(bmi + 12);
    m_Source_format_.biBitCount = Get_LE16(bmi + 14);
    m_Source_format_.biCompression = static_cast<uint32_t>(Get_LE32(bmi + 16));
    m_Source_format_.biSizeImage = static_cast<uint32_t>(Get_LE32(bmi + 20));
    m_Source_format_.biXPelsPerMeter = Get_LE32(bmi + 24);
    m_Source_format_.biYPelsPerMeter = Get_LE32(bmi + 28);
    m_Source_format_.biClrUsed = static_cast<uint32_t>(Get_LE32(bmi + 32));
    m_Source_format_.biClrImportant = static_cast<uint32_t>(Get_LE32(bmi + 36));
  } else {
    m_Source_format_ = Source_Format{};
    m_Source_format_.biWidth = m_Width;
    m_Source_format_.biHeight = m_Height;
    m_Source_format_.biBitCount = bits;
    m_Source_format_.biCompression = Fourcc_Of(chosen);
    m_Source_format_.biSizeImage = DV_PAL_frame;
  }
  // DV codes are compared without regard to case: other writers spell them
  // in capitals ("DVSD").
  const QString lower = m_video_codec.toLower();
  if (lower == QLatin1String("dv50") || lower == QLatin1String("dvsd") ||
      lower == QLatin1String("cdvc"))
    m_video_codec = QStringLiteral("CDVC");
  else if (lower == QLatin1String("vp61"))
    m_video_codec = QStringLiteral("VP61");
  else if (lower == QLatin1String("mp42"))
    m_video_codec = QStringLiteral("MP42");
  // Only a code matching the chosen DV codec, msdv, or one normalised to CDVC counts as
  // interlaced; m_Num_fields is set at the end only in that case.
  m_Is_Deinterlaced = !(Same_Fourcc(m_video_codec, chosen) || lower == QLatin1String("msdv") ||
                        m_video_codec == QLatin1String("CDVC"));
  // NTSC is inferred only for CDVC at exactly 720×480.
  m_NTSC = m_video_codec == QLatin1String("CDVC") && m_Width == 720 && m_Height == 480;
  m_Decode_width = 720;
  m_Decode_height = m_NTSC ? 480 : 576;
  // Overwrites the compression read from the bitmap header in every case; CRAM is given the msvc
  // code.
  m_Source_format_.biCompression =
      m_video_codec == QLatin1String("CRAM") ? Fourcc_Of("msvc") : Fourcc_Of(m_video_codec);

  // Chunks must be parsed first because they set m_XML_chunk_pos_ and m_Index_pos_, which are used
  // below. Recovered header text then replaces the chunk's XML.
  Parse_Chunks();
  Recover_Header();
  if (m_Recovered) Load_XML_text(m_Recovered->text);
  if (m_XML_chunk_pos_ > 0) Require_Valid_XML();
  // A missing or unusable index is a quiet failure, reported only by trace.
  if (!Get_AVI_indexes()) {
    Trace_Text(QStringLiteral("*OF5"));
    throw Branch_Failed{};
  }
  const uint32_t longest = m_Avi->index.max_chunk_length;
  // At least 1 byte, so Read_Frame's empty-buffer test does not refuse an AVI whose index lists no
  // data.
  m_Frame_buffer.assign(std::max<uint32_t>(longest, 1), 0);
  if (!m_Is_Deinterlaced) m_Num_fields = Checked_Int32(2 * static_cast<int64_t>(m_num_frames));
}

void cls_AVI_handler::Parse_Chunks() {
  // Creates the AVI state when called before Open_AVI has made one.
  if (!m_Avi) m_Avi = std::make_unique<Avi_State>();
  Handle_Source src(m_File);
  m_Avi->chunks = qm::Parse_Chunks(src);
  const AVI_Chunks& c = m_Avi->chunks;
  m_XML_chunk_pos_ = c.m_XML_chunk_pos;
  m_XML_chunk_size = static_cast<int32_t>(std::min<uint32_t>(c.m_XML_chunk_size, INT32_MAX));
  m_Index_pos_ = c.m_Index_pos;
  if (m_XML_chunk_pos_ > 0) Load_XML_text(c.xml_text);
}

// Builds the request from the parsed AVI info and chunk positions and fills m_Avi->index. A bad
// entry count raises, quoting the size field from the 8 bytes at the index position: the
// chunk-found position first, else the parser's. Any outcome other than Done gives false.
bool cls_AVI_handler::Get_AVI_indexes() {
  if (!m_Avi) return false;
  Handle_Source src(m_File);
  Index_Request req;
  req.path = m_File_name;
  req.file_size = m_Avi->info.FileSize;
  req.index_pos = m_Index_pos_;
  req.parser_index_offset = m_Avi->info.IndexOffset;
  req.movie_offset = m_Avi->info.MovieOffset;
  req.iavs = m_Avi->info.iavs;
  const Index_Outcome outcome = qm::Get_AVI_indexes(src, req, m_Avi->index);
  m_Index_placement_ = m_Avi->index.placement;
  if (outcome == Index_Outcome::Bad_Entry_Count) {
    const int64_t pos = req.index_pos ? req.index_pos : req.parser_index_offset;
    uint8_t h[8] = {};
    src.Read_At(pos, h, 8);
    Raise(Err_Bad_Format,
          QStringLiteral("The AVI index (idx1) is damaged: its size field says %1 bytes")
              .arg(static_cast<uint32_t>(Get_LE32(h + 4))));
  }
  return outcome == Index_Outcome::Done;
}

// Only the first unreadable part is kept, so the message names where the trouble started.
void cls_AVI_handler::Mark_Unreadable(const QString& what) {
  if (!m_Unreadable.isEmpty()) return;
  m_Unreadable = what;
  Trace_Text(QStringLiteral("*Unreadable: ") + what + QStringLiteral(", header writes refused"));
}

QString cls_AVI_handler::Unreadable_Message() const {
  return QStringLiteral("Could not read ") + m_Unreadable + QStringLiteral(" of this file (") +
         m_File_name +
         QStringLiteral(
             "): its results are not stored, exported or printed until "
             "it is opened again without errors.");
}

// Fills one Stream_Info per stream, up to Max_streams, from the XML. Width is right minus left and
// height is bottom minus top: left 100, right 420 gives width 320. A count above Max_streams
// raises after the slots are filled. Any failure marks the stream settings unreadable instead of
// failing the open.
void cls_AVI_handler::Read_Stream_Info() {
  const bool read = Trapped(Where_Class("Read_Stream_Info", Cls), [&] {
    const int count = std::min<int>(m_Stream_count, Max_streams);
    for (int s = 1; s <= count; ++s) {
      Stream_Info& info = m_Stream_info[static_cast<size_t>(s - 1)];
      info.active = m_XML->Stream_Active(s);
      info.rotated = m_XML->Stream_rotated(s);
      info.camera_pos = m_XML->Stream_CameraPos(s);
      info.bottom = m_XML->Selection_Rectangle(s, QLatin1Char('b'));
      info.top = m_XML->Selection_Rectangle(s, QLatin1Char('t'));
      info.left = m_XML->Selection_Rectangle(s, QLatin1Char('l'));
      info.right = m_XML->Selection_Rectangle(s, QLatin1Char('r'));
      info.width = static_cast<int16_t>(info.right - info.left);
      info.height = static_cast<int16_t>(info.bottom - info.top);
    }
    if (m_Stream_count > Max_streams) Raise(Err_Subscript);
  });
  if (!read) Mark_Unreadable(QStringLiteral("the stream settings"));
}

// Loads frame number frame (1-based, clamped to the frame count) into the buffer; stream matters
// only for KV. Any out-of-range request or failure leaves the buffer, m_Frame_in_store and
// m_Frame_pos_ as they were.
void cls_AVI_handler::Read_Frame(int32_t frame, int16_t stream) {
  // Failures here are swallowed: the buffer keeps what it held.
  try {
    if (!m_File.Is_Open() || m_Frame_buffer.empty()) return;
    int32_t n = std::min(frame, m_num_frames);
    if (n < 1) return;
    int64_t offset = 0;
    int32_t length = 0;
    switch (m_Kind) {
      case Capture_Kind::Raw_DV:
        offset = static_cast<int64_t>(n - 1) * m_Frame_size_;
        length = m_Frame_size_;
        break;
      case Capture_Kind::KV:
        if (stream < 1 || stream > m_Stream_count) return;
        // The offset is Header_len + frame size × ((n−1) × streams + (stream−1)). With 2 streams,
        // frame 3 of stream 2 is slot 5, the sixth frame after the header.
        offset = m_KVS_header.Header_len +
                 static_cast<int64_t>(DV_PAL_frame) *
                     (static_cast<int64_t>(n - 1) * m_Stream_count + (stream - 1));
        length = DV_PAL_frame;
        break;
      case Capture_Kind::VDV:
        // A VDV file is always read at stream 1 of each frame number, skipping all streams of
        // earlier frames.
        offset =
            m_DV_header.Header_len + static_cast<int64_t>(m_Stream_count) * DV_PAL_frame * (n - 1);
        length = DV_PAL_frame;
        m_Source_format_.biWidth = 720;
        m_Source_format_.biHeight = 576;
        m_Source_format_.biPlanes = 1;
        m_Source_format_.biSizeImage = DV_PAL_frame;
        if (m_Source_format_.biBitCount == 0) m_Source_format_.biBitCount = 24;
        break;
      case Capture_Kind::AVI: {
        // Frame n is the n-th video index entry. Empty chunks, payloads outside the file and
        // unknown positions are skipped. Data starts 8 bytes after the chunk position, past the
        // chunk's ID and size fields.
        if (!m_Avi || m_Index_placement_ == Index_Placement::None) return;
        n = std::min(n, m_Avi->index.Count());
        if (n < 1) return;
        const int32_t k = n - 1;
        const cls_IDX& e = m_Avi->index.m_Video_index[static_cast<size_t>(k)];
        if (e.dwChunkLength == 0) return;
        if (!m_Avi->index.Payload_Inside(k, m_File_size)) return;
        const int64_t p = m_Avi->index.Chunk_Pos(k);
        if (p < 0) return;
        offset = p + 8;
        length = Checked_Int32(e.dwChunkLength);
        break;
      }
      case Capture_Kind::Video:
        Read_Video_Frame(n);
        return;
      case Capture_Kind::None:
        return;
    }
    // The read must end inside the file and fit the buffer.
    if (offset + length > m_File_size || static_cast<size_t>(length) > m_Frame_buffer.size())
      return;
    if (m_File.Read_At(offset, m_Frame_buffer.data(), static_cast<size_t>(length)) !=
        static_cast<size_t>(length))
      return;
    m_Frame_offset_in_buffer = 0;
    // The cast holds because non-video files over INT32_MAX were refused at open.
    m_Frame_pos_ = static_cast<int32_t>(offset);
    m_Frame_in_store = n;
    // AVI chunks vary in size, so the frame length and image size follow each read.
    if (m_Kind == Capture_Kind::AVI) {
      m_Frame_Length = length;
      m_Frame_size_ = length;
      m_Source_format_.biSizeImage = static_cast<uint32_t>(length);
    }
    if (m_Kind == Capture_Kind::KV) Take_Extra_Data();
  } catch (...) {
  }
}

// Returns true at once when nothing is open. For a KV file with appended frames, adds them to the
// XML count and rewrites the header. The state is reset either way. Returns false when that step
// raised, including a total over INT16_MAX, or the header write failed.
bool cls_AVI_handler::Close_File() {
  if (!m_File.Is_Open()) return true;
  bool written = true;  // Write_XML_header reports its own failure
  const bool done = Trapped(Where_Class("Close_file", Cls), [&] {
    if (m_Kind == Capture_Kind::KV && m_DV_frames_appended > 0) {
      const int32_t total = static_cast<int32_t>(m_XML->Frames_no()) + m_DV_frames_appended;
      m_DV_frames_appended = 0;
      m_XML->Set_Frames_no(Checked_Int16(total));
      written = Write_XML_header();
    }
  });
  Reset_File_State();
  return done && written;
}

bool cls_AVI_handler::rotated() const {
  // An AVI is never reported rotated; other kinds use stream 1's cached setting.
  if (m_Kind == Capture_Kind::AVI) return false;
  return m_Stream_info[0].rotated;
}

// Sets stream 1's rotation in both the XML and the cached info, then writes the header at once.
void cls_AVI_handler::rotated(bool value) {
  m_XML->Set_Stream_rotated(1, value);
  m_Stream_info[0].rotated = value;
  Write_XML_header();
}

bool cls_AVI_handler::is_Quaymark() const {
  return m_XML->is_Quaymark();
}

}  // namespace qm
