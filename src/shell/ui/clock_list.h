#pragma once
// Frm_clock_list: what the clock check found in the open file's stamps, one
// row a finding, opened from the clock verdict of the main window.

#include "capture_file/clock_check.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace qm::ui {

class Frm_clock_list : public QDialog {
  Q_OBJECT
 public:
  explicit Frm_clock_list(QWidget* parent = nullptr);

  // Fills the window from the check of `file`.
  void Show_Report(const QString& file, const Clock_Report& report);

  QLabel* Lbl_summary = nullptr;
  QTableWidget* Grid_findings = nullptr;
  QPushButton* Cmd_close = nullptr;
};

}  // namespace qm::ui
