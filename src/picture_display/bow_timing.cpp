/*
 * Finds when a boat's bow crosses the goal line in the capture file's pictures. Track_Bow takes a
 * mark in one field and follows the picture around it forward and backward by normalised
 * cross-correlation, recording each field's time and signed distance from the line. It then fits a
 * line, or a curve when that fits clearly better, to the nearest fields on each side of the
 * crossing, corrects the fitted points to the hull's leading edge, and solves for the moment of
 * crossing. Bow_Between interpolates between two manual marks instead. Capture_Field_Source
 * supplies fields from its own capture-file object, and Lane_Band limits the tracking to one lane.
 */
#include "picture_display/bow_timing.h"

#include "capture_file/avi_handler.h"
#include "picture_display/field_render.h"
#include "picture_display/picture_surface.h"
#include "race_timing/lane.h"
#include "race_timing/race_session.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace qm {

// Signed perpendicular distance from the line through a and b. Example: with a = (0,0), b = (0,10)
// and p = (3,4), the result is (3·10 − 4·0)/10 = 3.
double Bow_Line::Distance(QPointF p) const {
  const QPointF d = b - a;
  const double len = std::hypot(d.x(), d.y());
  return ((p.x() - a.x()) * d.y() - (p.y() - a.y()) * d.x()) / len;
}

// Position of p's projection along the line, measured from a. For the same example it is (0 +
// 4·10)/10 = 4.
double Bow_Line::Along(QPointF p) const {
  const QPointF d = b - a;
  const double len = std::hypot(d.x(), d.y());
  return ((p.x() - a.x()) * d.x() + (p.y() - a.y()) * d.y()) / len;
}

// --- Fields through a capture-file object of its own -----------------------

Capture_Field_Source::Capture_Field_Source(const QString& path, int16_t stream, bool rotate,
                                           int32_t width, int32_t height)
    : file_(std::make_unique<cls_AVI_handler>()), stream_(stream), rotate_(rotate) {
  // One slice thread: the tracker reads a dozen fields and must not take
  // the cores from the window.
  renderer_ = std::make_unique<Field_Renderer>(*file_, 1);
  box_ = std::make_unique<Picture_Surface>(width, height);
  file_->Open_File(path);
}

Capture_Field_Source::~Capture_Field_Source() {
  if (file_->File_open()) file_->Close_File();
}

bool Capture_Field_Source::Opened() const {
  return file_->File_open();
}

int32_t Capture_Field_Source::Num_fields() const {
  return file_->Num_fields();
}

const QImage* Capture_Field_Source::Field(int32_t field, int32_t& time_ms) {
  if (!Opened() || field < 1 || field > file_->Num_fields()) return nullptr;
  // Renders into the one surface, so the returned image is overwritten by the next call.
  renderer_->Draw_field_3(field, *box_, 0, stream_, rotate_);
  // If the renderer did not land on the field asked for, or the file has no time for it, nothing
  // is returned and the caller skips the field.
  if (renderer_->m_Last_Field() != field || !file_->Field_Time_Known()) return nullptr;
  time_ms = file_->Multi_TimeStamp(Race_Session::Active_Heat);
  return &box_->Image();
}

// --- Lane band ---------------------------------------------------------------

std::optional<std::pair<double, double>> Lane_Band(const Lane_markers& markers, int lane,
                                                   const Bow_Line& line) {
  const Cls_lane* own = markers.By_Lane_number(lane);
  if (!own || !line.Valid()) return std::nullopt;
  // Lanes are ordered by their markers' positions projected onto the goal line.
  const double s = line.Along(QPointF(own->X(), own->Y()));
  double below = -1e9, above = 1e9;  // nearest neighbours on either side
  for (const Cls_lane& m : markers) {
    if (m.Lane_number() == lane) continue;
    const double o = line.Along(QPointF(m.X(), m.Y()));
    // A marker at exactly the same position counts as neither neighbour.
    if (o < s) below = std::max(below, o);
    if (o > s) above = std::min(above, o);
  }
  const bool has_below = below > -1e9, has_above = above < 1e9;
  // With no other lanes the band is effectively unbounded.
  if (!has_below && !has_above) return std::pair{-1e9, 1e9};
  // Each edge lies halfway to the neighbour, and a missing side mirrors the other. Example: s =
  // 100, below = 60, above = 160 gives (80, 130); with only below = 60 the band is (80, 120).
  const double half_lo = has_below ? (s - below) / 2 : (above - s) / 2;
  const double half_hi = has_above ? (above - s) / 2 : (s - below) / 2;
  return std::pair{s - half_lo, s + half_hi};
}

namespace {

// Brightness of a patch of the picture, outside it -1.
struct Gray {
  int x0 = 0, y0 = 0, w = 0, h = 0;
  std::vector<float> v;
  float At(int x, int y) const {
    x -= x0;
    y -= y0;
    // Brightness is never negative, so −1 can safely mark outside.
    if (x < 0 || y < 0 || x >= w || y >= h) return -1;
    return v[static_cast<size_t>(y * w + x)];
  }
  bool Inside(int x, int y) const { return x >= x0 && y >= y0 && x < x0 + w && y < y0 + h; }
  // Bilinear between pixel centres; -1 outside.
  double Sample(double x, double y) const {
    // Pixel centres lie at half-integer coordinates, so 0.5 is subtracted before finding the four
    // neighbours.
    const double fx = x - 0.5, fy = y - 0.5;
    const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    if (!Inside(ix, iy) || !Inside(ix + 1, iy + 1)) return -1;
    const double ax = fx - ix, ay = fy - iy;
    return (1 - ay) * ((1 - ax) * At(ix, iy) + ax * At(ix + 1, iy)) +
           ay * ((1 - ax) * At(ix, iy + 1) + ax * At(ix + 1, iy + 1));
  }
};

Gray Cut(const QImage& img, int x0, int y0, int w, int h) {
  Gray g;
  // The requested rectangle is clipped to the picture, so the patch can be smaller than asked, or
  // empty.
  g.x0 = std::max(0, x0);
  g.y0 = std::max(0, y0);
  g.w = std::max(0, std::min(img.width(), x0 + w) - g.x0);
  g.h = std::max(0, std::min(img.height(), y0 + h) - g.y0);
  g.v.resize(static_cast<size_t>(g.w) * static_cast<size_t>(g.h));
  const bool bgr = img.format() == QImage::Format_BGR888;
  for (int y = 0; y < g.h; ++y) {
    const uchar* row = img.constScanLine(g.y0 + y);
    for (int x = 0; x < g.w; ++x) {
      float l;
      if (bgr) {
        const uchar* p = row + 3 * (g.x0 + x);
        // 3-byte BGR rows are read directly: byte 0 is blue, byte 2 is red. Other formats go
        // through pixel() with the same weights.
        l = 0.114f * p[0] + 0.587f * p[1] + 0.299f * p[2];
      } else {
        const QRgb c = img.pixel(g.x0 + x, g.y0 + y);
        l = 0.299f * qRed(c) + 0.587f * qGreen(c) + 0.114f * qBlue(c);
      }
      g.v[static_cast<size_t>(y * g.w + x)] = l;
    }
  }
  return g;
}

// The template: brightness around the mark's pixel.
constexpr int Half_W = 10, Half_H = 6;
constexpr double Min_Score = 0.6;
constexpr int Max_Reach = 12;  // fields tracked each way at most
constexpr int Fit_Side = 4;    // fields used each side of the crossing

struct Patch {
  std::vector<double> v;  // zero mean
  double norm = 0;
};

std::optional<Patch> Template_At(const Gray& g, int cx, int cy) {
  Patch p;
  double sum = 0;
  for (int y = cy - Half_H; y <= cy + Half_H; ++y)
    for (int x = cx - Half_W; x <= cx + Half_W; ++x) {
      const float l = g.At(x, y);
      // Any pixel outside the cut patch rejects the template.
      if (l < 0) return std::nullopt;
      p.v.push_back(l);
      sum += l;
    }
  const double mean = sum / static_cast<double>(p.v.size());
  for (double& l : p.v) {
    l -= mean;
    p.norm += l * l;
  }
  // A flat patch has no structure to follow, and its norm would make the score divide by zero.
  if (p.norm < 1e-6) return std::nullopt;
  p.norm = std::sqrt(p.norm);
  return p;
}

// Normalised cross-correlation of the template with the patch at (cx, cy).
double Score(const Gray& g, const Patch& t, int cx, int cy) {
  double sum = 0, sum2 = 0, cross = 0;
  size_t i = 0;
  for (int y = cy - Half_H; y <= cy + Half_H; ++y)
    for (int x = cx - Half_W; x <= cx + Half_W; ++x, ++i) {
      const float l = g.At(x, y);
      if (l < 0) return -1;
      sum += l;
      sum2 += double{l} * l;
      // The template has zero mean, so this equals the sum of products with the patch's own
      // mean-removed values, and the result lies between −1 and 1.
      cross += t.v[i] * l;
    }
  const double n = static_cast<double>(t.v.size());
  const double var = sum2 - sum * sum / n;
  // A flat candidate, or one reaching past the patch, scores −1, below any real match.
  if (var < 1e-6) return -1;
  return cross / (t.norm * std::sqrt(var));
}

// Vertex offset of a parabola through (-1, a), (0, b), (1, c), within +-0.5.
double Vertex(double a, double b, double c) {
  const double den = a - 2 * b + c;
  if (std::abs(den) < 1e-12) return 0;
  // Example: scores a = 0.8, b = 1.0, c = 0.9 give den = −0.3 and offset 0.5·(−0.1)/(−0.3) ≈ 0.17,
  // a shift toward the higher neighbour.
  return std::clamp(0.5 * (a - c) / den, -0.5, 0.5);
}

struct Match {
  QPointF shift;  // from the mark's pixel
  double score = -1;
};

// Best match of the template in `img` within +-rx, +-ry pixels of
// (cx + px, cy + py), with its sub-pixel peak.
Match Find(const QImage& img, const Patch& t, int cx, int cy, int px, int py, int rx, int ry) {
  const int gx = cx + px, gy = cy + py;
  // The cut covers the search range, plus the template's half-size, plus one pixel for the
  // neighbour scores used by the sub-pixel step. With rx = 4 it is 2·(4 + 10 + 1) + 1 = 31 pixels
  // wide.
  const Gray g = Cut(img, gx - rx - Half_W - 1, gy - ry - Half_H - 1, 2 * (rx + Half_W + 1) + 1,
                     2 * (ry + Half_H + 1) + 1);
  Match best;
  int bx = 0, by = 0;
  for (int dy = -ry; dy <= ry; ++dy)
    for (int dx = -rx; dx <= rx; ++dx) {
      const double s = Score(g, t, gx + dx, gy + dy);
      if (s > best.score) {
        best.score = s;
        bx = dx;
        by = dy;
      }
    }
  // With no valid score the match keeps its −1 score and a zero shift, and the caller treats it as
  // lost.
  if (best.score < 0) return best;
  const double s0 = best.score;
  const double sx =
      Vertex(Score(g, t, gx + bx - 1, gy + by), s0, Score(g, t, gx + bx + 1, gy + by));
  const double sy =
      Vertex(Score(g, t, gx + bx, gy + by - 1), s0, Score(g, t, gx + bx, gy + by + 1));
  best.shift = QPointF(px + bx + sx, py + by + sy);
  return best;
}

// The bow's leading edge near the mark: along the direction of travel, on
// the rows across it within a few pixels of the mark, the furthest point
// where the brightness passes half-way between water and hull. The shift
// from the mark, none when no edge stands out.
std::optional<QPointF> Leading_Edge(const Gray& g, QPointF mark, QPointF travel, QPointF across) {
  struct Edge {
    double t = 0, strength = 0;
    double u = 0;
  };
  std::vector<Edge> rows;
  constexpr double Step = 0.25;
  constexpr int Reach = 7;
  for (int u = -4; u <= 4; ++u) {
    std::vector<double> prof;
    // Each row's profile has 57 samples, at quarter-pixel steps from −7 to +7 along the travel
    // direction.
    for (double t = -Reach; t <= Reach + 1e-9; t += Step) {
      const QPointF p = mark + across * u + travel * t;
      prof.push_back(g.Sample(p.x(), p.y()));
    }
    // A row that leaves the patch anywhere is skipped entirely.
    if (std::any_of(prof.begin(), prof.end(), [](double l) { return l < 0; })) continue;
    // Steepest change over one pixel.
    const int span = static_cast<int>(1 / Step);
    int k_best = -1;
    double d_best = 0;
    for (int k = 0; k + span < static_cast<int>(prof.size()); ++k) {
      const double d = std::abs(prof[static_cast<size_t>(k + span)] - prof[static_cast<size_t>(k)]);
      if (d > d_best) {
        d_best = d;
        k_best = k;
      }
    }
    if (k_best < 0) continue;
    const int n = static_cast<int>(prof.size());
    // Water and hull levels are read 3 pixels before and 4 pixels after the steepest step, clamped
    // to the profile's ends.
    const double lo = prof[static_cast<size_t>(std::max(0, k_best - 3 * span))];
    const double hi = prof[static_cast<size_t>(std::min(n - 1, k_best + 4 * span))];
    const double half = (lo + hi) / 2;
    for (int k = std::max(0, k_best - span); k + 1 < n && k <= k_best + 2 * span; ++k) {
      const double a = prof[static_cast<size_t>(k)] - half,
                   b = prof[static_cast<size_t>(k + 1)] - half;
      if ((a <= 0 && b > 0) || (a >= 0 && b < 0)) {
        // The crossing of the half level is interpolated linearly between the two samples and
        // turned back into pixels along travel; the strength is the contrast of the row.
        rows.push_back({-Reach + Step * (k + a / (a - b)), std::abs(hi - lo), double(u)});
        break;
      }
    }
  }
  double strongest = 0;
  for (const Edge& e : rows) strongest = std::max(strongest, e.strength);
  // Below 25 brightness levels of contrast, no edge is trusted.
  if (strongest < 25) return std::nullopt;
  const Edge* tip = nullptr;
  for (const Edge& e : rows)
    if (e.strength >= 0.5 * strongest && (!tip || e.t > tip->t)) tip = &e;
  return across * tip->u + travel * tip->t;
}

struct Sample {
  int32_t field;
  int32_t time;
  QPointF pos;
  double d;
};

struct Fit {
  double a = 0, b = 0, c = 0;  // d = a + b t + c t^2, t from the mark's time
  int order = 1;
  double rms = 0;
  double Value(double t) const { return a + b * t + c * t * t; }
};

// Least squares by the normal equations (small, well-scaled systems).
std::optional<Fit> Fit_Poly(const std::vector<Sample>& s, int32_t t0, int order) {
  const int n = order + 1;
  double m[3][4] = {};
  for (const Sample& p : s) {
    // Times are scaled to 20 ms units, and b and c are scaled back afterwards, so the fit works in
    // milliseconds from t0.
    const double t = (p.time - t0) / 20.0;  // field steps keep the system well scaled
    const double pw[3] = {1, t, t * t};
    for (int r = 0; r < n; ++r) {
      for (int c = 0; c < n; ++c) m[r][c] += pw[r] * pw[c];
      m[r][n] += pw[r] * p.d;
    }
  }
  // Gauss–Jordan elimination with partial pivoting clears each column from every other row, so
  // each unknown ends up as its row's last entry divided by its diagonal.
  for (int col = 0; col < n; ++col) {
    int piv = col;
    for (int r = col + 1; r < n; ++r)
      if (std::abs(m[r][col]) > std::abs(m[piv][col])) piv = r;
    // A singular system, such as a line fit to samples that share one time, gives no fit.
    if (std::abs(m[piv][col]) < 1e-12) return std::nullopt;
    std::swap(m[piv], m[col]);
    for (int r = 0; r < n; ++r) {
      if (r == col) continue;
      const double f = m[r][col] / m[col][col];
      for (int c = col; c <= n; ++c) m[r][c] -= f * m[col][c];
    }
  }
  Fit f;
  f.order = order;
  f.a = m[0][n] / m[0][0];
  f.b = m[1][n] / m[1][1] / 20.0;
  if (order == 2) f.c = m[2][n] / m[2][2] / 400.0;
  double ss = 0;
  for (const Sample& p : s) {
    const double e = p.d - f.Value(p.time - t0);
    ss += e * e;
  }
  // Residual is the root mean square distance error in pixels.
  f.rms = std::sqrt(ss / static_cast<double>(s.size()));
  return f;
}

// The instant the fit meets the line, near `guess`.
std::optional<double> Root(const Fit& f, double guess) {
  if (f.order == 1 || std::abs(f.c) < 1e-12) {
    if (std::abs(f.b) < 1e-6) return std::nullopt;
    // For a straight line the crossing is at t = −a/b ms from the mark's time.
    return -f.a / f.b;
  }
  const double disc = f.b * f.b - 4 * f.c * f.a;
  if (disc < 0) return std::nullopt;
  const double r1 = (-f.b + std::sqrt(disc)) / (2 * f.c), r2 = (-f.b - std::sqrt(disc)) / (2 * f.c);
  // For a curve with two real roots, the one nearer the guess is returned.
  return std::abs(r1 - guess) < std::abs(r2 - guess) ? r1 : r2;
}

const QString Too_Few = QStringLiteral(
    "Too few fields around the crossing to track the bow (3 before and 3 after are needed).");
const QString Never_Meets = QStringLiteral("The bow's track never meets the goal line.");

}  // namespace

Bow_Proposal Track_Bow(Bow_Field_Source& source, int32_t field, QPointF mark, const Bow_Line& line,
                       std::pair<double, double> band) {
  Bow_Proposal out;
  if (!line.Valid()) {
    out.failure = QStringLiteral("The file has no goal line.");
    return out;
  }
  const double along = line.Along(mark);
  // The mark must lie inside the lane's band along the line.
  if (along < band.first || along > band.second) {
    out.failure = QStringLiteral("The mark is not in the lane's band.");
    return out;
  }
  int32_t t_mark = 0;
  const QImage* first = source.Field(field, t_mark);
  if (!first) {
    out.failure = QStringLiteral("Field %1 has no picture or no time in the file.").arg(field);
    return out;
  }
  const int cx = static_cast<int>(std::floor(mark.x())),
            cy = static_cast<int>(std::floor(mark.y()));
  // The 49 × 49 cut around the mark is also reused later for the leading-edge search.
  const Gray around = Cut(*first, cx - 24, cy - 24, 49, 49);
  const std::optional<Patch> tpl = Template_At(around, cx, cy);
  if (!tpl) {
    out.failure =
        QStringLiteral("The mark is too close to the picture's edge or on a plain patch.");
    return out;
  }
  // Travel is across the line: search wide that way, narrow along it.
  const QPointF dir =
      (line.b - line.a) / std::hypot(line.b.x() - line.a.x(), line.b.y() - line.a.y());
  // If the goal line runs mostly up and down, travel is mostly sideways, so the wide search radius
  // goes on x.
  const bool line_upright = std::abs(dir.y()) >= std::abs(dir.x());

  std::map<int32_t, Sample> samples;
  // The marked field is the first sample, with its signed distance from the line.
  samples[field] = {field, t_mark, mark, line.Distance(mark)};
  struct Way {
    int step = 1;
    int32_t next = 0;
    QPointF last{0, 0};
    std::optional<QPointF> speed;  // shift per field
    bool ended = false;
  };
  Way ways[2];
  ways[0].step = -1;
  ways[0].next = field - 1;
  ways[1].step = +1;
  ways[1].next = field + 1;
  QString lost;
  auto advance = [&](Way& w) {
    while (!w.ended) {
      // A direction stops more than Max_Reach (12) fields from the mark, or at either end of the
      // file.
      if (std::abs(w.next - field) > Max_Reach || w.next < 1 || w.next > source.Num_fields()) {
        w.ended = true;
        return;
      }
      const int32_t f = w.next;
      w.next += w.step;
      int32_t t = 0;
      const QImage* img = source.Field(f, t);
      if (!img) continue;  // a field without its time adds nothing
      const QPointF guess = w.last + w.speed.value_or(QPointF(0, 0));
      // Until a speed is known the search is 16 pixels along travel and 4 across; after that, 4
      // and 2 around the predicted spot.
      const int r_travel = w.speed ? 4 : 16, r_across = w.speed ? 2 : 4;
      const Match m = Find(*img, *tpl, cx, cy, static_cast<int>(std::lround(guess.x())),
                           static_cast<int>(std::lround(guess.y())),
                           line_upright ? r_travel : r_across, line_upright ? r_across : r_travel);
      const QPointF p = mark + m.shift;
      const double s = line.Along(p);
      // A weak match or a position outside the band ends this direction; lost keeps the most
      // recent such message.
      if (m.score < Min_Score || s < band.first || s > band.second) {
        w.ended = true;
        lost = QStringLiteral("The bow was not found in field %1.").arg(f);
        return;
      }
      // Speed is the change in shift since the last accepted field, used to predict the next one.
      w.speed = m.shift - w.last;
      w.last = m.shift;
      samples[f] = {f, t, p, line.Distance(p)};
      return;
    }
  };
  // Up to three fields each way to start with, giving at most seven samples.
  for (int i = 0; i < 3; ++i) {
    advance(ways[0]);
    advance(ways[1]);
  }

  // Widen until the crossing has enough fields on either side.
  std::optional<Fit> fit;
  double crossing = 0;
  // Each pass adds at most one sample per direction or ends that direction, so the loop ends
  // either with Fit_Side samples on each side of the crossing or with nothing left to track.
  for (;;) {
    std::vector<Sample> all;
    for (const auto& [f, s] : samples) all.push_back(s);
    fit = all.size() >= 2 ? Fit_Poly(all, t_mark, 1) : std::nullopt;
    std::optional<double> root = fit ? Root(*fit, 0) : std::nullopt;
    if (!root) {
      if (ways[0].ended && ways[1].ended) break;
      advance(ways[0]);
      advance(ways[1]);
      continue;
    }
    crossing = *root;
    int before = 0, after = 0;
    // Samples taken before the estimated crossing count as before, and all others as after.
    for (const Sample& s : all) (s.time - t_mark < crossing ? before : after)++;
    const bool want_before = before < Fit_Side && !ways[0].ended;
    const bool want_after = after < Fit_Side && !ways[1].ended;
    if (!want_before && !want_after) break;
    if (want_before) advance(ways[0]);
    if (want_after) advance(ways[1]);
  }
  if (!fit || !Root(*fit, 0)) {
    // With fewer than two samples, the tracking message (or Too_Few) explains the failure;
    // otherwise the track never reaches the line.
    out.failure = samples.size() < 2 ? (lost.isEmpty() ? Too_Few : lost) : Never_Meets;
    return out;
  }

  // The nearest fields each side of the crossing.
  std::vector<Sample> before, after;
  for (const auto& [f, s] : samples) (s.time - t_mark < crossing ? before : after).push_back(s);
  if (before.size() < 3 || after.size() < 3) {
    // A crossing beyond every tracked field: the track does not reach the
    // line (a patch of still water, a boat that stopped).
    const double t_lo = samples.begin()->second.time - t_mark;
    const double t_hi = samples.rbegin()->second.time - t_mark;
    // A crossing more than 20 ms beyond the tracked times means the track does not reach the line,
    // rather than that too few fields were found.
    if (crossing < t_lo - 20 || crossing > t_hi + 20)
      out.failure = Never_Meets;
    else
      out.failure = lost.isEmpty() ? Too_Few : lost + QLatin1Char(' ') + Too_Few;
    return out;
  }
  if (before.size() > static_cast<size_t>(Fit_Side))
    before.erase(before.begin(), before.end() - Fit_Side);
  if (after.size() > static_cast<size_t>(Fit_Side)) after.resize(Fit_Side);
  std::vector<Sample> used = before;
  used.insert(used.end(), after.begin(), after.end());

  // The bow itself: the template followed the patch; the fitted distance is
  // that of the hull's leading edge nearest the mark, taken in the marked
  // field and carried along the track.
  fit = Fit_Poly(used, t_mark, 1);
  if (!fit || std::abs(fit->b) < 1e-6) {
    out.failure = Never_Meets;
    return out;
  }
  // The sign makes the travel direction point toward increasing distance, so the edge search looks
  // forward.
  const double sign = fit->b > 0 ? 1 : -1;  // distance grows with travel
  const QPointF normal(dir.y(), -dir.x());  // Distance() grows along it
  if (const std::optional<QPointF> edge = Leading_Edge(around, mark, normal * sign, dir)) {
    for (Sample& s : used) {
      // The same edge offset, measured in the marked field, is added to every sample before
      // refitting.
      s.pos += *edge;
      s.d = line.Distance(s.pos);
    }
    fit = Fit_Poly(used, t_mark, 1);
  }
  // A bow that surges within the stroke bends the track: a curve where the
  // line leaves more than a few tenths of a pixel.
  if (fit && fit->rms > 0.3 && used.size() >= 6) {
    const std::optional<Fit> curve = Fit_Poly(used, t_mark, 2);
    if (curve && curve->rms < 0.7 * fit->rms) fit = curve;
  }
  const std::optional<double> root = fit ? Root(*fit, crossing) : std::nullopt;
  const double t_first = used.front().time - t_mark, t_last = used.back().time - t_mark;
  // The root must lie within 20 ms of the samples actually used.
  if (!root || *root < t_first - 20 || *root > t_last + 20) {
    out.failure = Never_Meets;
    return out;
  }
  Lane_Working w;
  w.method = QStringLiteral("fit");
  w.time_ms = static_cast<int32_t>(std::lround(t_mark + *root));
  w.order = fit->order;
  w.residual_px = fit->rms;
  // Speed is the slope of the fit at the crossing, in pixels per millisecond.
  w.speed_px_per_ms = std::abs(fit->b + 2 * fit->c * *root);
  for (const Sample& s : used) {
    w.points.push_back({s.field, s.time, s.pos.x(), s.pos.y()});
    // goal_field is the first used field timed at or after the crossing, and stays 0 if there is
    // none.
    if (out.goal_field == 0 && s.time >= w.time_ms) out.goal_field = s.field;
  }
  out.working = w;
  return out;
}

Bow_Proposal Bow_Between(const Bow_Mark& before, const Bow_Mark& after, const Bow_Line& line) {
  Bow_Proposal out;
  if (!line.Valid()) {
    out.failure = QStringLiteral("The file has no goal line.");
    return out;
  }
  if (after.time_ms <= before.time_ms) {
    out.failure = QStringLiteral("The second mark must be on a later field than the first.");
    return out;
  }
  const double da = line.Distance(before.point), db = line.Distance(after.point);
  // Marks on the same side, or both exactly on the line, are rejected; one mark on the line and
  // one off it is allowed.
  if (da == db || (da > 0 && db > 0) || (da < 0 && db < 0)) {
    out.failure = QStringLiteral("The two marks lie on the same side of the goal line.");
    return out;
  }
  const double dt = after.time_ms - before.time_ms;
  // Linear interpolation to distance zero. Example: before at 1000 ms with d = −3 and after at
  // 1040 ms with d = +1 give 1000 + 40·3/4 = 1030 ms, and a speed of 4/40 = 0.1 px/ms.
  const double t = before.time_ms + dt * da / (da - db);
  Lane_Working w;
  w.method = QStringLiteral("between");
  w.time_ms = static_cast<int32_t>(std::lround(t));
  w.speed_px_per_ms = std::abs(db - da) / dt;
  w.residual_px = 0;
  w.points = {{before.field, before.time_ms, before.point.x(), before.point.y()},
              {after.field, after.time_ms, after.point.x(), after.point.y()}};
  out.goal_field = after.field;
  out.working = w;
  return out;
}

}  // namespace qm
