#pragma once
// The judging loupe: the goal line's neighbourhood at the pointer over the
// main picture, magnified 4, 8 or 16 times with nearest-neighbour pixels, the
// field as decoded (no lane marker, no zoom window over it) and the goal line
// as a hairline that H hides and shows. It follows the field the main window
// shows, from the pixels the main window has already decoded.
//
// Keys inside: 4, 8, 6 (16x), + and - for the magnification, H for the
// hairline; B held with a press marks a bow (on_bow_marked).

#include "picture_display/loupe_view.h"
#include "shell/startup.h"

#include <QImage>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;

namespace qm {
class Kanot_Core;
}

namespace qm::ui {

class Judging_Loupe;

// The magnified picture itself.
class Loupe_Canvas : public QWidget {
  Q_OBJECT
 public:
  Loupe_Canvas(Judging_Loupe& owner, QWidget* parent);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  Judging_Loupe& owner_;
};

class Judging_Loupe : public QWidget, public Loaded_Window {
  Q_OBJECT
 public:
  // The loupe's square, a multiple of every magnification.
  static constexpr int View_Size = 480;

  Judging_Loupe(Kanot_Core& core, QWidget* main);
  ~Judging_Loupe() override;

  // --- Loaded_Window ---
  QString Window_Name() const override { return QStringLiteral("Frm_judging_loupe"); }
  void Unload() override;

  // Shows the window over the field on show.
  void Open();

  // The main window drew `field` into its picture (the overlay not yet over it).
  void Field_Drawn(int32_t field);
  // The pointer over the main picture, in picture points.
  void Follow_Pointer(QPointF picture_point);

  // 4, 8 or 16.
  void Set_Magnification(int factor);
  int Magnification() const { return factor_; }
  void Set_Hairline(bool shown);
  bool Hairline_Shown() const { return hairline_; }

  // A proposed bow point (picture point of the shown field) and its text;
  // std::nullopt and an empty text take them away.
  void Set_Proposal(std::optional<QPointF> bow_point_in_field, const QString& text);
  // B held with a press in the loupe: the field on show and the picture point.
  std::function<void(int32_t field, QPointF picture_point)> on_bow_marked;

  const Loupe_Geometry& Geometry() const { return geometry_; }
  int32_t Field() const { return field_; }

  Loupe_Canvas* canvas = nullptr;
  QComboBox* Cmb_magnification = nullptr;
  QCheckBox* Chk_goal_line = nullptr;
  QLabel* Lbl_position = nullptr;
  QLabel* Lbl_proposal = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class Loupe_Canvas;
  bool Loupe_Key(int key);
  void Paint(QPainter& p);
  void Press(QMouseEvent* event);
  void Recompute();
  void Store_Place();

  Kanot_Core& core_;
  QImage bare_;  // the field on show, without the overlay
  QImage magnified_;
  Loupe_Geometry geometry_;
  int32_t field_ = 0;
  int factor_ = 4;
  bool hairline_ = true;
  std::optional<QPointF> pointer_;
  std::optional<QPointF> proposal_;
  QString proposal_text_;
};

}  // namespace qm::ui
