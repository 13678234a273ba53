/*
 * Hosts the finish strip in a window. A top row holds the slice count, the direction box, the
 * build progress and the hairline readout; below come the strip view, a horizontal scroll bar and
 * a line of key help. Open copies the options and markers and calls Rebuild, which restarts the
 * Finish_Strip build with the widgets' values, recomputes the lane bands and places the hairline.
 * A 50 ms timer then polls the build until it has finished, updating the progress, the readout and
 * the view. Strip_View draws the visible part of the strip scaled by time_zoom for columns and
 * line_zoom for rows, and moves the hairline by mouse, keys and wheel; a click or Enter passes the
 * hairline's field to show_field.
 */
#include "picture_display/ui/finish_strip_window.h"

#include "race_timing/mill_time.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace qm::ui {

namespace {
const QString Keys_Text = QStringLiteral(
    "Left / Right: move the hairline  ·  click or Enter: show that field  ·  "
    "+ / - or Ctrl+wheel: zoom in time  ·  * / / or Ctrl+Shift+wheel: zoom along the line  ·  "
    "wheel: scroll");
}  // namespace

// --- Finish_Strip_Window -----------------------------------------------------

Finish_Strip_Window::Finish_Strip_Window(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QStringLiteral("Finish strip"));
  setAccessibleName(QStringLiteral("Finish strip"));
  auto* top = new QHBoxLayout;
  auto* slice_label = new QLabel(QStringLiteral("Columns a field"), this);
  slice_ = new QSpinBox(this);
  slice_->setRange(1, Finish_Strip::Max_Slice);
  slice_->setAccessibleName(QStringLiteral("Columns a field"));
  slice_label->setBuddy(slice_);
  from_right_ = new QCheckBox(QStringLiteral("Boats come from the right"), this);
  from_right_->setAccessibleName(QStringLiteral("Boats come from the right"));
  progress_ = new QProgressBar(this);
  progress_->setAccessibleName(QStringLiteral("Building the strip"));
  progress_->setFormat(QStringLiteral("Building %p%"));
  readout_ = new QLabel(this);
  readout_->setAccessibleName(QStringLiteral("Hairline"));
  readout_->setMinimumWidth(180);
  top->addWidget(slice_label);
  top->addWidget(slice_);
  top->addWidget(from_right_);
  top->addWidget(progress_, 1);
  top->addWidget(readout_);

  view_ = new Strip_View(*this);
  scroll_ = new QScrollBar(Qt::Horizontal, this);
  scroll_->setAccessibleName(QStringLiteral("Scroll in time"));
  auto* keys = new QLabel(Keys_Text, this);
  keys->setAccessibleName(QStringLiteral("Keys"));
  keys->setWordWrap(true);

  auto* box = new QVBoxLayout(this);
  box->addLayout(top);
  box->addWidget(view_, 1);
  box->addWidget(scroll_);
  box->addWidget(keys);
  resize(960, 660);

  poll_ = new QTimer(this);
  // Polling every 50 ms repaints the growing strip about 20 times a second while the build runs.
  poll_->setInterval(50);
  connect(poll_, &QTimer::timeout, this, [this] { Poll(); });
  // The scroll bar sets first_column directly. Move_Hairline sets the bar with its signals
  // blocked, so this handler does not run back into it.
  connect(scroll_, &QScrollBar::valueChanged, this, [this](int v) {
    view_->first_column = v;
    view_->update();
  });
  // Either control changes how the columns are sampled, so the whole strip is started again.
  connect(slice_, &QSpinBox::valueChanged, this, [this](int) { Rebuild(); });
  connect(from_right_, &QCheckBox::toggled, this, [this](bool) { Rebuild(); });
}

Finish_Strip_Window::~Finish_Strip_Window() {
  // Cancel waits for the workers, so none of them is still running once the window's members go.
  strip_.Cancel();
}

void Finish_Strip_Window::Open(const Strip_Options& options, const Lane_markers& markers,
                               int marker_count) {
  options_ = options;
  markers_ = markers;
  marker_count_ = marker_count;
  {
    // Signals are blocked so that setting the two controls does not start two builds; the single
    // Rebuild below starts one.
    const QSignalBlocker b1(slice_), b2(from_right_);
    slice_->setValue(options.slice);
    from_right_->setChecked(options.boats_from_right);
  }
  Rebuild();
}

void Finish_Strip_Window::Rebuild() {
  if (options_.path.isEmpty()) return;
  // The field now under the hairline is built first and stays under it.
  if (strip_.Started() && strip_.Field_Count() > 0)
    options_.current_field = strip_.Field_Of_Column(view_->hairline);
  options_.slice = slice_->value();
  options_.boats_from_right = from_right_->isChecked();
  lanes_.clear();
  // A refused start leaves the view showing "No strip", with no polling running.
  if (!strip_.Start(options_)) {
    poll_->stop();
    progress_->hide();
    view_->update();
    return;
  }
  const Strip_Line line =
      Goal_Line_In_Stream(options_.goal_line, options_.stream, options_.halves, options_.box_width);
  lanes_ = Strip_Lanes(*strip_.Sampling(), line, markers_, marker_count_, options_.stream,
                       options_.halves, options_.box_width);
  // With one column a field each column is drawn two pixels wide; with a wider slice it is drawn
  // one pixel wide.
  view_->time_zoom = options_.slice == 1 ? 2.0 : 1.0;
  // The current field is clamped because it can lie outside the strip, for example 0, which means
  // the first field.
  view_->hairline = strip_.Column_Of_Field(
      std::clamp(options_.current_field, strip_.First_Field(), strip_.Last_Field()));
  progress_->setRange(0, strip_.Field_Count());
  progress_->setValue(strip_.Fields_Done());
  progress_->show();
  view_->Move_Hairline(view_->hairline);
  poll_->start();
}

void Finish_Strip_Window::Close_Strip() {
  strip_.Cancel();
  poll_->stop();
  options_ = {};
  strip_.Start(options_);  // refused: leaves the strip empty
  lanes_.clear();
  progress_->hide();
  Update_Readout();
  view_->update();
}

void Finish_Strip_Window::Poll() {
  progress_->setValue(strip_.Fields_Done());
  if (strip_.Finished()) {
    poll_->stop();
    progress_->hide();
  }
  Update_Readout();
  view_->update();
}

int32_t Finish_Strip_Window::Hairline() const {
  return view_->hairline;
}

int32_t Finish_Strip_Window::Hairline_Field() const {
  return strip_.Field_Count() > 0 ? strip_.Field_Of_Column(view_->hairline) : 0;
}

void Finish_Strip_Window::Update_Readout() {
  if (!strip_.Started() || strip_.Field_Count() == 0) {
    readout_->clear();
    return;
  }
  const int32_t field = Hairline_Field();
  const std::optional<int32_t> t = strip_.Field_Time(field);
  // A dash is shown while the field is not yet built, or when it has no time of its own.
  readout_->setText(QStringLiteral("Field %1  %2")
                        .arg(field)
                        .arg(t ? Display_Mill_Time(*t, true) : QStringLiteral("-")));
}

void Finish_Strip_Window::Set_Proposal_Marker(std::optional<int32_t> time_ms,
                                              const QString& label) {
  view_->proposal_ms = time_ms;
  // The label is dropped together with the time, so no text is left behind without its line.
  view_->proposal_label = time_ms ? label : QString();
  view_->update();
}

void Finish_Strip_Window::closeEvent(QCloseEvent* event) {
  // Closing stops the build; opening again starts it afresh.
  strip_.Cancel();
  poll_->stop();
  QWidget::closeEvent(event);
}

// --- Strip_View ------------------------------------------------------------------

Strip_View::Strip_View(Finish_Strip_Window& owner) : QWidget(&owner), owner_(owner) {
  setAccessibleName(QStringLiteral("Strip"));
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setMinimumSize(300, 200);
}

int32_t Strip_View::Visible_Columns() const {
  // This is the strip area's width in columns: 900 pixels at time_zoom 2 give 450. It is at least
  // 1, so the page step and the centring division never get zero.
  return std::max(1, static_cast<int32_t>((width() - Label_Width) / time_zoom));
}

int Strip_View::Visible_Rows() const {
  return std::max(1, static_cast<int>((height() - Scale_Height) / line_zoom));
}

double Strip_View::X_Of_Column(double column) const {
  return Label_Width + (column - first_column) * time_zoom;
}

int32_t Strip_View::Column_At_X(double x) const {
  // Floor maps a point half a column past an edge into that column; with time_zoom 2, x =
  // Label_Width + 5 gives first_column + 2.
  const int32_t c = first_column + static_cast<int32_t>(std::floor((x - Label_Width) / time_zoom));
  return std::clamp(c, 0, std::max(0, owner_.strip_.Columns() - 1));
}

void Strip_View::Move_Hairline(int32_t column) {
  const Finish_Strip& s = owner_.strip_;
  hairline = std::clamp(column, 0, std::max(0, s.Columns() - 1));
  // Keep it in sight.
  const int32_t visible = Visible_Columns();
  // A hairline out of sight is recentred. The clamp that follows keeps the view from scrolling
  // past either end of the strip.
  if (hairline < first_column || hairline >= first_column + visible)
    first_column = hairline - visible / 2;
  first_column = std::clamp(first_column, 0, std::max(0, s.Columns() - visible));
  QScrollBar* bar = owner_.scroll_;
  {
    const QSignalBlocker b(bar);
    // The bar's range, page and value are set with its signals blocked, so the scroll handler does
    // not overwrite first_column.
    bar->setRange(0, std::max(0, s.Columns() - visible));
    bar->setPageStep(visible);
    bar->setValue(first_column);
  }
  owner_.Update_Readout();
  update();
}

void Strip_View::Zoom_Time(double factor) {
  // first_column is chosen so that the hairline keeps its screen position. For example, with the
  // hairline at column 500 sitting 100 pixels into the area, zooming from 2 to 4 gives 500 - 100 /
  // 4 = 475, which puts the hairline 25 * 4 = 100 pixels in again.
  const double at = X_Of_Column(hairline);
  time_zoom = std::clamp(time_zoom * factor, 0.25, 32.0);
  first_column = hairline - static_cast<int32_t>((at - Label_Width) / time_zoom);
  first_column = std::max(0, first_column);
  Move_Hairline(hairline);
}

void Strip_View::Zoom_Line(double factor) {
  line_zoom = std::clamp(line_zoom * factor, 0.5, 8.0);
  // Zooming out fits more rows on screen, so first_row is pulled back to keep the last row at the
  // bottom.
  first_row = std::clamp(first_row, 0, std::max(0, owner_.strip_.Rows() - Visible_Rows()));
  update();
}

void Strip_View::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  const Finish_Strip& s = owner_.strip_;
  if (!s.Started() || s.Columns() == 0) {
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("No strip"));
    return;
  }
  const QRect area(Label_Width, 0, width() - Label_Width, height() - Scale_Height);
  // One extra column and row are drawn so that a partly visible last one still shows; the strip's
  // end limits both.
  const int32_t cols = std::min(Visible_Columns() + 1, s.Columns() - first_column);
  const int rows = std::min(Visible_Rows() + 1, s.Rows() - first_row);
  p.save();
  p.setClipRect(area);
  // Only the visible columns are turned into a picture; columns not yet built come back grey.
  const QImage img = s.Image(first_column, first_column + cols);
  // Nearest pixels: the operator judges single columns.
  p.drawImage(QRectF(area.left(), 0, cols * time_zoom, rows * line_zoom), img,
              QRectF(0, first_row, cols, rows));
  // Lane bands and the proposal.
  p.setPen(QPen(QColor(255, 255, 255, 110), 1, Qt::DotLine));
  for (const Strip_Lane& l : owner_.lanes_) {
    // A line is drawn at each band's top edge; a band starting at row 0 gets none.
    const double y = (l.y0 - first_row) * line_zoom;
    if (l.y0 > 0) p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
  }
  if (proposal_ms) {
    // The proposal is placed by its time through Column_At, so it can fall between columns.
    const double x = X_Of_Column(s.Column_At(*proposal_ms));
    p.setPen(QPen(QColor(255, 0, 255), 1, Qt::DashLine));
    p.drawLine(QPointF(x, 0), QPointF(x, area.bottom()));
    p.drawText(QPointF(x + 3, 14), proposal_label);
  }
  // The hairline is centred on its column, then floored and shifted by half a pixel so the
  // one-pixel pen covers exactly one screen column.
  const double hx = std::floor(X_Of_Column(hairline + 0.5));
  p.setPen(QPen(QColor(255, 40, 40), 1));
  p.drawLine(QPointF(hx + 0.5, 0), QPointF(hx + 0.5, area.bottom()));
  p.restore();

  // Lane labels beside their bands.
  p.setPen(palette().windowText().color());
  for (const Strip_Lane& l : owner_.lanes_) {
    // Labels sit at the row of the lane's marker and are skipped outside the strip area.
    const double y = (l.row - first_row + 0.5) * line_zoom;
    if (y < 0 || y > area.bottom()) continue;
    p.drawText(QRectF(0, y - 10, Label_Width - 4, 20), Qt::AlignRight | Qt::AlignVCenter,
               QString::number(l.lane));
  }
  Draw_Scale(p, QRect(Label_Width, area.bottom() + 1, area.width(), Scale_Height));
}

void Strip_View::Draw_Scale(QPainter& p, const QRect& area) {
  const Finish_Strip& s = owner_.strip_;
  // A field takes Slice columns of time_zoom pixels each and spans Field_ms. With slice 1, zoom 2
  // and 20 ms this gives 0.1 pixels per ms, so minor ticks fall every 50 ms (5 pixels) and labels
  // every 1000 ms (100 pixels), because 500 ms gives only 50 pixels.
  const double px_per_ms = time_zoom * s.Slice() / std::max(1, s.Field_ms());
  static const int steps[] = {10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 30000, 60000};
  // If even the largest step is too narrow, both tick kinds use that largest step.
  int minor = steps[std::size(steps) - 1], major = minor;
  for (int st : steps)
    if (st * px_per_ms >= 5) {
      minor = st;
      break;
    }
  for (int st : steps)
    if (st >= minor && st * px_per_ms >= 70) {
      major = st;
      break;
    }
  const double t0 = s.Time_At(first_column);
  const double t1 = s.Time_At(std::min<double>(s.Columns(), first_column + Visible_Columns()));
  p.setPen(palette().windowText().color());
  p.drawLine(area.topLeft(), area.topRight());
  // Ticks start at the first multiple of the minor step at or after the left edge. Each is placed
  // through Column_At, so uneven time stamps show as uneven spacing.
  for (int64_t t = static_cast<int64_t>(std::ceil(t0 / minor)) * minor; t <= t1; t += minor) {
    const double x = X_Of_Column(s.Column_At(static_cast<double>(t)));
    const bool big = t % major == 0;
    p.drawLine(QPointF(x, area.top()), QPointF(x, area.top() + (big ? 8 : 4)));
    if (big)
      p.drawText(QRectF(x - 40, area.top() + 9, 80, area.height() - 9),
                 Qt::AlignHCenter | Qt::AlignTop, Display_Mill_Time(t, true));
  }
}

void Strip_View::mouseMoveEvent(QMouseEvent* event) {
  // Hovering moves the hairline without scrolling; the label column is ignored.
  if (event->position().x() >= Label_Width && owner_.strip_.Columns() > 0) {
    hairline = Column_At_X(event->position().x());
    owner_.Update_Readout();
    update();
  }
}

void Strip_View::mousePressEvent(QMouseEvent* event) {
  // A click counts only if the left button went down over the strip itself; the release then acts
  // on it.
  pressed_ = event->button() == Qt::LeftButton && event->position().x() >= Label_Width;
  setFocus();
}

void Strip_View::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressed_ || event->button() != Qt::LeftButton) return;
  pressed_ = false;
  const Finish_Strip& s = owner_.strip_;
  if (s.Columns() == 0) return;
  hairline = Column_At_X(event->position().x());
  owner_.Update_Readout();
  update();
  // The field under the hairline at release time is handed to the owner's callback, if one is set.
  if (owner_.show_field) owner_.show_field(s.Field_Of_Column(hairline));
}

void Strip_View::keyPressEvent(QKeyEvent* event) {
  const Finish_Strip& s = owner_.strip_;
  switch (event->key()) {
    case Qt::Key_Left:
      Move_Hairline(hairline - 1);
      return;
    case Qt::Key_Right:
      Move_Hairline(hairline + 1);
      return;
    case Qt::Key_Home:
      Move_Hairline(0);
      return;
    case Qt::Key_End:
      // On an empty strip this asks for column -1, which Move_Hairline clamps to 0.
      Move_Hairline(s.Columns() - 1);
      return;
    case Qt::Key_Plus:
    // Equal also zooms in, so the zoom-in key works without Shift on layouts where + and = share a
    // key.
    case Qt::Key_Equal:
      Zoom_Time(2.0);
      return;
    case Qt::Key_Minus:
      Zoom_Time(0.5);
      return;
    case Qt::Key_Asterisk:
      Zoom_Line(2.0);
      return;
    case Qt::Key_Slash:
      Zoom_Line(0.5);
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (owner_.show_field && s.Columns() > 0) owner_.show_field(s.Field_Of_Column(hairline));
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void Strip_View::wheelEvent(QWheelEvent* event) {
  // One wheel notch is 120 angle units. Smaller deltas from fine-grained devices round to zero
  // steps and are ignored.
  const int steps = event->angleDelta().y() / 120;
  if (steps == 0) return;
  if (event->modifiers() & Qt::ControlModifier) {
    const double f = steps > 0 ? 2.0 : 0.5;
    if (event->modifiers() & Qt::ShiftModifier)
      Zoom_Line(f);
    else
      Zoom_Time(f);
  } else if (event->modifiers() & Qt::ShiftModifier) {
    // Shift with the wheel scrolls 20 rows a notch along the line, kept within the rows that fit.
    first_row =
        std::clamp(first_row - steps * 20, 0, std::max(0, owner_.strip_.Rows() - Visible_Rows()));
    update();
  } else {
    // The plain wheel scrolls an eighth of the visible columns a notch. The bar clamps the value,
    // and its signal moves the view.
    owner_.scroll_->setValue(owner_.scroll_->value() - steps * Visible_Columns() / 8);
  }
  event->accept();
}

}  // namespace qm::ui
