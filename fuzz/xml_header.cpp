// The capture file's XML header document from text: loaded as Open_File
// loads it (one character a byte), every property read, and a document that
// parsed must come back unchanged when its own serialisation is loaded again
// (the header write-back stores exactly that text).
#include "fuzz_support.h"

#include "capture_file/xml_header.h"
#include "platform/failure.h"

#include <cstdlib>

namespace {
// Try swallows only qm::Failure, so a property that raises on a missing node or on text that is
// not a number counts as an answer; any other exception or crash still reaches the fuzzer.
template <typename F>
void Try(F&& f) {
  try {
    f();
  } catch (const qm::Failure&) {
  }
}

// Each accessor is wrapped on its own so that one raise does not skip the rest; the loops cover
// streams 1 to 5, the four sides l, t, r, b, classes and heats 1 and 2, and lanes 0 to 15.
void Read_All(const qm::Cls_XML_header& x) {
  Try([&] { (void)x.is_Quaymark(); });
  Try([&] { (void)x.XML_len(); });
  Try([&] { (void)x.Creation_Date(); });
  Try([&] { (void)x.Last_Capture_time(); });
  Try([&] { (void)x.Comp_name(); });
  Try([&] { (void)x.prog_id(); });
  Try([&] { (void)x.Prog_Version(); });
  Try([&] { (void)x.Streams_no(); });
  Try([&] { (void)x.Frames_no(); });
  Try([&] { (void)x.Timing_Bias(); });
  Try([&] { (void)x.SpecApp(); });
  Try([&] { (void)x.Get_Goalline(); });
  Try([&] { (void)x.Num_Lanes(); });
  Try([&] { (void)x.Start_lane(); });
  Try([&] { (void)x.heats_num(); });
  Try([&] { (void)x.Event_name(); });
  Try([&] { (void)x.Lanes_Visible(); });
  Try([&] { (void)x.Lanes_flipped(); });
  Try([&] { (void)x.Lanes_locked(); });
  Try([&] { (void)x.Lanes_reversed(); });
  Try([&] { (void)x.Show_goalline(); });
  for (int s = 1; s <= 5; ++s) {
    Try([&] { (void)x.Stream_Active(s); });
    Try([&] { (void)x.Stream_rotated(s); });
    Try([&] { (void)x.Stream_CameraPos(s); });
    for (const QChar side : {u'l', u't', u'r', u'b'})
      Try([&] { (void)x.Selection_Rectangle(s, side); });
  }
  for (int c = 1; c <= 2; ++c) {
    Try([&] { (void)x.Quaymark_Marathon_Class_Name(c); });
    Try([&] { (void)x.Quaymark_Marathon_Class_Start(c); });
  }
  for (int h = 1; h <= 2; ++h) {
    Try([&] { (void)x.Heat_ID(h); });
    Try([&] { (void)x.Heat_comment(h); });
    Try([&] { (void)x.Start_local_mill(h); });
    Try([&] { (void)x.Start_PC_mill(h); });
    Try([&] { (void)x.Heat_Correction_mill(h); });
    for (int l = 0; l < 16; ++l) {
      Try([&] { (void)x.Heat_result(h, l); });
      Try([&] { (void)x.Heat_Click_time(h, l); });
      Try([&] { (void)x.Heat_Goal_Field(h, l); });
      Try([&] { (void)x.Lane_pos_X(l); });
      Try([&] { (void)x.Lane_pos_Y(l); });
    }
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qmfuzz::Scratch();
  // fromLatin1 turns each byte into exactly one character, so every input gives a string and
  // nothing is rejected before the header parses it.
  const QString text =
      QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  qm::Cls_XML_header x;
  x.Set_XML_string(text);
  Read_All(x);
  // Text that did not parse stops after the property reads; only a valid document is put through
  // the round trip.
  if (!x.Valid()) return 0;
  const QString once = x.XML_string();
  qm::Cls_XML_header again;
  again.Set_XML_string(once);
  // Serialising, loading that text and serialising again must give identical text; std::abort
  // makes libFuzzer keep the input that broke this.
  if (!again.Valid() || again.XML_string() != once) std::abort();
  return 0;
}
