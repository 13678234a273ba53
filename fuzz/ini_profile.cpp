// The INI profile from bytes: the program's own keys read, then one key
// written. A write keeps every other line: each key read before it reads the
// same after it, and the written key reads back as written.
#include "fuzz_support.h"

#include "platform/ini_profile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qmfuzz::Fresh_Folder();
  const QString path = qmfuzz::Write_File(QStringLiteral("quaymark.ini"), data, size);
  static const char* const keys[][2] = {{"Canoe", "export_folder"},    {"Canoe", "expformat"},
                                        {"Canoe", "event_logo"},       {"Canoe", "fo_data_folder"},
                                        {"Settings", "last_dir"},      {"Settings", "windowpos"},
                                        {"Lanes", "timingcorrection"}, {"Goalline", "x1"}};
  std::optional<QString> before[std::size(keys)];
  for (size_t i = 0; i < std::size(keys); ++i)
    before[i] = qm::Ini_Read(path, QLatin1String(keys[i][0]), QLatin1String(keys[i][1]));

  const QString value = QStringLiteral("/media/usb 1/Results, heat=3");
  const qm::Ini_Write_Result w =
      qm::Ini_Write(path, QStringLiteral("canoe"), QStringLiteral("EXPORT_FOLDER"), value);
  if (!w.ok) return 0;
  for (size_t i = 0; i < std::size(keys); ++i) {
    const std::optional<QString> after =
        qm::Ini_Read(path, QLatin1String(keys[i][0]), QLatin1String(keys[i][1]));
    const std::optional<QString> expected = i == 0 ? std::optional<QString>(value) : before[i];
    if (after != expected) std::abort();
  }
  return 0;
}
