/*
 * Shows the result of a clock check in a dialog: a text summary of the counts and rates, above a
 * read-only table with one row per finding. The constructor builds the fixed layout once.
 * Show_Report can be called again, and each call replaces both the summary and every row.
 */
#include "shell/ui/clock_list.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qm::ui {

Frm_clock_list::Frm_clock_list(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Frm_clock_list"));
  setWindowTitle(QStringLiteral("Clock check"));
  auto* layout = new QVBoxLayout(this);
  Lbl_summary = new QLabel(this);
  Lbl_summary->setWordWrap(true);
  Lbl_summary->setAccessibleName(QStringLiteral("Clock summary"));
  Lbl_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(Lbl_summary);
  Grid_findings = new QTableWidget(0, 4, this);
  Grid_findings->setAccessibleName(QStringLiteral("Clock findings"));
  Grid_findings->setHorizontalHeaderLabels({QStringLiteral("Field"), QStringLiteral("Finding"),
                                            QStringLiteral("Between fields"),
                                            QStringLiteral("Stamp")});
  Grid_findings->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid_findings->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid_findings->verticalHeader()->hide();
  Grid_findings->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(Grid_findings);
  Cmd_close = new QPushButton(QStringLiteral("Close"), this);
  Cmd_close->setAccessibleName(QStringLiteral("Close"));
  connect(Cmd_close, &QPushButton::clicked, this, &QDialog::close);
  layout->addWidget(Cmd_close, 0, Qt::AlignRight);
  resize(460, 320);
}

void Frm_clock_list::Show_Report(const QString& file, const Clock_Report& r) {
  QStringList lines;
  // The summary starts with the file's bare name, without its folder, followed by the verdict.
  lines << QFileInfo(file).fileName() << Clock_Verdict(r);
  // The measured rate appears only when the check could measure one. The rate the file states
  // appears only when its step is above zero.
  if (r.Measured())
    lines << QStringLiteral("Measured: %1 (a picture every %2)")
                 .arg(Rate_Text(r.Rate()), Clock_ms_Text(r.step_us));
  if (r.nominal_step_us > 0) lines << QStringLiteral("File says: ") + Rate_Text(r.Nominal_Rate());
  lines << QStringLiteral(
               "Pictures: %1, with a stamp: %2. Gaps: %3, repeated stamps: %4, steps "
               "back: %5. No time is made up for a missing picture.")
               .arg(r.pictures)
               .arg(r.stamped)
               .arg(r.gaps)
               .arg(r.repeats)
               .arg(r.backwards);
  Lbl_summary->setText(lines.join(QLatin1Char('\n')));

  // Setting the row count to the number of findings drops rows left from an earlier report.
  // setItem then replaces the items in the rows that are kept.
  Grid_findings->setRowCount(static_cast<int>(r.events.size()));
  for (int row = 0; row < Grid_findings->rowCount(); ++row) {
    const Clock_Event& e = r.events[static_cast<size_t>(row)];
    const QString cells[] = {
        QString::number(e.field), Clock_Event_Text(e),
        QString::number(e.before_field) + QStringLiteral(" - ") + QString::number(e.field),
        QString::number(static_cast<double>(e.stamp_us) / 1000.0, 'f', 3)};
    for (int c = 0; c < 4; ++c) Grid_findings->setItem(row, c, new QTableWidgetItem(cells[c]));
  }
  // The columns fit the new contents, and the last one still stretches to the window's edge.
  Grid_findings->resizeColumnsToContents();
}

}  // namespace qm::ui
