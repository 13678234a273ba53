// Field timing: the per-frame time stamp block and the time of each field.
#include "capture_file/avi_handler.h"
#include "capture_file/avi_handler_detail.h"
#include "capture_file/xml_header.h"
#include "platform/failure.h"

#include <cstring>

namespace qm {

void cls_AVI_handler::Take_Extra_Data() {
  const uint8_t* frame = m_Frame_buffer.data();
  // The SSCD offset is looked for once and reused for every later frame until m_SSCD_searched_ is
  // cleared.
  if (!m_SSCD_searched_) {
    m_SSCD_offset_ = -1;
    for (int32_t i = 0; i <= SSCD_Search_End; ++i) {
      if (frame[i] == 'S' && std::memcmp(frame + i, "SSCD", 4) == 0) {
        m_SSCD_offset_ = i;
        break;
      }
    }
    m_SSCD_searched_ = true;
  }
  // When no block lies within the usable range, nothing is taken and m_Stamp_frame is not updated,
  // so Field_Time_Known stays false for a KV file.
  if (m_SSCD_offset_ < 0 || m_SSCD_offset_ > SSCD_Usable_End) return;
  std::memcpy(m_Extra.bytes.data(), frame + m_SSCD_offset_, Frame_Extra_Data::Stored_len);
  m_Stamp_frame = m_Frame_in_store;
  // The capture time is rounded to a multiple of 40 and 10 is subtracted. For example, 1017
  // becomes 25 × 40 − 10 = 990.
  m_Frame_stamp_ = Checked_Int32(
      static_cast<int64_t>(Round_Half_Even_Div(m_Extra.Capture_mill_time(), 40)) * 40 - 10);
}

int32_t cls_AVI_handler::Current_Heat_Start(int16_t heat) const {
  const int32_t start = m_XML->Start_PC_mill(heat);
  if (m_Kind == Capture_Kind::Video)
    return start != 0 ? start : Video_Time_Of_Day(0);  // from the first picture
  return start != 0 ? start : m_Extra.Old_HeatStart();
}

int32_t cls_AVI_handler::Multi_TimeStamp(int16_t heat) const {
  if (m_Kind == Capture_Kind::Video) {
    const int32_t p = Video_Shown_Picture();
    if (p < 1) Raise(Err_Subscript);
    return Checked_Int32(int64_t{Video_Time_Of_Day(p)} - Current_Heat_Start(heat));
  }
  // With a stamp of 990, a heat start of 500, field 2 and a bias of 30, the result is 990 − 500 +
  // 20 − 30 = 480.
  int64_t t = static_cast<int64_t>(m_Frame_stamp_) - Current_Heat_Start(heat);
  if (m_Field_To_Show == 2) t += 20;
  const int16_t bias = m_Extra.m_Timing_bias();
  // A bias of 500 or more is ignored.
  if (bias < 500) t -= bias;
  return Checked_Int32(t);
}

bool cls_AVI_handler::Field_Time_Known() const {
  // A video picture's time is its stamp, known whether or not it decodes.
  if (m_Kind == Capture_Kind::Video) return m_File.Is_Open() && Video_Shown_Picture() > 0;
  if (!m_File.Is_Open() || m_eff_frameno < 1 || m_Frame_in_store != m_eff_frameno) return false;
  // For a KV file, the stamp must also have been taken from that same frame, not carried over from
  // an earlier one.
  return m_Kind != Capture_Kind::KV || m_Stamp_frame == m_eff_frameno;
}

int32_t cls_AVI_handler::Frame_time() const {
  if (m_Kind == Capture_Kind::Video) return Field_time_of_day();
  return m_Extra.Frame_time();
}

int32_t cls_AVI_handler::Field_time_of_day() const {
  if (m_Kind == Capture_Kind::Video) return Video_Time_Of_Day(Video_Shown_Picture());
  // The second field is shown 20 ms after the frame time.
  return Checked_Int32(static_cast<int64_t>(m_Extra.Frame_time()) +
                       (m_Field_To_Show == 2 ? 20 : 0));
}

// A video file stamps no heat start into its frames: "Set Heat start" takes
// the picture shown.
int32_t cls_AVI_handler::Old_HeatStart() const {
  if (m_Kind == Capture_Kind::Video) return Field_time_of_day();
  return m_Extra.Old_HeatStart();
}
int32_t cls_AVI_handler::Capture_mill_time() const {
  if (m_Kind == Capture_Kind::Video) return Field_time_of_day();
  return m_Extra.Capture_mill_time();
}
int16_t cls_AVI_handler::Lap_Count() const {
  return m_Extra.Lap_Count();
}
int16_t cls_AVI_handler::m_Timing_bias() const {
  return m_Extra.m_Timing_bias();
}

int32_t cls_AVI_handler::mill_per_frame() const {
  switch (m_Kind) {
    case Capture_Kind::KV:
    case Capture_Kind::VDV:
      return 20;
    case Capture_Kind::Raw_DV:
      return m_Frame_ms_;
    case Capture_Kind::AVI:
      // A DV frame time is halved to one field: 40 becomes 20.
      return is_DV() ? Round_Half_Even_Div(m_Frame_ms_, 2) : m_Frame_ms_;
    case Capture_Kind::Video:
      return m_Field_ms_;
    case Capture_Kind::None:
      break;
  }
  return 0;
}

int32_t cls_AVI_handler::Start_PC_Mill_time(int16_t heat) const {
  // Without a file name this returns 0 without consulting the XML header.
  if (m_File_name.isEmpty()) return 0;
  return m_XML->Start_PC_mill(heat);
}

void cls_AVI_handler::Start_PC_mill(int16_t heat, int32_t ms) {
  m_XML->Set_Start_PC_mill(heat, ms);
}

int32_t cls_AVI_handler::Start_local_Mill_Time(int16_t heat) const {
  if (m_File_name.isEmpty()) return 0;
  return m_XML->Start_local_mill(heat);
}

void cls_AVI_handler::Start_local_mill(int16_t heat, int32_t ms) {
  m_XML->Set_Start_local_mill(heat, ms);
}

int32_t cls_AVI_handler::Heat_Start_Correction(int16_t heat) const {
  return m_XML->Heat_Correction_mill(heat);
}

void cls_AVI_handler::Heat_Start_Correction(int16_t heat, int32_t ms) {
  // Unlike the start setters, which only change the header in memory, a correction is written to
  // the file at once.
  m_XML->Set_Heat_Correction_mill(heat, ms);
  Write_XML_header();
}

}  // namespace qm
