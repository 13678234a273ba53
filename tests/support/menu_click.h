#pragma once
// Menus driven as the operator drives them: with the mouse, from the menu bar.

#include <QString>

class QMainWindow;
class QMenu;

namespace qmtest {

// Opens `menu` from the window's menu bar with the mouse; false when it does
// not open.
bool Open_Menu(QMainWindow* window, QMenu* menu);
// Opens `menu` from the window's menu bar with the mouse and clicks the item
// `caption` in it; false when either cannot be clicked.
bool Click_Menu(QMainWindow* window, QMenu* menu, const QString& caption);

}  // namespace qmtest
