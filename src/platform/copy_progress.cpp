/*
 * Copies a regular file in chunks with positioned reads and writes, resuming from a destination
 * that already holds a matching prefix. Restartable_Copy rejects non-regular sources and a
 * destination that is the source itself. It keeps the destination's length as the start point only
 * when that length is no longer than the source and Tail_Matches agrees; otherwise it empties the
 * destination. Progress is reported before the first chunk and after each one. A Cancel reply
 * stops with the written part left for a later call, and the data is synced before ok is set.
 */
#include "platform/copy_progress.h"

#include "platform/files.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace qm {

namespace {

// Closes on scope exit, so every early return releases both descriptors.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

QString Sys_Error(int e) {
  return QString::fromLocal8Bit(std::strerror(e));
}

// pread may return fewer bytes than asked, so this loops and retries EINTR. A zero return at end
// of file counts as failure.
bool Read_Full(int fd, char* buf, int64_t n, int64_t at) {
  while (n > 0) {
    const ssize_t r = ::pread(fd, buf, static_cast<size_t>(n), at);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    buf += r;
    n -= r;
    at += r;
  }
  return true;
}

// The kept part of a destination is trusted only when its tail matches the
// source: a different file of the same name must not be "resumed".
bool Tail_Matches(int src, int dst, int64_t kept) {
  // Checks only the last 64 KiB of the kept part; for a 10 MiB destination that is the bytes from
  // 10 MiB − 64 KiB up to 10 MiB.
  const int64_t n = std::min<int64_t>(kept, 64 * 1024);
  if (n == 0) return true;
  std::vector<char> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
  return Read_Full(src, a.data(), n, kept - n) && Read_Full(dst, b.data(), n, kept - n) && a == b;
}

}  // namespace

Copy_Outcome Restartable_Copy(const QString& source, const QString& destination,
                              const Copy_Progress& progress, int64_t chunk_bytes) {
  Copy_Outcome out;
  // A zero or negative chunk size means 1 MiB.
  if (chunk_bytes <= 0) chunk_bytes = 1 << 20;
  Fd src;
  src.fd = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
  if (src.fd < 0) {
    out.error = Sys_Error(errno);
    return out;
  }
  struct stat ss {};
  if (::fstat(src.fd, &ss) != 0) {
    out.error = Sys_Error(errno);
    return out;
  }
  if (!S_ISREG(ss.st_mode)) {
    out.error = Sys_Error(S_ISDIR(ss.st_mode) ? EISDIR : EINVAL);
    return out;
  }
  Fd dst;
  // There is no O_TRUNC, so an existing destination keeps its bytes for resuming.
  dst.fd = ::open(QFile::encodeName(destination).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (dst.fd < 0) {
    out.error = Sys_Error(errno);
    return out;
  }
  struct stat ds {};
  if (::fstat(dst.fd, &ds) != 0) {
    out.error = Sys_Error(errno);
    return out;
  }
  if (ds.st_dev == ss.st_dev && ds.st_ino == ss.st_ino) {
    out.error = QStringLiteral("Source and destination are the same file");
    return out;
  }
  const int64_t total = ss.st_size;
  int64_t done = ds.st_size;
  // done > total is tested first, so Tail_Matches never reads past the source's end.
  if (done > total || !Tail_Matches(src.fd, dst.fd, done)) {
    if (::ftruncate(dst.fd, 0) != 0) {
      out.error = Sys_Error(errno);
      return out;
    }
    done = 0;
  }
  out.resumed_from = done;
  out.transferred = done;
  if (progress && progress(done, total) == Copy_Progress_Reply::Cancel) {
    out.cancelled = true;
    return out;
  }
  std::vector<char> buf(static_cast<size_t>(chunk_bytes));
  while (done < total) {
    const int64_t n = std::min(chunk_bytes, total - done);
    if (!Read_Full(src.fd, buf.data(), n, done)) {
      // A read that stopped with errno 0 means the source ended before the size fstat gave.
      out.error = errno ? Sys_Error(errno) : QStringLiteral("Source file ended early");
      return out;
    }
    // Sys_Write_All yields an error number, or 0 when every byte was written at offset done.
    if (const int e = Sys_Write_All(dst.fd, buf.data(), static_cast<size_t>(n), done)) {
      out.error = Sys_Error(e);
      return out;
    }
    done += n;
    out.transferred = done;
    if (progress && progress(done, total) == Copy_Progress_Reply::Cancel) {
      out.cancelled = true;
      return out;
    }
  }
  if (const int e = Sys_Sync(dst.fd)) {
    out.error = Sys_Error(e);
    return out;
  }
  out.ok = true;
  return out;
}

}  // namespace qm
