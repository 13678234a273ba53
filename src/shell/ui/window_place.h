#pragma once
// Where the program's windows open: where the operator last left them
// (section windowpos), or beside the main window the first time; either way
// wholly on a screen, never at 0,0 over the main window's menu bar.

#include <QPoint>
#include <QString>

class QWidget;

namespace qm::ui {

// Moves `w` to its stored position, or to `fallback` when none is stored,
// then onto the screen it mostly lies on.
void Place_Window(QWidget& w, const QString& form_name, const QPoint& fallback);

// The first free place right of `main`'s frame, `step` cascade steps down.
QPoint Beside(const QWidget* main, int step = 0);

// The top-left corner of the primary screen's free area.
QPoint Screen_Origin();

}  // namespace qm::ui
