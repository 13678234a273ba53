// The system facts behind the About window and the Specials probes, with the
// system calls scripted.
#include "shell/about_info.h"
#include "platform/app_globals.h"
#include "platform/date_time.h"
#include "platform/files.h"
#include "support/test_env.h"

#include <QFile>
#include <QLocale>

namespace {

using About_Info_Test = qmtest::Test;

// Builds a scripted lookup. host_name returns the given name, or nullopt and sets error to 11001
// when none is given. resolve ignores the name it is asked about and always returns the given
// list, and interface_addresses always returns its own list.
qm::Host_Lookup Lookup(std::optional<QString> host, QList<QHostAddress> resolved,
                       QList<QHostAddress> interfaces = {}) {
  qm::Host_Lookup l;
  l.host_name = [host](int& error) {
    if (!host) error = 11001;
    return host;
  };
  l.resolve = [resolved](const QString&) { return resolved; };
  l.interface_addresses = [interfaces] { return interfaces; };
  return l;
}

// The first IPv4 address from resolution wins. A loopback result is replaced by the first
// non-loopback IPv4 among the interfaces, or kept when there is none. No IPv4 at all gives an
// empty string and one dialog, and a missing host name gives a dialog carrying the error code.
TEST_F(About_Info_Test, LocalAddressIsTheFirstIPv4) {
  const QHostAddress v6("2001:db8::5"), a("192.168.5.20"), b("10.0.0.9"), loop("127.0.1.1");
  struct Case {
    const char* name;
    qm::Host_Lookup lookup;
    QString address;
    QString message;
  };
  const QString no_resolution =
      "Windows Sockets are not responding. Unable to successfully get Host Name.";
  const std::vector<Case> cases = {
      {"first IPv4", Lookup("pc", {v6, a, b}), "192.168.5.20", {}},
      {"loopback: an interface's address",
       Lookup("pc", {loop}, {QHostAddress("127.0.0.1"), v6, b}),
       "10.0.0.9",
       {}},
      {"loopback only", Lookup("pc", {loop}, {QHostAddress("127.0.0.1")}), "127.0.1.1", {}},
      {"no resolution", Lookup("pc", {}), {}, no_resolution},
      {"IPv6 only", Lookup("pc", {v6}), {}, no_resolution},
      {"no host name",
       Lookup(std::nullopt, {a}),
       {},
       "Windows Sockets error 11001 has occurred. Unable to successfully get Host Name."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared per case, so each case sees only the dialogs it caused.
    dialogs.Clear();
    EXPECT_EQ(qm::Local_IP_Address(c.lookup), c.address);
    EXPECT_EQ(dialogs.Texts(), c.message.isEmpty() ? QStringList{} : QStringList{c.message});
  }
}

TEST_F(About_Info_Test, LabelTexts) {
  // The globals are restored right after About_Info, before any check, so a failing expectation
  // cannot leave the altered values for later tests.
  const qm::App_Globals saved = qm::app();
  qm::app().Product_Name = QStringLiteral("Quaymark, Free version");
  qm::app().Version_String = QStringLiteral("3.0.17");
  qm::app().Build_Stamp = QStringLiteral("2012-05-04 14:57");
  qm::app().User_Folder = QStringLiteral("/home/op/.local/share/Quaymark");
  const qm::About_Texts t = qm::About_Info(QString());
  qm::app() = saved;
  EXPECT_EQ(t.caption, QStringLiteral("About Quaymark, Free version"));
  EXPECT_EQ(t.version, QStringLiteral("Version 3.0.17, Compile date: 2012-05-04 14:57"));
  EXPECT_EQ(t.ip, QStringLiteral("Local IP address = "));
  EXPECT_EQ(t.userapp, QStringLiteral("User appdata at: \r\n/home/op/.local/share/Quaymark"));
  // Takes back the folder that follows the CRLF in the label.
  EXPECT_EQ(qm::Folder_Of_Userapp_Label(t.userapp),
            QStringLiteral("/home/op/.local/share/Quaymark"));
  EXPECT_TRUE(t.vexagraphics.startsWith(QStringLiteral("VexaGraphics: ")));
  EXPECT_GT(t.vexagraphics.size(), 14);
}

// The output is five CRLF-separated lines. The date and time follow the system locale's short
// formats, so the test compares against QLocale and checks only the minute and second digits and
// the absence of a zone. The two ISO lines have a fixed form.
TEST_F(About_Info_Test, DateFormatLines) {
  const QDateTime at(QDate(2026, 3, 4), QTime(7, 8, 9));
  const QStringList lines = qm::Date_Formats_Text(at).split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.size(), 5);
  const QString date = QLocale::system().toString(at.date(), QLocale::ShortFormat);
  EXPECT_EQ(lines[0], QStringLiteral("date = ") + date);
  ASSERT_TRUE(lines[1].startsWith(QStringLiteral("time = ")));
  const QString time = lines[1].mid(7);
  EXPECT_TRUE(time.contains(QStringLiteral("08")) && time.contains(QStringLiteral("09")))
      << time.toStdString();
  EXPECT_FALSE(time.contains(QStringLiteral("UTC")));
  EXPECT_EQ(lines[2], QStringLiteral("now = ") + date + QLatin1Char(' ') + time);
  EXPECT_EQ(lines[3], QStringLiteral("ISODate = 2026-03-04"));
  EXPECT_EQ(lines[4], QStringLiteral("ISOnow = 2026-03-04 07:08:09"));
}

// Take parses meminfo-style text and prefers MemAvailable, falling back to MemFree. Text with
// neither field returns false and changes nothing. Worked through: readings of 3000, 2000 and 2500
// kB leave last at 2500·1024, initial at the first reading, 3000·1024, and min at the smallest,
// 2000·1024.
TEST_F(About_Info_Test, MemoryReadingsKeepFirstAndSmallest) {
  qm::Cls_memory_status m;
  EXPECT_FALSE(m.Take(QStringLiteral("garbage\n")));
  EXPECT_EQ(m.last_phys, 0);
  ASSERT_TRUE(
      m.Take(QStringLiteral("MemTotal: 8000 kB\nMemFree: 1000 kB\nMemAvailable: 3000 kB\n")));
  EXPECT_EQ(m.last_phys, 3000 * 1024);
  EXPECT_EQ(m.initial_phys, 3000 * 1024);
  EXPECT_EQ(m.min_phys, 3000 * 1024);
  ASSERT_TRUE(m.Take(QStringLiteral("MemAvailable:     2000 kB\n")));
  ASSERT_TRUE(m.Take(QStringLiteral("MemFree: 2500 kB\n")));  // older kernels
  EXPECT_EQ(m.last_phys, 2500 * 1024);
  EXPECT_EQ(m.initial_phys, 3000 * 1024);
  EXPECT_EQ(m.min_phys, 2000 * 1024);
  // This machine's own figure.
  qm::Cls_memory_status real;
  // On the real machine, the first reading is also the initial one.
  ASSERT_TRUE(real.Read());
  EXPECT_GT(real.last_phys, 0);
  EXPECT_EQ(real.initial_phys, real.last_phys);
}

TEST_F(About_Info_Test, DiskRateText) {
  // Bytes over milliseconds in MiB per second: 375000000 bytes in 10000 ms is about 35.76, shown
  // with one decimal. A whole result has no decimals, and 0 ms counts as 1, so 1048576 bytes give
  // 1000.
  EXPECT_EQ(qm::Disk_Rate_Text(375000000, 10000), QStringLiteral("35.8 MBytes/sec"));
  EXPECT_EQ(qm::Disk_Rate_Text(10 * 1048576, 1000), QStringLiteral("10 MBytes/sec"));
  EXPECT_EQ(qm::Disk_Rate_Text(1048576, 0), QStringLiteral("1000 MBytes/sec"));  // no division by 0
}

// The test needs 4 blocks of 100000, that is 400000 bytes, which the message shows as 1 MBytes,
// while the 300000 bytes free show as 0. The free-space check comes first, so no file is created
// and the busy callback is never called.
TEST_F(About_Info_Test, DiskTestThatCannotRunSaysWhyAndLeavesNoFile) {
  qm::Disk_Test t;
  t.path = Tmp("perftest");
  t.blocks = 4;
  t.block_size = 100000;
  std::vector<bool> busy;
  t.busy = [&](bool b) { busy.push_back(b); };

  // Not enough room: nothing is written at all.
  t.free_bytes = [](const QString&) { return int64_t(300000); };
  EXPECT_EQ(qm::Disk_Performance(t),
            QStringLiteral("Disk performance not measured: ") + tmp.path() +
                QStringLiteral(" has 0 MBytes free, the test needs 1 MBytes."));
  EXPECT_FALSE(QFile::exists(t.path));
  EXPECT_TRUE(busy.empty());

  // The disk gives out part-way: the test stops, the file goes.
  t.free_bytes = {};
  qm::Set_Write_Limit(250000);
  const QString m = qm::Disk_Performance(t);
  qm::Set_Write_Limit(-1);
  EXPECT_TRUE(m.startsWith(QStringLiteral("Disk performance not measured: writing ") + t.path +
                           QStringLiteral(" stopped after 2 of 4 blocks. Error 75 ")))
      << m.toStdString();
  EXPECT_EQ(dialogs.Texts().size(), 2);
  EXPECT_FALSE(QFile::exists(t.path));
  EXPECT_EQ(busy, (std::vector<bool>{true, false}));
  Expect_No_Reports();
}

// The order is fixed: set the window title to the job title, print two CRLF-separated lines under
// that same title, process events, then clear the title.
TEST_F(About_Info_Test, PrinterTestJob) {
  QStringList steps;
  qm::Printer_Test_Job job;
  job.set_title = [&](const QString& t) { steps << "title:" + t; };
  job.print = [&](const QString& text, const QString& title) {
    steps << "print:" + text + "|" + title;
    return true;
  };
  job.process_events = [&] { steps << "events"; };
  EXPECT_TRUE(qm::Printer_Test(job));
  const QString title = "Print_test a very long document name shall be tested here ";
  EXPECT_EQ(steps, (QStringList{"title:" + title, "print:Testing A,B,C\r\nTesting 1,2,3|" + title,
                                "events", "title:"}));
}

}  // namespace
