/*
 * Builds the desktop entry and MIME package texts from the built-in QM_DESKTOP_ENTRY_TEXT and
 * QM_MIME_PACKAGE_TEXT, and reads and sets the user's default program through xdg-mime. Every tool
 * call goes through Run_Desktop_Tool, which uses the runner set with Set_Command_Runner when there
 * is one; otherwise it starts the executable found on the search path. Make_Default_Program first
 * sets the default, then checks each type with Default_Program.
 */
#include "platform/desktop_integration.h"

#include "desktop_files.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace qm {

namespace {
Command_Runner& Runner() {
  static Command_Runner r;
  return r;
}
}  // namespace

QStringList Capture_File_Types() {
  QStringList types;
  // Types come out in document order, one for each type attribute of a mime-type element.
  static const QRegularExpression type(QStringLiteral("<mime-type type=\"([^\"]+)\""));
  auto it = type.globalMatch(QString::fromUtf8(QM_MIME_PACKAGE_TEXT));
  while (it.hasNext()) types << it.next().captured(1);
  return types;
}

QByteArray Mime_Package_Text() {
  return QByteArray(QM_MIME_PACKAGE_TEXT);
}

QString Desktop_Exec_Line(const QString& program) {
  // Inside the quotes of an Exec argument, " ` $ and \ take a backslash; the
  // value as a whole then doubles every backslash, and "%" becomes "%%".
  QString quoted;
  for (const QChar c : program) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
        c == QLatin1Char('\\'))
      quoted += QLatin1Char('\\');
    if (c == QLatin1Char('%')) quoted += QLatin1Char('%');
    quoted += c;
  }
  // The doubling runs after escaping, so the escape backslashes are doubled too: a/b$c becomes
  // a/b\$c and then a/b\\$c, giving "a/b\\$c" %f.
  quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  return QLatin1Char('"') + quoted + QStringLiteral("\" %f");
}

QByteArray Desktop_Entry_Text(const QString& program) {
  QByteArray text(QM_DESKTOP_ENTRY_TEXT);
  if (program.isEmpty()) return text;
  QList<QByteArray> lines = text.split('\n');
  for (QByteArray& line : lines)
    if (line.startsWith("Exec=")) line = "Exec=" + Desktop_Exec_Line(program).toUtf8();
  return lines.join('\n');
}

bool Installed_System_Wide() {
  const QString data_home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  for (const QString& folder :
       QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
    // The user's own data folder is skipped so only system copies count, and both files must sit
    // under the same folder.
    if (folder == data_home) continue;
    if (QFileInfo(folder + QStringLiteral("/applications/") + QLatin1String(Desktop_Entry_Name))
            .isFile() &&
        QFileInfo(folder + QStringLiteral("/mime/packages/quaymark.xml")).isFile())
      return true;
  }
  return false;
}

Command_Runner Set_Command_Runner(Command_Runner runner) {
  // The old runner is moved out and handed back so a test can put it back afterwards.
  Command_Runner old = std::move(Runner());
  Runner() = std::move(runner);
  return old;
}

int Run_Desktop_Tool(const QString& program, const QStringList& args, QByteArray* output) {
  if (Runner()) return Runner()(program, args, output);
  const QString exe = QStandardPaths::findExecutable(program);
  if (exe.isEmpty()) return -1;
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(exe, args);
  // After 10 s the tool is killed and waited for, then reported as -1.
  if (!p.waitForFinished(10000)) {
    p.kill();
    p.waitForFinished();
    return -1;
  }
  if (output) *output = p.readAllStandardOutput();
  // A crashed tool gives -1 even though its output was read.
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QString Default_Program(const QString& type) {
  QByteArray out;
  if (Run_Desktop_Tool(QStringLiteral("xdg-mime"),
                       {QStringLiteral("query"), QStringLiteral("default"), type}, &out) != 0)
    return {};
  return QString::fromUtf8(out).trimmed();
}

QStringList Make_Default_Program(const QStringList& types) {
  if (Run_Desktop_Tool(
          QStringLiteral("xdg-mime"),
          QStringList{QStringLiteral("default"), QLatin1String(Desktop_Entry_Name)} + types) != 0)
    return types;
  // Said done only when the store answers so.
  QStringList missed;
  for (const QString& type : types)
    if (Default_Program(type) != QLatin1String(Desktop_Entry_Name)) missed << type;
  return missed;
}

}  // namespace qm
