#pragma once
// Drives one whole writing operation through every call of the file layer:
// a clean run counts the writes, syncs, renames and unlinks; then for each
// N the Nth call fails (ENOSPC, EIO, EACCES) and, in a forked child, the
// process stops in its place. After each run the files must hold what they
// held before or what the clean run left, a failure must be reported with
// its number and the file's path, and nothing may be said done that is not.

#include "platform/dialogs.h"
#include "platform/failure.h"
#include "platform/fault_injection.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <functional>
#include <map>
#include <vector>

namespace qmtest {

// The bytes of each file, "<missing>" for one that is not there.
using File_State = std::map<QString, QByteArray>;
File_State State_Of(const QStringList& paths);

struct Sweep_Op {
  QString name;
  // Puts files and objects back as they were before the operation.
  std::function<void()> prepare;
  // The operation as the operator runs it; true when it said it was done.
  std::function<bool()> run;
  // What the files hold, read the way the program reads them next time.
  std::function<File_State()> state;
  // A failure's report or message names one of these.
  QStringList named;
  // The number the operator sees for an errno of a call (default: the
  // program's table; a removal refused reads 75, "probably read-only").
  std::function<int(int, qm::File_Call)> number;
  // The errnos each call fails with in turn.
  std::vector<int> errors = {ENOSPC, EIO, EACCES};
};

struct Sweep_Figures {
  int64_t calls = 0;
  QString kinds;  // e.g. "4 write, 3 sync, 1 rename, 0 unlink"
  int fail_runs = 0, fail_old = 0, fail_new = 0;
  int stop_old = 0, stop_new = 0;
};

// Runs the sweep with gtest expectations; prints the figures.
Sweep_Figures Sweep(const Sweep_Op& op, std::vector<qm::Failure_Report>& reports,
                    qm::Scripted_Dialogs& dialogs);

}  // namespace qmtest
