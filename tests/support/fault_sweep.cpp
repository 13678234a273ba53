/*
 * Checks that a file-writing operation leaves its files either as they were or as a clean run
 * leaves them, whatever single file call fails or wherever the process stops. Sweep runs three
 * phases, each starting from op.prepare. First a counted clean run records the number and kind of
 * every file call. Then each call n fails once with each errno in op.errors. Finally, for each n,
 * a forked child stops at call n. State_Of takes the snapshots that are compared. Failure_Shown
 * and Program_Number check that a failed run reported the expected number and named the file.
 */
#include "support/fault_sweep.h"

#include "platform/fault_injection.h"
#include "platform/files.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

namespace qmtest {

File_State State_Of(const QStringList& paths) {
  File_State s;
  for (const QString& p : paths) {
    QFile f(p);
    // A file that cannot be opened for reading counts as "<missing>", whether or not it exists. A
    // path given twice collapses into one map entry.
    s[p] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  return s;
}

namespace {

int Program_Number(int e, qm::File_Call call) {
  // A refused unlink is reported as a path-access error rather than by the errno table.
  if (call == qm::File_Call::Unlink && e == EACCES) return qm::Err_Path_Access;
  return qm::Errno_Number(e);
}

// Every report and message text of the run, for the failure check.
bool Failure_Shown(const std::vector<qm::Failure_Report>& reports,
                   const qm::Scripted_Dialogs& dialogs, int number, const QStringList& named) {
  // True when the text contains any of the named strings. An empty named list never matches, so
  // every failed run would then fail the check.
  const auto names = [&](const QString& text) {
    for (const QString& n : named)
      if (text.contains(n)) return true;
    return false;
  };
  for (const qm::Failure_Report& r : reports)
    if (r.errnum == number && names(r.err_extra)) return true;
  for (const QString& t : dialogs.Texts())
    if (t.contains(QString::number(number)) && names(t)) return true;
  return false;
}

// Joins every report and message of a run into one line, for the failure messages of the
// expectations.
QString Shown(const std::vector<qm::Failure_Report>& reports, const qm::Scripted_Dialogs& dialogs) {
  QStringList out;
  for (const qm::Failure_Report& r : reports)
    out << QString::number(r.errnum) + QStringLiteral(", ") + r.errdesc + QStringLiteral(" [") +
               r.err_extra + QStringLiteral("] at ") + r.errproc;
  out << dialogs.Texts();
  return out.join(QStringLiteral(" | "));
}

}  // namespace

Sweep_Figures Sweep(const Sweep_Op& op, std::vector<qm::Failure_Report>& reports,
                    qm::Scripted_Dialogs& dialogs) {
  Sweep_Figures fig;
  const auto number =
      op.number ? op.number : std::function<int(int, qm::File_Call)>(Program_Number);
  // Prepares once to read the before state. It prepares again so the clean run starts from a
  // freshly prepared setup whatever op.state did.
  op.prepare();
  const File_State before = op.state();
  op.prepare();
  reports.clear();
  dialogs.Clear();
  qm::Fault_Count();
  const bool clean = op.run();
  qm::Fault_Disarm();
  fig.calls = qm::Fault_Calls();
  // Counts calls by kind, indexed by the File_Call value. kinds keeps the kind of each call, so
  // call n can be named in the later phases.
  int per_kind[4] = {};
  std::vector<qm::File_Call> kinds;
  for (int64_t n = 1; n <= fig.calls; ++n) {
    kinds.push_back(qm::Fault_Call_Kind(n));
    ++per_kind[static_cast<int>(kinds.back())];
  }
  for (int k = 0; k < 4; ++k)
    fig.kinds += (k ? QStringLiteral(", ") : QString()) + QString::number(per_kind[k]) +
                 QStringLiteral(" ") + qm::File_Call_Name(static_cast<qm::File_Call>(k));
  EXPECT_TRUE(clean) << op.name.toStdString() << ": " << Shown(reports, dialogs).toStdString();
  EXPECT_TRUE(reports.empty()) << Shown(reports, dialogs).toStdString();
  const File_State after = op.state();
  // If the clean run changed nothing, old and new would be the same state and every later check
  // would pass trivially.
  EXPECT_NE(after, before) << op.name.toStdString() << ": the clean run changed nothing";
  EXPECT_GT(fig.calls, 0);

  for (int64_t n = 1; n <= fig.calls; ++n) {
    const char* kind = qm::File_Call_Name(kinds[static_cast<size_t>(n - 1)]);
    for (const int e : op.errors) {
      op.prepare();
      reports.clear();
      dialogs.Clear();
      qm::Fault_Fail_At(n, e);
      const bool done = op.run();
      qm::Fault_Disarm();
      const size_t reported = reports.size();
      const File_State now = op.state();
      const std::string where = op.name.toStdString() + ", call " + std::to_string(n) + " (" +
                                kind + ") fails with " + std::strerror(e) + ": " +
                                Shown(reports, dialogs).toStdString();
      ++fig.fail_runs;
      EXPECT_TRUE(qm::Fault_Fired()) << where;
      // A state equal to both counts as old only, so fail_new counts just the runs that reached
      // the distinct new state.
      const bool is_old = now == before, is_new = now == after;
      EXPECT_TRUE(is_old || is_new) << where << " leaves a broken file";
      fig.fail_old += is_old;
      fig.fail_new += is_new && !is_old;
      // A run that says done must have produced the new files and reported nothing. A run that did
      // not finish must have reported the errno's number together with the file's name.
      if (done) {
        EXPECT_TRUE(is_new) << where << " says done";
        EXPECT_EQ(reported, 0u) << where << " says done after reporting a failure";
      } else {
        const int expected = number(e, kinds[static_cast<size_t>(n - 1)]);
        EXPECT_TRUE(Failure_Shown(reports, dialogs, expected, op.named))
            << where << ": no report of " << expected << " naming the file";
      }
    }
  }

  for (int64_t n = 1; n <= fig.calls; ++n) {
    op.prepare();
    reports.clear();
    dialogs.Clear();
    // Flushes before forking so that output still buffered is not written a second time by the
    // child.
    std::cout.flush();
    const pid_t pid = ::fork();
    if (pid == 0) {
      // The child should end with Fault_Stop_Exit at call n. Reaching _exit(0) means it never
      // stopped, which fails the status check below, and _exit skips the child's static
      // destructors.
      qm::Fault_Stop_At(n);
      op.run();
      ::_exit(0);
    }
    EXPECT_GT(pid, 0);
    if (pid < 0) break;
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    const std::string where = op.name.toStdString() + ", stopped at call " + std::to_string(n);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == qm::Fault_Stop_Exit) << where;
    const File_State now = op.state();
    const bool is_old = now == before, is_new = now == after;
    EXPECT_TRUE(is_old || is_new) << where << " leaves a broken file";
    fig.stop_old += is_old;
    fig.stop_new += is_new && !is_old;
  }
  // Clears the reports and messages so the last stop run's leftovers do not reach the caller's
  // fixture.
  reports.clear();
  dialogs.Clear();
  std::cout << "[figures] " << op.name.toStdString() << ": " << fig.calls << " calls ("
            << fig.kinds.toStdString() << "); failed calls: " << fig.fail_runs << " runs, "
            << fig.fail_old << " old, " << fig.fail_new << " new; stops: " << fig.stop_old
            << " old, " << fig.stop_new << " new\n";
  return fig;
}

}  // namespace qmtest
