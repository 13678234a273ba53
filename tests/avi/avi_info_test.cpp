// clsAVIInfo: the values it reports, "iavs" files, colour tables, filler
// accounting, the 2^31 limit, and the four-character code conversions.

#include "capture_file/avi_info.h"
#include "capture_file/avi_container.h"
#include "fixtures/avi_fixtures.h"
#include "support/test_env.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

using qmfix::AVI_Layout;
using qmfix::Bytes;

// Here every frame is the same: 24 bytes of 0x5A.
std::vector<Bytes> Tiny_Frames(int n) {
  return std::vector<Bytes>(size_t(n), Bytes(24, 0x5A));
}

// A file of `length` bytes of which only a few regions are not zero, so that
// walks past 2^31 can be tried without writing gigabytes.
class Sparse_Source : public qm::Byte_Source {
 public:
  explicit Sparse_Source(int64_t length) : length_(length) {}
  void Put(int64_t at, const Bytes& b) { regions_[at] = b; }
  bool Read_At(int64_t off, void* dst, int32_t n) override {
    // Refuses a negative offset or count, and any range that ends past `length_`, as a real file
    // of that length would.
    if (off < 0 || n < 0 || off + n > length_) return false;
    auto* d = static_cast<uint8_t*>(dst);
    // Zeros the whole destination first, then copies in each stored region that overlaps the
    // range. A region put at the same start as an earlier one replaces it.
    std::memset(d, 0, size_t(n));
    for (const auto& [at, b] : regions_) {
      // A region of 8 bytes at 100, read with off 104 and n 10, gives lo 104 and hi 108. The last
      // 4 bytes of the region go to d[0] through d[3].
      const int64_t lo = std::max(off, at), hi = std::min(off + n, at + int64_t(b.size()));
      if (lo < hi) std::memcpy(d + (lo - off), b.data() + (lo - at), size_t(hi - lo));
    }
    return true;
  }
  int64_t Length() override { return length_; }

 private:
  int64_t length_;
  std::map<int64_t, Bytes> regions_;
};

using Info_Test = qmtest::Test;

TEST_F(Info_Test, ReportsTheMainAndStreamHeaders) {
  struct Case {
    const char* name;
    bool ntsc;
    uint32_t us;
    int frames;
    uint32_t rate;
    uint64_t play_length;
    uint32_t header_frames = 0;  // the main header's frame count; 0: as written
  };
  // 500000 us per frame is 2 frames per second. 5 frames last 2.5 s, which becomes 2, and 7 frames
  // last 3.5 s, which becomes 4, so halves round to even. NTSC's 33367 us gives 29. A frame time
  // of 0 gives a rate and length of 0. 4294967295 us gives a rate of 0, because one frame lasts
  // longer than a second.
  const Case cases[] = {
      {"PAL", false, 40000, 3, 25, 0},
      {"NTSC drops the fraction", true, 33367, 3, 29, 0},
      {"2.5 s rounds to even", false, 500000, 5, 2, 2},
      {"3.5 s rounds to even", false, 500000, 7, 2, 4},
      {"no frame time", false, 0, 2, 0, 0},
      // 4294967295 us x 4294967295 frames, beyond 32 bits.
      {"extreme frame time and count", false, 0xFFFFFFFFu, 2, 0, 18446744065120ull, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qmfix::AVI_Recipe recipe;
    recipe.ntsc = c.ntsc;
    recipe.us_per_frame = c.us;
    recipe.frames = Tiny_Frames(c.frames);
    qmfix::AVI_Written w = qmfix::Write_AVI(recipe);
    if (c.header_frames) {
      // Finds "avih". Adding 8 skips its id and size, and adding 16 more skips four 32-bit fields
      // to reach the total frame count.
      const auto avih = std::search(w.bytes.begin(), w.bytes.end(), "avih", "avih" + 4);
      ASSERT_NE(avih, w.bytes.end());
      qmfix::Put32(w.bytes, (avih - w.bytes.begin()) + 8 + 16, c.header_frames);
    }
    qm::Memory_Source src(w.bytes);
    qm::clsAVIInfo info;
    ASSERT_TRUE(info.ReadFile(src));
    EXPECT_TRUE(info.AVI_valid);
    EXPECT_EQ(info.RIFFsize, uint32_t(w.bytes.size() - 8));
    EXPECT_EQ(info.FrameRate, c.rate);
    EXPECT_EQ(info.PlayLength, c.play_length);
    EXPECT_EQ(info.NumFrames, c.header_frames ? c.header_frames : uint32_t(c.frames));
    // One video stream and one audio stream.
    EXPECT_EQ(info.NumStreams, 2u);
    EXPECT_EQ(info.Width, 720u);
    EXPECT_EQ(info.Height, c.ntsc ? 480u : 576u);
    EXPECT_TRUE(info.HasVideo);
    EXPECT_TRUE(info.HasAudio);
    EXPECT_EQ(info.Channels, 2);
    EXPECT_EQ(info.SamplesPerSec, 48000u);
    EXPECT_EQ(info.BitDepth, 24);
    ASSERT_NE(info.bmi_address(), nullptr);
    // Offset 16 in the bitmap header is the compression code, after the size, width, height,
    // planes and bit count fields.
    EXPECT_EQ(std::memcmp(info.bmi_address() + 16, "dvsd", 4), 0);
    EXPECT_EQ(info.VideoCodec, QStringLiteral("dvsd"));
  }
  Expect_No_Reports();
}

// Frame time and frame count are 32 bits each: their play length in seconds
// can pass 32 bits, and then it is the largest length, never a wrapped one.
TEST_F(Info_Test, PlayLengthBeyond32BitsIsExact) {
  struct Case {
    uint32_t us, total;
    uint64_t play_length;
  };
  // Seconds = us x total / 10^6, rounded half to even, worked out by hand.
  const Case cases[] = {
      {0xFFFFFFFFu, 0xFFFFFFFFu, 18446744065120u},  // 18446744065119.617025 s
      {0xFFFFFE40u, 0xFFu, 1095217u},               // 1095216.54624 s
      {1000000u, 0xFFFFFFFFu, 4294967295u},         // the largest 32-bit value
      {2000000u, 0x80000000u, 4294967296u},         // 2^32 s: one past it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.us << " us x " << c.total);
    qmfix::AVI_Recipe recipe;
    recipe.us_per_frame = c.us;
    recipe.frames = Tiny_Frames(1);
    qmfix::AVI_Written w = qmfix::Write_AVI(recipe);
    const int64_t avih = qmfix::Find(w.bytes, {'a', 'v', 'i', 'h'});
    ASSERT_GT(avih, 0);
    qmfix::Put32(w.bytes, avih + 8 + 16, c.total);  // dwTotalFrames
    qm::Memory_Source src(w.bytes);
    qm::clsAVIInfo info;
    ASSERT_TRUE(info.ReadFile(src));
    EXPECT_EQ(info.NumFrames, c.total);
    EXPECT_EQ(info.PlayLength, c.play_length);
  }
}

TEST_F(Info_Test, InterleavedDvStreamTakesItsFormatFromTheSuggestedBufferSize) {
  struct Case {
    uint32_t buffer;
    bool ntsc;  // what the main header itself says
    uint32_t width, height, rate;
  };
  // Buffer sizes of 144008 or 144000 mean PAL and 120008 or 120000 mean NTSC, whatever the main
  // header says. Only a buffer of 0 falls back to the main header's values.
  const Case cases[] = {
      {144008, false, 720, 576, 25},
      {144000, true, 720, 576, 25},  // the buffer size decides, not the main header
      {120008, false, 720, 480, 29},
      {120000, false, 720, 480, 29},
      {0, true, 720, 480, 29},  // no known size: the main header's values
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buffer);
    qmfix::AVI_Recipe recipe;
    // This layout is the interleaved "iavs" stream.
    recipe.layout = AVI_Layout::Dvgrab_Type1;
    recipe.ntsc = c.ntsc;
    recipe.suggested_buffer = c.buffer;
    recipe.frames = Tiny_Frames(4);
    qm::Memory_Source src(qmfix::Write_AVI(recipe).bytes);
    qm::clsAVIInfo info;
    ASSERT_TRUE(info.ReadFile(src));
    EXPECT_TRUE(info.iavs);
    EXPECT_TRUE(info.HasVideo);
    // The audio sits inside the DV frames, with no stream of its own, so HasAudio stays false.
    EXPECT_FALSE(info.HasAudio);
    EXPECT_EQ(info.VideoCodec, QStringLiteral("dvsd"));
    EXPECT_EQ(info.NumFrames, 4u);
    EXPECT_EQ(info.Width, c.width);
    EXPECT_EQ(info.Height, c.height);
    EXPECT_EQ(info.FrameRate, c.rate);
    EXPECT_EQ(info.bmi_address(), nullptr);  // a DVINFO format, no bitmap header
    EXPECT_EQ(info.BitDepth, 0);
  }
}

TEST_F(Info_Test, ColourTablesAreReadAsFarAsTheFormatChunkHoldsThem) {
  std::vector<uint32_t> palette(256);
  // Entry k is 0x00010203 x k, so every entry differs and a misplaced one would be caught.
  for (uint32_t k = 0; k < 256; ++k) palette[k] = 0x00010203u * k;
  struct Case {
    const char* name;
    uint16_t bits;
    uint32_t clr_used;
    size_t written;
    size_t expected;
  };
  // A colours-used count of 0 means 1 << bits entries: 256 for 8 bits and 16 for 4 bits. A 1-bit
  // table still gets 2 entries when it says 1. When the count says 100000 but the chunk holds only
  // 16, reading stops at 16. 24 bits has no table.
  const Case cases[] = {
      {"8 bits, full palette", 8, 0, 256, 256},
      {"8 bits, colours used", 8, 20, 20, 20},
      {"4 bits, none said", 4, 0, 16, 16},
      {"1 bit, one said (below 2)", 1, 1, 2, 2},
      {"colours used beyond the chunk", 8, 100000, 16, 16},
      {"24 bits has none", 24, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qmfix::AVI_Recipe recipe;
    recipe.frames = Tiny_Frames(1);
    recipe.handler = QByteArray();  // empty: the bitmap header's code counts
    recipe.compression = QByteArrayLiteral("RLE8");
    recipe.bit_count = c.bits;
    recipe.clr_used = c.clr_used;
    recipe.colours.assign(palette.begin(), palette.begin() + ptrdiff_t(c.written));
    // A stream after the video one proves the walk went on past the table.
    qm::Memory_Source src(qmfix::Write_AVI(recipe).bytes);
    qm::clsAVIInfo info;
    ASSERT_TRUE(info.ReadFile(src));
    EXPECT_EQ(info.VideoCodec, QStringLiteral("RLE8"));
    EXPECT_EQ(info.BitDepth, c.bits);
    EXPECT_TRUE(info.HasAudio);
    ASSERT_EQ(info.Colour_table().size(), c.expected);
    for (size_t k = 0; k < c.expected; ++k) EXPECT_EQ(info.Colour_table()[k], palette[k]) << k;
  }
}

TEST_F(Info_Test, FillerChunksAreCountedAndSteppedOver) {
  qmfix::AVI_Recipe recipe;
  recipe.frames = Tiny_Frames(2);
  // Odd sizes are padded to even as RIFF wants; the walk rounds them up.
  recipe.before_movi = {{"JUNK", Bytes(1001, 0)}, {"VXHD", Bytes(33, 1)}, {"JUNQ", Bytes(2, 0)}};
  recipe.after_idx1 = {{"JUNK", Bytes(10, 0)}};
  const qmfix::AVI_Written w = qmfix::Write_AVI(recipe);
  qm::Memory_Source src(w.bytes);
  qm::clsAVIInfo info;
  ASSERT_TRUE(info.ReadFile(src));
  EXPECT_EQ(info.PadBytes, w.junk_bytes);
  // 1013 is JUNK 1001 + JUNQ 2 + JUNK 10, each taken unrounded. VXHD is not counted.
  EXPECT_EQ(info.PadBytes, 1013u);
  EXPECT_EQ(info.MovieOffset, uint32_t(w.movi));
  EXPECT_EQ(info.IndexOffset, uint32_t(w.idx1));

  // A last filler claiming 4 GiB: the sum is exact, not wrapped at 32 bits.
  Bytes claims = w.bytes;
  // The file ends with the 10-byte JUNK chunk, so its size field sits 14 bytes before the end.
  qmfix::Put32(claims, int64_t(claims.size()) - 14, 0xFFFFFFFFu);
  qm::Memory_Source big(claims);
  qm::clsAVIInfo wide;
  ASSERT_TRUE(wide.ReadFile(big));
  // 1003 is the 1001 + 2 from the earlier fillers. The 0xFFFFFFFF claim is added to it in 64 bits.
  EXPECT_EQ(wide.PadBytes, 1003u + 0xFFFFFFFFull);
}

TEST_F(Info_Test, InfoListItemsAndTheCodecAndAudioNames) {
  // A LIST "INFO" as capture programs write it: odd texts padded to even.
  Bytes info = {'I', 'N', 'F', 'O'};
  // Appends one item: the id, the size in little-endian including the terminating zero, the text,
  // and a pad byte when that size is odd. "Heat 7" is 7 bytes with its zero, so it gets a pad
  // byte; "VexaCap 2.1" is 12 bytes and does not.
  auto item = [&](const char* id, const QByteArray& text) {
    const QByteArray z = text + '\0';
    for (int k = 0; k < 4; ++k) info.push_back(uint8_t(id[k]));
    for (int k = 0; k < 4; ++k) info.push_back(uint8_t((z.size() >> (8 * k)) & 0xFF));
    for (char c : z) info.push_back(uint8_t(c));
    if (z.size() % 2) info.push_back(0);
  };
  item("INAM", "Heat 7");
  item("ISFT", "VexaCap 2.1");
  qmfix::AVI_Recipe recipe;
  recipe.frames = Tiny_Frames(2);
  recipe.before_movi = {{"LIST", info}};
  const qmfix::AVI_Written w = qmfix::Write_AVI(recipe);
  qm::Memory_Source src(w.bytes);
  qm::clsAVIInfo avi;
  ASSERT_TRUE(avi.ReadFile(src));
  ASSERT_EQ(avi.Info_Items.size(), 2u);
  // Items keep file order, and the terminating zero is not part of the text.
  EXPECT_EQ(avi.Info_Items[0], (std::pair<QString, QString>("INAM", "Heat 7")));
  EXPECT_EQ(avi.Info_Item("ISFT"), "VexaCap 2.1");
  // An item that is not in the list gives an empty string.
  EXPECT_EQ(avi.Info_Item("ICMT"), "");
  // The list is stepped over whole: the movie list is still found.
  EXPECT_EQ(avi.MovieOffset, uint32_t(w.movi));
  EXPECT_EQ(avi.VideoCodec, "dvsd");
  EXPECT_EQ(avi.VideoCodecName(), "DV (Digital Video)");
  ASSERT_TRUE(avi.HasAudio);
  // Names as FFmpeg's codec descriptors give them.
  EXPECT_EQ(avi.AudioFormatName(), "PCM signed 16-bit little-endian");
  EXPECT_EQ(qm::clsAVIInfo::Audio_Format_Name(0x55), "MP3 (MPEG audio layer 3)");
  // A tag with no known name is shown as "Format 0x" followed by the tag in hex.
  EXPECT_EQ(qm::clsAVIInfo::Audio_Format_Name(0x1234), "Format 0x1234");
}

TEST_F(Info_Test, NotAUsableAviFileLeavesEveryValueAtZero) {
  qmfix::AVI_Recipe recipe;
  recipe.frames = Tiny_Frames(2);
  const qmfix::AVI_Written w = qmfix::Write_AVI(recipe);
  struct Case {
    const char* name;
    std::function<void(Bytes&)> patch;
    const char* signal;
  };
  // Offset 0 is the RIFF id, 20 is the first list's type, and 24 is the first chunk inside hdrl,
  // where avih belongs. A missing movie list also fails, but without a signal.
  const std::vector<Case> cases = {
      {"first list not hdrl", [](Bytes& b) { qmfix::Put32(b, 20, qmfix::Fcc("strl")); },
       "Incorrect AVI header"},
      {"not RIFF", [](Bytes& b) { qmfix::Put32(b, 0, qmfix::Fcc("RIFX")); },
       "Incorrect AVI header"},
      {"no avih", [](Bytes& b) { qmfix::Put32(b, 24, qmfix::Fcc("avix")); },
       "Incorrect AVI header"},
      {"no movie list", [&](Bytes& b) { qmfix::Put32(b, w.movi, qmfix::Fcc("movX")); }, nullptr},
      {"shorter than the headers", [](Bytes& b) { b.resize(60); }, "Incorrect AVI header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes b = w.bytes;
    c.patch(b);
    qm::Memory_Source src(b);
    qm::clsAVIInfo info;
    QStringList heard;
    // Collects every signal so it can be compared with what Raised keeps.
    info.on_signal = [&](const QString& s) { heard << s; };
    EXPECT_FALSE(info.ReadFile(src));
    EXPECT_FALSE(info.AVI_valid);
    EXPECT_EQ(info.FileSize, 0);
    EXPECT_EQ(info.RIFFsize, 0u);
    EXPECT_EQ(info.MovieOffset, 0u);
    EXPECT_EQ(info.IndexOffset, 0u);
    EXPECT_EQ(info.Width, 0u);
    EXPECT_EQ(info.NumFrames, 0u);
    EXPECT_FALSE(info.HasVideo);
    EXPECT_TRUE(info.VideoCodec.isEmpty());
    EXPECT_EQ(info.bmi_address(), nullptr);
    EXPECT_EQ(heard, c.signal ? QStringList{QString::fromLatin1(c.signal)} : QStringList{});
    EXPECT_EQ(info.Raised, heard);
  }
  // A file that is missing or empty.
  qm::clsAVIInfo info;
  EXPECT_FALSE(info.ReadFile(Tmp("missing.avi")));
  EXPECT_EQ(info.Raised, QStringList{QStringLiteral("File not found or contains no data!")});
  ASSERT_TRUE(qmfix::Save(Tmp("empty.avi"), {}));
  // The object is reused, and Raised holds only the message of this latest call.
  EXPECT_FALSE(info.ReadFile(Tmp("empty.avi")));
  EXPECT_EQ(info.Raised, QStringList{QStringLiteral("File not found or contains no data!")});
  // The same file from disk reads as from memory.
  ASSERT_TRUE(qmfix::Save(Tmp("ok.avi"), w.bytes));
  // After two failures the same object reads a valid file again.
  EXPECT_TRUE(info.ReadFile(Tmp("ok.avi")));
  EXPECT_EQ(info.IndexOffset, uint32_t(w.idx1));
  EXPECT_TRUE(dialogs.records().empty());
  Expect_No_Reports();
}

TEST_F(Info_Test, WalkStopsWhereTheNextPositionWouldPass2To31) {
  qmfix::AVI_Recipe recipe;
  recipe.write_idx1 = false;
  // No index is written, so the file ends with an empty movie list.
  const qmfix::AVI_Written head = qmfix::Write_AVI(recipe);  // ends with an empty movie list
  const int64_t list = head.movi - 8;
  // An idx1 chunk with a size of 16 holding one "00dc" entry, 24 bytes in all.
  const Bytes idx1 = [] {
    Bytes b(8, 0);
    qmfix::Put32(b, 0, qmfix::Fcc("idx1"));
    qmfix::Put32(b, 4, 16);
    Bytes e = qmfix::Idx1_Payload({{"00dc", 0x10, 4, 0}});
    b.insert(b.end(), e.begin(), e.end());
    return b;
  }();
  struct Case {
    int64_t next;  // where the chunk after the movie list starts
    bool found;
  };
  // At Walk_limit - 24, the 24-byte idx1 chunk ends exactly at the limit and is found. At
  // Walk_limit + 2 it starts past the limit, so the walk stops first.
  const Case cases[] = {{qm::clsAVIInfo::Walk_limit - 24, true},
                        {qm::clsAVIInfo::Walk_limit + 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.next);
    Bytes b = head.bytes;
    // Grows the movie list's size so the chunk after it starts at c.next: that size is c.next -
    // list - 8.
    qmfix::Put32(b, list + 4, uint32_t(c.next - list - 8));
    // The RIFF size covers a file of c.next + 24 bytes, less its own 8-byte header.
    qmfix::Put32(b, 4, uint32_t(c.next + 24 - 8));
    Sparse_Source src(c.next + 24);
    src.Put(0, b);
    src.Put(c.next, idx1);
    qm::clsAVIInfo info;
    ASSERT_TRUE(info.ReadFile(src));
    EXPECT_EQ(info.MovieOffset, uint32_t(head.movi));
    EXPECT_EQ(info.FileSize, c.next + 24);
    // Past the limit no index offset is recorded, and "File too large to parse" is raised.
    EXPECT_EQ(info.IndexOffset, c.found ? uint32_t(c.next) : 0u);
    EXPECT_EQ(info.Raised.contains(QStringLiteral("File too large to parse")), !c.found);
    // The chunk walk keeps its positions within 32 bits in the same way.
    const qm::AVI_Chunks chunks = qm::Parse_Chunks(src);
    EXPECT_EQ(chunks.m_Index_pos, c.found ? int32_t(c.next) : 0);
  }
}

TEST_F(Info_Test, FourCharacterCodes) {
  struct Case {
    uint32_t code;
    QString text;
  };
  const Case cases[] = {
      {0x64737664u, QStringLiteral("dvsd")},
      {0x43564443u, QStringLiteral("CDVC")},
      {0x20495641u, QStringLiteral("AVI ")},
      {0x5F5F3030u, QStringLiteral("00__")},
      {0xE9000041u, QString::fromLatin1("A\0\0\xE9", 4)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qm::LongToFourCC(c.code), c.text);
    EXPECT_EQ(qm::FourCCToLong(c.text), c.code);
  }
  EXPECT_EQ(qm::FourCCToLong(QStringLiteral("AVI")), 0x20495641u);  // padded with a space
  // Characters after the fourth are ignored.
  EXPECT_EQ(qm::FourCCToLong(QStringLiteral("dvsdX")), 0x64737664u);
  EXPECT_EQ(qm::FourCCToLong(QStringLiteral("dvsd")), qm::FCC("dvsd"));
  // Comparison ignores letter case.
  EXPECT_TRUE(qm::Same_Fourcc(QStringLiteral("DVSD"), QStringLiteral("dvsd")));
  EXPECT_FALSE(qm::Same_Fourcc(QStringLiteral("dvsd"), QStringLiteral("dv50")));
}

}  // namespace
