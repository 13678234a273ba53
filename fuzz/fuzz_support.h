#pragma once
// What every fuzz target shares: quiet dialogs and failure reports (a fuzz
// run shows thousands of messages; none may pile up in memory), a private
// scratch folder, and the bytes written into a file there.

#include "marathon/marathon_host.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace qmfuzz {

// Installs the quiet dialogs and failure sink once, points HOME and the XDG
// folders into the scratch folder, and returns that folder.
const QString& Scratch();

// Empties the folder the inputs are written to, so that nothing one input
// left behind (a journal file beside a capture file) meets the next.
void Fresh_Folder();

// Writes `data` to Scratch()/run/name (replacing the file); its path.
QString Write_File(const QString& name, const uint8_t* data, size_t size);

// The marathon objects without a main window: no capture file on show.
class No_Main : public qm::Marathon_Host {
 public:
  qm::cls_AVI_handler* Capture_File() override { return nullptr; }
  bool Marathon_Mode() const override { return true; }
  QString Frame_Label() const override { return {}; }
  int32_t Current_Field() const override { return 0; }
  bool Open_Video(const QString&) override { return false; }
  void Show_Field(int32_t) override {}
  void Redisplay_Field() override {}
  void Focus_Slider() override {}
  bool Main_Visible() const override { return false; }
};

}  // namespace qmfuzz
