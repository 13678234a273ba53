/*
 * Shows a magnified square of the field on show, taken from the pixels the main window has already
 * decoded. Field_Drawn copies each drawn field into bare_ while the window is visible. Recompute
 * turns the pointer, the goal line and the factor into geometry_ and magnified_, and Paint draws
 * that with the hairline, the proposal cross and its text on top. Keys are handled by Loupe_Key,
 * whether they reach the window directly, bubble up from the canvas, or are caught from the combo
 * box and check box by the event filter. A B-held left press reports a bow point through
 * on_bow_marked.
 */
#include "picture_display/ui/judging_loupe.h"

#include "platform/failure.h"
#include "platform/settings.h"
#include "shell/file_opening.h"
#include "shell/ui/key_state.h"
#include "shell/ui/main_window.h"
#include "shell/ui/window_place.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <array>
#include <cstring>

namespace qm::ui {

namespace {
constexpr const char* Form = "Frm_judging_loupe";
// View_Size 480 divides by each factor (480 / 16 = 30), so every magnification fills the square
// with whole pixels.
constexpr std::array<int, 3> Factors{4, 8, 16};
// Colours no lane marker uses, so the operator never takes one for the other.
const QColor Hairline_Colour(0, 255, 255);
const QColor Proposal_Colour(255, 0, 255);
}  // namespace

// The main window makes the loupe on first use; from then on the pointer
// over its picture is followed even with no button held.
Judging_Loupe& Frm_kanot_2::Loupe() {
  if (!loupe) {
    // The loupe's constructor installs Field_Drawn as core.on_field_drawn, so it must run before
    // the wrapping below captures that handler.
    loupe = new Judging_Loupe(core, this);
    Picture_large->setMouseTracking(true);
    loupe->on_bow_marked = [this](int32_t field, QPointF point) { on_bow_marked(field, point); };
    // The proposed bow point follows the field on show.
    core.on_field_drawn = [this, drawn = core.on_field_drawn](int32_t field) {
      // drawn is the loupe's own handler, so each drawn field reaches Field_Drawn first and the
      // bow proposal is refreshed after it.
      if (drawn) drawn(field);
      Show_Bow_Proposal();
    };
    Show_Bow_Proposal();
  }
  return *loupe;
}

// ---- The canvas ------------------------------------------------------------------

Loupe_Canvas::Loupe_Canvas(Judging_Loupe& owner, QWidget* parent) : QWidget(parent), owner_(owner) {
  setObjectName(QStringLiteral("Picture_loupe"));
  setAccessibleName(QStringLiteral("Magnified picture"));
  setFixedSize(Judging_Loupe::View_Size, Judging_Loupe::View_Size);
  setFocusPolicy(Qt::StrongFocus);
  // Paint starts by covering the whole square with magnified_, so Qt need not erase the background
  // first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize Loupe_Canvas::sizeHint() const {
  return {Judging_Loupe::View_Size, Judging_Loupe::View_Size};
}

void Loupe_Canvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  owner_.Paint(p);
}

void Loupe_Canvas::mousePressEvent(QMouseEvent* event) {
  // Taking the focus here lets the loupe's keys work after a click: the canvas handles no keys, so
  // they pass up to Judging_Loupe::keyPressEvent.
  setFocus();
  owner_.Press(event);
}

// ---- The window --------------------------------------------------------------------

Judging_Loupe::Judging_Loupe(Kanot_Core& core, QWidget* main)
    : QWidget(main, Qt::Window), core_(core) {
  setObjectName(QString::fromLatin1(Form));
  setWindowTitle(QStringLiteral("Judging loupe"));
  setAccessibleName(QStringLiteral("Judging loupe"));

  canvas = new Loupe_Canvas(*this, this);
  Cmb_magnification = new QComboBox(this);
  Cmb_magnification->setObjectName(QStringLiteral("Cmb_magnification"));
  Cmb_magnification->setAccessibleName(QStringLiteral("Magnification"));
  for (int f : Factors)
    Cmb_magnification->addItem(QString::number(f) + QStringLiteral("\u00d7"), f);
  auto* magnification = new QLabel(QStringLiteral("Magnification"), this);
  magnification->setBuddy(Cmb_magnification);
  Chk_goal_line = new QCheckBox(QStringLiteral("Goal line (H)"), this);
  Chk_goal_line->setObjectName(QStringLiteral("Chk_goal_line"));
  Chk_goal_line->setAccessibleName(QStringLiteral("Show goal line"));
  // Set before the toggled connection exists, so this does not call Set_Hairline.
  Chk_goal_line->setChecked(hairline_);
  Lbl_position = new QLabel(this);
  Lbl_position->setObjectName(QStringLiteral("Lbl_position"));
  Lbl_position->setAccessibleName(QStringLiteral("Field and position"));
  Lbl_proposal = new QLabel(this);
  Lbl_proposal->setObjectName(QStringLiteral("Lbl_proposal"));
  Lbl_proposal->setAccessibleName(QStringLiteral("Proposal"));

  auto* controls = new QHBoxLayout;
  controls->addWidget(magnification);
  controls->addWidget(Cmb_magnification);
  controls->addSpacing(12);
  controls->addWidget(Chk_goal_line);
  controls->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(canvas);
  layout->addLayout(controls);
  layout->addWidget(Lbl_position);
  layout->addWidget(Lbl_proposal);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(Cmb_magnification, &QComboBox::activated, this,
          [this](int index) { Set_Magnification(Cmb_magnification->itemData(index).toInt()); });
  connect(Chk_goal_line, &QCheckBox::toggled, this, [this](bool on) { Set_Hairline(on); });
  // The loupe's keys work whichever of its controls has the focus.
  Cmb_magnification->installEventFilter(this);
  Chk_goal_line->installEventFilter(this);

  core_.on_field_drawn = [this](int32_t field) { Field_Drawn(field); };
  adjustSize();
  // Placed beside the main window's top-level window, or with no neighbour when there is no main
  // widget.
  Place_Window(*this, Window_Name(), Beside(main ? main->window() : nullptr, 1));
  Window_Loaded(this);
  // Fills magnified_ at once, black with "No file" until a field has been taken, so Paint always
  // has an image to draw.
  Recompute();
}

Judging_Loupe::~Judging_Loupe() {
  Window_Unloaded(this);
}

void Judging_Loupe::Store_Place() {
  // Only the position is kept, converted from pixels to twips; the size is fixed by the layout, so
  // 0 is stored for it.
  Store_Form_Pos(Window_Name(), x() * Twips_Per_Pixel, y() * Twips_Per_Pixel, 0, 0);
}

void Judging_Loupe::Unload() {
  Store_Place();
  hide();
  // Unlike closeEvent, which only stores the place, this also hides the window and unregisters it.
  Window_Unloaded(this);
}

void Judging_Loupe::closeEvent(QCloseEvent* event) {
  Store_Place();
  event->accept();
}

void Judging_Loupe::Open() {
  Trapped(Where_Form("item_loupe_Click", Form), [&] {
    // show() must come before the redraw below: Field_Drawn discards the picture while the window
    // is hidden.
    show();
    raise();
    Window_Loaded(this);
    // The shown field again (no decode: the frame is in its buffer), so the
    // loupe gets it before the overlay goes over it.
    if (core_.File_Is_Open()) core_.player.Slider_play_Scroll();
    Recompute();
  });
}

void Judging_Loupe::Field_Drawn(int32_t field) {
  Trapped(Where_Form("Field_Drawn", Form), [&] {
    const QImage& picture = core_.picture.Image();
    field_ = field;
    if (!isVisible()) {
      // field_ is still recorded above, so the loupe knows the field while hidden, but the picture
      // is dropped and Recompute is skipped.
      bare_ = QImage();  // taken afresh when the loupe opens
      return;
    }
    if (bare_.size() != picture.size() || bare_.format() != picture.format()) {
      // A new size or format needs a fresh buffer; otherwise the rows are copied into the existing
      // one, whose line length matches because size and format are the same.
      bare_ = picture.copy();
    } else {
      const auto line = static_cast<size_t>(picture.bytesPerLine());
      for (int y = 0; y < picture.height(); ++y)
        std::memcpy(bare_.scanLine(y), picture.constScanLine(y), line);
    }
    Recompute();
  });
}

void Judging_Loupe::Follow_Pointer(QPointF picture_point) {
  // Pointer moves while hidden are dropped, so pointer_ keeps the last position seen while open.
  if (!isVisible()) return;
  pointer_ = picture_point;
  Recompute();
}

void Judging_Loupe::Set_Magnification(int factor) {
  const int index = Cmb_magnification->findData(factor);
  // A factor that is not in the combo box (for example 5) is ignored and leaves factor_ as it was.
  if (index < 0) return;
  factor_ = factor;
  Cmb_magnification->setCurrentIndex(index);
  Recompute();
}

void Judging_Loupe::Set_Hairline(bool shown) {
  hairline_ = shown;
  // When the value actually changes, setChecked emits toggled and calls this once more with the
  // same value, which then changes nothing and ends there.
  Chk_goal_line->setChecked(shown);
  canvas->update();
}

void Judging_Loupe::Set_Proposal(std::optional<QPointF> bow_point_in_field, const QString& text) {
  proposal_ = bow_point_in_field;
  proposal_text_ = text;
  Lbl_proposal->setText(text);
  canvas->update();
}

bool Judging_Loupe::Loupe_Key(int key) {
  // The position of the current factor, used by + and -. For example, at 8 the index is 1, so +
  // picks index 2 (16) and - picks index 0 (4).
  const int index = Cmb_magnification->findData(factor_);
  switch (key) {
    case Qt::Key_4:
      Set_Magnification(4);
      return true;
    case Qt::Key_8:
      Set_Magnification(8);
      return true;
    case Qt::Key_6:
      Set_Magnification(16);
      return true;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      if (index + 1 < Cmb_magnification->count())
        Set_Magnification(Cmb_magnification->itemData(index + 1).toInt());
      // At the ends the key does nothing but is still consumed, so + at 16 does not reach the
      // focused control.
      return true;
    case Qt::Key_Minus:
      if (index > 0) Set_Magnification(Cmb_magnification->itemData(index - 1).toInt());
      return true;
    case Qt::Key_H:
      Set_Hairline(!hairline_);
      return true;
    default:
      return false;
  }
}

void Judging_Loupe::keyPressEvent(QKeyEvent* event) {
  if (!Loupe_Key(event->key())) QWidget::keyPressEvent(event);
}

bool Judging_Loupe::eventFilter(QObject* watched, QEvent* event) {
  // Returning true keeps the combo box or check box from also acting on a loupe key.
  if (event->type() == QEvent::KeyPress && Loupe_Key(static_cast<QKeyEvent*>(event)->key()))
    return true;
  return QWidget::eventFilter(watched, event);
}

void Judging_Loupe::Recompute() {
  Trapped(Where_Form("Recompute", Form), [&] {
    const QSize size(View_Size, View_Size);
    const std::array<int16_t, 4>& goal = core_.session.Goal_line;
    const bool open = core_.File_Is_Open() && !bare_.isNull();
    // Before the pointer has been over the picture: the goal line's middle.
    QPointF at = pointer_.value_or(QPointF((goal[0] + goal[2]) / 2.0, (goal[1] + goal[3]) / 2.0));
    at = Goal_Line_Point(goal, at);
    // geometry_ is also what Paint and Press use to map between picture points and loupe pixels.
    geometry_ = Loupe_Around(at, factor_, size);
    if (open) {
      Magnify(bare_, geometry_, magnified_);
      Lbl_position->setText(QStringLiteral("Field %1   x %2  y %3")
                                .arg(field_)
                                .arg(at.x(), 0, 'f', 1)
                                .arg(at.y(), 0, 'f', 1));
    } else {
      // With no file or no picture taken, the square is plain black and the label says so.
      magnified_ = QImage(size, QImage::Format_BGR888);
      magnified_.fill(Qt::black);
      Lbl_position->setText(QStringLiteral("No file"));
    }
    canvas->update();
  });
}

void Judging_Loupe::Paint(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.drawImage(0, 0, magnified_);
  if (!core_.File_Is_Open() || bare_.isNull()) return;
  const std::array<int16_t, 4>& goal = core_.session.Goal_line;
  // When both ends of the goal line are the same point there is no line to draw, and the hairline
  // is skipped.
  if (hairline_ && (goal[0] != goal[2] || goal[1] != goal[3])) {
    // Pen width 0 gives a one-pixel line at every magnification.
    p.setPen(QPen(Hairline_Colour, 0));
    p.drawLine(geometry_.To_Loupe(QPointF(goal[0], goal[1])),
               geometry_.To_Loupe(QPointF(goal[2], goal[3])));
  }
  if (proposal_) {
    // A cross whose arms leave the marked pixel itself free to see.
    const QPoint c = geometry_.To_Loupe(*proposal_).toPoint();
    p.setPen(QPen(Proposal_Colour, 0));
    for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)})
      p.drawLine(c + d * 3, c + d * 9);
  }
  if (!proposal_text_.isEmpty()) {
    const QRect box = p.fontMetrics().boundingRect(proposal_text_).adjusted(-4, -2, 4, 2);
    const QRect at(QPoint(6, 6), box.size());
    // A half-transparent black box keeps the magenta text readable over any picture.
    p.fillRect(at, QColor(0, 0, 0, 170));
    p.setPen(Proposal_Colour);
    p.drawText(at, Qt::AlignCenter, proposal_text_);
  }
}

void Judging_Loupe::Press(QMouseEvent* event) {
  Trapped(Where_Form("Picture_loupe_MouseDown", Form), [&] {
    // Only a left press with B held counts; other presses just take the focus.
    if (event->button() != Qt::LeftButton || !Key_State::Instance().Held('B')) return;
    // field_ must be a real, positive field number, and someone must be listening.
    if (!core_.File_Is_Open() || field_ <= 0 || !on_bow_marked) return;
    on_bow_marked(field_, geometry_.To_Picture(event->position()));
  });
}

}  // namespace qm::ui
