#pragma once
// Camera video files (MP4, MOV, MKV): the time of every picture from its own
// presentation stamp, and the race data kept beside the file.
//
// A progressive frame is one picture; an interlaced frame gives two fields,
// the second half a frame later (its packet's duration, else the nominal
// rate), as DV fields are timed. Times count from the first picture in
// display order: exact rationals of the stream's time base, rounded to the
// millisecond once (halves away from zero), never a frame number times a rate.

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace qm {

struct Video_Stamps {
  int64_t time_base_num = 1, time_base_den = 1;
  int64_t rate_num = 0, rate_den = 1;  // nominal rate, 0: unknown
  bool interlaced = false;
  std::vector<int64_t> pts;       // display order, stream time base
  std::vector<int64_t> duration;  // same length; 0 where the file gives none
};

struct Video_Timing {
  // Per frame: its stamp from the first picture, in microseconds (rounded to
  // the nearest). What the clock check reads.
  std::vector<int64_t> frame_us;
  // Per picture shown (field of an interlaced frame, or frame): milliseconds
  // from the first picture.
  std::vector<int32_t> picture_ms;
  int32_t frame_ms = 0;  // nominal, rounded; 0 when the file names no rate
};

// Raises 6 for a file whose stamps lie beyond what milliseconds in 32 bits hold.
Video_Timing Time_Video_Pictures(const Video_Stamps& stamps);

// The local time of day (ms after midnight) of a container's first-frame
// time ("2026-06-01T09:30:12.345678Z", "...+02:00", with or without digits
// below the second), rounded to the millisecond; nullopt when it reads as
// no time.
std::optional<int32_t> First_Frame_Time_Of_Day(const QString& creation_time);

// "<file>.qmheader.xml": where the XML header of a video file lives.
QString Video_Header_Path(const QString& capture_path);

// Suffixes opened as video files.
bool Is_Video_Suffix(const QString& suffix_lower);

}  // namespace qm
