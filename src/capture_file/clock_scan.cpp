// The stamps of every frame, read for the clock check without decoding.
#include "capture_file/avi_handler.h"
#include "capture_file/avi_handler_detail.h"
#include "capture_file/dv_timecode.h"
#include "platform/failure.h"
#include "platform/prefetch.h"

#include <algorithm>
#include <cstring>

namespace qm {

namespace {

// A read that fails or comes up short gives no stamp; it is no failure of
// the open.
bool Read_Whole(const File_Handle& f, int64_t offset, void* to, size_t n) {
  try {
    return f.Read_At(offset, to, n) == n;
  } catch (const Failure&) {
    return false;
  }
}

}  // namespace

Clock_Input cls_AVI_handler::Read_Clock_Stamps() const {
  Clock_Input in;
  if (m_Kind == Capture_Kind::Video) {
    // Camera files carry a stamp of their own on every picture.
    in.stamps_us = Frame_stamps_us();
    in.fields_per_picture = Progressive() ? 1 : 2;
    return in;
  }
  in.fields_per_picture = 2;
  if (!m_File.Is_Open() || m_num_frames < 1) return in;
  const bool kv = m_Kind == Capture_Kind::KV;
  if (!kv && m_Kind != Capture_Kind::Raw_DV && !is_DV()) return in;
  // A count from a damaged header must not size the list: no DV frame is
  // smaller than an NTSC one (KV counts are 16-bit already).
  int64_t count = m_num_frames;
  if (!kv) count = std::min<int64_t>(count, m_File_size / DV_NTSC_frame + 1);
  const size_t frames = static_cast<size_t>(count);
  in.stamps_us.assign(frames, Clock_Input::No_Stamp);

  // Where each frame keeps its stamp: a KV frame's block (at the same place
  // in every frame, found in frame 1), the DV packs at the head of the
  // others. -1: a frame that does not lie whole in the file has none, as
  // the field display reads none from it.
  int64_t at = 0, length = DV_Pack_Area;
  if (kv) {
    std::vector<uint8_t> head(SSCD_Search_End + 4, 0);
    if (!Read_Whole(m_File, m_KVS_header.Header_len, head.data(), head.size())) return in;
    at = -1;
    for (int32_t i = 0; i <= SSCD_Search_End; ++i)
      if (head[static_cast<size_t>(i)] == 'S' && std::memcmp(head.data() + i, "SSCD", 4) == 0) {
        at = i;
        break;
      }
    if (at < 0 || at > SSCD_Usable_End) return in;
    length = Frame_Extra_Data::Stored_len;
  }
  std::vector<int64_t> where(frames, -1);
  for (size_t k = 0; k < frames; ++k) {
    const int64_t n = static_cast<int64_t>(k);
    int64_t frame = -1, frame_len = DV_PAL_frame;
    switch (m_Kind) {
      case Capture_Kind::KV:
        frame = m_KVS_header.Header_len + static_cast<int64_t>(DV_PAL_frame) * m_Stream_count * n;
        break;
      case Capture_Kind::VDV:
        frame = m_DV_header.Header_len + static_cast<int64_t>(m_Stream_count) * DV_PAL_frame * n;
        break;
      case Capture_Kind::Raw_DV:
        frame = n * m_Frame_size_;
        frame_len = m_Frame_size_;
        break;
      case Capture_Kind::AVI: {
        if (!m_Avi || m_Index_placement_ == Index_Placement::None) return in;
        const int32_t i = static_cast<int32_t>(k);
        if (i >= m_Avi->index.Count()) break;
        const cls_IDX& e = m_Avi->index.m_Video_index[k];
        if (e.dwChunkLength < DV_Pack_Area || !m_Avi->index.Payload_Inside(i, m_File_size)) break;
        const int64_t p = m_Avi->index.Chunk_Pos(i);
        if (p >= 0) frame = p + 8;
        frame_len = e.dwChunkLength;
        break;
      }
      case Capture_Kind::None:
      case Capture_Kind::Video:  // taken above
        return in;
    }
    if (frame >= 0 && frame + frame_len <= m_File_size) where[k] = frame + at;
  }
  // One small read a frame over a file of up to 2 GiB: asked for all at
  // once, the disk serves them together instead of one seek after another.
  {
    std::vector<std::pair<int64_t, int64_t>> ranges;
    ranges.reserve(frames);
    for (int64_t w : where)
      if (w >= 0) ranges.emplace_back(w, length);
    Prefetch_Ranges(m_File_name, ranges);
  }

  if (kv) {
    in.nominal_step_us = 40000;
    Frame_Extra_Data block;
    for (size_t k = 0; k < frames; ++k) {
      // As the field display takes it: whatever lies at the block's place.
      if (where[k] < 0 || !Read_Whole(m_File, where[k], block.bytes.data(), block.bytes.size()))
        continue;
      const int64_t grid =
          static_cast<int64_t>(Round_Half_Even_Div(block.Capture_mill_time(), 40)) * 40 - 10;
      // A stamp the field display cannot hold gives no time there either.
      if (grid > INT32_MAX) continue;
      const int16_t bias = block.m_Timing_bias();
      in.stamps_us[k] = (grid - (bias < 500 ? bias : 0)) * 1000;
    }
    return in;
  }

  // The other kinds carry no capture stamp: the camera's time code is the
  // clock the frames keep.
  const int32_t rate = m_NTSC ? 30 : 25;
  const int64_t frame_us_num = m_NTSC ? 1001000 : 1000000;  // per `rate` frames
  in.nominal_step_us = frame_us_num / rate;
  uint8_t area[DV_Pack_Area];
  for (size_t k = 0; k < frames; ++k) {
    if (where[k] < 0 || !Read_Whole(m_File, where[k], area, sizeof area)) continue;
    const int64_t n = Timecode_Frames_Of(area, rate);
    if (n >= 0) in.stamps_us[k] = (n * frame_us_num + rate / 2) / rate;
  }
  return in;
}

}  // namespace qm
