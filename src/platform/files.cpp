/*
 * Wraps the POSIX file calls of the program. Each write, sync, rename and unlink here passes the
 * fault check first, and failures become Raise calls carrying a number from Errno_Number and,
 * where a path is passed, that path in Extra. File_Handle owns one descriptor for positioned reads
 * and writes, and its Write_At also obeys a process-wide byte limit; once that limit cuts a write,
 * every later Sync on any handle raises too. Write_Whole_File and the cross-device path of
 * Rename_File build on File_Handle, remove their partial output on failure and sync the folder
 * afterwards, while the Sys_ functions return the errno instead of raising.
 */
#include "platform/files.h"

#include "platform/dialogs.h"
#include "platform/failure.h"
#include "platform/fault_injection.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

namespace qm {

// EDQUOT counts as a full disk. Any errno not listed falls to Err_Path_Access, and Raise_Errno
// then adds the system's text for it.
int32_t Errno_Number(int e) {
  switch (e) {
    case ENOENT:
      return Err_File_Not_Found;
    case EACCES:
    case EPERM:
    case EROFS:
      return Err_Permission_Denied;
    case ENOTDIR:
      return Err_Path_Not_Found;
    case EEXIST:
      return Err_File_Exists;
    case ENOSPC:
    case EDQUOT:
      return Err_Disk_Full;
    default:
      return Err_Path_Access;
  }
}

// The whole call counts as one Write for the fault check, made before any byte is written. A short
// write resumes where it stopped: with n = 10 and a first pwrite of 4, the next pwrite writes 6
// bytes at offset + 4. A negative offset writes at the descriptor's current position.
int Sys_Write_All(int fd, const void* data, size_t n, int64_t offset) {
  if (const int e = Fault_Check(File_Call::Write)) return e;
  const auto* p = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < n) {
    const ssize_t r = offset < 0
                          ? ::write(fd, p + done, n - done)
                          : ::pwrite(fd, p + done, n - done, offset + static_cast<int64_t>(done));
    if (r < 0) {
      // An interrupted call is retried without writing anything.
      if (errno == EINTR) continue;
      return errno;
    }
    // A write that takes nothing on a regular file: no room.
    if (r == 0) return ENOSPC;
    done += static_cast<size_t>(r);
  }
  return 0;
}

int Sys_Sync(int fd) {
  if (const int e = Fault_Check(File_Call::Sync)) return e;
  // fsync reports EINVAL for a descriptor that does not support syncing, and that case is treated
  // as done.
  if (::fsync(fd) != 0 && errno != EINVAL) return errno;
  return 0;
}

int Sys_Rename(const QString& from, const QString& to) {
  if (const int e = Fault_Check(File_Call::Rename)) return e;
  if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
    return errno;
  return 0;
}

int Sys_Unlink(const QString& path) {
  if (const int e = Fault_Check(File_Call::Unlink)) return e;
  if (::unlink(QFile::encodeName(path).constData()) != 0) return errno;
  return 0;
}

namespace {

int64_t g_write_limit = -1;  // bytes still allowed; negative = no limit
// Counts only bytes actually written, and only while a limit is active.
int64_t g_written_since_limit = 0;
bool g_cut = false;  // the limit stopped a write

QByteArray Native(const QString& path) {
  return QFile::encodeName(path);
}

// Only the catch-all number gets strerror as its description; the other numbers carry none.
[[noreturn]] void Raise_Errno(int e, const QString& path = {}) {
  if (!path.isEmpty()) Extra(path);
  const int32_t n = Errno_Number(e);
  if (n == Err_Path_Access) Raise(n, QString::fromLocal8Bit(std::strerror(e)));
  Raise(n);
}

}  // namespace

File_Handle::~File_Handle() {
  Close();
}

// The source is left at -1, so its destructor closes nothing.
File_Handle::File_Handle(File_Handle&& other) noexcept
    : fd_(other.fd_), writable_(other.writable_), path_(std::move(other.path_)) {
  other.fd_ = -1;
}

File_Handle& File_Handle::operator=(File_Handle&& other) noexcept {
  // Without this check, a self-move would close the descriptor before copying it.
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    writable_ = other.writable_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

void File_Handle::Open(const QString& path, Mode mode) {
  // Any earlier descriptor is closed first, so a failed Open leaves the handle closed.
  Close();
  int flags = O_CLOEXEC;
  switch (mode) {
    case Mode::Read:
      flags |= O_RDONLY;
      break;
    case Mode::Read_Write:
      flags |= O_RDWR;
      break;
    case Mode::Write:
      flags |= O_WRONLY;
      break;
    case Mode::Create_Read_Write:
      flags |= O_RDWR | O_CREAT;
      break;
    case Mode::Create_New:
      flags |= O_RDWR | O_CREAT | O_EXCL;
      break;
  }
  // Mode 0666, reduced by the umask, applies only when O_CREAT creates the file.
  const int fd = ::open(Native(path).constData(), flags, 0666);
  // A file opened for writing is named in the report: it may not be the
  // file the operator asked for (a journal, a temporary file).
  if (fd < 0) Raise_Errno(errno, mode == Mode::Read ? QString() : path);
  struct stat st {};
  // A read-only open of a directory succeeds, so fstat rejects it here and the descriptor is
  // closed before raising. Write modes on a directory already fail in open().
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    Raise(Err_Path_Access);
  }
  fd_ = fd;
  writable_ = mode != Mode::Read;
  path_ = path;
}

void File_Handle::Close() {
  // Close on a closed handle does nothing.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  writable_ = false;
}

int64_t File_Handle::Size() const {
  if (fd_ < 0) Raise(Err_Bad_File);
  struct stat st {};
  if (::fstat(fd_, &st) != 0) Raise_Errno(errno);
  return st.st_size;
}

// Reads are at absolute offsets, so the descriptor position never moves. The result falls short of
// n only when end of file is reached, and n = 0 returns 0 at once.
size_t File_Handle::Read_At(int64_t offset, void* buffer, size_t n) const {
  if (fd_ < 0) Raise(Err_Bad_File);
  if (offset < 0) Raise(Err_Invalid_Call);
  size_t done = 0;
  auto* p = static_cast<uint8_t*>(buffer);
  while (done < n) {
    const ssize_t r = ::pread(fd_, p + done, n - done, offset + static_cast<int64_t>(done));
    if (r < 0) {
      if (errno == EINTR) continue;
      Raise_Errno(errno);
    }
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return done;
}

void File_Handle::Read_Exact(int64_t offset, void* buffer, size_t n) const {
  // For a 100-byte file, Read_Exact(90, buf, 20) fills 10 bytes and then raises.
  if (Read_At(offset, buffer, n) != n) Raise(Err_Input_Past_End);
}

void File_Handle::Write_At(int64_t offset, const void* data, size_t n) {
  if (fd_ < 0) Raise(Err_Bad_File);
  if (!writable_) Raise(Err_Permission_Denied);
  if (offset < 0) Raise(Err_Invalid_Call);
  // One fault check per call, made before the limit is applied, so a failed call writes nothing at
  // all.
  if (const int e = Fault_Check(File_Call::Write)) Raise_Errno(e, path_);
  size_t allowed = n;
  bool cut = false;
  // With a limit of 100 and n = 150, exactly 100 bytes are written, the limit drops to 0 and the
  // call raises. A later call with n > 0 writes nothing and raises, while n = 0 passes.
  if (g_write_limit >= 0 && static_cast<int64_t>(n) > g_write_limit) {
    allowed = static_cast<size_t>(g_write_limit);
    cut = true;
  }
  size_t done = 0;
  const auto* p = static_cast<const uint8_t*>(data);
  while (done < allowed) {
    const ssize_t r = ::pwrite(fd_, p + done, allowed - done, offset + static_cast<int64_t>(done));
    if (r < 0) {
      if (errno == EINTR) continue;
      Raise_Errno(errno, path_);
    }
    // A write that accepts no bytes is reported as a full disk.
    if (r == 0) Raise_Errno(ENOSPC, path_);
    done += static_cast<size_t>(r);
  }
  if (g_write_limit >= 0) {
    g_write_limit -= static_cast<int64_t>(done);
    g_written_since_limit += static_cast<int64_t>(done);
  }
  // The flag is set before raising, so Write_Limit_Reached and every later Sync already see the
  // cut.
  if (cut) g_cut = true;
  if (cut) Raise(Err_Path_Access, QStringLiteral("Write stopped (simulated power cut)"));
}

void File_Handle::Sync() {
  if (fd_ < 0) Raise(Err_Bad_File);
  // After a cut, no handle reaches fsync, even for bytes written before the cut.
  if (g_cut) Raise(Err_Path_Access, QStringLiteral("Write stopped (simulated power cut)"));
  if (const int e = Sys_Sync(fd_)) Raise_Errno(e, path_);
}

void File_Handle::Truncate(int64_t length) {
  if (fd_ < 0) Raise(Err_Bad_File);
  if (!writable_) Raise(Err_Permission_Denied);
  if (::ftruncate(fd_, length) != 0) Raise_Errno(errno, path_);
}

void Set_Write_Limit(int64_t bytes) {
  // Every negative value is stored as -1. The byte counter and the cut flag restart with each
  // call.
  g_write_limit = bytes < 0 ? -1 : bytes;
  g_written_since_limit = 0;
  g_cut = false;
}

int64_t Bytes_Written_Since_Limit() {
  return g_written_since_limit;
}

bool Write_Limit_Reached() {
  return g_cut;
}

// stat follows links, so a link to a regular file counts. Folders and an empty path give false.
bool File_Exists(const QString& path) {
  if (path.isEmpty()) return false;
  struct stat st {};
  return ::stat(Native(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Folder_Exists(const QString& path) {
  if (path.isEmpty()) return false;
  struct stat st {};
  return ::stat(Native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

int64_t File_Length(const QString& path) {
  struct stat st {};
  if (::stat(Native(path).constData(), &st) != 0) return -1;
  return st.st_size;
}

// Any stat failure, such as a missing file, gives false rather than read-only.
bool Is_Read_Only(const QString& path) {
  const QByteArray p = Native(path);
  struct stat st {};
  if (::stat(p.constData(), &st) != 0) return false;
  if ((st.st_mode & S_IWUSR) == 0) return true;
  if (::access(p.constData(), W_OK) != 0) return true;
  struct statvfs vfs {};
  if (::statvfs(p.constData(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY)) return true;
  return false;
}

void Set_Read_Only(const QString& path, bool read_only) {
  const QByteArray p = Native(path);
  struct stat st {};
  if (::stat(p.constData(), &st) != 0) Raise_Errno(errno);
  // The mask keeps the permission and setuid, setgid and sticky bits and drops the file-type bits.
  mode_t mode = st.st_mode & 07777;
  // Setting read-only turns 0664 into 0444; clearing it turns 0444 into 0644.
  mode = read_only ? (mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
  if (::chmod(p.constData(), mode) != 0) Raise_Errno(errno);
}

// A read-only file is refused before unlink. Permission errors from unlink also map to
// Err_Path_Access instead of Err_Permission_Denied.
void Remove_File(const QString& path) {
  if (!File_Exists(path)) Raise(Err_File_Not_Found);
  if (Is_Read_Only(path)) Raise(Err_Path_Access);
  if (const int e = Sys_Unlink(path)) {
    Extra(path);
    if (e == EACCES || e == EPERM || e == EROFS) Raise(Err_Path_Access);
    Raise_Errno(e, path);
  }
}

// A missing file gives false with no message. Only Failure is caught, so any other exception
// propagates to the caller.
bool Delete_File(const QString& path, bool quiet) {
  if (!File_Exists(path)) return false;
  try {
    Remove_File(path);
    return true;
  } catch (const Failure& f) {
    if (!quiet) {
      if (f.number == Err_Path_Access)
        MsgBox(QStringLiteral("Could not delete file: ") + path +
               QStringLiteral(", the file is probably read-only!"));
      else
        MsgBox(QStringLiteral("Could not delete file: ") + path +
               QStringLiteral(" error number: ") + QString::number(f.number) + QStringLiteral(" ") +
               f.description);
    }
    return false;
  }
}

void Rename_File(const QString& from, const QString& to) {
  // Only `to` is trimmed before the empty test.
  if (from.isEmpty() || to.trimmed().isEmpty()) Raise(Err_Bad_File);
  if (!File_Exists(from)) Raise(Err_File_Not_Found);
  // rename() would silently replace an existing file.
  if (QFileInfo::exists(to)) Raise(Err_File_Exists);
  // The pair of names is what Extra reports for every failure that follows.
  const QString named = from + QStringLiteral(" -> ") + to;
  const int e = Sys_Rename(from, to);
  if (e == 0) {
    // A `to` without a slash gives an empty folder, which Sync_Folder cannot open, so nothing is
    // synced.
    Sync_Folder(ParsePath(to, 16));
    return;
  }
  // Only EXDEV falls through to the copy.
  if (e != EXDEV) Raise_Errno(e, named);
  // Another file system: copy, then remove the original; a failed copy
  // leaves no half file behind.
  bool made = false;
  try {
    File_Handle in, out;
    in.Open(from, File_Handle::Mode::Read);
    // O_EXCL makes a file that appeared at `to` after the exists check raise Err_File_Exists. In
    // that case `made` stays false and the file is kept.
    out.Open(to, File_Handle::Mode::Create_New);
    made = true;
    // The copy moves 1 MiB per step: a 2.5 MiB file reads 1, 1 and 0.5 MiB, then 0, which ends the
    // loop.
    std::vector<uint8_t> chunk(1 << 20);
    for (int64_t at = 0;;) {
      const size_t n = in.Read_At(at, chunk.data(), chunk.size());
      if (n == 0) break;
      out.Write_At(at, chunk.data(), n);
      at += static_cast<int64_t>(n);
    }
    out.Sync();
    out.Close();
    Sync_Folder(ParsePath(to, 16));
  } catch (const Failure&) {
    if (made) Discard_File(to);
    Extra(named);
    throw;
  }
  // The original is removed only after the copy and its folder are synced.
  Remove_File(from);
}

void Replace_File(const QString& from, const QString& to) {
  // rename replaces an existing `to` in one step.
  if (const int e = Sys_Rename(from, to)) {
    // The folder went away under the file.
    if (e == ENOENT) {
      Extra(to);
      Raise(Err_Path_Not_Found);
    }
    Raise_Errno(e, to);
  }
}

// The unlink still passes the fault check and is counted.
void Discard_File(const QString& path) {
  (void)Sys_Unlink(path);
}

// "/a/b.ini" gives "/a/.b.ini.part". A bare "b.ini" gives "./.b.ini.part", because QFileInfo::path
// returns ".".
QString Temp_Path_Beside(const QString& target) {
  const QFileInfo fi(target);
  return fi.path() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".part");
}

// The checks run in order: the folder must exist, the target must not be a folder, and it must not
// be read-only. Each check names the path it refused.
void Write_Whole_File(const QString& target, const QByteArray& bytes) {
  const QFileInfo fi(target);
  if (!QFileInfo(fi.path()).isDir()) {
    Extra(fi.path());
    Raise(Err_Path_Not_Found);
  }
  if (fi.isDir()) {
    Extra(target);
    Raise(Err_Path_Access);
  }
  if (Is_Read_Only(target)) {
    Extra(target);
    Raise(Err_Permission_Denied);
  }
  const QString temp = Temp_Path_Beside(target);
  bool made = false;
  try {
    File_Handle h;
    h.Open(temp, File_Handle::Mode::Create_Read_Write);
    made = true;
    // The temporary name is fixed, so a file left by an earlier attempt is opened and must be
    // emptied here.
    h.Truncate(0);
    // A replaced file keeps its permissions.
    struct stat old {};
    // For a new target, stat fails and the temporary file keeps 0666 reduced by the umask. A
    // failed chmod is ignored.
    if (::stat(Native(target).constData(), &old) == 0)
      (void)::chmod(Native(temp).constData(), old.st_mode & 07777);
    h.Write_At(0, bytes.constData(), static_cast<size_t>(bytes.size()));
    h.Sync();
    h.Close();
    Replace_File(temp, target);
  } catch (const Failure&) {
    if (made) Discard_File(temp);
    // The operator knows the target, not our temporary file.
    Extra(target);
    throw;
  }
  // The new directory entry survives a power cut too.
  Sync_Folder(fi.path());
}

// For "/a/b/c.txt", part 16 gives "/a/b", or "/a/b/" when the separator is kept, and part 0 gives
// "c.txt". Without a slash, part 16 gives "" and part 0 gives the whole path.
QString ParsePath(const QString& path, int part, bool drop_trailing_separator) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  if (part == 16) {
    if (slash < 0) return {};
    return drop_trailing_separator ? path.left(slash) : path.left(slash + 1);
  }
  if (part == 0) return slash < 0 ? path : path.mid(slash + 1);
  return path;
}

// "a.tar.gz" gives "gz".
QString File_Suffix(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return {};
  return name.mid(dot + 1);
}

}  // namespace qm

namespace qm {
// O_DIRECTORY makes a path that is not a folder fail to open, and that case returns without
// syncing.
void Sync_Folder(const QString& folder) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // The data is in place already; a folder that cannot be synced changes
  // nothing about what was written.
  (void)Sys_Sync(fd);
  ::close(fd);
}
}  // namespace qm
