#pragma once
// The finish strip: the goal line against time, as a line-scan camera sees a
// finish. For every field of one stream the pixels along the goal line (or a
// slice of k columns from the line back to k - 1 pixels before it) become
// columns, placed left to right in field order, each with its field's time.
//
// Sampling: the line runs from (x1, y1) to (x2, y2) in the stream's shown
// picture, pixel i covering [i, i + 1), so a line at x = 430 lies on the
// border between pixels 429 and 430. Row r of the strip is the point
// (r + 0.5) pixel steps along the line; slice column j lies j pixels from the
// line on the side the boats come from. Every point is read bilinearly from
// the four nearest pixel centres of the field at full height (the field's
// own lines, the others the mean of their neighbours, as the field display
// makes them), turned as the rotated view turns it.
//
// The strip is built in the background by worker threads, each with its own
// capture-file object and decoder, one frame (both fields) at a time, the
// frames around a chosen field first. Memory: one block of column pixels and
// one time stamp per field, plus a constant per worker.

#include "capture_file/avi_handler.h"

#include <QImage>
#include <QPointF>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace qm {

class Lane_markers;

// The goal line in one stream's own shown picture.
struct Strip_Line {
  QPointF p1, p2;
};

// The main window's goal line (picture-box coordinates) in stream `stream`'s
// own picture: the same place, except that a rotated two-stream box shows
// each stream squeezed into half its width.
Strip_Line Goal_Line_In_Stream(const std::array<int16_t, 4>& goal, int16_t stream, bool halves,
                               int32_t box_width);

// Sample points of the strip along a line.
struct Strip_Sampling {
  Strip_Sampling(const Strip_Line& line, int slice, bool boats_from_right);
  int rows = 0;
  int slice = 1;
  QPointF origin;  // the line's first point
  QPointF step;    // one row along the line
  QPointF back;    // one pixel towards the side the boats come from
  QPointF Point(int row, int column) const { return origin + step * (row + 0.5) + back * column; }
  // The strip row nearest to a picture point's place along the line.
  int Row_Of(QPointF p) const;
};

// One lane's band across the strip (rows y0 .. y1 - 1); `row` is where the
// marker's row (its centre, the place the operator put on the lane) meets
// the goal line.
struct Strip_Lane {
  int lane = 0;
  int row = 0;
  int y0 = 0, y1 = 0;
};
std::vector<Strip_Lane> Strip_Lanes(const Strip_Sampling& sampling, const Strip_Line& line,
                                    const Lane_markers& markers, int count, int16_t stream,
                                    bool halves, int32_t box_width);

// A field picture as it sits in a decoded interlaced frame: reads the shown
// picture's pixels straight from the frame (bottom-up BGR), so no full
// field or turned copy is made.
class Field_Sampler {
 public:
  // field 1: the odd lines, 2: the even lines, 0: every line (a progressive picture).
  Field_Sampler(const uint8_t* frame, int32_t width, int32_t height, int field, bool rotated);
  int32_t Shown_Width() const { return rotated_ ? height_ : width_; }
  int32_t Shown_Height() const { return rotated_ ? width_ : height_; }
  // Pixel (x, y) of the shown picture as R, G, B; clamped to the picture.
  void Pixel(int32_t x, int32_t y, uint8_t rgb[3]) const;
  // Bilinear between pixel centres at the continuous point p.
  void Sample(QPointF p, uint8_t rgb[3]) const;

 private:
  const uint8_t* frame_;
  int32_t width_, height_, stride_;
  int kept_;
  bool rotated_;
};

struct Strip_Options {
  QString path;
  int16_t stream = 1;
  int32_t from = 1;  // first field; clamped into the file
  int32_t to = 0;    // last field; 0: the file's last
  int slice = 1;     // 1 .. 8 columns a field
  bool boats_from_right = false;
  bool rotated = false;
  // Two streams side by side in the rotated box (goal line and markers then
  // lie in half the box's width).
  bool halves = false;
  int32_t box_width = 720;
  std::array<int16_t, 4> goal_line{};
  int32_t current_field = 0;  // built first; 0: the first field
  int workers = 2;
};

class Finish_Strip {
 public:
  static constexpr int Max_Slice = 8;

  Finish_Strip();
  ~Finish_Strip();  // cancels and waits
  Finish_Strip(const Finish_Strip&) = delete;
  Finish_Strip& operator=(const Finish_Strip&) = delete;

  // Opens the file for every worker (on the calling thread, so a failure is
  // reported as usual) and starts building. False when nothing can be built:
  // no file, no goal line, a slice outside 1..8.
  bool Start(const Strip_Options& options);
  // Stops the workers after the frame they are on and waits for them.
  void Cancel();
  // Waits until every column is built (or the build was cancelled).
  void Wait();

  bool Started() const { return state_ != nullptr; }
  bool Finished() const;
  int32_t First_Field() const { return first_; }
  int32_t Last_Field() const { return first_ + count_ - 1; }
  int32_t Field_Count() const { return count_; }
  int32_t Fields_Done() const { return done_.load(std::memory_order_acquire); }
  int Slice() const { return opt_.slice; }
  int Rows() const { return sampling_ ? sampling_->rows : 0; }
  int32_t Columns() const { return count_ * opt_.slice; }
  const Strip_Options& Options() const { return opt_; }
  const Strip_Sampling* Sampling() const { return sampling_.get(); }
  int32_t Field_ms() const { return field_ms_; }

  bool Field_Ready(int32_t field) const;
  // The field's own time from the heat start (Multi_TimeStamp); nullopt
  // while not built or when the file gives fields no time of their own.
  std::optional<int32_t> Field_Time(int32_t field) const;
  // A time for any field: its own, else estimated from the nearest field
  // that has one, a field period away per field.
  double Time_Of_Field(int32_t field) const;
  int32_t Field_Of_Column(int32_t x) const { return first_ + x / opt_.slice; }
  int32_t Column_Of_Field(int32_t field) const { return (field - first_) * opt_.slice; }
  // Time at a (fractional) column position: slice columns lie between their
  // field's time and the next field's; times are where the stamps put them.
  double Time_At(double x) const;
  // The column position of an instant (fields in order of their times).
  double Column_At(double time_ms) const;

  // The columns x0 .. x1 - 1 as a picture (rows high); columns not yet built
  // are mid grey.
  QImage Image(int32_t x0, int32_t x1) const;

  // Bytes held by the strip now: column pixels, time stamps and the workers'
  // buffers (capture-file frame buffers and decode buffers), as allocated.
  int64_t Bytes_Held() const;
  int64_t Pixel_Bytes() const { return static_cast<int64_t>(count_) * Field_Bytes(); }
  int64_t Stamp_Bytes() const { return static_cast<int64_t>(count_) * Stamp_Size; }

 private:
  static constexpr int64_t Stamp_Size = sizeof(int32_t) + sizeof(uint8_t);
  struct Worker;
  int64_t Field_Bytes() const { return static_cast<int64_t>(opt_.slice) * Rows() * 3; }
  void Run(Worker& w);
  // Frame of the n-th unit of work (frames nearest the current one first);
  // 0 when n lies past every frame.
  int32_t Frame_Of_Unit(int64_t n) const;
  void Take_Field(Worker& w, int32_t field, const Field_Sampler& s);

  Strip_Options opt_;
  std::unique_ptr<Strip_Sampling> sampling_;
  int32_t first_ = 1, count_ = 0, field_ms_ = 20;
  int32_t first_frame_ = 0, last_frame_ = 0, centre_frame_ = 0;
  bool stamped_ = false;
  std::vector<uint8_t> pixels_;
  std::vector<int32_t> times_;
  // Per field: 0 not built, 1 built without a time, 2 built with a time.
  std::unique_ptr<std::atomic<uint8_t>[]> state_;
  std::atomic<int64_t> next_unit_{0};
  std::atomic<int32_t> done_{0};
  std::atomic<bool> cancel_{false};
  std::vector<std::unique_ptr<Worker>> workers_;
};

// One timed lane for the printed strip.
struct Strip_Mark {
  int place = 0;
  int lane = 0;
  int32_t time_ms = 0;
  // The time written beside the hairline (the results window's text); empty:
  // time_ms as it stands.
  QString time_text;
};
// The built strip as the printed page shows it: the columns at `zoom`
// pixels each, a time scale in 1/100 s below, lane labels at the left and a
// hairline per mark labelled with place, lane and time. The scale reads
// times less `correction_ms`, as the corrected results do.
QImage Strip_Print_Picture(const Finish_Strip& strip, const std::vector<Strip_Lane>& lanes,
                           const std::vector<Strip_Mark>& marks, int zoom = 2,
                           int32_t correction_ms = 0);

// A timed lane and the field it finished on.
struct Timed_Mark {
  Strip_Mark mark;
  int32_t goal_field = 0;
};
// The strip of the view `view` around the finish: from a quarter of a second
// before the first mark's field to a quarter after the last, three columns a
// field, columns widened until the picture is half again as wide as high,
// with lane labels, time scale and the marks' hairlines. Null when there is
// no mark or no strip can be built.
QImage Finish_Strip_Around(Strip_Options view, const std::vector<Timed_Mark>& marks,
                           const Lane_markers& markers, int markers_drawn, int32_t field_ms,
                           int32_t correction_ms = 0);

}  // namespace qm
