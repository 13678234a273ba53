// Writing the XML header back into the open file, so that a cut at any byte
// leaves the old or the new header: the new header goes first into a journal
// record (in the KV filler, or beside an AVI file), then into its place, and
// the record is cleared last. Opening a file replays a whole record.
#include "capture_file/audit_trail.h"
#include "capture_file/avi_handler.h"
#include "capture_file/avi_handler_detail.h"
#include "capture_file/xml_header.h"
#include "platform/app_globals.h"
#include "platform/date_time.h"
#include "platform/dialogs.h"
#include "platform/failure.h"
#include "platform/trace.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

namespace qm {

namespace {

const char Journal_magic[4] = {'Q', 'M', 'J', '1'};
const std::array<uint8_t, KV_XML_zero_tail> Zero_tail{};

uint32_t Journal_Crc(const uint8_t* record, size_t length) {
  uint32_t crc = Crc32(record + 4, 8);
  return Crc32(record + 16, length - 16, crc);
}

// Writes the record body, forces it out, then its magic: a record whose
// magic is there is whole.
void Write_Journal(File_Handle& f, int64_t offset, const QByteArray& record) {
  const auto* p = reinterpret_cast<const uint8_t*>(record.constData());
  f.Write_At(offset + 4, p + 4, static_cast<size_t>(record.size() - 4));
  f.Sync();
  f.Write_At(offset, p, 4);
  f.Sync();
}

void Clear_Journal(File_Handle& f, int64_t offset) {
  const uint8_t zeros[4] = {};
  f.Write_At(offset, zeros, 4);
  f.Sync();
}

void Write_Sidecar(const QString& path, const QByteArray& record) {
  try {
    File_Handle j;
    j.Open(path, File_Handle::Mode::Create_Read_Write);
    try {
      j.Truncate(0);
      Write_Journal(j, 0, record);
    } catch (const Failure&) {
      // Nothing of the header has been touched yet, and a record that did
      // not get out whole can never be replayed: it goes.
      j.Close();
      if (!Write_Limit_Reached()) Discard_File(path);
      throw;
    }
    j.Close();
    Sync_Folder(ParsePath(path, 16));
  } catch (const Failure& f) {
    Raise(f.number, (f.description.isEmpty() ? Err_Description(f.number) : f.description) +
                        QStringLiteral(": the journal file ") + path +
                        QStringLiteral(" cannot be written"));
  }
}

void Remove_Sidecar(const QString& path) {
  Remove_File(path);
  Sync_Folder(ParsePath(path, 16));
}

std::optional<Journal_Record> Read_Sidecar(const QString& path) {
  if (!File_Exists(path)) return std::nullopt;
  try {
    File_Handle j;
    j.Open(path, File_Handle::Mode::Read);
    return Read_Journal(j, 0);
  } catch (const Failure&) {
    return std::nullopt;
  }
}

// The header text; when it would pass `room` bytes the oldest audit entries
// move to their journal first.
QByteArray Text_Within(Cls_XML_header& header, const QString& capture_path, int64_t room,
                       const std::function<QByteArray()>& text_of) {
  QByteArray text = text_of();
  if (text.size() <= room || !Has_Audit_Entries(header)) return text;
  // A batch with room to spare, so that the journal is not appended to at
  // every later write.
  const int64_t target = room - room / 4;
  Move_Oldest_Audit_Entries(header, capture_path, [&] { return text_of().size() <= target; });
  return text_of();
}

}  // namespace

uint32_t Crc32(const uint8_t* data, size_t n, uint32_t crc) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

QByteArray Pack_Journal(const Journal_Record& r) {
  QByteArray out(Journal_head + r.text.size(), '\0');
  auto* p = reinterpret_cast<uint8_t*>(out.data());
  std::memcpy(p, Journal_magic, 4);
  Put_LE32(p + 4, r.target);
  Put_LE32(p + 8, static_cast<int32_t>(r.text.size()));
  const auto kvs = r.kvs.Pack();
  std::memcpy(p + 16, kvs.data(), kvs.size());
  std::memcpy(p + Journal_head, r.text.constData(), static_cast<size_t>(r.text.size()));
  Put_LE32(p + 12, static_cast<int32_t>(Journal_Crc(p, static_cast<size_t>(out.size()))));
  return out;
}

std::optional<Journal_Record> Read_Journal(const File_Handle& f, int64_t offset) {
  const int64_t size = f.Size();
  if (offset + Journal_head > size) return std::nullopt;
  uint8_t head[Journal_head];
  f.Read_Exact(offset, head, sizeof head);
  if (std::memcmp(head, Journal_magic, 4) != 0) return std::nullopt;
  const int32_t length = Get_LE32(head + 8);
  if (length < 0 || length > KVXM_text_max || offset + Journal_head + length > size)
    return std::nullopt;
  QByteArray record(Journal_head + length, '\0');
  auto* p = reinterpret_cast<uint8_t*>(record.data());
  std::memcpy(p, head, sizeof head);
  f.Read_Exact(offset + Journal_head, p + Journal_head, static_cast<size_t>(length));
  if (static_cast<uint32_t>(Get_LE32(head + 12)) !=
      Journal_Crc(p, static_cast<size_t>(record.size())))
    return std::nullopt;
  Journal_Record r;
  r.target = Get_LE32(head + 4);
  r.kvs = KVS_header_record::Unpack(head + 16);
  r.text = record.mid(Journal_head);
  return r;
}

QString Sidecar_Journal_Path(const QString& capture_path) {
  return capture_path + QStringLiteral(".qmjournal");
}

Capture_Kind cls_AVI_handler::Writing_Kind() const {
  if (m_File.Is_Open()) return m_Kind;
  const QString suffix = File_Suffix(m_File_name).toLower();
  if (suffix == QLatin1String("kv2") || suffix == QLatin1String("kv1")) return Capture_Kind::KV;
  return Capture_Kind::None;
}

QByteArray cls_AVI_handler::Header_Text_For_File() {
  m_XML->Set_Update_Time(Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
  m_XML->Set_Update_Program(app().Product_Name.isEmpty() ? QStringLiteral("Quaymark, Free version")
                                                         : app().Product_Name);
  const QString text = m_XML->XML_string();
  // One byte a character; what Latin-1 cannot hold goes as a reference.
  QByteArray out;
  out.reserve(text.size());
  for (const char32_t c : text.toUcs4()) {
    if (c < 0x100)
      out.append(static_cast<char>(c));
    else
      out.append("&#" + QByteArray::number(static_cast<uint>(c)) + ';');
  }
  return out;
}

bool cls_AVI_handler::Write_XML_header() {
  if (!m_Unreadable.isEmpty()) {
    MsgBox(Unreadable_Message());
    return false;
  }
  return Trapped(Where_Class("Write_XML_header", "cls_AVI_handler"), [&] {
    // The open descriptor outlives its folder (removed, unmounted): what went
    // through it would be lost with the file's last name.
    if (!m_File_name.isEmpty() && !File_Exists(m_File_name)) {
      const QString folder = ParsePath(m_File_name, 16);
      Extra(m_File_name);
      Raise(Err_Path_Not_Found,
            Folder_Exists(folder)
                ? QStringLiteral("The capture file is no longer in its folder ") + folder
                : QStringLiteral("The capture file's folder is gone: ") + folder);
    }
    switch (Writing_Kind()) {
      case Capture_Kind::KV:
        Write_Header_KV(true);
        break;
      case Capture_Kind::AVI:
        if (m_XML_chunk_pos_ > 0) Write_Header_AVI();
        break;
      case Capture_Kind::Video:
        Write_Header_Video();
        break;
      default:
        break;
    }
  });
}

void cls_AVI_handler::Write_Header_KV(bool journal) {
  File_Handle own;
  File_Handle* f = &m_File;
  KVS_header_record rec = m_KVS_header;
  if (!m_File.Is_Open()) {
    own.Open(m_File_name, File_Handle::Mode::Read_Write);
    uint8_t raw[KVS_header_record::Size];
    own.Read_Exact(0, raw, sizeof raw);
    rec = KVS_header_record::Unpack(raw);
    f = &own;
  }
  Line(10);
  int64_t room = KV_XML_max;
  if (rec.Header_len > 0)
    room = std::min<int64_t>(room, int64_t{rec.Header_len} - KV_XML_start - KV_XML_zero_tail);
  const QByteArray text =
      Text_Within(*m_XML, m_File_name, room, [this] { return Header_Text_For_File(); });
  const int64_t len = text.size();
  if (len > KV_XML_max)
    Raise(Err_Overflow,
          QStringLiteral("XML header too long for the file: %1 characters, at most %2")
              .arg(len)
              .arg(KV_XML_max));
  // The text and its zero tail must stay in front of the first frame.
  if (rec.Header_len > 0 && KV_XML_start + len + KV_XML_zero_tail > rec.Header_len)
    Raise(Err_Overflow, QStringLiteral("XML header does not fit in front of the first frame"));
  rec.XML_len = static_cast<int32_t>(len);
  rec.Set_ID();

  Line(20);
  enum class Place { None, In_File, Sidecar } place = Place::None;
  const QString sidecar = Sidecar_Journal_Path(m_File_name);
  if (journal) {
    Journal_Record j;
    j.target = KV_XML_start;
    j.kvs = rec;
    j.text = text;
    const QByteArray record = Pack_Journal(j);
    const int64_t end = KV_Journal_pos + record.size();
    if (end <= rec.Header_len && end <= KV_hdrend_pos) {
      place = Place::In_File;
      Write_Journal(*f, KV_Journal_pos, record);
    } else {
      place = Place::Sidecar;
      Write_Sidecar(sidecar, record);
    }
  }
  Line(30);
  f->Write_At(KV_XML_start, text.constData(), static_cast<size_t>(len));
  f->Write_At(KV_XML_start + len, Zero_tail.data(), Zero_tail.size());
  const auto packed = rec.Pack();
  f->Write_At(0, packed.data(), packed.size());
  f->Sync();
  Line(40);
  if (place == Place::In_File) Clear_Journal(*f, KV_Journal_pos);
  if (place == Place::Sidecar) Remove_Sidecar(sidecar);
  if (f == &m_File) {
    m_KVS_header = rec;
    m_XML_start = KVS_header_record::Size;
    m_Recovered.reset();
  }
}

void cls_AVI_handler::Write_Header_AVI() {
  Line(50);
  const QByteArray text =
      Text_Within(*m_XML, m_File_name, int64_t{m_XML_chunk_size} - KV_XML_zero_tail,
                  [this] { return Header_Text_For_File(); });
  const int64_t pos = static_cast<int64_t>(m_XML_chunk_pos_) + 8;
  if (text.size() + KV_XML_zero_tail > m_XML_chunk_size)
    Raise(Err_Overflow,
          QStringLiteral("XML header does not fit in its KVXM chunk: %1 bytes, room for %2")
              .arg(text.size() + KV_XML_zero_tail)
              .arg(m_XML_chunk_size));
  if (!m_File.Writable()) Raise(Err_Permission_Denied);
  Journal_Record j;
  j.target = static_cast<int32_t>(pos);
  j.text = text;
  const QString sidecar = Sidecar_Journal_Path(m_File_name);
  Write_Sidecar(sidecar, Pack_Journal(j));
  m_File.Write_At(pos, text.constData(), static_cast<size_t>(text.size()));
  m_File.Write_At(pos + text.size(), Zero_tail.data(), Zero_tail.size());
  m_File.Sync();
  Remove_Sidecar(sidecar);
}

void cls_AVI_handler::Recover_Header() {
  m_Recovered.reset();
  m_Torn_journal = false;
  const QString sidecar = Sidecar_Journal_Path(m_File_name);
  bool sidecar_read = false;
  const int64_t size = m_File.Size();
  std::optional<Journal_Record> r;
  bool in_file = false;
  if (m_Kind == Capture_Kind::KV) {
    r = Read_Journal(m_File, KV_Journal_pos);
    in_file = r.has_value();
    if (r && (r->target != KV_XML_start ||
              r->kvs.Header_len < KV_Journal_pos + Journal_head + r->text.size() ||
              r->kvs.Header_len > size || r->text.size() > KV_XML_max)) {
      r.reset();
      in_file = false;
    }
    if (!r) {
      r = Read_Sidecar(sidecar);
      sidecar_read = true;
      if (r && (r->target != KV_XML_start || r->text.size() > KV_XML_max ||
                r->kvs.Header_len < KV_XML_start + r->text.size() + KV_XML_zero_tail ||
                r->kvs.Header_len > size))
        r.reset();
    }
  } else if (m_Kind == Capture_Kind::AVI) {
    r = Read_Sidecar(sidecar);
    sidecar_read = true;
    if (r && (m_XML_chunk_pos_ <= 0 || r->target != m_XML_chunk_pos_ + 8 ||
              r->text.size() + KV_XML_zero_tail > m_XML_chunk_size))
      r.reset();
  }
  if (!r) {
    m_Torn_journal = sidecar_read && File_Exists(sidecar);
    return;
  }
  Trace_Text(QStringLiteral("*cls_AVI_handler, unfinished header write recovered"));
  // The caller loads the recovered text; it is also what the file holds
  // once the record has been replayed.
  m_Recovered = std::make_unique<Journal_Record>(*r);
  if (m_Read_only || !m_File.Writable()) return;
  // One write (the KV record sits right in front of its text): a stop leaves
  // the old or the new header bytes for readers that know no journal.
  QByteArray block;
  int64_t at = r->target;
  if (m_Kind == Capture_Kind::KV) {
    static_assert(KV_XML_start == KVS_header_record::Size);
    const auto packed = r->kvs.Pack();
    block.append(reinterpret_cast<const char*>(packed.data()),
                 static_cast<qsizetype>(packed.size()));
    at = 0;
  }
  block.append(r->text);
  block.append(reinterpret_cast<const char*>(Zero_tail.data()),
               static_cast<qsizetype>(Zero_tail.size()));
  m_File.Write_At(at, block.constData(), static_cast<size_t>(block.size()));
  m_File.Sync();
  if (in_file)
    Clear_Journal(m_File, KV_Journal_pos);
  else
    Remove_Sidecar(sidecar);
}

// A journal file cut short before its magic (or one that fits no header of
// this file) can never be replayed: once the capture file has opened well,
// it is only clutter beside it.
void cls_AVI_handler::Drop_Torn_Journal() {
  if (!m_Torn_journal || m_Read_only || !m_File.Writable()) return;
  m_Torn_journal = false;
  const QString sidecar = Sidecar_Journal_Path(m_File_name);
  try {
    Remove_Sidecar(sidecar);
    Trace_Text(QStringLiteral("*cls_AVI_handler, torn journal removed: ") + sidecar);
  } catch (const Failure&) {
    // Left where it is; the next writable open tries again.
  }
}

}  // namespace qm
