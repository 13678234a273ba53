#include "results_output/result_file.h"

#include "platform/failure.h"
#include "platform/files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qm {

namespace {

[[noreturn]] void Raise_Errno(int e, const QString& path) {
  Extra(path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(e)));
  if (e == EACCES || e == EPERM || e == EROFS) Raise(Err_Permission_Denied);
  if (e == ENOENT || e == ENOTDIR) Raise(Err_Path_Not_Found);
  Raise(Err_Path_Access);
}

}  // namespace

QString Result_Temp_Path(const QString& target) {
  const QFileInfo fi(target);
  return fi.path() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".part");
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
  const QFileInfoList temps =
      QDir(folder).entryInfoList({QStringLiteral(".QM_Result_*.part")}, QDir::Files | QDir::Hidden);
  for (const QFileInfo& t : temps) {
    // A write in progress (another station on a shared folder) is seconds old.
    if (t.lastModified().toUTC().secsTo(now) < Stale_Temp_Seconds) continue;
    ::unlink(QFile::encodeName(t.filePath()).constData());
  }
}

void Write_Result_File(const QString& target, const QByteArray& bytes) {
  const QFileInfo fi(target);
  if (!QFileInfo(fi.path()).isDir()) {
    Extra(fi.path());
    Raise(Err_Path_Not_Found);
  }
  // What a crash in the middle of an earlier export left behind; the file it
  // was meant to replace was never touched.
  Remove_Stale_Result_Temps(fi.path());
  if (fi.isDir()) {
    Extra(target);
    Raise(Err_Path_Access);
  }
  if (Is_Read_Only(target)) {
    Extra(target);
    Raise(Err_Permission_Denied);
  }
  const QString temp = Result_Temp_Path(target);
  const QByteArray tp = QFile::encodeName(temp);
  struct Cleanup {
    const QByteArray& path;
    bool done = false;
    ~Cleanup() {
      if (!done) ::unlink(path.constData());
    }
  } cleanup{tp};
  File_Handle h;
  try {
    // Through the shared write layer, so a cut at any byte can be tried.
    h.Open(temp, File_Handle::Mode::Create_Read_Write);
    h.Truncate(0);
    // A replaced file keeps its permissions.
    struct stat old {};
    if (::stat(QFile::encodeName(target).constData(), &old) == 0)
      (void)::chmod(tp.constData(), old.st_mode & 07777);
    h.Write_At(0, bytes.constData(), static_cast<size_t>(bytes.size()));
    h.Sync();
    h.Close();
  } catch (const Failure&) {
    Extra(temp);
    throw;
  }
  if (::rename(tp.constData(), QFile::encodeName(target).constData()) != 0)
    Raise_Errno(errno, target);
  cleanup.done = true;
  // The new directory entry survives a power cut too.
  Sync_Folder(fi.path());
}

}  // namespace qm
