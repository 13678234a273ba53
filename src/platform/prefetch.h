#pragma once
// A hint to the system: start reading these parts of a file now, all at
// once, so that many small reads scattered over a large file do not each
// wait on the disk (or the network share) in turn. Failures are ignored: the
// reads that follow work without it, only slower.

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace qm {

// Ranges as (offset, length) in bytes.
void Prefetch_Ranges(const QString& path, const std::vector<std::pair<int64_t, int64_t>>& ranges);

}  // namespace qm
