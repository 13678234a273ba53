// A capture file opened from bytes, as the program opens it for timing: the
// bytes are written to a file of the target's kind (QM_FUZZ_SUFFIX), opened
// and taken over by a race session, every field's time read the way the field
// display reads it, the frames of every stream read, the header's properties
// read, then closed.
#include "fuzz_support.h"

#include "capture_file/avi_handler.h"
#include "capture_file/dv_timecode.h"
#include "capture_file/xml_header.h"
#include "platform/failure.h"
#include "race_timing/file_player.h"
#include "race_timing/race_session.h"

#include <algorithm>

namespace {

// Properties raise for a missing node or a text that is not a number; the
// program's callers trap that, so it is an answer here, not a finding.
template <typename F>
void Try(F&& f) {
  try {
    f();
  } catch (const qm::Failure&) {
  }
}

void Read_Field(qm::cls_AVI_handler& h, int32_t field, int16_t stream) {
  Try([&] {
    const qm::Field_Selection s = qm::Select_Field(field);
    h.Set_Draw_State(s);
    h.Read_Frame(s.eff_frameno, stream);
    const uint8_t* frame = h.Frame_address();
    qm::DV_Header_Parse(frame, frame ? static_cast<size_t>(h.m_Frame_size()) : 0);
    (void)h.Field_Time_Known();
    (void)h.Multi_TimeStamp(1);
    (void)h.Field_time_of_day();
    (void)h.Lap_Count();
    (void)h.m_Timing_bias();
  });
}

void Read_Properties(qm::cls_AVI_handler& h) {
  Try([&] { (void)h.Creation_Date(); });
  Try([&] { (void)h.Last_Capture_time(); });
  Try([&] { (void)h.Computer_name(); });
  Try([&] { (void)h.Program_ID(); });
  Try([&] { (void)h.Event_name(); });
  Try([&] { (void)h.Lane_count(); });
  Try([&] { (void)h.Start_lane(); });
  Try([&] { (void)h.Start_Lane_Zero(); });
  Try([&] { (void)h.Get_Goalline(); });
  Try([&] { (void)h.Lanes_Visible(); });
  Try([&] { (void)h.Lanes_flipped(); });
  Try([&] { (void)h.Lanes_locked(); });
  Try([&] { (void)h.Show_goalline(); });
  Try([&] { (void)h.rotated(); });
  for (int16_t heat = 1; heat <= 2; ++heat) {
    Try([&] { (void)h.Heat_ID(heat); });
    Try([&] { (void)h.Heat_comment(heat); });
    Try([&] { (void)h.Start_PC_Mill_time(heat); });
    Try([&] { (void)h.Start_local_Mill_Time(heat); });
    Try([&] { (void)h.Heat_Start_Correction(heat); });
    for (int16_t lane = 0; lane < 16; ++lane) {
      Try([&] { (void)h.Heat_time(heat, lane); });
      Try([&] { (void)h.Heat_Clicktime(heat, lane); });
      Try([&] { (void)h.Heat_Goalfield(heat, lane); });
      Try([&] { (void)h.LaneX(lane); });
      Try([&] { (void)h.LaneY(lane); });
    }
  }
  for (int16_t s = 1; s <= qm::cls_AVI_handler::Max_streams; ++s) (void)h.Stream(s);
  Try([&] { (void)h.XML_header().XML_string(); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qmfuzz::Fresh_Folder();
  const QString path = qmfuzz::Write_File(QStringLiteral("heat." QM_FUZZ_SUFFIX), data, size);

  qm::cls_AVI_handler h;
  qm::Race_Session session;
  qm::File_Player player(h);
  qm::Open_For_Timing(path, h, session, player);
  if (!h.File_open()) h.Open_File(path);  // not one of ours: the viewer still shows it
  if (h.File_open()) {
    // Frames past 32767 are beyond the display; the first and last fields of
    // a long file stand for the rest.
    const int32_t fields = h.Num_fields();
    for (int32_t f = 1; f <= fields; ++f) {
      if (f > 48 && f < fields - 8) f = fields - 8;
      Read_Field(h, f, 1);
    }
    for (int16_t s = 2; s <= h.Num_Video_streams() && s <= qm::cls_AVI_handler::Max_streams; ++s)
      for (int32_t f = 1; f <= std::min(fields, 4); ++f) Read_Field(h, f, s);
    Read_Properties(h);
    h.Close_File();
  }
  return 0;
}
