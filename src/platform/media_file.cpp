/*
 * Reads camera video files and writes test and demo videos through libavformat, libavcodec and
 * libswscale. Media_Reader::Open demuxes the whole video stream once without decoding, building a
 * file-order packet table and a display-order picture table that point at each other. Picture then
 * either decodes onward from where the decoder stands or seeks to the group's key frame, caching
 * decoded frames by display index within a byte budget. Media_Writer needs Open, then any number
 * of Write calls, then Finish, which drains the encoder, writes the trailer and returns the stamps
 * in stamp order.
 */
#include "platform/media_file.h"

#include "platform/failure.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <QFile>

#include <algorithm>
#include <cstring>
#include <map>
#include <numeric>

namespace qm {

namespace {

// The packets of the stream in file order: what a seek and a decode need.
struct Packet_Entry {
  // Byte position of the packet in the file as the demuxer reports it; -1 when the demuxer gives
  // none, in which case Find_Packet matches on dts instead.
  int64_t pos = -1;
  int64_t dts = AV_NOPTS_VALUE;
  int64_t seek_ts = AV_NOPTS_VALUE;  // dts, else pts: what a seek by stamp takes
  int32_t picture = 0;               // its picture's index in display order
  bool key = false;
};

// Deleter so a cached frame and its buffer references are released when its map entry is erased.
struct Frame_Free {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using Frame_Ptr = std::unique_ptr<AVFrame, Frame_Free>;

// Sums the sizes of the frame's reference-counted buffers, stopping at the first empty slot; this
// is the figure the cache budget counts, not width times height.
int64_t Frame_Bytes(const AVFrame* f) {
  int64_t n = 0;
  for (int i = 0; i < AV_NUM_DATA_POINTERS && f->buf[i]; ++i) n += f->buf[i]->size;
  return n;
}

// A file that does not decode is answered by the result, not by log lines.
void Quiet_Libav() {
  // The function-local static makes the level set happen on the first call only, whichever of
  // reader or writer comes first.
  static const bool quiet = (av_log_set_level(AV_LOG_FATAL), true);
  (void)quiet;
}

// Scales and converts a decoded frame to BGR24 at the target's size; the cached context is reused
// while sizes and formats stay the same, so a sequence of pictures costs one setup.
bool To_Bgr24(SwsContext*& sws, const AVFrame* f, const Bgr24_View& target) {
  if (!target.Valid()) return false;
  sws = sws_getCachedContext(sws, f->width, f->height, static_cast<AVPixelFormat>(f->format),
                             target.width, target.height, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr,
                             nullptr, nullptr);
  if (!sws) return false;
  // Our buffers are bottom-up: start at the top row and step backwards.
  uint8_t* d[4] = {target.Row(0), nullptr, nullptr, nullptr};
  const int ds[4] = {-target.stride, 0, 0, 0};
  // True when at least one output row was produced.
  return sws_scale(sws, f->data, f->linesize, 0, f->height, d, ds) > 0;
}

}  // namespace

// ---------------------------------------------------------------------------

struct Media_Reader::State {
  // Byte budget for cache; the constructor keeps it at 1 or more.
  int64_t cache_limit = 0;
  AVFormatContext* fmt = nullptr;
  AVCodecContext* ctx = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwsContext* sws = nullptr;
  int stream = -1;
  Media_Info info;
  std::vector<Packet_Entry> packets;
  // Decoded pictures by display index; trimmed to the limit, the farthest
  // from the picture last asked for going first.
  std::map<int32_t, Frame_Ptr> cache;
  int64_t cached_bytes = 0;
  // The next packet (file order) the decoder would be sent; -1 after a
  // drain, when only a seek can go on.
  int32_t next_packet = -1;
  // Frames received from the decoder since Open, cached or not.
  int64_t decodes = 0;
  // Calls of Seek_To_Group since Open.
  int64_t seeks = 0;

  ~State() { Release(); }
  // Returns the state to that of a fresh reader; Open calls it first, so reopening needs no Close.
  void Release() {
    cache.clear();
    cached_bytes = 0;
    sws_freeContext(sws);
    sws = nullptr;
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    avformat_close_input(&fmt);
    stream = -1;
    packets.clear();
    info = Media_Info{};
    next_packet = -1;
    decodes = 0;
    seeks = 0;
  }

  // A picture already cached stays as it is; otherwise a new reference to the decoder's frame is
  // stored and the cache is trimmed around `around`.
  void Keep(int32_t picture, const AVFrame* f, int32_t around) {
    if (cache.count(picture)) return;
    Frame_Ptr copy(av_frame_clone(f));
    if (!copy) return;
    cached_bytes += Frame_Bytes(copy.get());
    cache.emplace(picture, std::move(copy));
    Trim(around);
  }

  // Drops the cached picture at whichever end of the index range lies farther from `around`, and
  // never drops the last remaining one, so a single frame larger than the limit still stays.
  // Example: cached 10..20, around 18: 18-10=8 is more than 20-18=2, so 10 goes first.
  void Trim(int32_t around) {
    while (cached_bytes > cache_limit && cache.size() > 1) {
      auto first = cache.begin();
      auto last = std::prev(cache.end());
      auto drop = (around - first->first) > (last->first - around) ? first : last;
      // When the farther end is `around` itself, the other end is dropped so the picture being
      // asked for survives.
      if (drop->first == around) drop = drop == first ? last : first;
      cached_bytes -= Frame_Bytes(drop->second.get());
      cache.erase(drop);
    }
  }

  // Takes every picture the decoder has ready into the cache.
  void Receive(int32_t around) {
    // The frame's pts is the picture index that Decode_Until or Seek_To_Group put on its packet;
    // stamps outside the picture table are decoded but not kept.
    while (avcodec_receive_frame(ctx, frame) == 0) {
      ++decodes;
      const int64_t p = frame->pts;
      if (p >= 0 && p < static_cast<int64_t>(info.pictures.size()))
        Keep(static_cast<int32_t>(p), frame, around);
      av_frame_unref(frame);
    }
  }

  // Sends one packet, taking out what the decoder has ready when it is full.
  void Send(int32_t around) {
    // EAGAIN means the decoder's output is full: taking its frames out makes room, and the packet
    // is sent a second time.
    int sent = avcodec_send_packet(ctx, packet);
    if (sent == AVERROR(EAGAIN)) {
      Receive(around);
      sent = avcodec_send_packet(ctx, packet);
    }
    av_packet_unref(packet);
    // A damaged packet is passed over: its picture is simply not there.
    Receive(around);
  }

  // Sends packets from `next_packet` on until picture k is cached, the
  // stream ends, or the decoder has gone past packet `last` without it.
  bool Decode_Until(int32_t k, int32_t last) {
    // `last` bounds the file-order packet index, so a picture that never comes out cannot make the
    // loop read the rest of the file.
    while (!cache.count(k)) {
      if (next_packet < 0 || next_packet > last) return false;
      const int r = av_read_frame(fmt, packet);
      if (r < 0) {
        // End of the stream: what the decoder holds back comes out now.
        avcodec_send_packet(ctx, nullptr);
        Receive(k);
        // After the drain the decoder accepts no more packets until flushed; next_packet of -1
        // forces the next request to seek.
        avcodec_flush_buffers(ctx);
        next_packet = -1;
        return cache.count(k) != 0;
      }
      // Packets of other streams do not advance next_packet, which counts only this stream's
      // packets.
      if (packet->stream_index != stream) {
        av_packet_unref(packet);
        continue;
      }
      // The demuxer gave more packets than Open indexed; decoding on cannot be matched to
      // pictures.
      if (next_packet >= static_cast<int32_t>(packets.size())) {
        av_packet_unref(packet);
        next_packet = -1;
        return false;
      }
      // Our own picture number rides on the stamp: a repeated stamp still
      // names its own picture.
      packet->pts = packets[static_cast<size_t>(next_packet)].picture;
      // dts is cleared so the decoder orders frames by the picture numbers alone.
      packet->dts = AV_NOPTS_VALUE;
      ++next_packet;
      Send(k);
    }
    return true;
  }

  // Walks back in file order to the nearest key packet; packet 0 is marked key by Open, so the
  // walk ends at a valid index.
  int32_t Key_Before(int32_t target) const {
    int32_t key = target;
    while (key > 0 && !packets[static_cast<size_t>(key)].key) --key;
    return key;
  }

  // Reads up to the packet of `e` after a seek.
  bool Find_Packet(const Packet_Entry& e) {
    // Matches by byte position when known, else by dts, since stamps alone can repeat.
    while (av_read_frame(fmt, packet) >= 0) {
      if (packet->stream_index == stream &&
          ((e.pos >= 0 && packet->pos == e.pos) || (e.pos < 0 && packet->dts == e.dts)))
        return true;
      av_packet_unref(packet);
    }
    return false;
  }

  // Places the demuxer on the key frame that starts the group of pictures
  // holding packet `target` and sends that key frame.
  bool Seek_To_Group(int32_t target) {
    // Tries three ways in turn until the key packet is read: a backward seek by its stamp, a seek
    // by byte position, then a seek to the start of the file followed by reading forward.
    const int32_t key = Key_Before(target);
    ++seeks;
    // Frames left from the previous position would otherwise come out with picture numbers of the
    // old group.
    avcodec_flush_buffers(ctx);
    next_packet = -1;
    const Packet_Entry& e = packets[static_cast<size_t>(key)];
    bool found = false;
    if (e.seek_ts != AV_NOPTS_VALUE &&
        av_seek_frame(fmt, stream, e.seek_ts, AVSEEK_FLAG_BACKWARD) >= 0)
      found = Find_Packet(e);
    if (!found && e.pos >= 0 && av_seek_frame(fmt, stream, e.pos, AVSEEK_FLAG_BYTE) >= 0)
      found = Find_Packet(e);
    // Stream -1 with every bound at INT64_MIN asks for the earliest position of the file.
    if (!found && avformat_seek_file(fmt, -1, INT64_MIN, INT64_MIN, INT64_MIN, 0) >= 0)
      found = Find_Packet(e);
    if (!found) return false;
    packet->pts = packets[static_cast<size_t>(key)].picture;
    packet->dts = AV_NOPTS_VALUE;
    // The key packet is already read here, so decoding continues from the packet after it.
    next_packet = key + 1;
    Send(packets[static_cast<size_t>(key)].picture);
    return true;
  }
};

// Limit of at least 1 byte: a zero or negative size still leaves Trim its one-picture floor.
Media_Reader::Media_Reader(int64_t cache_bytes) : s_(std::make_unique<State>()) {
  s_->cache_limit = std::max<int64_t>(cache_bytes, 1);
}

Media_Reader::~Media_Reader() = default;

void Media_Reader::Close() {
  s_->Release();
}

bool Media_Reader::Is_Open() const {
  return s_->fmt != nullptr;
}

const Media_Info& Media_Reader::Info() const {
  return s_->info;
}

int64_t Media_Reader::Decodes() const {
  return s_->decodes;
}
int64_t Media_Reader::Seeks() const {
  return s_->seeks;
}
int64_t Media_Reader::Cached_Bytes() const {
  return s_->cached_bytes;
}
int32_t Media_Reader::Cached_Pictures() const {
  return static_cast<int32_t>(s_->cache.size());
}

// Fails with `why` set and the state released on any step; on success every stream packet with a
// stamp has an entry in both tables.
bool Media_Reader::Open(const QString& path, QString& why) {
  Quiet_Libav();
  State& s = *s_;
  s.Release();
  const QByteArray native = QFile::encodeName(path);
  if (avformat_open_input(&s.fmt, native.constData(), nullptr, nullptr) < 0) {
    why = QStringLiteral("The file cannot be read as a video file");
    return false;
  }
  // The stream table only (no probing decode of many frames).
  s.fmt->probesize = 1 << 20;
  // The result is not checked: the codec parameters from the header are what the rest needs.
  avformat_find_stream_info(s.fmt, nullptr);
  const AVCodec* codec = nullptr;
  s.stream = av_find_best_stream(s.fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (s.stream < 0 || !codec) {
    why = s.stream < 0 ? QStringLiteral("The file holds no video stream")
                       : QStringLiteral("No decoder for the file's video stream");
    s.Release();
    return false;
  }
  AVStream* st = s.fmt->streams[s.stream];
  const AVCodecParameters* par = st->codecpar;
  // Pictures must be between 1x1 and 3840x2160.
  if (par->width <= 0 || par->height <= 0 || par->width > 3840 || par->height > 2160) {
    why = QStringLiteral("Pictures of %1 x %2 cannot be shown (at most 3840 x 2160)")
              .arg(par->width)
              .arg(par->height);
    s.Release();
    return false;
  }
  s.ctx = avcodec_alloc_context3(codec);
  s.packet = av_packet_alloc();
  s.frame = av_frame_alloc();
  if (!s.ctx || !s.packet || !s.frame || avcodec_parameters_to_context(s.ctx, par) < 0) {
    why = QStringLiteral("Out of memory");
    s.Release();
    return false;
  }
  s.ctx->pkt_timebase = st->time_base;
  // One decoding thread keeps the order of frames and the decode counts the same run after run.
  s.ctx->thread_count = 1;
  if (avcodec_open2(s.ctx, codec, nullptr) < 0) {
    why = QStringLiteral("The decoder for the file's video stream does not open");
    s.Release();
    return false;
  }
  // Discarded streams let the demuxer skip their data; stream_index is still checked on every
  // read.
  for (unsigned i = 0; i < s.fmt->nb_streams; ++i)
    if (static_cast<int>(i) != s.stream) s.fmt->streams[i]->discard = AVDISCARD_ALL;

  Media_Info& info = s.info;
  info.codec = QString::fromLatin1(codec->name);
  info.container = QString::fromLatin1(s.fmt->iformat->name);
  info.width = par->width;
  info.height = par->height;
  info.interlaced = par->field_order == AV_FIELD_TT || par->field_order == AV_FIELD_BB ||
                    par->field_order == AV_FIELD_TB || par->field_order == AV_FIELD_BT;
  // Progressive or unknown field order counts as top field first; only bottom-first orders give
  // false.
  info.top_field_first = par->field_order != AV_FIELD_BB && par->field_order != AV_FIELD_BT;
  info.time_base_num = st->time_base.num;
  info.time_base_den = st->time_base.den;
  // The average rate when known, else the real base rate; the info keeps 0/1 when neither is
  // positive.
  AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
  if (rate.num > 0 && rate.den > 0) {
    info.rate_num = rate.num;
    info.rate_den = rate.den;
  }
  // The container's creation_time first, then the stream's, then the QuickTime creation date key.
  const AVDictionaryEntry* when = av_dict_get(s.fmt->metadata, "creation_time", nullptr, 0);
  if (!when) when = av_dict_get(st->metadata, "creation_time", nullptr, 0);
  if (!when) when = av_dict_get(s.fmt->metadata, "com.apple.quicktime.creationdate", nullptr, 0);
  if (when) info.creation_time = QString::fromUtf8(when->value);

  // The stamps of every packet; the packet data is dropped as read.
  struct Raw {
    int64_t pts, duration;
    int32_t packet;
  };
  std::vector<Raw> raw;
  while (av_read_frame(s.fmt, s.packet) >= 0) {
    if (s.packet->stream_index == s.stream) {
      Packet_Entry e;
      e.pos = s.packet->pos;
      e.dts = s.packet->dts;
      // A seek takes dts when present, else pts.
      e.seek_ts = s.packet->dts != AV_NOPTS_VALUE ? s.packet->dts : s.packet->pts;
      e.key = (s.packet->flags & AV_PKT_FLAG_KEY) != 0;
      // Packets with neither pts nor dts get no entry in either table.
      const int64_t pts = s.packet->pts != AV_NOPTS_VALUE ? s.packet->pts : s.packet->dts;
      if (pts != AV_NOPTS_VALUE) {
        raw.push_back({pts, s.packet->duration, static_cast<int32_t>(s.packets.size())});
        s.packets.push_back(e);
      }
    }
    av_packet_unref(s.packet);
  }
  if (raw.empty()) {
    why = QStringLiteral("The video stream holds no pictures");
    s.Release();
    return false;
  }
  // Guarantees Key_Before a place to stop, so a stream starting without a key flag decodes from
  // its first packet.
  if (!s.packets.front().key) s.packets.front().key = true;  // decode from the start at worst
  // Display order; a repeated stamp keeps its packets' file order.
  std::stable_sort(raw.begin(), raw.end(),
                   [](const Raw& a, const Raw& b) { return a.pts < b.pts; });
  info.pictures.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    info.pictures.push_back({raw[i].pts, raw[i].duration, raw[i].packet});
    s.packets[static_cast<size_t>(raw[i].packet)].picture = static_cast<int32_t>(i);
  }
  s.next_packet = -1;
  return true;
}

// Cache hit converts at once; a miss decodes first, and false leaves target untouched.
bool Media_Reader::Picture(int32_t k, const Bgr24_View& target) {
  State& s = *s_;
  if (!s.fmt || k < 0 || k >= static_cast<int32_t>(s.info.pictures.size())) return false;
  auto hit = s.cache.find(k);
  if (hit == s.cache.end()) {
    const int32_t packet = s.info.pictures[static_cast<size_t>(k)].packet;
    // Going on from where the decoder stands costs less than a seek when the
    // picture's packet lies ahead within its group, or was just sent and
    // waits in the decoder's reordering.
    const int32_t key = s.Key_Before(packet);
    // Example: key packet 40, picture's packet 45, next_packet 43: 43 > 40 and 43 <= 61, so
    // decoding goes on without a seek and stops after packet 77 at the latest.
    constexpr int32_t Reorder_reach = 16;
    const bool on =
        s.next_packet >= 0 && s.next_packet > key && s.next_packet <= packet + Reorder_reach;
    // When going on fails, the picture is tried once more after a seek to its group.
    bool done = on && s.Decode_Until(k, packet + 2 * Reorder_reach);
    if (!done) done = s.Seek_To_Group(packet) && s.Decode_Until(k, packet + 2 * Reorder_reach);
    if (!done) return false;
    hit = s.cache.find(k);
    if (hit == s.cache.end()) return false;
  }
  // Trimming again around k keeps the pictures near the latest request.
  s.Trim(k);
  hit = s.cache.find(k);
  return hit != s.cache.end() && To_Bgr24(s.sws, hit->second.get(), target);
}

// ---------------------------------------------------------------------------

struct Media_Writer::State {
  // All owned and freed by Release; st belongs to fmt.
  AVFormatContext* fmt = nullptr;
  AVCodecContext* ctx = nullptr;
  AVStream* st = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* sws = nullptr;
  QString path;
  bool header_written = false;
  // An intra-only encoder is given its own count as stamps (it refuses a
  // repeated one); each packet then gets the caller's stamp back.
  bool intra = false;
  // Stamps given to the intra-only encoder: 0, 1, 2, ... in Write order.
  int64_t count = 0;
  // Caller's stamp for each count, by which Drain puts the caller's stamp back.
  std::vector<int64_t> given;
  // Duration by caller's stamp; a repeated stamp keeps the last duration written.
  std::map<int64_t, int64_t> durations;
  Media_Written written;

  ~State() { Release(); }
  // Frees everything without writing a trailer; a file left open is closed as it stands.
  void Release() {
    sws_freeContext(sws);
    sws = nullptr;
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    if (fmt) {
      if (fmt->pb) avio_closep(&fmt->pb);
      avformat_free_context(fmt);
      fmt = nullptr;
    }
    st = nullptr;
    header_written = false;
  }

  // Passes every ready packet to the muxer; with flush true the encoder is first told there are no
  // more pictures.
  void Drain(bool flush) {
    if (flush) avcodec_send_frame(ctx, nullptr);
    while (avcodec_receive_packet(ctx, packet) == 0) {
      if (intra && packet->pts >= 0 && packet->pts < static_cast<int64_t>(given.size()))
        packet->pts = packet->dts = given[static_cast<size_t>(packet->pts)];
      const auto d = durations.find(packet->pts);
      // A stamp with no recorded duration is written with a duration of 1 tick.
      packet->duration = d != durations.end() ? d->second : 1;
      // The muxer may change the stream's time base when writing the header, so stamps are
      // converted from the encoder's base to the stream's.
      av_packet_rescale_ts(packet, ctx->time_base, st->time_base);
      packet->stream_index = st->index;
      written.pts.push_back(packet->pts);
      written.duration.push_back(packet->duration);
      const int r = av_interleaved_write_frame(fmt, packet);
      av_packet_unref(packet);
      if (r < 0) Raise(Err_Path_Access, QStringLiteral("Cannot write ") + path);
    }
  }
};

Media_Writer::Media_Writer() : s_(std::make_unique<State>()) {
  Quiet_Libav();
}
Media_Writer::~Media_Writer() = default;

// Any failure raises; the caller's options fix size, time base, rate, key-frame spacing, B-frames,
// field order and creation time.
void Media_Writer::Open(const QString& path, const Media_Write_Options& o) {
  State& s = *s_;
  s.Release();
  s.path = path;
  s.written = Media_Written{};
  s.durations.clear();
  const QByteArray native = QFile::encodeName(path);
  if (avformat_alloc_output_context2(&s.fmt, nullptr, nullptr, native.constData()) < 0 || !s.fmt)
    Raise(Err_Bad_Format, QStringLiteral("No container for ") + path);
  const AVCodec* codec = avcodec_find_encoder_by_name(o.codec.toLatin1().constData());
  if (!codec) Raise(Err_Bad_Format, QStringLiteral("No encoder ") + o.codec);
  s.st = avformat_new_stream(s.fmt, nullptr);
  s.ctx = avcodec_alloc_context3(codec);
  s.frame = av_frame_alloc();
  s.packet = av_packet_alloc();
  if (!s.st || !s.ctx || !s.frame || !s.packet) Raise(Err_Out_Of_Memory);
  s.ctx->width = o.width;
  s.ctx->height = o.height;
  s.ctx->time_base = AVRational{o.time_base_num, o.time_base_den};
  s.ctx->framerate = AVRational{o.rate_num, o.rate_den};
  s.ctx->gop_size = o.gop;
  s.ctx->max_b_frames = o.b_frames;
  // MJPEG takes full-range YUV and no B-frames.
  const bool mjpeg = codec->id == AV_CODEC_ID_MJPEG;
  s.ctx->pix_fmt = mjpeg ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
  if (mjpeg) {
    s.ctx->max_b_frames = 0;
    s.ctx->color_range = AVCOL_RANGE_JPEG;
  }
  s.intra = mjpeg;
  s.count = 0;
  s.given.clear();
  if (o.interlaced) {
    // MJPEG codes the woven frame as it is; H.264 codes its fields apart.
    if (!mjpeg) s.ctx->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
    s.ctx->field_order = AV_FIELD_TT;
  } else {
    s.ctx->field_order = AV_FIELD_PROGRESSIVE;
  }
  // Containers that keep codec headers globally need the encoder to put them in extradata.
  if (s.fmt->oformat->flags & AVFMT_GLOBALHEADER) s.ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* opts = nullptr;
  if (!mjpeg) {
    av_dict_set(&opts, "preset", "veryfast", 0);
    av_dict_set(&opts, "crf", "20", 0);
    // Same options, same bytes.
    av_dict_set(&opts, "x264-params", "threads=1:lookahead-threads=1", 0);
  } else {
    // MJPEG gets a fixed quantiser instead of rate control.
    s.ctx->qmin = s.ctx->qmax = 3;
  }
  s.ctx->thread_count = 1;
  const int opened = avcodec_open2(s.ctx, codec, &opts);
  av_dict_free(&opts);
  if (opened < 0) Raise(Err_Bad_Format, QStringLiteral("The encoder ") + o.codec + " refused");
  if (avcodec_parameters_from_context(s.st->codecpar, s.ctx) < 0) Raise(Err_Out_Of_Memory);
  // Set before the header is written; written.time_base is read after it, as the muxer left it.
  s.st->time_base = s.ctx->time_base;
  s.st->avg_frame_rate = s.ctx->framerate;
  if (!o.creation_time.isEmpty())
    av_dict_set(&s.fmt->metadata, "creation_time", o.creation_time.toLatin1().constData(), 0);
  // Same options, same bytes: no encoder version text in the file.
  s.fmt->flags |= AVFMT_FLAG_BITEXACT;
  if (!(s.fmt->oformat->flags & AVFMT_NOFILE) &&
      avio_open(&s.fmt->pb, native.constData(), AVIO_FLAG_WRITE) < 0)
    Raise(Err_Path_Access, QStringLiteral("Cannot create ") + path);
  if (avformat_write_header(s.fmt, nullptr) < 0)
    Raise(Err_Path_Access, QStringLiteral("Cannot write ") + path);
  s.header_written = true;
  s.written.time_base_num = s.st->time_base.num;
  s.written.time_base_den = s.st->time_base.den;
  // One frame buffer is allocated here and reused by every Write.
  s.frame->format = s.ctx->pix_fmt;
  s.frame->width = o.width;
  s.frame->height = o.height;
  if (av_frame_get_buffer(s.frame, 0) < 0) Raise(Err_Out_Of_Memory);
  s.frame->interlaced_frame = o.interlaced ? 1 : 0;
  s.frame->top_field_first = 1;
}

// Raises unless Open has written the header; the picture is converted and scaled to the encoder's
// size and format.
void Media_Writer::Write(const QImage& picture, int64_t pts, int64_t duration) {
  State& s = *s_;
  if (!s.header_written) Raise(Err_Invalid_Call);
  const QImage img = picture.convertToFormat(QImage::Format_RGB888);
  // The encoder may still hold the previous picture's buffer; this gives a buffer it does not
  // share.
  if (av_frame_make_writable(s.frame) < 0) Raise(Err_Out_Of_Memory);
  s.sws =
      sws_getCachedContext(s.sws, img.width(), img.height(), AV_PIX_FMT_RGB24, s.ctx->width,
                           s.ctx->height, s.ctx->pix_fmt, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!s.sws) Raise(Err_Out_Of_Memory);
  const uint8_t* src[4] = {img.constBits(), nullptr, nullptr, nullptr};
  const int ss[4] = {static_cast<int>(img.bytesPerLine()), 0, 0, 0};
  sws_scale(s.sws, src, ss, 0, img.height(), s.frame->data, s.frame->linesize);
  s.frame->pts = pts;
  if (s.intra) {
    s.given.push_back(pts);
    s.frame->pts = s.count++;
  }
  // Durations are kept by caller's stamp, which is the stamp each packet carries when Drain looks
  // it up.
  s.durations[pts] = duration;
  if (avcodec_send_frame(s.ctx, s.frame) < 0)
    Raise(Err_Bad_Format, QStringLiteral("The encoder refused a picture"));
  s.Drain(false);
}

// After Finish the writer is released, so Write raises until the next Open.
Media_Written Media_Writer::Finish() {
  State& s = *s_;
  if (!s.header_written) Raise(Err_Invalid_Call);
  s.Drain(true);
  if (av_write_trailer(s.fmt) < 0) Raise(Err_Path_Access, QStringLiteral("Cannot write ") + s.path);
  Media_Written out = std::move(s.written);
  // Packets leave the encoder in decode order; pictures are in stamp order.
  std::vector<size_t> order(out.pts.size());
  // Example: stamps written in decode order 0,3,1,2 give order 0,2,3,1; the stable sort keeps
  // repeated stamps in write order.
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return out.pts[a] < out.pts[b]; });
  Media_Written sorted;
  sorted.time_base_num = out.time_base_num;
  sorted.time_base_den = out.time_base_den;
  for (size_t i : order) {
    sorted.pts.push_back(out.pts[i]);
    sorted.duration.push_back(out.duration[i]);
  }
  s.Release();
  return sorted;
}

}  // namespace qm
