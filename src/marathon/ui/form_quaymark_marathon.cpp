/*
 * Builds and runs the race-sheet window beside the main window. It mirrors a Marathon_Sheet:
 * Build_Controls lays out a fixed twip-based grid of Rows class rows inside a scroll area, and
 * Build_Menus adds the Form and hidden Debug menus. Edits, clicks and focus changes go down to the
 * sheet through textEdited handlers and eventFilter. The sheet calls back through on_change into
 * Refresh, which copies its fields into the boxes. closing_ and refreshing_ stop callbacks that
 * arrive during destruction or re-entry, and closeEvent refuses every close until the destructor
 * has set closing_.
 */
#include "marathon/ui/form_quaymark_marathon.h"

#include "marathon/marathon_sheet.h"
#include "marathon/ui/marathon_window_pos.h"
#include "platform/app_globals.h"
#include "platform/failure.h"
#include "platform/settings.h"
#include "platform/trace.h"
#include "shell/startup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace qm::ui {

namespace {

// Converts twips to pixels by integer division, so any remainder is dropped; every position and
// size in Build_Controls goes through it.
constexpr int Px(int twips) {
  return twips / Twips_Per_Pixel;
}

// A boxed label whose tip serves as both tooltip and accessible name; the caller places it and
// decides whether clicks on it are filtered.
QLabel* Bordered(QWidget* parent, const QString& tip) {
  auto* l = new QLabel(parent);
  l->setFrameStyle(QFrame::Box | QFrame::Plain);
  l->setToolTip(tip);
  l->setAccessibleName(tip);
  l->setCursor(Qt::PointingHandCursor);
  return l;
}

// Light green marks a selected row and white marks the rest; Refresh applies this to the heat and
// name boxes of each row from the sheet's selected flag.
void Set_Box_Colour(QLineEdit* box, bool selected) {
  QPalette p = box->palette();
  p.setColor(QPalette::Base, selected ? QColor(128, 255, 128) : QColor(Qt::white));
  box->setPalette(p);
}

// setText moves the cursor to the end and clears the undo history, so a box whose text already
// matches is left untouched during Refresh.
void Set_If_Different(QLineEdit* box, const QString& text) {
  if (box->text() != text) box->setText(text);
}

}  // namespace

// The order matters: Refresh reads every control, so the controls are built before on_change is
// hooked, and on_change is hooked before Form_Load so that anything the load reports is shown.
Form_Quaymark_marathon::Form_Quaymark_marathon(Marathon_Sheet& sheet, QWidget* main_window)
    : QMainWindow(main_window), sheet_(sheet) {
  setObjectName(Window_Name());
  setWindowTitle(QStringLiteral("Quaymark marathon"));
  // Floats beside the main window; no Close of its own.
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowMinimizeButtonHint);
  Build_Controls();
  Build_Menus();
  Restore_Form_Pos(*this, Window_Name());
  // The sheet holds a reference back into this window; the destructor clears it again.
  sheet_.on_change = [this] { Refresh(); };
  sheet_.Form_Load();
  // The start signal and the running clock are not offered.
  Cmd_start->setEnabled(false);
  Cmd_stop->setEnabled(false);
  Label_PC_time->setEnabled(false);
  Timer1->stop();
  for (QLabel* l : Label_heat_elapsed) l->setEnabled(false);
  menu_debug->menuAction()->setVisible(false);
  Refresh();
  Window_Loaded(this);
}

Form_Quaymark_marathon::~Form_Quaymark_marathon() {
  // Set first so that any Refresh or filtered event arriving during teardown returns at once.
  closing_ = true;
  // Clearing the callback stops the sheet from calling Refresh on a window that is being
  // destroyed.
  sheet_.on_change = nullptr;
  Window_Unloaded(this);
}

void Form_Quaymark_marathon::Build_Controls() {
  // The designed layout is taller than many screens: it scrolls when the
  // window is smaller.
  auto* scroll = new QScrollArea(this);
  // Only vertical scrolling is wanted: the width is fixed, and the window grows by a scrollbar's
  // width instead (see the end of this method).
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setCentralWidget(scroll);
  auto* central = new QWidget;
  central_ = central;
  // Clicks on bare background reach eventFilter and become the sheet's Form_Click.
  central->installEventFilter(this);

  Text_racename = new QLineEdit(QStringLiteral("Name of race"), central);
  Text_racename->setGeometry(Px(120), Px(120), Px(3600), Px(315));
  Text_racename->setAccessibleName(QStringLiteral("Race name"));
  // textEdited fires only for the operator's typing, not for setText, so Refresh's updates are not
  // sent back into the sheet.
  connect(Text_racename, &QLineEdit::textEdited, this,
          [this](const QString& t) { sheet_.Set_Text_racename(t); });
  Label_PC_time = new QLabel(QStringLiteral("00:00:00"), central);
  Label_PC_time->setGeometry(Px(3840), Px(120), Px(1200), Px(315));
  Label_PC_time->setAccessibleName(QStringLiteral("PC time"));
  QPalette blue = Label_PC_time->palette();
  blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
  Label_PC_time->setPalette(blue);
  Cmd_start = new QPushButton(QStringLiteral("Start"), central);
  Cmd_start->setGeometry(Px(120), Px(540), Px(1100), Px(375));
  Cmd_stop = new QPushButton(QStringLiteral("Stop"), central);
  Cmd_stop->setGeometry(Px(1320), Px(540), Px(1100), Px(375));
  Cmd_stop->hide();

  Frame_fodf = new QGroupBox(QStringLiteral("Front office data folder"), central);
  Frame_fodf->setGeometry(Px(120), Px(1020), Px(5880), Px(1500));
  Label_fodf = Bordered(Frame_fodf, QStringLiteral("Name of folder"));
  Label_fodf->setGeometry(Px(120), Px(300), Px(5640), Px(315));
  Label_fodf_status = Bordered(Frame_fodf, QStringLiteral("Location of folder"));
  Label_fodf_status->setGeometry(Px(120), Px(690), Px(5640), Px(315));
  Label_lastmodified = Bordered(Frame_fodf, QStringLiteral("File last modified"));
  Label_lastmodified->setGeometry(Px(120), Px(1080), Px(5640), Px(315));
  Label_fodf->installEventFilter(this);
  Label_fodf_status->installEventFilter(this);

  Frame_heats = new QGroupBox(QStringLiteral("Classes"), central);
  // The frame grows with the row count: with Rows = 30 its height is 720 + 360 × 30 + 120 = 11640
  // twips.
  Frame_heats->setGeometry(Px(120), Px(2640), Px(5880), Px(720 + 360 * Rows + 120));
  Frame_heats->installEventFilter(this);
  Label_heats = new QLabel(
      QStringLiteral("Heat          name                     started    elapsed"), Frame_heats);
  Label_heats->setGeometry(Px(120), Px(360), Px(5640), Px(300));
  Label_heats->installEventFilter(this);
  for (int r = 0; r < Rows; ++r) {
    // Rows sit 360 twips apart, starting 720 twips down the frame below the header label.
    const int y = Px(720 + 360 * r);
    Text_heat[r] = new QLineEdit(Frame_heats);
    Text_heat[r]->setGeometry(Px(120), y, Px(615), Px(330));
    Text_heat_name[r] = new QLineEdit(Frame_heats);
    Text_heat_name[r]->setGeometry(Px(780), y, Px(2800), Px(330));
    Text_start[r] = new QLineEdit(QStringLiteral("00:00:00"), Frame_heats);
    Text_start[r]->setGeometry(Px(3630), y, Px(900), Px(330));
    Label_heat_elapsed[r] = new QLabel(QStringLiteral("00:00:00"), Frame_heats);
    Label_heat_elapsed[r]->setGeometry(Px(4620), y, Px(1140), Px(330));
    Label_heat_elapsed[r]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label_heat_elapsed[r]->setPalette(blue);
    // The filter handles key blocking, focus loss and Ctrl-clicks for these boxes; the elapsed
    // labels are not filtered.
    for (QLineEdit* box : {Text_heat[r], Text_heat_name[r], Text_start[r]})
      box->installEventFilter(this);
    const QString row = QStringLiteral("Class %1 ").arg(r + 1);
    Text_heat[r]->setAccessibleName(row + QStringLiteral("heat"));
    Text_heat_name[r]->setAccessibleName(row + QStringLiteral("name"));
    Text_start[r]->setAccessibleName(row + QStringLiteral("started"));
    Label_heat_elapsed[r]->setAccessibleName(row + QStringLiteral("elapsed"));
    // r is captured by value, so each row's handler reports its own index to the sheet.
    connect(Text_heat[r], &QLineEdit::textEdited, this,
            [this, r](const QString& t) { sheet_.Set_Text_heat(r, t); });
    connect(Text_heat_name[r], &QLineEdit::textEdited, this,
            [this, r](const QString& t) { sheet_.Set_Text_heat_name(r, t); });
    connect(Text_start[r], &QLineEdit::textEdited, this,
            [this, r](const QString& t) { sheet_.Set_Text_start(r, t); });
  }
  Timer1 = new QTimer(this);
  Timer1->setInterval(1000);
  // The central widget's height covers the heats frame plus its top and a margin: with Rows = 30
  // that is 2640 + 720 + 10800 + 480 = 14640 twips.
  central->setFixedSize(Px(6120), Px(2640 + 720 + 360 * Rows + 480));
  scroll->setWidget(central);
  // The menu bar's height is added to the content height.
  QSize size = central->size() + QSize(0, menuBar()->sizeHint().height());
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // If the result is taller than the screen's free area less 40 pixels, the height is capped and
    // the width grows by a vertical scrollbar so that no column is covered.
    const QSize room = screen->availableGeometry().size() - QSize(0, 40);
    if (size.height() > room.height())
      size = QSize(size.width() + scroll->verticalScrollBar()->sizeHint().width(), room.height());
  }
  resize(size);
}

void Form_Quaymark_marathon::Build_Menus() {
  menu_form = menuBar()->addMenu(QStringLiteral("Form"));
  item_create = menu_form->addAction(QStringLiteral("Create marathon file"));
  connect(item_create, &QAction::triggered, this, [this] { sheet_.Create_Marathon_file(); });
  item_rename = menu_form->addAction(QStringLiteral("Rename marathon result file"));
  // Created but hidden.
  item_rename->setVisible(false);
  item_copy_xml = menu_form->addAction(QStringLiteral("Copy recent xml file from front office"));
  connect(item_copy_xml, &QAction::triggered, this, [this] { sheet_.Copy_XML_file(); });
  item_results_grid = menu_form->addAction(QStringLiteral("Results grid"));
  connect(item_results_grid, &QAction::triggered, this, [this] {
    // show_results_grid is set by the owner after construction; until then the command does
    // nothing.
    if (show_results_grid) show_results_grid();
  });
  // Hidden, and nothing shows it.
  menu_debug = menuBar()->addMenu(QStringLiteral("Debug"));
  item_dump_xml = menu_debug->addAction(QStringLiteral("Dump XML"));
  connect(item_dump_xml, &QAction::triggered, this, [this] {
    // Trapped runs the body under the named location for the platform's failure handling.
    Trapped(Where_Form("item_dump_xml_Click", "Form_Quaymark_marathon"), [&] {
      sheet_.Marathon_Document.Save_File(app().User_Folder + QStringLiteral("/marathon.xml"));
    });
  });
  item_end = menu_debug->addAction(QStringLiteral("End"));
  connect(item_end, &QAction::triggered, this, [this] {
    Trapped(Where_Form("item_end_Click", "Form_Quaymark_marathon"), [&] {
      // The window is unloaded, storing its position, before the program ends.
      Unload();
      End_Program(0);
    });
  });
}

void Form_Quaymark_marathon::Refresh() {
  // refreshing_ stops a nested Refresh that could start while the boxes are being updated.
  if (closing_ || refreshing_) return;
  refreshing_ = true;
  const bool present = sheet_.Marathon_File_Present;
  Set_If_Different(Text_racename, sheet_.Text_racename);
  for (int r = 0; r < Rows; ++r) {
    const Sheet_Row& row = sheet_.rows[static_cast<size_t>(r)];
    Set_If_Different(Text_heat[r], row.heat);
    Set_If_Different(Text_heat_name[r], row.name);
    Set_If_Different(Text_start[r], row.start);
    // Without a marathon file the heat and name boxes are read-only, and eventFilter also beeps on
    // any key pressed in them.
    Text_heat[r]->setReadOnly(!present);
    Text_heat_name[r]->setReadOnly(!present);
    Set_Box_Colour(Text_heat[r], row.selected);
    Set_Box_Colour(Text_heat_name[r], row.selected);
    // The start time is shown in italics when the sheet flags that row.
    QFont f = Text_start[r]->font();
    f.setItalic(row.italic);
    Text_start[r]->setFont(f);
  }
  Label_fodf->setText(sheet_.Label_fodf);
  // The tooltip carries the full folder name, which may be cut off in the label; it falls back to
  // the fixed caption when the name is empty.
  Label_fodf->setToolTip(sheet_.Label_fodf.isEmpty() ? QStringLiteral("Name of folder")
                                                     : sheet_.Label_fodf);
  Label_fodf_status->setText(sheet_.Label_fodf_status);
  Label_lastmodified->setText(sheet_.Label_lastmodified);
  refreshing_ = false;
  // Paints now rather than waiting for the event loop, so the update is seen even while a long
  // operation is running.
  repaint();
}

bool Form_Quaymark_marathon::eventFilter(QObject* watched, QEvent* event) {
  // During teardown no event reaches the sheet, and nothing is consumed.
  if (closing_) return false;
  const QEvent::Type type = event->type();
  for (int r = 0; r < Rows; ++r) {
    const bool number = watched == Text_heat[r], name = watched == Text_heat_name[r];
    if (number || name) {
      // Returning true swallows the key, so the box cannot be edited without a marathon file even
      // if it is not read-only.
      if (type == QEvent::KeyPress && !sheet_.Marathon_File_Present) {
        QApplication::beep();
        return true;
      }
      if (type == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Only the operator leaves a box: another window taking the keys, a
        // pop-up or the window going away is not leaving it.
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
            reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason) {
          if (number) sheet_.Text_heat_LostFocus(r);
          if (name) sheet_.Text_heat_name_LostFocus(r);
        }
      }
      // Only the heat-number box reports clicks, with Ctrl held meaning a different kind of
      // selection to the sheet.
      if (type == QEvent::MouseButtonPress && number) {
        const auto* m = static_cast<QMouseEvent*>(event);
        sheet_.Text_heat_Click(r, m->modifiers() & Qt::ControlModifier);
      }
      // false lets the box go on handling the event itself (typing, focus, cursor).
      return false;
    }
    if (watched == Text_start[r] && type == QEvent::MouseButtonPress) {
      const auto* m = static_cast<QMouseEvent*>(event);
      // Ctrl-click on a start box is passed down the same way; the box still handles the press.
      sheet_.Text_start_MouseDown(r, m->modifiers() & Qt::ControlModifier);
      return false;
    }
  }
  if (type == QEvent::MouseButtonPress) {
    if (watched == Label_fodf) {
      sheet_.Label_fodf_Click();
      // The folder labels consume their click, so nothing else sees it.
      return true;
    }
    if (watched == Label_fodf_status) {
      sheet_.Label_fodf_status_Click();
      return true;
    }
    // A background click has no return here: it falls through to the base filter after telling the
    // sheet.
    if (watched == central_ || watched == Frame_heats || watched == Label_heats)
      sheet_.Form_Click();
  }
  return QMainWindow::eventFilter(watched, event);
}

void Form_Quaymark_marathon::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Each time the window gains activation it is traced and repainted.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !closing_) {
    Trace_Text(QStringLiteral("Form_Quaymark_marathon Form_Activate"));
    repaint();
  }
}

void Form_Quaymark_marathon::closeEvent(QCloseEvent* event) {
  // Left only with the program (or hidden with marathon mode).
  if (!closing_) {
    // The window can be closed only during destruction; the user is expected to hide it through
    // marathon mode.
    event->ignore();
    return;
  }
  event->accept();
}

void Form_Quaymark_marathon::Unload() {
  // Stores the position in twips, hides the window and removes it from the loaded list, without
  // deleting it.
  Unload_Form(*this, *this);
}

}  // namespace qm::ui
