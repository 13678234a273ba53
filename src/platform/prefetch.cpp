#include "platform/prefetch.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace qm {

void Prefetch_Ranges(const QString& path, const std::vector<std::pair<int64_t, int64_t>>& ranges) {
  // A handle of its own: the page cache is the file's, whichever handle
  // reads it later.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  for (const auto& [offset, length] : ranges)
    if (offset >= 0 && length > 0)
      (void)::posix_fadvise(fd, static_cast<off_t>(offset), static_cast<off_t>(length),
                            POSIX_FADV_WILLNEED);
  ::close(fd);
}

}  // namespace qm
