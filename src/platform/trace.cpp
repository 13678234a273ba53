/*
 * Sends trace lines to an external viewer over a local socket, and optionally to a test tap. On
 * the first trace call from the user-interface thread, Trace_Line searches once for the viewer and
 * keeps the result in the shared Trace_State. Each later line is prefixed by Format_Trace_Line and
 * framed with a four-byte big-endian length. Calls from other threads, or before the application
 * object exists, are dropped. Set_Trace_Tap and Reset_Trace_For_Test change the same state for
 * tests.
 */
#include "platform/trace.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>

#include <sys/syscall.h>
#include <unistd.h>

namespace qm {

namespace {
// Process-wide trace state, built on first use by State(). `searched` stays true after the single
// viewer search, even when no viewer answered.
struct Trace_State {
  bool searched = false;
  Trace_Tap tap;
  // Owned by the application object, so it goes with it at the end.
  QPointer<QLocalSocket> socket;
  // Kernel thread id taken once, during the search; every later line carries this value.
  qint64 ui_thread_id = 0;
};
Trace_State& State() {
  static Trace_State s;
  return s;
}

QString Program_Name() {
  return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

// Flattens lists recursively and puts a TAB after each scalar: {"a", [1, 2]} gives "a\t1\t2\t".
void Append_Value(QString& out, const QVariant& v) {
  if (v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList) {
    for (const QVariant& e : v.toList()) Append_Value(out, e);
    return;
  }
  out += v.toString();
  out += QLatin1Char('\t');
}

// Waits up to one second for the viewer. A socket that connects is parented to the application
// object; one that does not is deleted, leaving `socket` null for the rest of the run.
void Search_Viewer(Trace_State& s) {
  s.searched = true;
  s.ui_thread_id = static_cast<qint64>(::syscall(SYS_gettid));
  auto* sock = new QLocalSocket(QCoreApplication::instance());
  sock->connectToServer(QString::fromLatin1(Trace_Socket_Name));
  if (sock->waitForConnected(1000))
    s.socket = sock;
  else
    delete sock;
}
}  // namespace

QString Format_Trace_Line(const QString& program, qint64 process_id, qint64 thread_id,
                          const QDateTime& when, const QVariantList& values) {
  QString line = program + QStringLiteral(" C: ") + QString::number(process_id) +
                 QStringLiteral(": ") + QString::number(thread_id) + QStringLiteral(": ") +
                 when.toString(QStringLiteral("yyyyMMdd HHmmss")) + QStringLiteral(": ");
  for (const QVariant& v : values) Append_Value(line, v);
  return line;
}

void Trace_Line(const QVariantList& values) {
  try {
    // The socket needs the application object; lines before it are dropped.
    if (!QCoreApplication::instance()) return;
    Trace_State& s = State();
    // Tracing belongs to the user-interface thread, which owns the socket.
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) return;
    // The tap gets only the values, without the prefix. It runs before the viewer search, so tests
    // see lines whether or not a viewer exists.
    if (s.tap) {
      QString text;
      for (const QVariant& v : values) Append_Value(text, v);
      s.tap(text);
    }
    if (!s.searched) Search_Viewer(s);
    if (!s.socket || s.socket->state() != QLocalSocket::ConnectedState) return;
    const QByteArray bytes = Format_Trace_Line(Program_Name(), ::getpid(), s.ui_thread_id,
                                               QDateTime::currentDateTime(), values)
                                 .toLocal8Bit();
    // Length prefix, most significant byte first: a 300-byte line gives the bytes 00 00 01 2C.
    const quint32 n = static_cast<quint32>(bytes.size());
    const char head[4] = {static_cast<char>(n >> 24), static_cast<char>(n >> 16),
                          static_cast<char>(n >> 8), static_cast<char>(n)};
    s.socket->write(head, 4);
    s.socket->write(bytes);
    s.socket->waitForBytesWritten(5000);
  } catch (...) {
    // Tracing never fails visibly.
  }
}

void Trace_Text(const QString& text) {
  Trace_Line(QVariantList{text});
}

void Test_Tracing() {
  Trace_Text(QStringLiteral("Test a trace ************"));
}

Trace_Tap Set_Trace_Tap(Trace_Tap tap) {
  Trace_Tap old = std::move(State().tap);
  State().tap = std::move(tap);
  return old;
}

// Deleting the socket and clearing `searched` make the next trace connect again from scratch.
void Reset_Trace_For_Test() {
  State().searched = false;
  delete State().socket.data();
  State().socket = nullptr;
}

}  // namespace qm
