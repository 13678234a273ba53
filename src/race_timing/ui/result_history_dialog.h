#pragma once
// "Result history": the audit trail of one lane (from the capture file, its
// journal included), newest last, and "Restore", which sets the lane back to
// the value the chosen change replaced (itself a new change in the trail).

#include <QDialog>

#include <cstdint>

class QComboBox;
class QPushButton;
class QTableWidget;

namespace qm {
class Race_Session;
}

namespace qm::ui {

class Result_History_Dialog : public QDialog {
 public:
  Result_History_Dialog(Race_Session& session, int lane, QWidget* parent = nullptr);
  ~Result_History_Dialog() override;

  void Show_Lane(int lane);
  int Lane() const { return lane_; }

  QComboBox* lanes = nullptr;
  QTableWidget* table = nullptr;
  QPushButton* restore = nullptr;

 private:
  void Fill();
  void Restore_Selected();
  Race_Session& session_;
  int lane_ = 0;
  size_t listener_ = 0;
};

// Opens the dialog for `lane` (deleted when closed).
Result_History_Dialog* Show_Result_History(Race_Session& session, int lane, QWidget* parent);

}  // namespace qm::ui
