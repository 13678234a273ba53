#pragma once
// The "Edit" menu of the main and results windows: "Undo …" and "Redo …"
// over the session's undo stack, each naming the change it takes back or
// makes again ("Undo: lane 3 time 01:46,07"). Ctrl+Z undoes, Ctrl+Y and
// Ctrl+Shift+Z redo, in every window of the program: the keys belong to the
// menu made with `keys`, the other only names them.

#include <QString>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace qm {
class Race_Session;
}

namespace qm::ui {

struct Undo_Menu {
  QMenu* menu = nullptr;
  QAction* undo = nullptr;
  QAction* redo = nullptr;
};

// Adds the menu to `bar`, in front of `before` when given.
Undo_Menu Add_Undo_Menu(QMenuBar* bar, QWidget* owner, Race_Session& session, bool keys);

}  // namespace qm::ui
