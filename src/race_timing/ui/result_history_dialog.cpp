/*
 * Shows one lane's audit trail in a table and lets the operator restore the value a chosen result
 * change replaced. The lane box is filled from the session's markers, and choosing a lane calls
 * Show_Lane, which ends in Fill rebuilding the rows from the session's trail. A listener pushed
 * onto the session's on_changed list refills the table on each session change; the destructor
 * clears it by index. Each cell carries its entry's old value and item name, which the selection
 * handler and Restore_Selected read back.
 */
#include "race_timing/ui/result_history_dialog.h"

#include "race_timing/race_session.h"
#include "race_timing/result_history.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qm::ui {

namespace {
const QStringList Columns{
    QStringLiteral("Date"), QStringLiteral("Time"), QStringLiteral("What"),
    QStringLiteral("From"), QStringLiteral("To"),   QStringLiteral("Change"),
    QStringLiteral("How"),  QStringLiteral("User"), QStringLiteral("Computer")};
}

Result_History_Dialog::Result_History_Dialog(Race_Session& session, int lane, QWidget* parent)
    : QDialog(parent), session_(session), lane_(lane) {
  setObjectName(QStringLiteral("Result_History"));
  setWindowTitle(QStringLiteral("Result history"));
  auto* column = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Lane:"), this));
  lanes = new QComboBox(this);
  lanes->setAccessibleName(QStringLiteral("Lane"));
  // Item data holds the lane number so that findData can map a lane back to its place in the box.
  for (const Cls_lane& l : session_.markers)
    lanes->addItem(QString::number(l.Lane_number()), static_cast<int>(l.Lane_number()));
  top->addWidget(lanes);
  top->addStretch(1);
  column->addLayout(top);

  table = new QTableWidget(0, static_cast<int>(Columns.size()), this);
  table->setHorizontalHeaderLabels(Columns);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->verticalHeader()->hide();
  table->setAccessibleName(QStringLiteral("Changes"));
  column->addWidget(table, 1);

  auto* buttons = new QHBoxLayout;
  restore = new QPushButton(QStringLiteral("Restore"), this);
  restore->setToolTip(QStringLiteral("Sets the lane back to the value the chosen change replaced"));
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  buttons->addWidget(restore);
  buttons->addStretch(1);
  buttons->addWidget(close);
  column->addLayout(buttons);

  connect(restore, &QPushButton::clicked, this, [this] { Restore_Selected(); });
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  // Restore is enabled only when the first selected cell belongs to an entry whose item is
  // "result".
  connect(table, &QTableWidget::itemSelectionChanged, this, [this] {
    const QList<QTableWidgetItem*> s = table->selectedItems();
    restore->setEnabled(!s.isEmpty() &&
                        s.first()->data(Qt::UserRole + 1).toString() == QLatin1String("result"));
  });
  connect(lanes, &QComboBox::currentIndexChanged, this,
          [this](int i) { Show_Lane(lanes->itemData(i).toInt()); });

  // The entry's index is the list size before the push, which lets the destructor find this entry
  // again.
  listener_ = session_.on_changed.size();
  session_.on_changed.push_back([this] { Fill(); });
  resize(760, 300);
  Show_Lane(lane);
}

Result_History_Dialog::~Result_History_Dialog() {
  // Nulling the entry instead of erasing it keeps every other listener's stored index pointing at
  // its own entry.
  if (listener_ < session_.on_changed.size()) session_.on_changed[listener_] = nullptr;
}

void Result_History_Dialog::Show_Lane(int lane) {
  lane_ = lane;
  const int i = lanes->findData(lane);
  // When the lane is in the box but not current, changing the index re-enters Show_Lane through
  // the index signal, and that call fills; returning stops a second fill. A lane not in the box is
  // still filled.
  if (i >= 0 && lanes->currentIndex() != i) {
    lanes->setCurrentIndex(i);  // comes back here
    return;
  }
  Fill();
}

void Result_History_Dialog::Fill() {
  const std::vector<Audit_Entry> entries = Lane_History(session_.Trail(), lane_);
  table->clearContents();
  table->setRowCount(static_cast<int>(entries.size()));
  for (size_t r = 0; r < entries.size(); ++r) {
    const Audit_Entry& e = entries[r];
    const QStringList cells{e.date,
                            e.time,
                            e.item,
                            Audit_Value_Text(e, e.old_value),
                            Audit_Value_Text(e, e.new_value),
                            e.command,
                            e.how,
                            e.user,
                            e.computer};
    for (int c = 0; c < cells.size(); ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      // Every cell of a row gets the same two values, so whichever selected cell comes first gives
      // the entry's old value and item.
      item->setData(Qt::UserRole, e.old_value);
      item->setData(Qt::UserRole + 1, e.item);
      table->setItem(static_cast<int>(r), c, item);
    }
  }
  table->resizeColumnsToContents();
  // Disabled first; selecting the newest row then runs the selection handler, which decides again.
  restore->setEnabled(false);
  if (!entries.empty()) table->selectRow(static_cast<int>(entries.size()) - 1);
}

void Result_History_Dialog::Restore_Selected() {
  const QList<QTableWidgetItem*> s = table->selectedItems();
  if (s.isEmpty() || s.first()->data(Qt::UserRole + 1).toString() != QLatin1String("result"))
    return;
  Change_Source how(session_, QStringLiteral("menu"));
  session_.Restore_Lane(static_cast<int16_t>(lane_), s.first()->data(Qt::UserRole).toString());
}

Result_History_Dialog* Show_Result_History(Race_Session& session, int lane, QWidget* parent) {
  auto* d = new Result_History_Dialog(session, lane, parent);
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->show();
  d->raise();
  return d;
}

}  // namespace qm::ui
