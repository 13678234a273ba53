#include "support/ini_file.h"

#include "platform/app_globals.h"

#include <QFile>

namespace qmtest {

// Makes the INI file at the settings path, empty, unless it already exists.
bool Ensure_Ini_File() {
  QFile ini(qm::app().Ini_Path);
  if (ini.exists()) return true;
  if (!ini.open(QIODevice::WriteOnly)) return false;
  ini.close();
  return true;
}

}  // namespace qmtest
