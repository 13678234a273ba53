/*
 * A tool window that shows the session's result rows and the start-correction panel and passes the
 * operator's presses on to Race_Session. The window changes no data itself: every change goes
 * through a session method. It redraws in Refresh, which the constructor registers in
 * session_.on_changed and the destructor unregisters by nulling that slot. The correction arrow
 * buttons run a hold. Correction_Press starts it, a single-shot timer repeats it through
 * Correction_Repeat, and a release, lost grab or deactivation ends it with Correction_Release
 * under the "mouse" source. Menu actions the session lacks are looked up in commands_, which
 * Set_Command fills.
 */
#include "race_timing/ui/frm_results.h"

#include "platform/app_globals.h"
#include "platform/dialogs.h"
#include "platform/settings.h"
#include "race_timing/race_session.h"
#include "race_timing/ui/result_history_dialog.h"
#include "race_timing/ui/undo_menu.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace qm::ui {

namespace {

constexpr int Row_Height = 20;
const QColor Blue(0, 0, 255);
const QColor Dark_Red(128, 0, 0);

QFont Sans(int points, bool bold = false) {
  QFont f(QStringLiteral("MS Sans Serif"));
  f.setPointSize(points);
  f.setBold(bold);
  return f;
}

// Labels are fixed-size and right-aligned so the four columns line up under the spaced header
// text.
QLabel* Row_Label(QWidget* parent, const QColor& colour, int width) {
  auto* l = new QLabel(parent);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  l->setFixedSize(width, Row_Height);
  l->setFont(Sans(12));
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, colour);
  l->setPalette(p);
  return l;
}

// Without autoFillBackground the Window colour set by Set_Background would not be painted.
QLabel* Hms_Label(QWidget* parent, const QString& tip) {
  auto* l = new QLabel(QStringLiteral("00"), parent);
  l->setFont(Sans(12, true));
  l->setFrameShape(QFrame::Box);
  l->setAlignment(Qt::AlignCenter);
  l->setFixedSize(30, 24);
  l->setToolTip(tip);
  l->setAutoFillBackground(true);
  return l;
}

void Set_Text_Colour(QLabel* l, const QColor& c) {
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, c);
  l->setPalette(p);
}

void Set_Background(QLabel* l, const QColor* c) {
  QPalette p = l->palette();
  // A null colour restores the application's button colour, which is how a component stops showing
  // as selected.
  p.setColor(QPalette::Window, c ? *c : QApplication::palette().color(QPalette::Button));
  l->setPalette(p);
}

const std::array<const char*, 4> Tips{"Hours", "Minutes", "Seconds", "Seconds/10"};
const std::array<const char*, 4> Units{"hours", "minutes", "seconds", "hundredths"};

}  // namespace

QCursor Frame_Cursor() {
  // A small film frame with a pointer spot at its top left.
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QPen(Qt::black, 2));
  p.setBrush(Qt::white);
  p.drawRect(4, 6, 22, 18);
  p.setBrush(Qt::black);
  for (int x = 7; x < 26; x += 5) {
    p.drawRect(x, 8, 2, 2);
    p.drawRect(x, 20, 2, 2);
  }
  p.drawEllipse(QPoint(1, 1), 1, 1);
  p.end();
  // The hotspot at (1, 1) is the dot drawn at the pixmap's top left.
  return QCursor(pm, 1, 1);
}

Frm_results::Frm_results(Race_Session& session, QWidget* main_window, QWidget* parent)
    : QMainWindow(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      session_(session),
      main_window_(main_window) {
  setObjectName(QStringLiteral("Frm_results"));
  setWindowTitle(QStringLiteral("Quaymark Results"));
  setFont(Sans(12));
  setMouseTracking(true);

  auto* central = new QWidget(this);
  central->setMouseTracking(true);
  auto* column = new QVBoxLayout(central);
  // With SetFixedSize the window takes exactly the size its contents need, so the user cannot
  // resize it.
  column->setSizeConstraint(QLayout::SetFixedSize);
  column->setContentsMargins(8, 6, 8, 8);
  column->setSpacing(4);

  Lbl_event_name = new QLabel(central);
  QFont serif(QStringLiteral("MS Serif"));
  serif.setPointSize(12);
  serif.setBold(true);
  Lbl_event_name->setFont(serif);
  Lbl_event_name->setAccessibleName(QStringLiteral("Event name"));
  column->addWidget(Lbl_event_name);

  auto* heat_line = new QHBoxLayout;
  LBL_XID = new QLabel(QStringLiteral("Heat ID:"), central);
  Lbl_heat = new QLabel(central);
  Lbl_heat->setFont(Sans(24));
  Lbl_heat->setAccessibleName(QStringLiteral("Heat ID"));
  Set_Text_Colour(Lbl_heat, Blue);
  heat_line->addWidget(LBL_XID);
  heat_line->addWidget(Lbl_heat, 1);
  column->addLayout(heat_line);

  Build_Rows(column);

  Frm_create_time = new QGroupBox(QStringLiteral("Video file created at:"), central);
  auto* ct = new QVBoxLayout(Frm_create_time);
  Lbl_capture_time = new QLabel(Frm_create_time);
  Lbl_capture_time->setAccessibleName(QStringLiteral("Video file created at"));
  ct->addWidget(Lbl_capture_time);
  Frm_create_time->hide();
  column->addWidget(Frm_create_time);

  // Below the rows: the correction on the left, the output frames beside it.
  auto* below = new QHBoxLayout;
  below->setSpacing(6);
  auto* left = new QVBoxLayout;
  left->setSpacing(4);
  Build_Correction(left);
  left->addStretch(1);
  below->addLayout(left);
  output_frames_ = new QVBoxLayout;
  output_frames_->setSpacing(4);
  below->addLayout(output_frames_);
  column->addLayout(below);
  setCentralWidget(central);

  Build_Menus();

  repeat_timer = new QTimer(this);
  repeat_timer->setSingleShot(true);
  // Single-shot: each tick starts the next one with the wait the session returns, so the repeat
  // rate can change during a hold.
  connect(repeat_timer, &QTimer::timeout, this, [this] { Repeat_Tick(); });

  // The slot index is taken before push_back, so it names this window's entry. The destructor
  // nulls the slot by this index.
  listener_ = session_.on_changed.size();
  session_.on_changed.push_back([this] { Refresh(); });
  // The first Refresh fills the window before any change arrives.
  Refresh();
  Window_Loaded(this);
}

Frm_results::~Frm_results() {
  // Destroyed in the middle of a hold, the window must not leave the application-wide filter or
  // the mouse grab behind.
  if (held_button_) {
    qApp->removeEventFilter(hold_watch_);
    if (QWidget::mouseGrabber() == held_button_) held_button_->releaseMouse();
    held_button_ = nullptr;
  }
  // The session may outlive the window: leave nothing pointing here.
  if (listener_ < session_.on_changed.size()) session_.on_changed[listener_] = nullptr;
  Window_Unloaded(this);
}

void Frm_results::Build_Rows(QVBoxLayout* column) {
  QWidget* parent = column->parentWidget();
  // The blanks in the header text place each caption above its fixed-width column.
  lbl_result_header = new QLabel(QStringLiteral("      Lane           Time        Delta"), parent);
  QFont hf = Sans(12, true);
  hf.setUnderline(true);
  lbl_result_header->setFont(hf);
  column->addWidget(lbl_result_header);

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(0);
  for (int r = 0; r < 16; ++r) {
    Lbl_result_rank[r] = Row_Label(parent, Qt::black, 24);
    Lbl_result_lane[r] = Row_Label(parent, Blue, 36);
    Lbl_result_time[r] = Row_Label(parent, Blue, 90);
    Lbl_result_delta_time[r] = Row_Label(parent, Dark_Red, 70);
    Lbl_result_rank[r]->setMouseTracking(true);
    // Only the place label is watched. The other labels of a row take no presses.
    Lbl_result_rank[r]->installEventFilter(this);
    // A row goes by its number; its place label is the one that takes presses.
    const QString row = QStringLiteral("Results row %1").arg(r + 1);
    Lbl_result_rank[r]->setAccessibleName(row);
    Lbl_result_lane[r]->setAccessibleName(row + QStringLiteral(" lane"));
    Lbl_result_time[r]->setAccessibleName(row + QStringLiteral(" time"));
    Lbl_result_delta_time[r]->setAccessibleName(row + QStringLiteral(" delta"));
    grid->addWidget(Lbl_result_rank[r], r, 0);
    grid->addWidget(Lbl_result_lane[r], r, 1);
    grid->addWidget(Lbl_result_time[r], r, 2);
    grid->addWidget(Lbl_result_delta_time[r], r, 3);
  }
  // The rows keep their columns under the header however wide the window is.
  grid->setColumnStretch(4, 1);
  column->addLayout(grid);
}

void Frm_results::Build_Correction(QVBoxLayout* column) {
  QWidget* parent = column->parentWidget();
  Frm_time_select = new QGroupBox(QStringLiteral("Start correction"), parent);
  // The group boxes are watched so that a press on the panel's background reaches the deselect
  // branch of eventFilter.
  Frm_time_select->installEventFilter(this);
  auto* v = new QVBoxLayout(Frm_time_select);
  Lbl_time = new QLabel(QStringLiteral("h  m  s  1/10"), Frm_time_select);
  Lbl_time->setFont(Sans(12, true));
  v->addWidget(Lbl_time);

  // Builds one four-label row inside the panel and returns its group box and layout, so the
  // Correction row can add the sign and the arrow buttons.
  auto frame = [&](const QString& caption, std::array<QLabel*, 4>& labels, const QString& name) {
    auto* g = new QGroupBox(caption, Frm_time_select);
    g->installEventFilter(this);
    auto* h = new QHBoxLayout(g);
    h->setSpacing(2);
    for (size_t k = 0; k < 4; ++k) {
      labels[k] = Hms_Label(g, QString::fromLatin1(Tips[k]));
      labels[k]->setAccessibleName(name + QLatin1Char(' ') + QString::fromLatin1(Units[k]));
      labels[k]->installEventFilter(this);
      h->addWidget(labels[k]);
    }
    v->addWidget(g);
    return std::pair{g, h};
  };
  Frm_orig_time =
      frame(QStringLiteral("Original start time"), Lbl_hms, QStringLiteral("Original start")).first;
  auto [corr, corr_row] =
      frame(QStringLiteral("Correction"), Lbl_hms_correction, QStringLiteral("Correction"));
  Frm_correction = corr;
  Lbl_Minus = new QLabel(QStringLiteral("-"), Frm_correction);
  Lbl_Minus->setFont(Sans(12, true));
  // The row's spare width falls to this label: the sign stays by the digits.
  Lbl_Minus->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Set_Text_Colour(Lbl_Minus, QColor(255, 0, 0));
  // The "-" keeps its room while hidden: were the buttons to move when the
  // correction crosses zero, a held button would slide from under the pointer.
  QSizePolicy minus_policy = Lbl_Minus->sizePolicy();
  minus_policy.setRetainSizeWhenHidden(true);
  Lbl_Minus->setSizePolicy(minus_policy);
  Lbl_Minus->setAccessibleName(QStringLiteral("Correction negative"));
  Lbl_Minus->installEventFilter(this);
  Lbl_Minus->hide();
  corr_row->insertWidget(0, Lbl_Minus);
  auto* buttons = new QVBoxLayout;
  buttons->setSpacing(0);
  for (int i = 0; i < 2; ++i) {
    Cmd_time[i] = new QPushButton(i == 0 ? QStringLiteral("\u25B2") : QStringLiteral("\u25BC"),
                                  Frm_correction);
    Cmd_time[i]->setFixedSize(22, 14);
    Cmd_time[i]->setFont(Sans(6));
    // NoFocus keeps keyboard focus where it was when the button is pressed.
    Cmd_time[i]->setFocusPolicy(Qt::NoFocus);
    Cmd_time[i]->setAccessibleName(i == 0 ? QStringLiteral("Correction up")
                                          : QStringLiteral("Correction down"));
    // Press and release are followed here, not through the button's signals:
    // it reports a release only over itself.
    Cmd_time[i]->installEventFilter(this);
    // Pressed without the mouse (accessibility): one step, written.
    connect(Cmd_time[i], &QPushButton::clicked, this, [this, i] {
      // While a hold runs, the click is ignored so the step is not applied twice.
      if (held_button_) return;
      Change_Source how(session_, QStringLiteral("mouse"));
      // Press followed at once by release gives exactly one step, and it is written with the
      // "mouse" source.
      session_.Correction_Press(i == 0);
      session_.Correction_Release();
    });
    buttons->addWidget(Cmd_time[i]);
  }
  corr_row->addLayout(buttons);
  Frm_correction->setToolTip(QStringLiteral("Double-click or Ctrl+K to type the correction"));
  Frm_correction->setAccessibleDescription(Frm_correction->toolTip());
  Frm_Corrected_time = frame(QStringLiteral("Corr. start time"), Lbl_hms_corrected,
                             QStringLiteral("Corrected start"))
                           .first;
  column->addWidget(Frm_time_select);
}

void Frm_results::Build_Menus() {
  menu_form = menuBar()->addMenu(QStringLiteral("Form"));
  auto add = [&](QMenu* m, const QString& caption, std::function<void()> f) {
    QAction* a = m->addAction(caption);
    connect(a, &QAction::triggered, this, [f = std::move(f)] { f(); });
    return a;
  };
  add(menu_form, QStringLiteral("Print results"),
      [this] { Run(Command::Print_results, QStringLiteral("Print results")); });
  add(menu_form, QStringLiteral("Print single picture"),
      [this] { Run(Command::Print_single_picture, QStringLiteral("Print single picture")); });
  add(menu_form, QStringLiteral("Print picture series"),
      [this] { Run(Command::Print_picture_series, QStringLiteral("Print picture series")); });
  add(menu_form, QStringLiteral("Save finish picture"),
      [this] { Run(Command::Save_finish_picture, QStringLiteral("Save finish picture")); });
  add(menu_form, QStringLiteral("Clear all results"),
      [this] { session_.Clear_All_Results_Command(); });
  item_export_results = add(menu_form, QStringLiteral("Export Results"), [this] {
    Run(Command::Export_Results, QStringLiteral("Export Results"));
  });
  item_export_results->setVisible(false);
  add(menu_form, QStringLiteral("Result history"), [this] {
    // The lane of the first row, else the first marker.
    int lane = session_.rows.filled > 0 ? session_.rows.rows[0].slot.lane : -1;
    if (lane < 0 && session_.markers.Count() > 0) lane = session_.markers.Item(1).Lane_number();
    // With no file open or no lane found, the menu item does nothing.
    if (session_.File_open() && lane >= 0) Show_Result_History(session_, lane, this);
  });
  item_hide = add(menu_form, QStringLiteral("Hide"), [this] { hide(); });
  item_hide->setVisible(false);
  item_exit = add(menu_form, QStringLiteral("Exit"), [] { Quaymark_exit(); });
  item_exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));

  Add_Undo_Menu(menuBar(), this, session_, false);

  menu_debug = menuBar()->addMenu(QStringLiteral("Debug"));
  add(menu_debug, QStringLiteral("Preview"), [this] {
    // Unlike Run, Preview shows no message when it is unset. The count check keeps the lookup from
    // adding an empty entry.
    if (commands_.count(Command::Preview)) commands_[Command::Preview]();
  });
  add(menu_debug, QStringLiteral("Printer test"),
      [this] { Run(Command::Printer_test, QStringLiteral("Printer test")); });
  add(menu_debug, QStringLiteral("Get mapped drive"),
      [this] { Run(Command::Get_mapped_drive, QStringLiteral("Get mapped drive")); });
  add(menu_debug, QStringLiteral("Test position"), [this] { Place_Beside_Main(); });
  add(menu_debug, QStringLiteral("Load results"), [this] { session_.Complete_Result_Array(); });
  // Typing the correction: no menu entry, the key works from the main window too.
  item_type_correction = new QAction(QStringLiteral("Type start correction"), this);
  item_type_correction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
  // An application-wide shortcut context lets Ctrl+K work while the main window is active. The
  // action is added to this window without a menu entry.
  item_type_correction->setShortcutContext(Qt::ApplicationShortcut);
  connect(item_type_correction, &QAction::triggered, this, [this] {
    Change_Source how(session_, QStringLiteral("key"));
    session_.Type_Correction();
  });
  addAction(item_type_correction);

  const bool ctrl = QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
  // The Debug menu shows when Trap_Errors is off, or when Ctrl is held at the moment the menus are
  // built.
  menu_debug->menuAction()->setVisible(!app().Trap_Errors || ctrl);
}

void Frm_results::Set_Command(Command c, std::function<void()> action) {
  commands_[c] = std::move(action);
}

void Frm_results::Run(Command c, const QString& caption) {
  auto it = commands_.find(c);
  // An entry holding an empty std::function counts as unset and gets the message too.
  if (it != commands_.end() && it->second) {
    it->second();
    return;
  }
  MsgBox(caption + QStringLiteral(" is not available yet"));
}

void Frm_results::Add_Output_Frame(QWidget* frame) {
  frame->setParent(centralWidget());
  output_frames_->addWidget(frame);
}

void Frm_results::Add_Message_Frame(QWidget* frame) {
  // setParent hides the widget, so the frame's own visibility is saved first and put back
  // afterwards.
  const bool hidden = frame->isHidden();
  frame->setParent(centralWidget());
  frame->setVisible(!hidden);
  message_frames_.push_back(frame);
  Place_Message_Frames();
}

void Frm_results::Place_Message_Frames() {
  // Twips of the client area below the menu bar, as the window's own frames.
  const int width = this->width() - 200 / Twips_Per_Pixel;
  for (QWidget* f : message_frames_) {
    f->setGeometry(50 / Twips_Per_Pixel, 3480 / Twips_Per_Pixel, width, 3015 / Twips_Per_Pixel);
    f->raise();
  }
}

void Frm_results::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // Message frames are placed again on every resize so they keep the window's width.
  Place_Message_Frames();
}

void Frm_results::Refresh() {
  const Result_Rows& rows = session_.rows;
  Lbl_event_name->setText(rows.Lbl_event_name);
  Lbl_heat->setText(rows.Lbl_heat);
  Lbl_capture_time->setText(rows.Lbl_capture_time);
  for (size_t r = 0; r < 16; ++r) {
    const Result_Row& row = rows.rows[r];
    Lbl_result_rank[r]->setText(row.place);
    Lbl_result_lane[r]->setText(row.lane);
    // A time taken from the bow's track carries a small "i"; its working
    // is in the tooltip.
    // "*": the lane's result was changed after it was first set.
    const QString changed = !row.time.isEmpty() && session_.Lane_Changed(row.slot.lane)
                                ? QStringLiteral("*")
                                : QString();
    if (row.worked) {
      // The time is escaped before the small "i" markup is added, so the label renders it as rich
      // text.
      Lbl_result_time[r]->setText(row.time.toHtmlEscaped() + changed +
                                  QStringLiteral("<small> i</small>"));
      const std::optional<Lane_Working> w = session_.Working_Of_Lane(row.slot.lane);
      Lbl_result_time[r]->setToolTip(w ? QStringLiteral("%1 of %2 fields, %3 px/ms, residual %4 px")
                                             .arg(w->method == QLatin1String("fit")
                                                      ? QStringLiteral("Bow track, fit")
                                                      : QStringLiteral("Bow between two marks"))
                                             .arg(w->points.size())
                                             .arg(w->speed_px_per_ms, 0, 'f', 3)
                                             .arg(w->residual_px, 0, 'f', 2)
                                       : QString());
    } else {
      Lbl_result_time[r]->setText(row.time + changed);
      Lbl_result_time[r]->setToolTip(QString());
    }
    // A changed row without a working gets this tooltip. A worked row keeps its working tooltip.
    if (!changed.isEmpty() && !row.worked)
      Lbl_result_time[r]->setToolTip(QStringLiteral("Changed after it was first entered"));
    Lbl_result_delta_time[r]->setText(row.delta);
  }
  const Start_Correction::Display d = session_.correction.Texts();
  const QColor orange = Start_Correction::Selected_Colour();
  for (size_t k = 0; k < 4; ++k) {
    Lbl_hms[k]->setText(d.original[k]);
    Lbl_hms_correction[k]->setText(d.correction[k]);
    Set_Text_Colour(Lbl_hms_correction[k], d.correction_colour);
    Set_Background(Lbl_hms_correction[k],
                   session_.correction.Selected() == static_cast<int>(k) ? &orange : nullptr);
    Lbl_hms_corrected[k]->setText(d.corrected[k]);
  }
  Lbl_Minus->setVisible(d.minus_visible);
}

bool Frm_results::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type t = event->type();
  // A press on a place label goes to the session and activation goes back to the main window. The
  // press is consumed.
  for (int r = 0; r < 16; ++r) {
    if (watched != Lbl_result_rank[r]) continue;
    if (t == QEvent::MouseButtonPress) {
      session_.Place_Row_Pressed(r);
      if (main_window_) main_window_->activateWindow();
      return true;
    }
    if (t == QEvent::MouseMove || t == QEvent::Enter) {
      // The frame cursor shows only when a file is open and the row has a time to jump to.
      Lbl_result_rank[r]->setCursor(session_.File_open() && session_.Place_Row_Has_Time(r)
                                        ? Frame_Cursor()
                                        : QCursor(Qt::ArrowCursor));
    }
    // Other events on a place label go on to the label.
    return false;
  }
  for (int i = 0; i < 2; ++i) {
    if (watched != Cmd_time[i]) continue;
    return Cmd_time_Event(i, event);
  }
  // A left double-click anywhere on the correction frame, its sign or its digits opens typing of
  // the correction.
  if (t == QEvent::MouseButtonDblClick) {
    const bool on_correction = watched == Frm_correction || watched == Lbl_Minus ||
                               std::find(Lbl_hms_correction.begin(), Lbl_hms_correction.end(),
                                         watched) != Lbl_hms_correction.end();
    if (on_correction && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      Change_Source how(session_, QStringLiteral("mouse"));
      session_.Type_Correction();
      return true;
    }
  }
  if (t == QEvent::MouseButtonPress) {
    auto* me = static_cast<QMouseEvent*>(event);
    for (int k = 0; k < 4; ++k) {
      if (watched != Lbl_hms_correction[k]) continue;
      // A right press on a correction digit resets the correction. A left press chooses that
      // component.
      if (me->button() == Qt::RightButton) {
        Change_Source how(session_, QStringLiteral("mouse"));
        session_.Correction_Reset();
      } else {
        session_.Correction_Label_Clicked(k);
      }
      return true;
    }
    // Any other part of the panel: no component chosen any more.
    session_.Correction_Panel_Clicked();
    return false;
  }
  return QMainWindow::eventFilter(watched, event);
}

void Frm_results::mouseMoveEvent(QMouseEvent* event) {
  // Moving over the window itself drops any cursor the window had set.
  unsetCursor();
  QMainWindow::mouseMoveEvent(event);
}

bool Frm_results::Cmd_time_Event(int index, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      // Other buttons fall through to the frame, which deselects.
      if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
      // A second press during a hold is swallowed and starts no new hold.
      if (!held_button_) Cmd_time_MouseDown(index);
      return true;
    case QEvent::MouseButtonRelease:
      // The release is consumed as well, so the button never sees a press and release pair and
      // emits no clicked for a mouse press.
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) Cmd_time_MouseUp();
      return true;
    case QEvent::MouseButtonDblClick:  // the second press of a quick pair started its own hold
    case QEvent::MouseMove:
      return true;
    default:
      return false;
  }
}

// While a button is held this watches the whole application: the release
// may reach any widget once the pointer or the window has moved, and focus
// can go elsewhere without any release at all.
class Frm_results::Hold_Watch : public QObject {
 public:
  explicit Hold_Watch(Frm_results& window) : QObject(&window), window_(window) {}

 protected:
  // Only watches: returning false leaves every event to reach its own target.
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
          window_.Cmd_time_MouseUp();
        break;
      case QEvent::WindowDeactivate:
        // Only this window's own deactivation counts. Other windows losing activation are ignored.
        if (watched == &window_) window_.Cmd_time_MouseUp();
        break;
      case QEvent::ApplicationDeactivate:
        window_.Cmd_time_MouseUp();
        break;
      case QEvent::ApplicationStateChange:
        if (static_cast<QApplicationStateChangeEvent*>(event)->applicationState() !=
            Qt::ApplicationActive)
          window_.Cmd_time_MouseUp();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  Frm_results& window_;
};

void Frm_results::Cmd_time_MouseDown(int index) {
  // The returned wait is the delay before the first repeat. A wait of zero or less means no repeat
  // is scheduled.
  const int32_t wait = session_.Correction_Press(index == 0);
  if (!session_.correction.Holding()) return;  // no file open
  held_button_ = Cmd_time[index];
  held_button_->setDown(true);
  // Every mouse event now comes to the button, wherever the pointer goes.
  held_button_->grabMouse();
  // The watcher is created once and reused. It is installed for each hold and removed at the
  // release.
  if (!hold_watch_) hold_watch_ = new Hold_Watch(*this);
  qApp->installEventFilter(hold_watch_);
  if (wait > 0) repeat_timer->start(wait);
}

bool Frm_results::Hold_Lost() const {
  // A pop-up or a dialog takes the mouse: the release would never come here.
  return QWidget::mouseGrabber() != held_button_ || !held_button_->isVisible() ||
         !held_button_->isEnabled() || QApplication::activePopupWidget() != nullptr ||
         QApplication::activeModalWidget() != nullptr;
}

void Frm_results::Repeat_Tick() {
  if (!held_button_) return;
  // Checked on every tick, so a hold whose grab was lost ends at the next tick instead of
  // repeating.
  if (Hold_Lost()) {
    Cmd_time_MouseUp();
    return;
  }
  const int32_t wait = session_.Correction_Repeat();
  // A wait of zero or less ends the repeating, but the hold stays until it is released.
  if (wait > 0) repeat_timer->start(wait);
}

void Frm_results::Cmd_time_MouseUp() {
  // The timer is stopped before the held check, so no tick can follow a release.
  repeat_timer->stop();
  if (!held_button_) return;
  QPushButton* button = held_button_;
  // held_button_ is cleared before the grab is released, so a nested call to Cmd_time_MouseUp
  // returns early and writes nothing.
  held_button_ = nullptr;
  qApp->removeEventFilter(hold_watch_);
  if (QWidget::mouseGrabber() == button) button->releaseMouse();
  button->setDown(false);
  // The value on show is the value written.
  Change_Source how(session_, QStringLiteral("mouse"));
  session_.Correction_Release();
}

void Frm_results::Place_Beside_Main() {
  if (!main_window_) return;
  const QRect frame = main_window_->frameGeometry();
  int top = 0;
  if (const QScreen* s = main_window_->screen()) top = s->availableGeometry().top();
  // Places the window one pixel right of the main window's frame, at the top of the available
  // screen area.
  move(frame.right() + 1, top);
}

void Frm_results::Store_Position() {
  const QRect g = frameGeometry();
  // Positions are stored in twips: the pixel values are multiplied by Twips_Per_Pixel.
  Store_Form_Pos(objectName(), g.left() * Twips_Per_Pixel, g.top() * Twips_Per_Pixel,
                 g.width() * Twips_Per_Pixel, g.height() * Twips_Per_Pixel);
}

void Frm_results::Unload() {
  Store_Position();
  hide();
}

void Frm_results::closeEvent(QCloseEvent* event) {
  // Closing stores the position just as Unload does, whichever way the window goes.
  Store_Position();
  QMainWindow::closeEvent(event);
}

}  // namespace qm::ui
