#pragma once
// Camera video files (MP4, MOV, MKV, AVI with other frames than DV) through
// libavformat and libavcodec. The reader learns every picture's stamp from a
// pass over the packets (nothing decoded), and decodes a picture on request
// from the nearest key frame, keeping the decoded pictures around the last
// one asked for in a bounded cache. The writer encodes pictures with stamps
// the caller gives (the demo heat and the test fixtures use it).

#include "platform/video_codec.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace qm {

// One picture of the video stream, in display order.
struct Media_Picture {
  int64_t pts = 0;       // presentation stamp in the stream's time base
  int64_t duration = 0;  // the packet's duration there, 0 when not given
  int32_t packet = 0;    // index of its packet in file order
};

struct Media_Info {
  QString codec;  // libavcodec's name of the decoder ("h264", "mjpeg")
  QString container;
  int32_t width = 0, height = 0;
  bool interlaced = false;
  bool top_field_first = true;
  int64_t time_base_num = 1, time_base_den = 1;
  // The stream's nominal rate (average, else real base rate); 0/1 unknown.
  int64_t rate_num = 0, rate_den = 1;
  // The container's first-frame time of day as stored (ISO 8601, UTC,
  // digits below the second where the file has them); empty when none.
  QString creation_time;
  std::vector<Media_Picture> pictures;
};

class Media_Reader {
 public:
  // cache_bytes: the decoded pictures kept at most (their own sizes summed).
  explicit Media_Reader(int64_t cache_bytes = int64_t{256} << 20);
  ~Media_Reader();
  Media_Reader(const Media_Reader&) = delete;
  Media_Reader& operator=(const Media_Reader&) = delete;

  // Opens the file's first video stream and reads the stamps of all its
  // packets. False with `why` set when it is no video file we can decode.
  bool Open(const QString& path, QString& why);
  void Close();
  bool Is_Open() const;
  const Media_Info& Info() const;

  // Picture k (0-based, display order) onto the whole of `target` (scaled
  // when sizes differ). False, target untouched, when it does not decode.
  bool Picture(int32_t k, const Bgr24_View& target);

  // Counted since Open (tests and the benchmark tell cache hits by these).
  int64_t Decodes() const;
  int64_t Seeks() const;
  int64_t Cached_Bytes() const;
  int32_t Cached_Pictures() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

struct Media_Write_Options {
  QString codec = QStringLiteral("libx264");  // or "mjpeg"
  int32_t width = 720, height = 576;
  // Time base of the stamps given to Write (1/50: one tick a frame at 50 fps).
  int32_t time_base_num = 1, time_base_den = 50;
  // Nominal rate written into the stream (frames per second).
  int32_t rate_num = 50, rate_den = 1;
  int32_t gop = 50;  // key frame every so many pictures
  int32_t b_frames = 2;
  bool interlaced = false;  // top field first
  // Stored as the container's creation_time when not empty (ISO 8601, UTC).
  QString creation_time;
};

// What went into the file: each picture's stamp in the stream's time base as
// the muxer stored it, in the order the pictures were given.
struct Media_Written {
  int64_t time_base_num = 1, time_base_den = 1;
  std::vector<int64_t> pts;
  std::vector<int64_t> duration;
};

class Media_Writer {
 public:
  Media_Writer();
  ~Media_Writer();
  Media_Writer(const Media_Writer&) = delete;
  Media_Writer& operator=(const Media_Writer&) = delete;

  // The container follows the name's suffix (mp4, mov, mkv, avi). Raises a
  // failure (75, or 321 for a codec that is not there) when it cannot.
  void Open(const QString& path, const Media_Write_Options& options);
  // One picture with its stamp (in the options' time base). Stamps may skip
  // (dropped frames) or repeat where the container allows it.
  void Write(const QImage& picture, int64_t pts, int64_t duration = 1);
  // Drains the encoder and closes the file; returns what was written.
  Media_Written Finish();

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace qm
