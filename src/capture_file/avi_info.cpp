/*
 * Reads the RIFF layout of an AVI file into clsAVIInfo. It checks the fixed head, then walks the
 * chunks after the main header, entering every list except movi and INFO. Along the way it records
 * the movie and index offsets, the padding, each stream's type and format, and the INFO texts.
 * ReadFile resets all state and runs Parse under Trapped. Parse hands each strf chunk to
 * Read_Stream_Format, which relies on the type and handler of the strh read before it, so each
 * stream's header must precede its format. Failures go through Signal, which keeps the text in
 * Raised and also calls on_signal when one is set.
 */
#include "capture_file/avi_info.h"

#include "platform/codec_registry.h"
#include "platform/dialogs.h"
#include "platform/failure.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

uint32_t LE32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t LE16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// RIFF chunk data is padded to an even length, so a size of 7 takes 8 bytes and a size of 8 stays
// 8.
int64_t Even(uint32_t size) {
  return int64_t(size) + (size & 1);
}

// A handler code of zeros or spaces names no codec.
bool Empty_Code(uint32_t code) {
  for (int i = 0; i < 4; ++i) {
    const uint8_t c = static_cast<uint8_t>(code >> (8 * i));
    if (c != 0 && c != ' ') return false;
  }
  return true;
}

constexpr int Main_header_bytes = 56;
constexpr int Stream_header_bytes = 56;
constexpr int Bitmap_header_bytes = 40;
constexpr int Wave_format_bytes = 16;
constexpr uint32_t Max_colours = 256;

}  // namespace

// Each byte becomes one character, lowest byte first, so 0x64737664 gives "dvsd".
QString LongToFourCC(uint32_t code) {
  QString s;
  for (int i = 0; i < 4; ++i) s += QChar(static_cast<char16_t>((code >> (8 * i)) & 0xFF));
  return s;
}

// Short texts are filled out with spaces and characters above 0xFF become '?', so "dv" packs as
// 'd','v',' ',' '.
uint32_t FourCCToLong(const QString& text) {
  uint32_t code = 0;
  for (int i = 0; i < 4; ++i) {
    const char16_t c = i < text.size() ? text.at(i).unicode() : u' ';
    code |= uint32_t(c > 0xFF ? u'?' : c) << (8 * i);
  }
  return code;
}

void clsAVIInfo::Signal(const QString& text) {
  Raised << text;
  if (on_signal) on_signal(text);
}

void clsAVIInfo::Reset() {
  AVI_valid = false;
  RIFFsize = 0;
  FileSize = 0;
  MovieOffset = 0;
  IndexOffset = 0;
  PadBytes = 0;
  Width = Height = FrameRate = PlayLength = NumFrames = NumStreams = 0;
  HasVideo = HasAudio = false;
  VideoCodec.clear();
  BitDepth = 0;
  iavs = false;
  AudioCodec = 0;
  Channels = 0;
  SamplesPerSec = BytePerSec = 0;
  Info_Items.clear();
  bmi_.fill(0);
  has_bmi_ = false;
  colours_.clear();
  suggested_buffer_ = 0;
  us_per_frame_ = total_frames_ = streams_ = main_width_ = main_height_ = 0;
  strh_type_ = strh_handler_ = 0;
  iavs_format_set_ = false;
}

// A path that is no regular file, or an empty one, is signalled; a file that cannot be opened gets
// a message box instead of a signal.
bool clsAVIInfo::ReadFile(const QString& path) {
  return Trapped(Where_Class("ReadFile", "clsAVIInfo"), false, [&] {
    Reset();
    Raised.clear();
    const QFileInfo fi(path);
    if (!fi.isFile() || fi.size() == 0) {
      Signal(QStringLiteral("File not found or contains no data!"));
      return false;
    }
    Read_Only_File_Source src;
    if (src.Open(path) != 0) {
      MsgBox(QStringLiteral("Access error!"));
      return false;
    }
    return Parse(src);
  });
}

// Same as the path form but without the file checks: an empty source is caught by Parse.
bool clsAVIInfo::ReadFile(Byte_Source& src) {
  return Trapped(Where_Class("ReadFile", "clsAVIInfo"), false, [&] {
    Reset();
    Raised.clear();
    return Parse(src);
  });
}

namespace {
// Tells whether a chunk header begins at pos; used to place chunks written without their pad byte.
bool Chunk_Id_At(Byte_Source& src, int64_t pos) {
  uint8_t id[4];
  return src.Read_At(pos, id, 4) && Is_Chunk_Id(LE32(id));
}
}  // namespace

bool clsAVIInfo::Parse(Byte_Source& src) {
  const int64_t length = src.Length();
  if (length <= 0) {
    Signal(QStringLiteral("File not found or contains no data!"));
    return false;
  }
  // RIFF header, first list header, first chunk header, main AVI header.
  uint8_t head[12 + 12 + 8 + Main_header_bytes] = {};
  // 88 bytes: the RIFF and hdrl list headers of 12 bytes each, the avih chunk header and its
  // 56-byte body.
  const bool got = src.Read_At(0, head, sizeof head);
  if (!got || LE32(head) != FCC("RIFF") || LE32(head + 8) != FCC("AVI ") ||
      LE32(head + 12) != FCC("LIST") || LE32(head + 20) != FCC("hdrl") ||
      LE32(head + 24) != FCC("avih")) {
    Signal(QStringLiteral("Incorrect AVI header"));
    Reset();
    return false;
  }
  FileSize = length;
  AVI_valid = true;
  RIFFsize = LE32(head + 4);
  // Within avih: microseconds per frame at 0, total frames at 16, streams at 24, suggested buffer
  // size at 28, width at 32 and height at 36.
  const uint8_t* avih = head + 32;
  us_per_frame_ = LE32(avih);
  total_frames_ = LE32(avih + 16);
  streams_ = LE32(avih + 24);
  suggested_buffer_ = LE32(avih + 28);
  main_width_ = LE32(avih + 32);
  main_height_ = LE32(avih + 36);

  // The walk starts right after the avih chunk, whose size lies at byte 28 and whose data at byte
  // 32.
  int64_t o = 32 + Even(LE32(head + 28));
  while (o + 8 <= length) {
    uint8_t ch[12];
    if (!src.Read_At(o, ch, 8)) break;
    const uint32_t id = LE32(ch);
    const uint32_t size = LE32(ch + 4);
    if (!Is_Chunk_Id(id)) break;  // no chunk header: damaged or past the data
    const int64_t data = o + 8;
    // Example: a chunk of size 5 with data at 100 normally ends at 106; if a chunk id is found at
    // 105 instead, the walk goes on from 105.
    int64_t next = data + Even(size);
    // An odd chunk written without its pad byte (the capture program's KVXM):
    // taken as the chunk walk takes it, when a chunk header starts at the
    // unpadded place (a pad byte there never begins one).
    if ((size & 1) && Chunk_Id_At(src, next - 1)) --next;
    if (id == FCC("LIST")) {
      const uint32_t type = src.Read_At(data, ch + 8, 4) ? LE32(ch + 8) : 0;
      if (type == FCC("movi")) {
        // The movi list is not entered: only the offset of its type field is kept, and the walk
        // skips the whole list.
        MovieOffset = static_cast<uint32_t>(data);
      } else if (type == FCC("INFO")) {
        Read_Info_List(src, data + 4, size >= 4 ? size - 4 : 0);
      } else {
        // Skipping only the 12 bytes of list header and type makes the next step read the list's
        // first member.
        next = o + 12;  // enter the list
      }
    } else if (id == FCC("strh")) {
      uint8_t sh[Stream_header_bytes] = {};
      const int32_t n = static_cast<int32_t>(std::min<uint32_t>(size, Stream_header_bytes));
      if (src.Read_At(data, sh, n)) {
        strh_type_ = LE32(sh);
        strh_handler_ = LE32(sh + 4);
      }
    } else if (id == FCC("strf")) {
      Read_Stream_Format(src, data, size);
    } else if (id == FCC("idx1")) {
      IndexOffset = static_cast<uint32_t>(o);
    } else if (id == FCC("JUNK") || id == FCC("JUNQ")) {
      PadBytes += size;
    }
    if (next > Walk_limit) {
      Signal(QStringLiteral("File too large to parse"));
      break;
    }
    o = next;
  }

  // Without a movi list the file is taken as unusable: everything is reset and false is returned
  // with no signal.
  if (MovieOffset == 0) {
    Reset();
    return false;
  }
  // An iavs stream with a known buffer size has already set the format; otherwise the main header
  // gives it. The integer division gives 25 for 40000 µs and 29 for 33367 µs.
  if (!iavs_format_set_) {
    Width = main_width_;
    Height = main_height_;
    FrameRate = us_per_frame_ ? 1000000u / us_per_frame_ : 0;
    NumFrames = total_frames_;
  }
  // Both fields are 32-bit: their product needs 64 bits.
  const uint64_t us_total = uint64_t(us_per_frame_) * total_frames_;
  // Seconds rounded half to even: 2,500,000 µs gives 2, 3,500,000 gives 4, and 4,040,000 gives 4.
  PlayLength = us_total / 1000000u;
  const uint64_t rest = us_total % 1000000u;
  if (rest > 500000u || (rest == 500000u && (PlayLength & 1u))) ++PlayLength;
  NumStreams = streams_;
  // biBitCount sits at byte 14 of the bitmap header.
  if (has_bmi_) BitDepth = LE16(bmi_.data() + 14);
  return true;
}

// Reads the INFO items in turn and stops at the first one without a chunk id or running past the
// list. Each text is cut at its first zero byte, and the step over it includes the pad byte.
void clsAVIInfo::Read_Info_List(Byte_Source& src, int64_t data, uint32_t size) {
  // Items are small texts; a damaged size must not make a large read.
  constexpr uint32_t Longest_item = 65536;
  const int64_t end = data + size;
  int64_t o = data;
  while (o + 8 <= end) {
    uint8_t head[8];
    if (!src.Read_At(o, head, 8)) return;
    const uint32_t id = LE32(head);
    const uint32_t n = LE32(head + 4);
    if (!Is_Chunk_Id(id) || o + 8 + int64_t{n} > end) return;
    QByteArray text(static_cast<qsizetype>(std::min(n, Longest_item)), '\0');
    if (!text.isEmpty() && !src.Read_At(o + 8, reinterpret_cast<uint8_t*>(text.data()),
                                        static_cast<int32_t>(text.size())))
      return;
    const qsizetype zero = text.indexOf('\0');
    if (zero >= 0) text.truncate(zero);
    Info_Items.emplace_back(LongToFourCC(id), QString::fromLatin1(text));
    o += 8 + Even(n);
  }
}

// The first item with that id wins; an empty string means no such item.
QString clsAVIInfo::Info_Item(const QString& id) const {
  for (const auto& [item, text] : Info_Items)
    if (item == id) return text;
  return {};
}

QString clsAVIInfo::VideoCodecName() const {
  if (VideoCodec.isEmpty()) return {};
  const QString name = Codec_Long_Name(VideoCodec);
  return name.isEmpty() ? VideoCodec : name;
}

QString clsAVIInfo::AudioFormatName() const {
  return HasAudio ? Audio_Format_Name(AudioCodec) : QString();
}

// A tag with no known name is shown as four hex digits, for example "Format 0x0001".
QString clsAVIInfo::Audio_Format_Name(uint16_t tag) {
  const QString name = Audio_Format_Long_Name(tag);
  if (!name.isEmpty()) return name;
  return QStringLiteral("Format 0x") + QString::number(tag, 16).rightJustified(4, QLatin1Char('0'));
}

void clsAVIInfo::Read_Stream_Format(Byte_Source& src, int64_t data, uint32_t size) {
  if (strh_type_ == FCC("vids")) {
    HasVideo = true;
    VideoCodec = LongToFourCC(strh_handler_);
    bmi_.fill(0);
    const int32_t n = static_cast<int32_t>(std::min<uint32_t>(size, Bitmap_header_bytes));
    if (!src.Read_At(data, bmi_.data(), n)) return;
    has_bmi_ = true;
    const uint16_t bits = LE16(bmi_.data() + 14);
    colours_.clear();
    // Depths of 8 bits or less carry a palette. biClrUsed at byte 32 gives its count, or 1 << bits
    // when it is below 2. The count is then capped by the room left in the chunk and by 256: a
    // chunk of size 104 has room for 16 entries.
    if (bits < 9) {
      uint32_t count = LE32(bmi_.data() + 32);
      if (count < 2) count = 1u << bits;
      // Only what the chunk holds, and never more than a palette can have.
      const uint32_t room = size > Bitmap_header_bytes ? (size - Bitmap_header_bytes) / 4 : 0;
      count = std::min({count, room, Max_colours});
      std::vector<uint8_t> table(count * 4);
      if (count && src.Read_At(data + Bitmap_header_bytes, table.data(), int32_t(count * 4))) {
        colours_.resize(count);
        for (uint32_t k = 0; k < count; ++k) colours_[k] = LE32(table.data() + 4 * k);
      }
    }
    // A handler of zeros or spaces names no codec, so the codec is taken from biCompression at
    // byte 16.
    if (Empty_Code(strh_handler_)) VideoCodec = LongToFourCC(LE32(bmi_.data() + 16));
  } else if (strh_type_ == FCC("auds")) {
    HasAudio = true;
    uint8_t wf[Wave_format_bytes] = {};
    const int32_t n = static_cast<int32_t>(std::min<uint32_t>(size, Wave_format_bytes));
    if (src.Read_At(data, wf, n)) {
      AudioCodec = LE16(wf);
      Channels = LE16(wf + 2);
      SamplesPerSec = LE32(wf + 4);
      BytePerSec = LE32(wf + 8);
    }
  } else if (strh_type_ == FCC("iavs")) {
    iavs = true;
    HasVideo = true;
    VideoCodec = QStringLiteral("dvsd");
    NumFrames = total_frames_;
    if (suggested_buffer_ == 120000 || suggested_buffer_ == 120008) {
      Width = 720;
      Height = 480;
      FrameRate = 29;
      iavs_format_set_ = true;
    } else if (suggested_buffer_ == 144000 || suggested_buffer_ == 144008) {
      Width = 720;
      Height = 576;
      FrameRate = 25;
      iavs_format_set_ = true;
    }
  }
}

}  // namespace qm
