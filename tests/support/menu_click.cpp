#include "support/menu_click.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace qmtest {

// Opens a menu by clicking its title in the window's menu bar. Click_Menu then clicks an action by
// its caption, and returns false when the menu cannot be opened or has no such action.
bool Open_Menu(QMainWindow* window, QMenu* menu) {
  QMenuBar* bar = window->menuBar();
  const QRect title = bar->actionGeometry(menu->menuAction());
  // An invalid rectangle means the menu's title is not shown in this bar.
  if (!title.isValid()) return false;
  QTest::mouseClick(bar, Qt::LeftButton, {}, title.center());
  QElapsedTimer t;
  t.start();
  while (!menu->isVisible() && t.elapsed() < 5000) QCoreApplication::processEvents();
  return menu->isVisible();
}

bool Click_Menu(QMainWindow* window, QMenu* menu, const QString& caption) {
  if (!Open_Menu(window, menu)) return false;
  for (QAction* a : menu->actions())
    if (a->text() == caption && a->isVisible() && a->isEnabled()) {
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
      return true;
    }
  // With no match, the open popup is closed so later input does not go to it.
  menu->hide();
  return false;
}

}  // namespace qmtest
