/*
 * Builds a photo-finish strip: the pixels along the goal line, sampled from every field of a
 * capture file and laid side by side in time. Strip_Sampling maps a row and a slice column to a
 * point on the goal line, and Field_Sampler reads one field of a decoded BGR frame, filling the
 * other field's lines by averaging. Finish_Strip::Start opens one file handle per worker and
 * starts threads; through a shared counter they take frames outward from the centre frame, write
 * each field's columns into pixels_ and publish it through state_, while Image, Time_At and
 * Column_At read whatever is ready. Finish_Strip_Around waits for the threads, then
 * Strip_Print_Picture turns the strip into a labelled picture.
 */
#include "picture_display/finish_strip.h"

#include "platform/failure.h"
#include "platform/field_graphics.h"
#include "platform/video_codec.h"
#include "race_timing/lane.h"
#include "race_timing/mill_time.h"

#include <QPainter>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qm {

namespace {

// A goal line or marker x of the box in the stream's own picture.
double Stream_X(double x, bool halves, int32_t box_width) {
  // In halves mode an x in either half of the box maps back to the stream's full width; e.g. with
  // box_width 720, x 500 becomes (500 - 360) * 2 = 280.
  if (!halves) return x;
  const double half = box_width / 2.0;
  return (x >= half ? x - half : x) * 2.0;
}

}  // namespace

Strip_Line Goal_Line_In_Stream(const std::array<int16_t, 4>& goal, int16_t stream, bool halves,
                               int32_t box_width) {
  (void)stream;  // one goal line serves every stream, at the same place in each
  return {QPointF(Stream_X(goal[0], halves, box_width), goal[1]),
          QPointF(Stream_X(goal[2], halves, box_width), goal[3])};
}

// --- Strip_Sampling -------------------------------------------------------------

Strip_Sampling::Strip_Sampling(const Strip_Line& line, int slice_columns, bool boats_from_right)
    : slice(slice_columns), origin(line.p1) {
  const QPointF d = line.p2 - line.p1;
  const double length = std::hypot(d.x(), d.y());
  // The row count is the line's length rounded to a whole number, at least 1; e.g. a line from
  // (0,0) to (3,4) has length 5, so 5 rows with step (0.6, 0.8).
  rows = std::max(1, static_cast<int>(std::lround(length)));
  step = d / rows;
  // The unit normal is the direction turned a quarter; a zero-length line falls back to (-1, 0).
  QPointF n = length > 0 ? QPointF(-d.y() / length, d.x() / length) : QPointF(-1, 0);
  // "From the left": the normal that points to smaller x (upwards for a
  // level line).
  const bool points_left = n.x() < 0 || (n.x() == 0 && n.y() < 0);
  // The flip leaves back pointing towards the side the boats come from, right when
  // boats_from_right, left otherwise.
  if (points_left == boats_from_right) n = -n;
  back = n;
}

int Strip_Sampling::Row_Of(QPointF p) const {
  const double len2 = step.x() * step.x() + step.y() * step.y();
  if (len2 <= 0) return 0;
  const QPointF v = p - origin;
  // Projects p onto the line in units of step; the 0.5 puts row r's centre at origin + (r + 0.5) *
  // step. E.g. step (1,0) and p.x 3.5 give t = 3, row 3, then clamped into 0..rows-1.
  const double t = (v.x() * step.x() + v.y() * step.y()) / len2 - 0.5;
  return std::clamp(static_cast<int>(std::lround(t)), 0, rows - 1);
}

std::vector<Strip_Lane> Strip_Lanes(const Strip_Sampling& sampling, const Strip_Line& line,
                                    const Lane_markers& markers, int count, int16_t stream,
                                    bool halves, int32_t box_width) {
  (void)stream;
  std::vector<Strip_Lane> lanes;
  const QPointF d = line.p2 - line.p1;
  // Only markers 1..min(count, markers.Count()) are placed, in the markers' own numbering.
  for (int k = 1; k <= std::min(count, markers.Count()); ++k) {
    const Cls_lane& m = markers.Item(k);
    // The marker's pixel centre; its row (or, for a level goal line, its
    // column) meets the line there.
    const QPointF c(Stream_X(m.X() + 0.5, halves, box_width), m.Y() + 0.5);
    QPointF at = c;
    // For a line that is steeper than level the marker meets it at the marker's y, otherwise at
    // its x; a zero-length line leaves the marker's own point.
    if (std::abs(d.y()) >= std::abs(d.x()) && d.y() != 0) {
      const double t = (c.y() - line.p1.y()) / d.y();
      at = line.p1 + d * t;
    } else if (d.x() != 0) {
      const double t = (c.x() - line.p1.x()) / d.x();
      at = line.p1 + d * t;
    }
    Strip_Lane l;
    l.lane = m.Lane_number();
    l.row = sampling.Row_Of(at);
    lanes.push_back(l);
  }
  // The stable sort keeps the marker order for lanes that fall on the same row.
  std::stable_sort(lanes.begin(), lanes.end(),
                   [](const Strip_Lane& a, const Strip_Lane& b) { return a.row < b.row; });
  // Bands meet halfway between neighbouring lanes; the outer ones reach as
  // far out as they reach in.
  for (size_t i = 0; i < lanes.size(); ++i) {
    const int row = lanes[i].row;
    const bool prev = i > 0, next = i + 1 < lanes.size();
    const int prev_row = prev ? lanes[i - 1].row : 0, next_row = next ? lanes[i + 1].row : 0;
    // Example with lanes on rows 10, 20 and 40 of 60: the first band runs 5..15, the middle one
    // 15..30 and the last 30..51; a single lane gets the whole 0..rows.
    const int y0 = prev ? (prev_row + row + 1) / 2 : (next ? row - (next_row - row) / 2 : 0);
    const int y1 =
        next ? (row + next_row + 1) / 2 : (prev ? row + (row - prev_row) / 2 + 1 : sampling.rows);
    lanes[i].y0 = std::clamp(y0, 0, sampling.rows);
    // y1 is never below y0, so a band can be empty but never negative.
    lanes[i].y1 = std::clamp(y1, lanes[i].y0, sampling.rows);
  }
  return lanes;
}

// --- Field_Sampler --------------------------------------------------------------

Field_Sampler::Field_Sampler(const uint8_t* frame, int32_t width, int32_t height, int field,
                             bool rotated)
    : frame_(frame),
      width_(width),
      height_(height),
      stride_(Bgr24_Stride(width)),
      kept_(field == 1 ? 1 : (field == 2 ? 0 : -1)),
      rotated_(rotated) {}

// kept_ holds the parity of the lines kept: field 1 keeps the odd top-down lines, field 2 the even
// ones, and any other value every line.
void Field_Sampler::Pixel(int32_t x, int32_t y, uint8_t rgb[3]) const {
  // Clamping repeats the edge pixel, which Sample needs when it reads the neighbour one past the
  // last column or row.
  x = std::clamp(x, 0, Shown_Width() - 1);
  y = std::clamp(y, 0, Shown_Height() - 1);
  // The rotated view turns the frame a quarter turn clockwise: the frame's
  // top row becomes the right column, its left column the top row.
  const int32_t sx = rotated_ ? y : x;
  // Example: a shown x of 0 reads frame row height_ - 1, the bottom row, and the last shown x
  // reads row 0.
  const int32_t sy = rotated_ ? height_ - 1 - x : y;
  auto at = [&](int32_t row) {
    // Frame rows are stored bottom-up, hence height_ - 1 - row; each pixel is three bytes in BGR
    // order.
    return frame_ + static_cast<ptrdiff_t>(height_ - 1 - row) * stride_ + sx * 3;
  };
  // Lines of the kept field are copied directly, and so is every line when kept_ is -1 or the
  // frame has one line.
  if (kept_ < 0 || (sy & 1) == kept_ || height_ == 1) {
    const uint8_t* p = at(sy);
    rgb[0] = p[2], rgb[1] = p[1], rgb[2] = p[0];
    return;
  }
  const bool above = sy - 1 >= 0, below = sy + 1 < height_;
  // A line of the other field is the rounded average of the lines above and below it, e.g. 100 and
  // 103 give 102; at the top or bottom edge the one neighbour is copied.
  if (above && below) {
    const uint8_t* a = at(sy - 1);
    const uint8_t* b = at(sy + 1);
    // rgb[2 - c] swaps the BGR bytes into RGB order.
    for (int c = 0; c < 3; ++c) rgb[2 - c] = static_cast<uint8_t>((a[c] + b[c] + 1) / 2);
    return;
  }
  const uint8_t* p = at(above ? sy - 1 : sy + 1);
  rgb[0] = p[2], rgb[1] = p[1], rgb[2] = p[0];
}

void Field_Sampler::Sample(QPointF p, uint8_t rgb[3]) const {
  // Bilinear sampling with pixel centres at half coordinates; e.g. p = (10.75, 4.5) gives ix 10,
  // ax 0.25, iy 4, ay 0, so 0.75 of pixel 10 plus 0.25 of pixel 11 on row 4.
  const double fx = p.x() - 0.5, fy = p.y() - 0.5;
  const double x0 = std::floor(fx), y0 = std::floor(fy);
  const double ax = fx - x0, ay = fy - y0;
  const int32_t ix = static_cast<int32_t>(x0), iy = static_cast<int32_t>(y0);
  uint8_t q[4][3];
  Pixel(ix, iy, q[0]);
  Pixel(ix + 1, iy, q[1]);
  Pixel(ix, iy + 1, q[2]);
  Pixel(ix + 1, iy + 1, q[3]);
  for (int c = 0; c < 3; ++c) {
    const double top = q[0][c] + (q[1][c] - q[0][c]) * ax;
    const double bottom = q[2][c] + (q[3][c] - q[2][c]) * ax;
    rgb[c] = static_cast<uint8_t>(std::clamp(std::lround(top + (bottom - top) * ay), 0L, 255L));
  }
}

// --- Finish_Strip ---------------------------------------------------------------

struct Finish_Strip::Worker {
  // Each worker has its own file handle, decoder and frame buffer, so the threads share only the
  // strip's atomics and its output arrays.
  cls_AVI_handler file;
  Video_Decoder decoder{1};
  std::vector<uint8_t> frame;
  // Written by the worker's thread and read by Bytes_Held on another, hence atomic.
  std::atomic<int64_t> buffers{0};  // bytes of its buffers, as last seen
  std::thread thread;
};

Finish_Strip::Finish_Strip() = default;

Finish_Strip::~Finish_Strip() {
  // Cancel joins the threads before the members they write to are destroyed.
  Cancel();
}

void Finish_Strip::Cancel() {
  // Workers check cancel_ only between frames, so Cancel waits for each frame in progress to
  // finish.
  cancel_.store(true);
  Wait();
}

void Finish_Strip::Wait() {
  for (auto& w : workers_)
    if (w->thread.joinable()) w->thread.join();
}

bool Finish_Strip::Finished() const {
  // Before Start, state_ is null and this reports false.
  return state_ && Fields_Done() == count_;
}

bool Finish_Strip::Start(const Strip_Options& options) {
  // A previous run is stopped and joined before its buffers are reset, because its threads write
  // into them.
  Cancel();
  workers_.clear();
  state_.reset();
  pixels_ = {};
  times_ = {};
  count_ = 0;
  done_.store(0);
  next_unit_.store(0);
  cancel_.store(false);
  opt_ = options;
  // A slice outside 1..Max_Slice, an empty path or a zero-length goal line returns false before
  // any thread starts.
  if (opt_.slice < 1 || opt_.slice > Max_Slice || opt_.path.isEmpty()) return false;
  const auto& g = opt_.goal_line;
  if (g[0] == g[2] && g[1] == g[3]) return false;

  const int n = std::clamp(opt_.workers, 1, 8);
  for (int i = 0; i < n; ++i) {
    auto w = std::make_unique<Worker>();
    // A file that fails to open ends Start with false; workers opened so far stay in workers_ but
    // have no threads.
    if (!w->file.Open_File(opt_.path) || !w->file.File_open()) return false;
    workers_.push_back(std::move(w));
  }
  const cls_AVI_handler& f = workers_.front()->file;
  if (f.Num_fields() < 1 || opt_.stream < 1 ||
      opt_.stream > std::max<int16_t>(1, f.Num_Video_streams()))
    return false;
  // Frame numbers of the display are 16-bit.
  const int32_t last = std::min(f.Num_fields(), 2 * 32767);
  first_ = std::clamp(opt_.from, 1, last);
  // A to of 0 or less means the last field; a to before first_ is raised to it, e.g. from 100 to
  // 50 gives count 1.
  const int32_t to = std::clamp(opt_.to > 0 ? opt_.to : last, first_, last);
  count_ = to - first_ + 1;
  // Field length falls back to 20 ms when the file reports none.
  field_ms_ = f.m_Field_ms() > 0 ? f.m_Field_ms() : 20;
  // Video pictures are timed by their own stamps, as KV fields are.
  stamped_ = f.Kind() == Capture_Kind::KV || f.Kind() == Capture_Kind::Video;
  first_frame_ = f.Select_Field_Of(first_).eff_frameno;
  last_frame_ = f.Select_Field_Of(to).eff_frameno;
  const int32_t current =
      opt_.current_field > 0 ? std::clamp(opt_.current_field, first_, to) : first_;
  // Decoding starts at the centre frame, so the part around the current field fills first.
  centre_frame_ = f.Select_Field_Of(current).eff_frameno;

  sampling_ = std::make_unique<Strip_Sampling>(
      Goal_Line_In_Stream(g, opt_.stream, opt_.halves, opt_.box_width), opt_.slice,
      opt_.boats_from_right);
  // Fields whose frame failed to decode are still marked done but keep these mid-grey bytes.
  pixels_.assign(static_cast<size_t>(Pixel_Bytes()), 128);
  times_.assign(static_cast<size_t>(count_), 0);
  state_ = std::make_unique<std::atomic<uint8_t>[]>(static_cast<size_t>(count_));
  for (int32_t i = 0; i < count_; ++i) state_[i].store(0, std::memory_order_relaxed);
  // The threads start last, after every buffer is sized, each capturing its own worker's pointer.
  for (auto& w : workers_) w->thread = std::thread([this, p = w.get()] { Run(*p); });
  return true;
}

int32_t Finish_Strip::Frame_Of_Unit(int64_t n) const {
  const int64_t reach = std::max(centre_frame_ - first_frame_, last_frame_ - centre_frame_);
  if (n > 2 * reach) return 0;
  // Units go 0, +1, -1, +2, -2 around the centre. With centre 50, first 45 and last 60, reach is
  // 10: unit 11 gives 56, unit 12 gives 44, which lies outside and returns -1, and unit 21 returns
  // 0, which ends the worker.
  const int64_t off = n == 0 ? 0 : ((n & 1) ? (n + 1) / 2 : -(n / 2));
  const int64_t frame = centre_frame_ + off;
  return frame < first_frame_ || frame > last_frame_ ? -1 : static_cast<int32_t>(frame);
}

void Finish_Strip::Run(Worker& w) {
  // Below the window's own thread, so field steps stay quick while it builds.
  setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
  cls_AVI_handler& file = w.file;
  const int32_t dw = file.Decode_width(), dh = file.Decode_height();
  w.frame.assign(static_cast<size_t>(Bgr24_Stride(dw)) * static_cast<size_t>(dh), 0);
  const Bgr24_View view{w.frame.data(), dw, dh, Bgr24_Stride(dw)};
  while (!cancel_.load(std::memory_order_relaxed)) {
    // fetch_add hands each unit to exactly one worker.
    const int32_t frame = Frame_Of_Unit(next_unit_.fetch_add(1));
    if (frame == 0) break;
    if (frame < 0) continue;
    bool decoded = false;
    file.Read_Frame(frame, opt_.stream);
    // Pixels are taken only when the file actually holds the requested frame and it decoded.
    if (file.Frame_in_store() == frame && file.Frame_address()) {
      const Source_Format& fmt = file.m_Source_format();
      const int32_t length =
          file.Frame_Length() > 0 ? file.Frame_Length() : static_cast<int32_t>(fmt.biSizeImage);
      // The frame length falls back to the format's image size when the file gives none.
      decoded =
          length > 0 && w.decoder.Decode(fmt.biCompression, fmt.biWidth, fmt.biHeight,
                                         file.Frame_address(), static_cast<size_t>(length), view);
    }
    // A progressive picture is its own field, taken whole.
    const bool whole = file.Progressive();
    // Interlaced frame f holds fields 2f - 1 and 2f, e.g. frame 10 holds fields 19 and 20; a
    // progressive frame f is field f.
    for (int32_t field = whole ? frame : 2 * frame - 1; field <= (whole ? frame : 2 * frame);
         ++field) {
      if (field < first_ || field > Last_Field()) continue;
      const Field_Selection sel = file.Select_Field_Of(field);
      file.Set_Draw_State(sel);
      const int32_t i = field - first_;
      uint8_t state = 1;
      // State 2 marks a known time stamp; a failing stamp read leaves state 1, and the time is
      // then worked out by Time_Of_Field.
      if (stamped_ && file.Field_Time_Known()) {
        try {
          times_[static_cast<size_t>(i)] = file.Multi_TimeStamp(1);
          state = 2;
        } catch (const Failure&) {
        }
      }
      if (decoded)
        Take_Field(w, field,
                   Field_Sampler(w.frame.data(), dw, dh,
                                 whole ? 0 : file.Field_Lines(sel.Field_To_Show), opt_.rotated));
      // The release store publishes the pixels and the time to readers that load the state with
      // acquire.
      state_[i].store(state, std::memory_order_release);
      done_.fetch_add(1, std::memory_order_acq_rel);
    }
    w.buffers.store(static_cast<int64_t>(w.frame.capacity() + file.Frame_buffer().capacity()),
                    std::memory_order_relaxed);
  }
}

void Finish_Strip::Take_Field(Worker& w, int32_t field, const Field_Sampler& s) {
  (void)w;
  const int k = opt_.slice, rows = Rows();
  // Each field holds slice columns of rows RGB triples, column after column; e.g. slice 3 and 100
  // rows give 900 bytes per field.
  uint8_t* out = pixels_.data() + static_cast<ptrdiff_t>(field - first_) * Field_Bytes();
  for (int j = 0; j < k; ++j)
    for (int r = 0; r < rows; ++r, out += 3) s.Sample(sampling_->Point(r, j), out);
}

bool Finish_Strip::Field_Ready(int32_t field) const {
  if (!state_ || field < first_ || field > Last_Field()) return false;
  return state_[field - first_].load(std::memory_order_acquire) != 0;
}

std::optional<int32_t> Finish_Strip::Field_Time(int32_t field) const {
  if (!state_ || field < first_ || field > Last_Field()) return std::nullopt;
  if (state_[field - first_].load(std::memory_order_acquire) != 2) return std::nullopt;
  return times_[static_cast<size_t>(field - first_)];
}

double Finish_Strip::Time_Of_Field(int32_t field) const {
  // For a stamped file without a known time, the nearest known field is used, earlier before later
  // at each distance, moved by field_ms per field: field 11 at 400 ms gives field 12 420 ms.
  // Otherwise the time is (field - 1) * field_ms.
  if (const auto t = Field_Time(field)) return *t;
  if (stamped_) {
    for (int32_t d = 1; d < count_; ++d) {
      if (const auto t = Field_Time(field - d)) return *t + static_cast<double>(d) * field_ms_;
      if (const auto t = Field_Time(field + d)) return *t - static_cast<double>(d) * field_ms_;
    }
  }
  return static_cast<double>(field - 1) * field_ms_;
}

double Finish_Strip::Time_At(double x) const {
  if (count_ < 1) return 0;
  const int k = opt_.slice;
  // x counts strip columns; e.g. slice 3 and x 7.5 give field index 2 with frac 0.5, and the last
  // field runs on to t0 + field_ms.
  const int32_t i = std::clamp(static_cast<int32_t>(std::floor(x / k)), 0, count_ - 1);
  const double frac = (x - static_cast<double>(i) * k) / k;
  const double t0 = Time_Of_Field(first_ + i);
  const double t1 = i + 1 < count_ ? Time_Of_Field(first_ + i + 1) : t0 + field_ms_;
  return t0 + frac * (t1 - t0);
}

double Finish_Strip::Column_At(double time_ms) const {
  if (count_ < 1) return 0;
  // Last field at or before the instant.
  int32_t lo = 0, hi = count_ - 1;
  // The binary search takes field times to rise with the field number.
  if (time_ms <= Time_Of_Field(first_)) return 0;
  while (lo < hi) {
    // The upper middle lets lo = mid always move on, so the loop ends.
    const int32_t mid = (lo + hi + 1) / 2;
    if (Time_Of_Field(first_ + mid) <= time_ms)
      lo = mid;
    else
      hi = mid - 1;
  }
  const double t0 = Time_Of_Field(first_ + lo);
  const double t1 = lo + 1 < count_ ? Time_Of_Field(first_ + lo + 1) : t0 + field_ms_;
  // frac is capped at 1 and is 0 when two fields share a time; e.g. slice 3, lo 4 and frac 0.5
  // give column 13.5.
  const double frac = t1 > t0 ? std::min(1.0, (time_ms - t0) / (t1 - t0)) : 0.0;
  return (lo + frac) * opt_.slice;
}

QImage Finish_Strip::Image(int32_t x0, int32_t x1) const {
  x0 = std::clamp(x0, 0, Columns());
  x1 = std::clamp(x1, x0, Columns());
  const int rows = Rows();
  if (x1 <= x0 || rows < 1) return {};
  QImage img(x1 - x0, rows, QImage::Format_RGB888);
  img.fill(QColor(128, 128, 128));
  const int k = opt_.slice;
  for (int32_t x = x0; x < x1; ++x) {
    const int32_t i = x / k;
    // Columns of fields not yet done stay grey.
    if (state_[i].load(std::memory_order_acquire) == 0) continue;
    // i * k + x % k equals x, so a column starts at x * rows * 3 bytes.
    const uint8_t* col = pixels_.data() + (static_cast<ptrdiff_t>(i) * k + x % k) * rows * 3;
    for (int r = 0; r < rows; ++r) std::memcpy(img.scanLine(r) + (x - x0) * 3, col + r * 3, 3);
  }
  return img;
}

int64_t Finish_Strip::Bytes_Held() const {
  int64_t n = static_cast<int64_t>(pixels_.capacity()) +
              static_cast<int64_t>(times_.capacity() * sizeof(int32_t)) +
              (state_ ? static_cast<int64_t>(count_) * sizeof(uint8_t) : 0);
  // Each worker's last reported buffer size is added, as seen at that moment.
  for (const auto& w : workers_) n += w->buffers.load(std::memory_order_relaxed);
  return n;
}

}  // namespace qm

namespace qm {

QImage Strip_Print_Picture(const Finish_Strip& strip, const std::vector<Strip_Lane>& lanes,
                           const std::vector<Strip_Mark>& marks, int zoom, int32_t correction_ms) {
  if (!strip.Started() || strip.Columns() == 0) return {};
  // The band above the strip gives each mark its own 18-pixel line for its label, at least one
  // line.
  const int label_w = 28, top = 18 * static_cast<int>(std::max<size_t>(1, marks.size())) + 4,
            scale_h = 26;
  const int sw = strip.Columns() * zoom, sh = strip.Rows();
  QImage out(label_w + sw + 8, top + sh + scale_h, QImage::Format_RGB888);
  out.fill(Qt::white);
  QPainter p(&out);
  p.drawImage(QRect(label_w, top, sw, sh), strip.Image(0, strip.Columns()));
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(12);
  p.setFont(font);
  p.setPen(Qt::black);
  for (const Strip_Lane& l : lanes)
    p.drawText(QRect(0, top + l.row - 8, label_w - 4, 16), Qt::AlignRight | Qt::AlignVCenter,
               QString::number(l.lane));
  // Time scale: ticks every 1/100 s where they stand apart, labels every 0.1 s.
  const double px_per_ms =
      static_cast<double>(zoom) * strip.Slice() / std::max(1, strip.Field_ms());
  // Minor ticks every 10 ms when they stand at least 3 px apart, else 50; labels every 100 ms when
  // at least 60 px apart, else 500. E.g. zoom 2, slice 3 and 20 ms fields give 0.3 px/ms, so minor
  // 10 and major 500.
  const int minor = px_per_ms * 10 >= 3 ? 10 : 50, major = px_per_ms * 100 >= 60 ? 100 : 500;
  // Ticks at round shown (corrected) times.
  const double t0 = strip.Time_At(0) - correction_ms,
               t1 = strip.Time_At(strip.Columns()) - correction_ms;
  const int y = top + sh;
  p.drawLine(label_w, y, label_w + sw, y);
  // The first tick is the smallest multiple of minor at or after t0.
  for (int64_t t = static_cast<int64_t>(std::ceil(t0 / minor)) * minor; t <= t1; t += minor) {
    const double x = label_w + strip.Column_At(static_cast<double>(t + correction_ms)) * zoom;
    const bool big = t % major == 0;
    p.drawLine(QPointF(x, y), QPointF(x, y + (big ? 7 : 3)));
    if (big)
      p.drawText(QRectF(x - 40, y + 8, 80, scale_h - 8), Qt::AlignHCenter | Qt::AlignTop,
                 Display_Mill_Time(t, true));
  }
  // Hairlines, each labelled in its own row above the strip.
  for (size_t i = 0; i < marks.size(); ++i) {
    const Strip_Mark& m = marks[i];
    // Flooring and adding 0.5 puts the 1-pixel line on a pixel centre so that it draws sharp.
    const double x = std::floor(label_w + strip.Column_At(m.time_ms) * zoom) + 0.5;
    p.setPen(QPen(QColor(220, 0, 0), 1));
    p.drawLine(QPointF(x, 18.0 * static_cast<double>(i) + 14), QPointF(x, y));
    p.drawText(QPointF(x + 3, 18.0 * static_cast<double>(i) + 13),
               QStringLiteral("%1. lane %2  %3")
                   .arg(m.place)
                   .arg(m.lane)
                   .arg(m.time_text.isEmpty() ? Display_Mill_Time(m.time_ms, true) : m.time_text));
  }
  return out;
}

QImage Finish_Strip_Around(Strip_Options view, const std::vector<Timed_Mark>& marks,
                           const Lane_markers& markers, int markers_drawn, int32_t field_ms,
                           int32_t correction_ms) {
  std::vector<Strip_Mark> shown;
  int32_t lo = 0, hi = 0;
  for (const Timed_Mark& m : marks) {
    if (m.goal_field <= 0) continue;
    shown.push_back(m.mark);
    lo = lo == 0 ? m.goal_field : std::min(lo, m.goal_field);
    hi = std::max(hi, m.goal_field);
  }
  if (shown.empty()) return {};
  // The margin is 250 ms expressed in fields, at least 1; with 20 ms fields that is 12 fields on
  // each side.
  const int32_t margin = std::max(1, 250 / std::max(1, field_ms));
  view.from = std::max(1, lo - margin);
  view.to = hi + margin;
  // Decoding starts at the earliest finish.
  view.current_field = lo;
  view.slice = 3;
  Finish_Strip strip;
  if (!strip.Start(view)) return {};
  // Waiting for every worker leaves the strip complete before it is printed.
  strip.Wait();
  if (strip.Columns() == 0) return {};
  const std::vector<Strip_Lane> lanes =
      Strip_Lanes(*strip.Sampling(),
                  Goal_Line_In_Stream(view.goal_line, view.stream, view.halves, view.box_width),
                  markers, markers_drawn, view.stream, view.halves, view.box_width);
  // Wider than high on paper: columns widened to half again the strip's height.
  const int zoom = std::max(2, (3 * strip.Rows() / 2 + strip.Columns() - 1) / strip.Columns());
  return Strip_Print_Picture(strip, lanes, shown, zoom, correction_ms);
}

}  // namespace qm
