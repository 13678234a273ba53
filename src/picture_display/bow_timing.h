#pragma once
// One-click timing of the bow. The operator marks the bow of a boat near the
// goal line in one field; the patch around the mark is found again in the
// neighbouring fields of the same stream (normalised cross-correlation,
// sub-pixel peak), the bow's signed distance to the goal line is measured in
// each, and a least-squares fit of distance against field time (a straight
// line, or a second-order curve where the line fits poorly) gives the
// instant the bow meets the line, to the millisecond. The fallback takes two
// marks, the last field before and the first after the crossing, and
// interpolates linearly between them.
//
// Coordinates are those of the shown picture (pixel i spans [i, i + 1)), as
// the field display and `qmtool render` draw it. Nothing here knows a widget.

#include "capture_file/lane_working.h"

#include <QImage>
#include <QPointF>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace qm {

class cls_AVI_handler;
class Field_Renderer;
class Lane_markers;
class Picture_Surface;

// The goal line through two picture points.
struct Bow_Line {
  QPointF a, b;
  bool Valid() const { return a != b; }
  // Signed distance of p, perpendicular to the line.
  double Distance(QPointF p) const;
  // Position of p along the line (from a, in pixels).
  double Along(QPointF p) const;
};

// Fields as the picture shows them.
class Bow_Field_Source {
 public:
  virtual ~Bow_Field_Source() = default;
  // The shown picture of `field` (valid until the next call) and its time
  // in ms from the heat start; null when the field or its time is not in
  // the file.
  virtual const QImage* Field(int32_t field, int32_t& time_ms) = 0;
  virtual int32_t Num_fields() const = 0;
};

// Fields through a capture-file object and field renderer of its own, so the
// file on show stays on its field: full height, turned as shown, the given
// stream painted onto a picture of the shown size.
class Capture_Field_Source : public Bow_Field_Source {
 public:
  Capture_Field_Source(const QString& path, int16_t stream, bool rotate, int32_t width,
                       int32_t height);
  ~Capture_Field_Source() override;
  bool Opened() const;
  const QImage* Field(int32_t field, int32_t& time_ms) override;
  int32_t Num_fields() const override;

 private:
  std::unique_ptr<cls_AVI_handler> file_;
  std::unique_ptr<Field_Renderer> renderer_;
  std::unique_ptr<Picture_Surface> box_;
  int16_t stream_;
  bool rotate_;
};

// A proposed lane time with its working, or why there is none.
struct Bow_Proposal {
  std::optional<Lane_Working> working;
  QString failure;  // the operator's message when there is no working
  // The first tracked field at or after the crossing (the lane's goal field).
  int32_t goal_field = 0;
  bool Ok() const { return working.has_value(); }
};

// The lane's band along the goal line: half-way to the neighbouring lanes'
// markers (the whole line when the lane is alone); empty when the lane has
// no marker.
std::optional<std::pair<double, double>> Lane_Band(const Lane_markers& markers, int lane,
                                                   const Bow_Line& line);

// Tracks the bow marked at `mark` in `field` and fits its crossing. Uses at
// least 3 fields before and 3 after the crossing, all within the band.
Bow_Proposal Track_Bow(Bow_Field_Source& source, int32_t field, QPointF mark, const Bow_Line& line,
                       std::pair<double, double> band);

// The manual fallback: the bow marked in the last field before and the first
// after the crossing.
struct Bow_Mark {
  int32_t field = 0;
  int32_t time_ms = 0;
  QPointF point;
};
Bow_Proposal Bow_Between(const Bow_Mark& before, const Bow_Mark& after, const Bow_Line& line);

}  // namespace qm
