#include "results_output/result_file.h"

#include "platform/failure.h"
#include "platform/files.h"

#include <QStringList>

namespace qm {

QString Result_Temp_Path(const QString& target) {
  return Temp_Path_Beside(target);
}

void Require_Name_Inside_Folder(const QString& name) {
  const QStringList parts =
      QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
  if (name.trimmed().isEmpty() || name.startsWith(QLatin1Char('/')) ||
      parts.contains(QStringLiteral(".."))) {
    Extra(QStringLiteral("File name refused: ") + name);
    Raise(Err_Bad_File);
  }
}

void Write_Result_File(const QString& target, const QByteArray& bytes) {
  Write_Whole_File(target, bytes);
}

}  // namespace qm
