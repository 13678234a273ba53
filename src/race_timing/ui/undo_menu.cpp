/*
 * Builds an Edit menu whose Undo and Redo actions drive the session's undo stack, and keeps their
 * text and enabled state in step with the stack through its four change signals.
 */
#include "race_timing/ui/undo_menu.h"

#include "race_timing/race_session.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QUndoStack>

namespace qm::ui {

Undo_Menu Add_Undo_Menu(QMenuBar* bar, QWidget* owner, Race_Session& session, bool keys) {
  Undo_Menu m;
  m.menu = bar->addMenu(QStringLiteral("Edit"));
  QUndoStack& stack = session.Undo_Stack();
  m.undo = m.menu->addAction(QStringLiteral("Undo"));
  m.redo = m.menu->addAction(QStringLiteral("Redo"));
  // One application-wide key each: the same key in two windows would be
  // ambiguous and do nothing.
  QString undo_key, redo_key;
  if (keys) {
    m.undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    m.redo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    for (QAction* a : {m.undo, m.redo}) a->setShortcutContext(Qt::ApplicationShortcut);
  } else {
    // Without bound keys the key names follow a tab, so the menu still shows them.
    undo_key = QStringLiteral("\tCtrl+Z");
    redo_key = QStringLiteral("\tCtrl+Y");
  }
  QObject::connect(m.undo, &QAction::triggered, owner, [&stack] { stack.undo(); });
  QObject::connect(m.redo, &QAction::triggered, owner, [&stack] { stack.redo(); });
  // With undo text "lane 3" and no keys the undo item reads "Undo: lane 3\tCtrl+Z"; with nothing
  // to undo it reads "Undo" and is disabled.
  const auto update = [&stack, undo = m.undo, redo = m.redo, undo_key, redo_key] {
    undo->setEnabled(stack.canUndo());
    undo->setText(
        (stack.canUndo() ? QStringLiteral("Undo: ") + stack.undoText() : QStringLiteral("Undo")) +
        undo_key);
    redo->setEnabled(stack.canRedo());
    redo->setText(
        (stack.canRedo() ? QStringLiteral("Redo: ") + stack.redoText() : QStringLiteral("Redo")) +
        redo_key);
  };
  QObject::connect(&stack, &QUndoStack::indexChanged, owner, update);
  QObject::connect(&stack, &QUndoStack::cleanChanged, owner, update);
  QObject::connect(&stack, &QUndoStack::undoTextChanged, owner, update);
  QObject::connect(&stack, &QUndoStack::redoTextChanged, owner, update);
  // Run once so the items are right before the stack first signals.
  update();
  return m;
}

}  // namespace qm::ui
