/*
 * Builds, shows, logs, mails and prints error reports. Install_Error_Report sends every failure
 * report to KVS_error_handler. The handler formats the text, keeps it as the last report, shows it
 * in the registered view and appends it, with the view's comments, to errlog.txt in the user
 * folder. The view is one global pointer set by Set_Error_Report_View; while it is null, reports
 * are only logged. Error_Mail_Link and Error_Report_Page reuse the same report and comments: one
 * builds a mailto link, the other a list of font runs that Draw_Error_Report_Page lays out on a
 * page.
 */
#include "shell/error_report.h"

#include "platform/app_globals.h"
#include "platform/dialogs.h"
#include "platform/failure.h"
#include "platform/trace.h"

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

namespace qm {

namespace {
// The registered window and the text of the latest report. Both are process-wide and shared by
// every function below.
Error_Report_View* g_view = nullptr;
QString g_last_report;

const QString Crlf = QStringLiteral("\r\n");

QString Now_Text(const QDateTime& when) {
  return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Maps an errno onto the program's error numbers. Missing paths and refused permissions get their
// own numbers; every other errno becomes a general access error.
int32_t Errno_Number(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR:
      return Err_Path_Not_Found;
    case EACCES:
    case EPERM:
    case EROFS:
      return Err_Permission_Denied;
    default:
      return Err_Path_Access;
  }
}

// Opens in append mode with create, so each entry lands at the end of the log and a missing log is
// created. Partial writes are continued, and writes cut off by EINTR are retried, until every byte
// is written.
void Append_To_File(const QString& path, const QByteArray& bytes) {
  const int fd =
      ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) Raise(Errno_Number(errno));
  const char* p = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // errno is saved before close, because close may change it.
      const int e = errno;
      ::close(fd);
      Raise(Errno_Number(e));
    }
    p += n;
    left -= n;
  }
  // A failing close is raised as well, since the data may not have reached the file.
  if (::close(fd) != 0) Raise(Errno_Number(errno));
}
}  // namespace

void Set_Error_Report_View(Error_Report_View* view) {
  g_view = view;
}
Error_Report_View* Error_View() {
  return g_view;
}

QString Error_Form_Caption() {
  return app().Product_Name + QStringLiteral(" error");
}
QString Error_Form_Heading() {
  return app().Product_Name + QStringLiteral(" error report");
}

void KVS_Error_Initialize() {
  // Does nothing until a view has been registered.
  if (g_view) g_view->Set_Captions(Error_Form_Caption(), Error_Form_Heading());
}

// Four CRLF-ended lines: the location and line number, the error number and description, the
// program version with run mode and build stamp, and the extra information.
QString Build_Report_Text(const QString& errdesc, int32_t errnum, int16_t errline,
                          const QString& errproc, const QString& err_extra) {
  const App_Globals& g = app();
  QString t = QStringLiteral("Location of error: ") + errproc + QStringLiteral(" line: ") +
              QString::number(errline) + Crlf;
  t += QStringLiteral("error description: ") + QString::number(errnum) + QStringLiteral(", ") +
       errdesc + Crlf;
  t += g.Product_Name + QStringLiteral(" Program version ") + g.Version_String +
       QStringLiteral(" rm") + QString::number(g.Run_Mode) + QStringLiteral(" ") +
       QStringLiteral("Compile date: ") + g.Build_Stamp + Crlf;
  t += QStringLiteral("Extra information: ") + err_extra + QStringLiteral("program name: ") +
       g.Product_Name + QStringLiteral(" Caption = ") + Crlf;
  return t;
}

QString Last_Report_Text() {
  return g_last_report;
}

QString Error_Log_Path() {
  return app().User_Folder + QStringLiteral("/errlog.txt");
}

QString Error_Version_Line() {
  const App_Globals& g = app();
  return g.Product_Name + QStringLiteral(" version ") + g.Version_String + QStringLiteral(" rm") +
         QString::number(g.Run_Mode) + QStringLiteral(" ") + QStringLiteral("Compile date: ") +
         g.Build_Stamp;
}

// One log entry: save time, version, computer, report and comments. A row of 44 asterisks
// separates it from the next entry.
QString Error_Log_Entry(const QString& report_text, const QString& comments,
                        const QDateTime& when) {
  QString e = QStringLiteral("Saved  at: ") + Now_Text(when) + Crlf + Crlf;
  e += Error_Version_Line() + Crlf;
  e += QStringLiteral("Computer: ") + app().Computer_Name + Crlf + Crlf;
  e += report_text + Crlf;
  e += comments + Crlf;
  e += QString(44, QLatin1Char('*')) + Crlf;
  return e;
}

void Write_Error_Log(const QString& report_text, const QString& comments) {
  // A failure while appending to the log is shown in a message box of its own, with its
  // description and number.
  Trapped_Own(
      false,
      [&] {
        Append_To_File(
            Error_Log_Path(),
            Error_Log_Entry(report_text, comments, QDateTime::currentDateTime()).toUtf8());
        return true;
      },
      [](const Failure_Report& r) {
        MsgBox(QStringLiteral("Log error") + r.errdesc + QStringLiteral(" ") +
               QString::number(r.errnum));
      });
}

// Logs the last report again, with whatever comments the view holds at this moment.
void Write_Error_Log() {
  Write_Error_Log(g_last_report, g_view ? g_view->Comments() : QString());
}

void KVS_error_handler(const QString& errdesc, int32_t errnum, int16_t errline,
                       const QString& errproc, const QString& err_extra) {
  Trapped_Own(
      false,
      [&] {
        Trace_Text(QStringLiteral("*KVS_error_handler1"));
        const QString text = Build_Report_Text(errdesc, errnum, errline, errproc, err_extra);
        // The text is stored before it is shown, so Last_Report_Text and the argument-less
        // Write_Error_Log see this report.
        g_last_report = text;
        // Showing the window lets queued events run, so a later report may
        // replace the text on show; this report's own entry is logged below.
        if (g_view) g_view->Show_Report(text);
        Trace_Text(QStringLiteral("*KVS_error_handler2"));
        Write_Error_Log(text, g_view ? g_view->Comments() : QString());
        Trace_Text(QStringLiteral("*KVS_error_handler5"));
        return true;
      },
      [](const Failure_Report& r) {
        MsgBox(QStringLiteral("Error in Error_form") + r.errdesc + QString::number(r.errnum) +
               QStringLiteral(" ") + QString::number(r.errline));
      });
}

void Install_Error_Report() {
  // From here on, every failure report goes through KVS_error_handler.
  Set_Failure_Sink([](const Failure_Report& r) {
    KVS_error_handler(r.errdesc, r.errnum, r.errline, r.errproc, r.err_extra);
  });
}

// Built once, on the first call, and shared by the mail link and the printed page.
const Maker_Contact& Maker() {
  static const Maker_Contact m{
      {QStringLiteral("Quaymark Timing"), QStringLiteral("Harbour Road 1"),
       QStringLiteral("000 00 Quayside"), QStringLiteral("Example Country")},
      QStringLiteral("support@quaymark.example"),
      QStringLiteral("+00 000 000 000 (office), +00 000 000 001 (mobile)")};
  return m;
}

// The body carries the time, version, computer, report and comments. The link is then parsed in
// strict mode from bytes that are already encoded.
QUrl Error_Mail_Link(const QString& report_text, const QString& comments, const QDateTime& when) {
  const App_Globals& g = app();
  const QString subject = QStringLiteral(" ") + g.Product_Name + QStringLiteral(" error");
  QString body = QStringLiteral("Gen.at: ") + Now_Text(when) + Crlf;
  body += QStringLiteral(" ") + g.Product_Name + QStringLiteral(" Program version ") +
          g.Version_String + QStringLiteral(" rm") + QString::number(g.Run_Mode) +
          QStringLiteral(" ") + QStringLiteral("Compile date: ") + g.Build_Stamp + Crlf;
  body += QStringLiteral(" Computer: ") + g.Computer_Name + Crlf;
  body += QStringLiteral("  ") + report_text;
  body += QStringLiteral("  ") + comments;
  // Every character outside the unreserved set is escaped, so "&", "=" and
  // "#" in the texts cannot cut the link short.
  const QByteArray link = "mailto:" + QUrl::toPercentEncoding(Maker().email, "@") +
                          "?subject=" + QUrl::toPercentEncoding(subject) +
                          "&body=" + QUrl::toPercentEncoding(body);
  return QUrl::fromEncoded(link, QUrl::StrictMode);
}

// Font runs in printing order: a 24-point heading, then 12-point text with one italic question
// line. A run that does not end in a line break carries on along the same line in the next run.
std::vector<Print_Run> Error_Report_Page(const QString& report_text, const QString& comments,
                                         const QDateTime& when) {
  const App_Globals& g = app();
  const Maker_Contact& m = Maker();
  const QString nl = QStringLiteral("\n");
  std::vector<Print_Run> runs;
  runs.push_back({24, false, g.Product_Name + QStringLiteral(" error report") + nl + nl});
  runs.push_back({12, false, QStringLiteral("Printed at: ") + Now_Text(when) + nl});
  runs.push_back({12, false, Error_Version_Line() + nl});
  runs.push_back({12, false, QStringLiteral("Computer: ") + g.Computer_Name + nl});
  runs.push_back({12, false, report_text});
  runs.push_back({12, false, comments + nl});
  runs.push_back({12, true, QStringLiteral("What to do with this error report?") + nl});
  runs.push_back({12, false,
                  QStringLiteral("To help fix the error, please report it by using any of the "
                                 "methods listed below!") +
                      nl});
  runs.push_back(
      {12, false,
       QStringLiteral("1 Send by normal mail to:") + nl + m.postal_address.join(nl) + nl});
  runs.push_back({12, false, QStringLiteral("2 E-mail to: ") + m.email + nl});
  runs.push_back({12, false, QStringLiteral("3 Call ") + m.phones + nl});
  return runs;
}

void Draw_Error_Report_Page(QPainter& painter, const std::vector<Print_Run>& runs) {
  QPaintDevice* dev = painter.device();
  // Converts twips (1440 per inch) into device pixels. The text starts 100 twips in from the left
  // and from the top; at 96 dpi that is about 6.7 pixels.
  const double sx = dev->logicalDpiX() / 1440.0;
  const double sy = dev->logicalDpiY() / 1440.0;
  const double x0 = 100 * sx;
  double x = x0;
  double y = 100 * sy;
  for (const Print_Run& run : runs) {
    QFont f = painter.font();
    f.setPointSize(run.point_size);
    f.setItalic(run.italic);
    painter.setFont(f);
    const QFontMetricsF fm(f, dev);
    QString text = run.text;
    // A CRLF from the report text becomes a single break, so it does not count as two lines.
    text.replace(Crlf, QStringLiteral("\n"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
      // y is the top of the line, and adding the ascent moves down to the baseline. Empty lines
      // are not drawn, but they still take their space.
      if (!lines[i].isEmpty()) painter.drawText(QPointF(x, y + fm.ascent()), lines[i]);
      // After every line except the last, the pen returns to the left margin one line lower. After
      // the last line it moves right, so the next run continues where this one ended.
      if (i + 1 < lines.size()) {
        x = x0;
        y += fm.lineSpacing();
      } else {
        x += fm.horizontalAdvance(lines[i]);
      }
    }
  }
}

}  // namespace qm
