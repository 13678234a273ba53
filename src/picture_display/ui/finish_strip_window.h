#pragma once
// "Finish strip": the goal line against time for the open file, built in the
// background by the finish-strip core. A time scale in 1/100 s from the
// fields' own times, lane labels beside their bands, a hairline moved by the
// pointer and the arrow keys, zoom in time and along the line, and a click
// that shows that field in the main window.

#include "picture_display/finish_strip.h"
#include "race_timing/lane.h"

#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QProgressBar;
class QScrollBar;
class QSpinBox;
class QTimer;

namespace qm::ui {

class Strip_View;

class Finish_Strip_Window : public QWidget {
  Q_OBJECT
 public:
  explicit Finish_Strip_Window(QWidget* parent = nullptr);
  ~Finish_Strip_Window() override;

  // Builds the strip of the file the options name, the columns around
  // options.current_field first; markers give the lane bands.
  void Open(const Strip_Options& options, const Lane_markers& markers, int marker_count);
  // The file went away: the build stops and the strip is emptied.
  void Close_Strip();
  const QString& Path() const { return options_.path; }

  // A click (or Enter) on the strip asks the main window to show a field.
  std::function<void(int32_t field)> show_field;

  // A proposed instant, drawn as a marker with its label; nullopt removes it.
  void Set_Proposal_Marker(std::optional<int32_t> time_ms, const QString& label);

  Finish_Strip& Strip() { return strip_; }
  Strip_View* View() const { return view_; }
  // Hairline column and its field.
  int32_t Hairline() const;
  int32_t Hairline_Field() const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  friend class Strip_View;
  void Rebuild();
  void Poll();
  void Update_Readout();

  Finish_Strip strip_;
  Strip_Options options_;
  Lane_markers markers_;
  int marker_count_ = 0;
  std::vector<Strip_Lane> lanes_;
  Strip_View* view_ = nullptr;
  QScrollBar* scroll_ = nullptr;
  QSpinBox* slice_ = nullptr;
  QCheckBox* from_right_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* readout_ = nullptr;
  QTimer* poll_ = nullptr;
};

// The strip itself, with its scale and labels.
class Strip_View : public QWidget {
  Q_OBJECT
 public:
  static constexpr int Label_Width = 34;
  static constexpr int Scale_Height = 30;

  explicit Strip_View(Finish_Strip_Window& owner);

  // Time zoom: screen pixels per strip column; line zoom: per strip row.
  double time_zoom = 1.0;
  double line_zoom = 1.0;
  int32_t hairline = 0;  // column
  int32_t first_column = 0;
  int first_row = 0;
  std::optional<int32_t> proposal_ms;
  QString proposal_label;

  int32_t Visible_Columns() const;
  int Visible_Rows() const;
  // The column under a widget x (clamped into the strip).
  int32_t Column_At_X(double x) const;
  double X_Of_Column(double column) const;
  void Move_Hairline(int32_t column);
  void Zoom_Time(double factor);
  void Zoom_Line(double factor);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void Draw_Scale(class QPainter& p, const QRect& area);
  Finish_Strip_Window& owner_;
  bool pressed_ = false;
};

}  // namespace qm::ui
