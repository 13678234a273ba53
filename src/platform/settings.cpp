/*
 * Reads and writes single keys of the program's INI file, and stores and restores window positions
 * as "left,top,width,height" strings under the windowpos section. Each access runs inside Trapped
 * or Trapped_Own, each given a fallback value to return. Restored positions are pulled back when
 * they lie off the screen, whose size in twips comes from a replaceable hook or else from Qt's
 * screens.
 */
#include "platform/settings.h"

#include "platform/app_globals.h"
#include "platform/dialogs.h"
#include "platform/failure.h"
#include "platform/ini_profile.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qm {

namespace {
const char* const Module = "Module_canoe";

// The settings path, initialising the globals first when that has not
// happened yet (the first INI read may come before start-up finished).
QString Settings_Path() {
  // The first read can come before start-up has set the path.
  if (app().Ini_Path.isEmpty()) Quaymark_Initialization();
  return app().Ini_Path;
}

Screen_Size_Hook& Screen_Hook() {
  static Screen_Size_Hook hook;
  return hook;
}
}  // namespace

QString Read_Ini_String(const QString& section, const QString& key, const QString& default_value) {
  return Trapped(Where_Module("Read_Ini_String", Module), QString(), [&] {
    const QString path = Settings_Path();
    if (path.isEmpty()) {
      MsgBox(QStringLiteral("Ini_file_path is empty!"));
      return QString();
    }
    const std::optional<QString> v = Ini_Read(path, section, key);
    if (v && !v->isEmpty()) return *v;
    // A missing or empty value gives the caller's default, or "N/A" when that default is empty
    // too.
    return default_value.isEmpty() ? QStringLiteral("N/A") : default_value;
  });
}

bool Write_Ini_String(const QString& section, const QString& key, const QString& value) {
  return Trapped(Where_Module("Write_Ini_String", Module), false, [&] {
    const QString path = Settings_Path();
    // An empty path is reported like a missing file, as ENOENT.
    const Ini_Write_Result r =
        path.isEmpty()
            ? Ini_Write_Result{false, ENOENT, QString::fromLocal8Bit(std::strerror(ENOENT))}
            : Ini_Write(path, section, key, value);
    if (r.ok) return true;
    // A full disk reads the same as in every other write of the program.
    const bool full = r.error_number == ENOSPC || r.error_number == EDQUOT;
    MsgBox(QStringLiteral("Writing to INI file failed! Path = ") + path + QStringLiteral("\r\n") +
               QStringLiteral(" Error = ") +
               (full ? QString::number(Err_Disk_Full) + QStringLiteral(" ") +
                           Err_Description(Err_Disk_Full)
                     : QString::number(r.error_number) + QStringLiteral(" ") + r.description),
           Buttons::OK, QStringLiteral(" KVS Error"), Icon::Critical);
    return false;
  });
}

void Store_Form_Pos(const QString& form_name, int32_t left, int32_t top, int32_t width,
                    int32_t height) {
  Trapped_Own(
      false,
      [&] {
        Line(10);
        // Positions with left or top below -150 are not stored; the function then reports false.
        if (left < -150 || top < -150) return false;
        Line(20);
        const QString v = QStringList{QString::number(left), QString::number(top),
                                      QString::number(width), QString::number(height)}
                              .join(QLatin1Char(','));
        Line(30);
        return Write_Ini_String(QStringLiteral("windowpos"), form_name, v);
      },
      [](const Failure_Report& r) {
        MsgBox(QStringLiteral("Store_Form_Pos error") + QString::number(r.errline));
      });
}

std::optional<Form_Pos> Get_Form_Pos(const QString& form_name) {
  return Trapped_Own(
      std::optional<Form_Pos>(),
      [&]() -> std::optional<Form_Pos> {
        Line(10);
        // With no stored value the default "0,0" gives left and top 0 and leaves width and height
        // as Form_Pos has them.
        const QString v =
            Read_Ini_String(QStringLiteral("windowpos"), form_name, QStringLiteral("0,0"));
        Line(20);
        const QStringList parts = v.split(QLatin1Char(','));
        // One value without a comma cannot give both left and top.
        if (parts.size() < 2) Raise(Err_Subscript);
        Form_Pos p;
        Line(30);
        p.left = To_Int32(parts[0]);
        Line(40);
        p.top = To_Int32(parts[1]);
        Line(50);
        if (parts.size() > 2) p.width = To_Int32(parts[2]);
        Line(60);
        if (parts.size() > 3) p.height = To_Int32(parts[3]);
        Line(70);
        // Positions below -150 reset to 0, as Store_Form_Pos would not have stored them.
        if (p.left < -150) p.left = 0;
        if (p.top < -150) p.top = 0;
        const QSize screen = Screen_Size_Twips();
        // An empty size, as without a GUI application, skips the right and bottom checks.
        if (!screen.isEmpty()) {
          if (p.left > screen.width()) p.left = 0;
          if (p.top > screen.height()) p.top = 0;
        }
        return p;
      },
      [](const Failure_Report& r) {
        MsgBox(QStringLiteral("Get_Form_Pos error ") + QString::number(r.errline));
      });
}

Screen_Size_Hook Set_Screen_Size_Hook(Screen_Size_Hook hook) {
  // Returns the previous hook so a caller can put it back.
  Screen_Size_Hook old = std::move(Screen_Hook());
  Screen_Hook() = std::move(hook);
  return old;
}

QSize Screen_Size_Twips() {
  // A set hook answers alone, without asking Qt.
  if (Screen_Hook()) return Screen_Hook()();
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
  const QScreen* s = QGuiApplication::primaryScreen();
  if (!s) return {};
  // All screens together: a window left on a second screen stays there.
  const QRect all = s->virtualGeometry();
  // Size is measured from the origin: a desktop spanning pixels 0 to 3839 gives 3840 wide, then
  // multiplied into twips.
  return QSize(all.right() + 1, all.bottom() + 1) * Twips_Per_Pixel;
}

// Picks the screen that overlaps the frame most, the first one when none does, and moves the frame
// into it.
QPoint Onto_Screen(const QRect& frame, const QList<QRect>& screens) {
  if (screens.isEmpty()) return frame.topLeft();
  QRect best = screens.front();
  int64_t best_area = 0;
  for (const QRect& s : screens) {
    const QRect common = s.intersected(frame);
    const int64_t area = common.isEmpty() ? 0 : int64_t{common.width()} * common.height();
    if (area > best_area) {
      best_area = area;
      best = s;
    }
  }
  // Example: screen right edge 1919, frame left 1800, width 300: min(1800, 1620) gives 1620; a
  // frame wider than the screen goes to the screen's left edge.
  const int x = std::max(best.left(), std::min(frame.left(), best.right() + 1 - frame.width()));
  const int y = std::max(best.top(), std::min(frame.top(), best.bottom() + 1 - frame.height()));
  return {x, y};
}

}  // namespace qm
