// The AVI side of opening from memory: the header parser (clsAVIInfo), the
// top-level chunk walk and the "idx1" index, fed as the capture-file object
// feeds them. Beyond the sanitizers it checks what the walk promises: nothing
// taken from the file reaches outside it.
#include "fuzz_support.h"

#include "capture_file/avi_container.h"
#include "capture_file/avi_info.h"
#include "platform/failure.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qmfuzz::Scratch();
  qm::Memory_Source src(std::vector<uint8_t>(data, data + size));
  const int64_t length = src.Length();

  qm::clsAVIInfo info;
  info.ReadFile(src);
  (void)info.VideoCodecName();
  (void)info.AudioFormatName();

  qm::AVI_Chunks chunks;
  try {
    chunks = qm::Parse_Chunks(src);
  } catch (const qm::Failure&) {
    return 0;  // a "KVXM" chunk past the end: refused with 321
  }
  if (chunks.table.size() > qm::AVI_Chunks::Max_table) std::abort();
  for (const qm::AVI_Chunk& c : chunks.table)
    if (c.offset < 0 || c.offset + 8 > length) std::abort();
  if (chunks.xml_text.size() > length) std::abort();

  qm::Index_Request req;
  req.path = QStringLiteral("fuzz.avi");
  req.file_size = info.FileSize;
  req.index_pos = chunks.m_Index_pos;
  req.parser_index_offset = info.IndexOffset;
  req.movie_offset = info.MovieOffset;
  req.iavs = info.iavs;
  qm::AVI_Index index;
  try {
    if (qm::Get_AVI_indexes(src, req, index) != qm::Index_Outcome::Done) return 0;
  } catch (const qm::Failure&) {
    return 0;  // entries past the end: refused with 321
  }
  // Every entry was read from the file, 16 bytes each.
  if (int64_t(index.Count()) * 16 > length) std::abort();
  for (int32_t k = 0; k < index.Count(); ++k) {
    if (!index.Payload_Inside(k, length)) continue;
    const int64_t at = index.Chunk_Pos(k);
    if (at < 0 || at + 8 + int64_t(index.m_Video_index[size_t(k)].dwChunkLength) > length)
      std::abort();
  }
  return 0;
}
