#include "shell/ui/window_place.h"

#include "platform/settings.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace qm::ui {

namespace {
QList<QRect> Screen_Areas() {
  QList<QRect> areas;
  // The primary screen first: a window off every screen goes there.
  if (const QScreen* p = QGuiApplication::primaryScreen()) areas.push_back(p->availableGeometry());
  for (const QScreen* s : QGuiApplication::screens())
    if (s != QGuiApplication::primaryScreen()) areas.push_back(s->availableGeometry());
  return areas;
}
// Pushes the window onto the screen again after its first show, then goes.
class Recheck_On_Show : public QObject {
 public:
  explicit Recheck_On_Show(QWidget& w) : QObject(&w), w_(w) { w.installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Show) {
      QTimer::singleShot(0, &w_,
                         [w = &w_] { w->move(Onto_Screen(w->frameGeometry(), Screen_Areas())); });
      deleteLater();
      w_.removeEventFilter(this);
    }
    return false;
  }

 private:
  QWidget& w_;
};
}  // namespace

QPoint Screen_Origin() {
  const QScreen* p = QGuiApplication::primaryScreen();
  return p ? p->availableGeometry().topLeft() : QPoint();
}

QPoint Beside(const QWidget* main, int step) {
  if (!main) return Screen_Origin();
  const QRect frame = main->frameGeometry();
  return {frame.right() + 1 + 30 * step, frame.top() + 60 * step};
}

void Place_Window(QWidget& w, const QString& form_name, const QPoint& fallback) {
  QPoint at = fallback;
  // Read as stored: Get_Form_Pos gives 0,0 both for a window never stored
  // and for one left off the screens, and 0,0 is over the main window.
  const QString stored = Read_Ini_String(QStringLiteral("windowpos"), form_name, {});
  if (stored != QLatin1String("N/A")) {
    const QStringList parts = stored.split(QLatin1Char(','));
    bool left_ok = false, top_ok = false;
    const int left = parts.size() >= 2 ? parts[0].trimmed().toInt(&left_ok) : 0;
    const int top = parts.size() >= 2 ? parts[1].trimmed().toInt(&top_ok) : 0;
    if (left_ok && top_ok && left >= -150 && top >= -150)
      at = QPoint(left / Twips_Per_Pixel, top / Twips_Per_Pixel);
    else if (!left_ok || !top_ok)
      (void)Get_Form_Pos(form_name);  // its message names the fault
  }
  const QRect frame = w.frameGeometry();
  w.move(Onto_Screen(QRect(at, frame.size()), Screen_Areas()));
  // The frame the desktop adds is known only once the window shows: look
  // again then.
  if (!w.isVisible()) new Recheck_On_Show(w);
}

}  // namespace qm::ui
