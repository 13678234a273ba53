/*
 * Copies the last captured file into a destination folder and reports progress while the copy
 * runs. The folder is kept in a function-local static string that must be set before File_Copy is
 * called. File_Copy hands UpdateFileCopyStatus to Restartable_Copy as its callback. That callback
 * stores a percentage in a file-scope integer, which Last_Copy_Percent returns.
 */
#include "results_output/remote_copy.h"

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/failure.h"
#include "platform/trace.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace qm {

namespace {
int g_percent = 0;
}

QString& Copy_Destination_Folder() {
  static QString folder;
  return folder;
}

int Last_Copy_Percent() {
  return g_percent;
}

Copy_Progress_Reply UpdateFileCopyStatus(int64_t transferred, int64_t total) {
  return Trapped(Where_Module("UpdateFileCopyStatus", "Module_canoe"),
                 Copy_Progress_Reply::Continue, [&] {
                   // The multiplication is done before the division, in 64 bits, so 512 of 2048
                   // gives 25 rather than 0. A total of zero or less counts as 100.
                   g_percent = total > 0 ? static_cast<int>(transferred * 100 / total) : 100;
                   // Lets the interface repaint and answer input between progress calls.
                   QCoreApplication::processEvents();
                   return Copy_Progress_Reply::Continue;
                 });
}

bool File_Copy(const QString& last_captured_file, uint32_t pause_ms) {
  return Trapped(Where_Form("File_Copy", "frm_kanot_2"), false, [&] {
    const QString folder = Copy_Destination_Folder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
      MsgBox(QStringLiteral("Can't find destination folder for file copy!"));
      return false;
    }
    // Only the file name is kept, so the copy lands directly in the destination folder.
    const QString dest = folder + QStringLiteral("/") + QFileInfo(last_captured_file).fileName();
    const Copy_Outcome r = Restartable_Copy(last_captured_file, dest, &UpdateFileCopyStatus);
    if (!r.ok) {
      Trace_Text(QStringLiteral("File_Copy: ") + r.error);
      MsgBox(QStringLiteral("Copy Failed"));
    }
    // The pause happens after a failed copy as well as after a successful one.
    Sleep_ms(pause_ms);
    return r.ok;
  });
}

}  // namespace qm
