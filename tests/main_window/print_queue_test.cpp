// "Print results" on a real print queue: a private CUPS daemon of the test's
// own (its own configuration folder, reached only through a local socket)
// with a cups-pdf queue as the default printer. The printer frame must offer
// that printer, and the printed page must come out of the queue as a PDF
// whose text holds the results.
#include "main_window_support.h"

#include "platform/app_globals.h"
#include "results_output/printing.h"
#include "results_output/ui/printer_device.h"
#include "results_output/ui/results_output_frames.h"
#include "support/ini_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <pwd.h>
#include <unistd.h>

namespace {

const QString Queue = QStringLiteral("Quaymark_Test_PDF");
const QString Cupsd = QStringLiteral("/usr/sbin/cupsd");
const QString Cups_Pdf_Backend = QStringLiteral("/usr/lib/cups/backend/cups-pdf");
const QString Cups_Pdf_Ppd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");

bool Wait_For(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(50);
  }
  return true;
}

// The folder cups-pdf writes into: its "Out" setting (default ${HOME}/PDF)
// for the user the job is printed by, that is this process's user.
QString Cups_Pdf_Output_Folder() {
  QString out = QStringLiteral("${HOME}/PDF");
  QFile conf(QStringLiteral("/etc/cups/cups-pdf.conf"));
  if (conf.open(QIODevice::ReadOnly)) {
    for (const QByteArray& raw : conf.readAll().split('\n')) {
      const QString line = QString::fromLocal8Bit(raw).trimmed();
      if (line.startsWith(QStringLiteral("Out ")) || line.startsWith(QStringLiteral("Out\t")))
        out = line.mid(4).trimmed();
    }
  }
  const passwd* pw = getpwuid(getuid());
  if (pw) {
    out.replace(QStringLiteral("${HOME}"), QString::fromLocal8Bit(pw->pw_dir));
    out.replace(QStringLiteral("${USER}"), QString::fromLocal8Bit(pw->pw_name));
  }
  return out;
}

QSet<QString> Pdfs_In(const QString& folder) {
  const QStringList names = QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files);
  return QSet<QString>(names.begin(), names.end());
}

// A cupsd of the test's own, listening only on a socket in its folder.
class Private_Cups {
 public:
  explicit Private_Cups(const QString& dir) : dir_(dir) {}
  ~Private_Cups() { Stop(); }

  QString Socket() const { return dir_ + QStringLiteral("/cups.sock"); }

  // Empty when the daemon runs with the queue as its default printer.
  QString Start() {
    // The filters run as "lp" and must reach the spool inside this folder.
    QFile::setPermissions(dir_, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                    QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                    QFileDevice::ExeOther);
    for (const char* sub : {"spool", "cache", "state", "ppd"})
      QDir(dir_).mkpath(QString::fromLatin1(sub));
    Write(QStringLiteral("cups-files.conf"),
          QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\n"
                         "StateDir %1/state\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
                         "ErrorLog %1/error_log\nAccessLog %1/access_log\nPageLog %1/page_log\n"
                         "FileDevice No\nSandboxing Relaxed\n")
              .arg(dir_));
    Write(QStringLiteral("cupsd.conf"),
          QStringLiteral("Listen %1\nBrowsing No\nBrowseLocalProtocols none\nWebInterface No\n"
                         "DefaultAuthType None\nLogLevel info\n"
                         "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                         "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                         "</Policy>\n")
              .arg(Socket()));
    daemon_.setProcessChannelMode(QProcess::MergedChannels);
    daemon_.start(Cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), dir_ + "/cupsd.conf",
                          QStringLiteral("-s"), dir_ + "/cups-files.conf"});
    if (!daemon_.waitForStarted(10000)) return QStringLiteral("cupsd did not start");
    if (!Wait_For([&] { return QFileInfo::exists(Socket()); }, 20000))
      return QStringLiteral("cupsd made no socket: ") + QString::fromLocal8Bit(daemon_.readAll());
    // Text drawn by Qt keeps its letters through the PostScript step with
    // the cairo renderer, so that the PDF's text can be read back.
    if (!Admin({QStringLiteral("-p"), Queue, QStringLiteral("-E"), QStringLiteral("-v"),
                QStringLiteral("cups-pdf:/"), QStringLiteral("-P"), Cups_Pdf_Ppd,
                QStringLiteral("-o"), QStringLiteral("pdftops-renderer-default=pdftocairo")}))
      return QStringLiteral("lpadmin could not add the queue: ") + admin_output_;
    if (!Admin({QStringLiteral("-d"), Queue}))
      return QStringLiteral("lpadmin could not make it the default: ") + admin_output_;
    return {};
  }

  void Stop() {
    if (daemon_.state() == QProcess::NotRunning) return;
    daemon_.terminate();
    if (!daemon_.waitForFinished(10000)) {
      daemon_.kill();
      daemon_.waitForFinished(5000);
    }
  }

  QString Log() const {
    QFile f(dir_ + QStringLiteral("/error_log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
  }

 private:
  void Write(const QString& name, const QString& text) {
    QFile f(dir_ + QLatin1Char('/') + name);
    if (f.open(QIODevice::WriteOnly)) f.write(text.toLocal8Bit());
  }
  bool Admin(QStringList args) {
    args.prepend(Socket());
    args.prepend(QStringLiteral("-h"));
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStandardPaths::findExecutable(QStringLiteral("lpadmin")), args);
    const bool ok =
        p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    admin_output_ = QString::fromLocal8Bit(p.readAll());
    return ok;
  }

  QString dir_;
  QProcess daemon_;
  QString admin_output_;
};

QString Elapsed_Text(int32_t ms) {
  return QStringLiteral("%1:%2,%3")
      .arg(ms / 60000, 2, 10, QLatin1Char('0'))
      .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
      .arg(ms % 1000 / 10, 2, 10, QLatin1Char('0'));
}

class Print_Queue : public qmtest::Test {
 protected:
  void TearDown() override {
    if (set) {
      set->main->Unload();
      set->results->Unload();
      set.reset();
    }
    qmtest::Test::TearDown();
  }
  std::unique_ptr<qm::ui::Window_Set> set;
};

TEST_F(Print_Queue, Print_Results_Reaches_The_Default_Printer_As_A_PDF_With_The_Results) {
  QStringList absent;
  for (const QString& f : {Cupsd, Cups_Pdf_Backend, Cups_Pdf_Ppd})
    if (!QFileInfo::exists(f)) absent << f;
  for (const char* tool : {"lpadmin", "pdftotext", "pdftocairo"})
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
      absent << QString::fromLatin1(tool);
  // cups-pdf writes its files only when the daemon runs as root.
  if (geteuid() != 0) absent << QStringLiteral("(root: cups-pdf runs only under a root cupsd)");
  if (!absent.isEmpty()) {
    // CI installs the packages (scripts/install-deps.sh) and runs as root.
    if (!qEnvironmentVariableIsEmpty("CI"))
      FAIL() << "print queue test cannot run in CI: " << absent.join(", ").toStdString();
    GTEST_SKIP() << "cups / cups-pdf / poppler not usable here (install cups and "
                    "printer-driver-cups-pdf, run as root): "
                 << absent.join(", ").toStdString();
  }

  QTemporaryDir cups_dir(QStringLiteral("/tmp/qmcups-XXXXXX"));
  ASSERT_TRUE(cups_dir.isValid());
  Private_Cups cups(cups_dir.path());
  const QString why = cups.Start();
  ASSERT_TRUE(why.isEmpty()) << why.toStdString() << "\n" << cups.Log().toStdString();
  // Only this program's CUPS is asked, and only through its socket.
  qputenv("CUPS_SERVER", cups.Socket().toLocal8Bit());
  qm::ui::Set_Printer_Lookup(nullptr);
  ASSERT_TRUE(QPrinterInfo::availablePrinterNames().contains(Queue))
      << QPrinterInfo::availablePrinterNames().join(",").toStdString();

  const QString out_folder = Cups_Pdf_Output_Folder();
  const QSet<QString> before = Pdfs_In(out_folder);

  // The real start-up order, as the program runs it.
  ASSERT_TRUE(qmtest::Ensure_Ini_File());
  set = std::make_unique<qm::ui::Window_Set>();
  qm::ui::Frm_kanot_2* w = set->main.get();
  w->Intro_On_Activate = false;
  w->intro_pause = [](int) { return 0; };
  w->core.player.hooks.sleep = [](uint32_t) {};
  ASSERT_TRUE(qm::ui::Start_Windows(*set, nullptr, QString()));
  QCoreApplication::processEvents();

  QRadioButton* printer_option = set->output->Opt_printer[1];
  EXPECT_EQ(printer_option->text(), Queue);
  ASSERT_TRUE(printer_option->isEnabled());
  EXPECT_EQ(qm::print_setup().Printers_Num, 1);

  qmtest::Heat_Recipe recipe;
  recipe.rotated = false;
  const QString path = Tmp("heat21.kv2");
  ASSERT_TRUE(qmtest::Write_Heat(path, recipe));
  w->core.Handle_Open_File(path);
  ASSERT_TRUE(w->core.File_Is_Open());
  while (w->core.player.Slider_value < 5) qmtest::Key_Click(w->Slider_play, Qt::Key_Right);
  qmtest::Key_Click(w->Slider_play, Qt::Key_2);
  while (w->core.player.Slider_value < 9) qmtest::Key_Click(w->Slider_play, Qt::Key_Right);
  qmtest::Key_Click(w->Slider_play, Qt::Key_1);

  QTest::mouseClick(printer_option, Qt::LeftButton);
  ASSERT_TRUE(printer_option->isChecked());
  EXPECT_FALSE(set->output->Printer().Preview_Mode);

  ASSERT_TRUE(qmtest::Click_Menu(set->results.get(), set->results->menu_form,
                                 QStringLiteral("Print results")));

  QString pdf;
  const bool printed = Wait_For(
      [&] {
        for (const QString& name : Pdfs_In(out_folder))
          if (!before.contains(name)) {
            // cups-pdf writes the file and then hands it over: wait until
            // poppler can read it whole.
            QProcess info;
            info.start(QStringLiteral("pdfinfo"), {out_folder + QLatin1Char('/') + name});
            if (info.waitForFinished(10000) && info.exitCode() == 0) {
              pdf = out_folder + QLatin1Char('/') + name;
              return true;
            }
          }
        return false;
      },
      90000);
  ASSERT_TRUE(printed) << "no PDF in " << out_folder.toStdString() << "\n"
                       << cups.Log().toStdString();
  QProcess text;
  text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  ASSERT_TRUE(text.waitForFinished(30000));
  const QString page = QString::fromUtf8(text.readAllStandardOutput());
  QFile::remove(pdf);

  EXPECT_TRUE(page.contains(QStringLiteral("Results for Heat: H7"))) << page.toStdString();
  EXPECT_TRUE(page.contains(QStringLiteral("Place Lane"))) << page.toStdString();
  // Lane 2, timed at field 5, is first; lane 1, at field 9, second.
  const QString first = Elapsed_Text(qmtest::Field_Time(recipe, 5));
  const QString second = Elapsed_Text(qmtest::Field_Time(recipe, 9));
  const QRegularExpression row1(QStringLiteral("\\b1\\s+2\\s+") +
                                QRegularExpression::escape(first));
  const QRegularExpression row2(QStringLiteral("\\b2\\s+1\\s+") +
                                QRegularExpression::escape(second));
  EXPECT_TRUE(page.contains(row1)) << page.toStdString();
  EXPECT_TRUE(page.contains(row2)) << page.toStdString();
  EXPECT_TRUE(page.contains(QStringLiteral("/Printer: ") + Queue)) << page.toStdString();
  Expect_No_Reports();
  cups.Stop();
}

}  // namespace
