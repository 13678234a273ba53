// Undo, redo and the result history in the windows, driven by keys and
// presses; the trail they leave read back by qmtool history.
#include "main_window_support.h"

#include "race_timing/mill_time.h"
#include "race_timing/ui/result_history_dialog.h"
#include "support/run_program.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTest>

using qm::Display_Mill_Time;

namespace qmtest {
namespace {

using Undo_Window = Main_Window_Test;

QAction* Edit_Item(QMainWindow* window, int index) {
  for (QAction* a : window->menuBar()->actions())
    if (a->text() == QLatin1String("Edit") && a->menu()) return a->menu()->actions().value(index);
  return nullptr;
}

qm::ui::Result_History_Dialog* History_Shown() {
  for (QWidget* t : QApplication::topLevelWidgets())
    if (auto* d = dynamic_cast<qm::ui::Result_History_Dialog*>(t); d && d->isVisible()) return d;
  return nullptr;
}

// Lane 2 is keyed twice, first at field 5 and then at field 9. The second key press overrides the
// first time, so there is one change to undo. The test then walks undo and redo from both windows
// until the lane has no result at all.
TEST_F(Undo_Window, Ctrl_Z_Undoes_And_Ctrl_Y_Redoes_A_Keyed_Time_In_Both_Windows) {
  const QString path = Heat("undo_keys.kv2", recipe);
  Open(path);
  while (Field() < 5) Key(Qt::Key_Right);
  Key(Qt::Key_2);
  while (Field() < 9) Key(Qt::Key_Right);
  // The OK answer is queued before the second Key_2, because that key press asks the override
  // question.
  dialogs.Answer_With(qm::Answer::OK);  // "Override existing result?"
  Key(Qt::Key_2);
  // first is the field 5 time and second is the field 9 time. After the override, lane 2 must hold
  // second.
  const int32_t first = Field_Time(recipe, 5), second = Field_Time(recipe, 9);
  ASSERT_EQ(Result_Of(2), second);
  QAction* undo = Edit_Item(w, 0);
  QAction* redo = Edit_Item(w, 1);
  ASSERT_TRUE(undo && redo);
  // The menu text uses the trimmed display time. The results label below uses the untrimmed form
  // with "*" appended.
  EXPECT_EQ(undo->text(), "Undo: lane 2 time " + Display_Mill_Time(second, false).trimmed());
  EXPECT_FALSE(redo->isEnabled());
  // The changed lane carries its mark in the results window.
  EXPECT_EQ(results->Lbl_result_time[0]->text(), Display_Mill_Time(second, false) + "*");

  // After the undo, the label still carries "*". The redo item now names the time that redo would
  // bring back.
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Result_Of(2), first);
  EXPECT_EQ(results->Lbl_result_time[0]->text(), Display_Mill_Time(first, false) + "*");
  EXPECT_EQ(redo->text(), "Redo: lane 2 time " + Display_Mill_Time(second, false).trimmed());
  // Zoom moved to Ctrl+M: Ctrl+Z left it off.
  EXPECT_FALSE(w->core.zoom.Zoom_On);
  Key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(Result_Of(2), second);
  // The results window takes the same keys.
  Key_Click(results, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Result_Of(2), first);
  // Ctrl+Shift+Z also redoes here, just as Ctrl+Y does in the main window.
  Key_Click(results, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Result_Of(2), second);
  // In the results window's Edit menu, the item text includes the tab and the "Ctrl+Z" shortcut
  // hint. The main window's undo text checked above does not include them.
  EXPECT_EQ(Edit_Item(results, 0)->text(),
            "Undo: lane 2 time " + Display_Mill_Time(second, false).trimmed() + "\tCtrl+Z");
  // Two undos from second go back first to the field 5 time and then to no result. With no result,
  // the label becomes empty rather than showing a time with "*".
  Key_Click(results, Qt::Key_Z, Qt::ControlModifier);
  Key_Click(results, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Result_Of(2), qm::No_result);
  EXPECT_EQ(results->Lbl_result_time[0]->text(), "");
  // Ctrl+M turns zoom on. This shows that zoom is bound to Ctrl+M and that the earlier Ctrl+Z
  // presses never toggled it.
  Key(Qt::Key_M, Qt::ControlModifier);
  EXPECT_TRUE(w->core.zoom.Zoom_On);
  Expect_No_Reports();
}

// Lane 3 gets four changes: a keyed set, a keyed override, a DSQ chosen from the marker pop-up,
// and an undo. These are read back in the history dialog, restored from it, and then read again
// through qmtool as text and JSON.
TEST_F(Undo_Window, Result_History_Of_A_Lane_Changed_Three_Times_And_Its_Restore) {
  const QString path = Heat("history.kv2", recipe);
  Open(path);
  while (Field() < 5) Key(Qt::Key_Right);
  Key(Qt::Key_3);  // set
  while (Field() < 7) Key(Qt::Key_Right);
  dialogs.Answer_With(qm::Answer::OK);
  Key(Qt::Key_3);  // override
  while (Field() < 8) Key(Qt::Key_Right);
  // This OK answers the override question raised when "Disqualified" replaces the field 7 time.
  // Field 8's time itself is never stored.
  dialogs.Answer_With(qm::Answer::OK);
  // pick is set before the press, so the pop-up opened on Marker(3) chooses that action.
  pick = w->item_result[1];  // "Disqualified", from the marker's pop-up
  Press(Qt::RightButton, Marker(3));
  Release(Marker(3));
  Key(Qt::Key_Z, Qt::ControlModifier);  // undo: back to the second time
  ASSERT_EQ(Result_Of(3), Field_Time(recipe, 7));

  // Right press on the marker, "Result history".
  QAction* history = nullptr;
  for (QAction* a : w->menu_result->actions())
    if (a->text() == QLatin1String("Result history")) history = a;
  ASSERT_TRUE(history);
  pick = history;
  Press(Qt::RightButton, Marker(3));
  Release(Marker(3));
  qm::ui::Result_History_Dialog* d = History_Shown();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->Lane(), 3);
  // There is one row per change, and the undo gets its own row. The rows are: no result→t5 (key),
  // t5→t7 (key), t7→DSQ (menu), DSQ→t7 (undo).
  ASSERT_EQ(d->table->rowCount(), 4);
  const auto cell = [&](int r, int c) { return d->table->item(r, c)->text(); };
  const QString t5 = Display_Mill_Time(Field_Time(recipe, 5), false).trimmed();
  const QString t7 = Display_Mill_Time(Field_Time(recipe, 7), false).trimmed();
  const QStringList from{"no result", t5, t7, "DSQ"}, to{t5, t7, "DSQ", t7},
      how{"key", "key", "menu", "undo"};
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(cell(r, 3), from[r]) << r;
    EXPECT_EQ(cell(r, 4), to[r]) << r;
    EXPECT_EQ(cell(r, 6), how[r]) << r;
  }
  // The dialog is shown and exposed so that grab() renders it. The screenshot is saved only when
  // QM_SCREENSHOTS names a directory.
  d->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
  const QString shots = qEnvironmentVariable("QM_SCREENSHOTS");
  if (!shots.isEmpty()) {
    QDir().mkpath(shots);
    d->grab().save(shots + "/result_history.png");
  }
  // Restore the value the override replaced: the first time, as a new change.
  QTest::mouseClick(d->table->viewport(), Qt::LeftButton, Qt::NoModifier,
                    d->table->visualItemRect(d->table->item(1, 0)).center());
  // Clicking row 1 (t5→t7) selects it, and restore puts back that row's old value, t5. Before the
  // click, the restore button is expected to be enabled.
  ASSERT_TRUE(d->restore->isEnabled());
  QTest::mouseClick(d->restore, Qt::LeftButton);
  EXPECT_EQ(Result_Of(3), Field_Time(recipe, 5));
  // The restore is logged as a fifth row, with "restore" in column 5. It also becomes the newest
  // undo step.
  ASSERT_EQ(d->table->rowCount(), 5);
  EXPECT_EQ(cell(4, 5), "restore");
  EXPECT_EQ(Edit_Item(w, 0)->text(), "Undo: lane 3 restored to " + t5);
  d->close();

  // Closed in the window, changed on the command line, then read back.
  w->item_close->trigger();
  // This adds a command-line change on lane 1 (field 6), so the history mixes window and
  // command-line entries.
  const Run_Result set = Qmtool({"set-result", path, "--lane", "1", "--field", "6"});
  ASSERT_EQ(set.status, 0) << set.err.toStdString();
  const Run_Result text = Qmtool({"history", path});
  ASSERT_EQ(text.status, 0) << text.err.toStdString();
  const QStringList lines = QString::fromLatin1(text.out).split('\n', Qt::SkipEmptyParts);
  // There are seven lines: five lane 3 entries, one lane 1 entry, and the summary. The summary
  // names only lane 3, because lane 1 has just its first entry.
  ASSERT_EQ(lines.size(), 7) << text.out.toStdString();
  EXPECT_TRUE(lines[3].contains("lane 3 result: DSQ -> " + t7 + " (status, undo,"));
  EXPECT_TRUE(lines[5].contains("lane 1 result: no result -> ")) << lines[5].toStdString();
  EXPECT_TRUE(lines[5].contains("(set time, command line,"));
  EXPECT_EQ(lines[6], "Changed after first entry: lane 3");
  // With the filter set to lane 3, there are five entries: the four changes plus the restore.
  const Run_Result json = Qmtool({"history", path, "--lane", "3", "--json"});
  ASSERT_EQ(json.status, 0);
  const QJsonObject o = QJsonDocument::fromJson(json.out).object();
  const QJsonArray entries = o["entries"].toArray();
  ASSERT_EQ(entries.size(), 5);
  EXPECT_EQ(entries[2].toObject()["new_text"].toString(), "DSQ");
  EXPECT_EQ(entries[3].toObject()["how"].toString(), "undo");
  EXPECT_EQ(o["changed_lanes"].toArray(), QJsonArray({3}));
  // Put back from the command line: the value entry 2 replaced.
  const qint64 seq = entries[1].toObject()["seq"].toInteger();
  ASSERT_EQ(Qmtool({"history", path, "--restore", QString::number(seq)}).status, 0);
  // A fresh handler reopens the file, so the check sees what qmtool wrote.
  qm::cls_AVI_handler other;
  ASSERT_TRUE(other.Open_File(path));
  EXPECT_EQ(other.Heat_time(1, 3), Field_Time(recipe, 5));
  Expect_No_Reports();
}

}  // namespace
}  // namespace qmtest
