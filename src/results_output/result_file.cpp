#include "results_output/result_file.h"

#include "platform/failure.h"
#include "platform/files.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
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

void Remove_Stale_Result_Temps(const QString& folder) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const QFileInfoList temps = QDir(folder).entryInfoList(
      {QStringLiteral(".QM_Result_*.part"), QStringLiteral(".*.lif.part")},
      QDir::Files | QDir::Hidden);
  for (const QFileInfo& t : temps) {
    // A write in progress (another station on a shared folder) is seconds old.
    if (t.lastModified().toUTC().secsTo(now) < Stale_Temp_Seconds) continue;
    Discard_File(t.filePath());
  }
}

void Write_Result_File(const QString& target, const QByteArray& bytes) {
  // What a crash in the middle of an earlier export left behind; the file it
  // was meant to replace was never touched.
  const QString folder = QFileInfo(target).path();
  if (QFileInfo(folder).isDir()) Remove_Stale_Result_Temps(folder);
  Write_Whole_File(target, bytes);
}

}  // namespace qm
