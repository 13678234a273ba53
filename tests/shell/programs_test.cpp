// The programs' --version and --help.
#include "support/test_env.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Result of one run of a program; status stays -1 when the program did not finish in time or did
// not exit normally, and then out and err stay empty.
struct Run_Result {
  int status = -1;
  QString out, err;
};

Run_Result Run_Program(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  Run_Result r;
  // Waits at most 30 s; on timeout the result goes back with status -1 and nothing read from
  // either stream.
  if (!p.waitForFinished(30000)) return r;
  // A crash gives -1 rather than its exit code, so a crashing program can never pass a check for
  // status 0.
  r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

TEST(Programs, VersionAndHelp) {
  // The whole output must be one line: product name, a three-part version, a build stamp to the
  // minute, then a single newline and nothing after it.
  const QRegularExpression version(
      "^Quaymark, Free version \\d+\\.\\d+\\.\\d+ \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d\\n$");
  // The same version format is checked for both the main program and the tool.
  for (const char* program : {QM_QUAYMARK, QM_QMTOOL}) {
    const Run_Result v = Run_Program(program, {"--version"});
    EXPECT_EQ(v.status, 0) << program;
    EXPECT_TRUE(version.match(v.out).hasMatch()) << program << ": " << v.out.toStdString();
  }
  // Both print the same version.
  EXPECT_EQ(Run_Program(QM_QUAYMARK, {"--version"}).out, Run_Program(QM_QMTOOL, {"--version"}).out);

  const Run_Result qh = Run_Program(QM_QUAYMARK, {"--help"});
  EXPECT_EQ(qh.status, 0);
  EXPECT_TRUE(qh.out.startsWith("usage: quaymark")) << qh.out.toStdString();
  const Run_Result th = Run_Program(QM_QMTOOL, {"--help"});
  EXPECT_EQ(th.status, 0);
  EXPECT_TRUE(th.out.startsWith("usage: qmtool")) << th.out.toStdString();
  const Run_Result vh = Run_Program(QM_QMTRACE, {"--help"});
  EXPECT_EQ(vh.status, 0);
  EXPECT_TRUE(vh.out.startsWith("usage: qmtrace")) << vh.out.toStdString();
  const Run_Result vv = Run_Program(QM_QMTRACE, {"--version"});
  EXPECT_EQ(vv.status, 0);
  // Only the name and a three-part version at the start are checked; the rest of qmtrace's version
  // line may be anything.
  EXPECT_TRUE(QRegularExpression("^qmtrace \\d+\\.\\d+\\.\\d+ ").match(vv.out).hasMatch())
      << vv.out.toStdString();

  // Without a command qmtool prints its usage and says wrong usage.
  const Run_Result none = Run_Program(QM_QMTOOL, {});
  // Status 2 marks wrong usage, and the usage text goes to standard error, not standard output.
  EXPECT_EQ(none.status, 2);
  EXPECT_TRUE(none.err.contains("usage: qmtool COMMAND")) << none.err.toStdString();
}

// Help and version come before any window: no display is asked for, and no
// settings folder is made in the user's home.
TEST(Programs, HelpNeedsNoDisplayAndLeavesNoTrace) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // With no display variables and the xcb platform, any attempt to open a window fails, so a zero
  // exit shows that help and version never reach the GUI.
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  env.insert("QT_QPA_PLATFORM", "xcb");
  // HOME and XDG_DATA_HOME point into the empty temporary folder, so any settings folder the
  // program made would show up in the listing checked below.
  env.insert("HOME", home.path());
  env.insert("XDG_DATA_HOME", home.path() + "/share");
  for (const char* option : {"--help", "--version"}) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QM_QUAYMARK, {option});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << option;
    EXPECT_EQ(p.exitCode(), 0) << option << ": " << p.readAllStandardError().toStdString();
    EXPECT_FALSE(p.readAllStandardOutput().isEmpty()) << option;
    EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{})
        << option;
  }
}

}  // namespace
