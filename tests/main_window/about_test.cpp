// The About window, the Specials probes and "Rename File" through the real
// main window's menus.
#include "fixtures/kv_fixtures.h"
#include "main_window_support.h"
#include "platform/app_globals.h"
#include "platform/codec_registry.h"
#include "platform/date_time.h"
#include "platform/field_graphics.h"
#include "platform/files.h"
#include "results_output/printing.h"
#include "results_output/ui/form_lcs_preview.h"
#include "results_output/ui/results_output_frames.h"
#include "shell/ui/frm_about.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QUrl>

namespace qmtest {
namespace {

class About : public Main_Window_Test {
 protected:
  void SetUp() override {
    Main_Window_Test::SetUp();
    // The host name lookup always succeeds with a fixed name, and the int out-parameter is left
    // untouched, so only the address step decides what the About window shows.
    w->host_lookup.host_name = [](int&) { return std::optional<QString>("boat-pc"); };
    w->host_lookup.resolve = [](const QString&) {
      return QList<QHostAddress>{QHostAddress("fe80::1"), QHostAddress("10.20.30.40")};
    };
    // An empty interface list leaves resolve as the only source of an address.
    w->host_lookup.interface_addresses = [] { return QList<QHostAddress>{}; };
  }
  // Opens the window through the real menu item, so the main window's wiring is exercised too. If
  // triggering made no window, an expectation fails and null is returned.
  qm::ui::Frm_about* Open_About() {
    w->item_about->trigger();
    EXPECT_TRUE(w->about);
    return w->about;
  }
  // Keeps only the text items of the preview's current page, in page order, and skips pictures.
  // The printer test compares its printed lines against this list.
  QStringList Page_Texts() const {
    QStringList out;
    for (const qm::Page_Item& i : w->output->Preview()->Page().Items())
      if (i.kind == qm::Page_Item::Kind::Text) out << i.text;
    return out;
  }
};

TEST_F(About, CtrlAShowsEveryLabel) {
  EXPECT_EQ(w->item_about->shortcut(), QKeySequence("Ctrl+A"));
  // The DV codec is registered before the window opens, so the fourcc label has a non-empty code
  // to show.
  qm::Ensure_DV_Codec();
  qm::ui::Frm_about* a = Open_About();
  ASSERT_TRUE(a);
  ASSERT_TRUE(a->isVisible());
  const qm::App_Globals& g = qm::app();
  EXPECT_EQ(a->windowTitle(), QStringLiteral("About Quaymark, Free version"));
  EXPECT_EQ(a->Lbldescription->text(), QStringLiteral("Quaymark, free version"));
  EXPECT_EQ(a->Frame_version->title(), QStringLiteral("Version info"));
  EXPECT_EQ(a->Frame_technical->title(), QStringLiteral("Technical info"));
  // The version label needs a three-part version and a compile date to the minute. The next check
  // ties its end to the build stamp.
  EXPECT_TRUE(
      QRegularExpression(R"(^Version \d+\.\d+\.\d+, Compile date: \d{4}-\d\d-\d\d \d\d:\d\d$)")
          .match(a->Lblversion->text())
          .hasMatch())
      << a->Lblversion->text().toStdString();
  EXPECT_TRUE(a->Lblversion->text().endsWith(g.Build_Stamp));
  EXPECT_TRUE(QRegularExpression(R"(^\.exe Filedate = \d{4}-\d\d-\d\d \d\d:\d\d:\d\d$)")
                  .match(a->Lbl_filedate->text())
                  .hasMatch());
  EXPECT_TRUE(a->Lbldisclaimer->text().contains(QStringLiteral("https://")));
  EXPECT_EQ(a->Lbl_fourcc->text(), QStringLiteral("DV fourcc: ") + qm::DV_Codec_Code());
  EXPECT_FALSE(qm::DV_Codec_Code().isEmpty());
  EXPECT_EQ(a->Lbl_VexaGraphics->text(),
            QStringLiteral("VexaGraphics: ") + QString::fromLatin1(qm::BlendVersion()));
  // The capture and phidget version labels stay blank in this setup.
  EXPECT_TRUE(a->Lbl_vexacap->text().isEmpty());
  EXPECT_TRUE(a->Label_phidget_version->text().isEmpty());
  EXPECT_EQ(a->Lbl_IP->text(), QStringLiteral("Local IP address = 10.20.30.40"));
  EXPECT_EQ(a->Label_userapp->text(), QStringLiteral("User appdata at: \n") + g.User_Folder);
  EXPECT_EQ(a->Label_userapp->toolTip(), QStringLiteral("Click to open this folder!"));
  EXPECT_EQ(a->Label_userapp->palette().color(QPalette::WindowText), QColor(Qt::blue));
  EXPECT_EQ(a->Command_OK->text(), QStringLiteral("Ok"));
  EXPECT_TRUE(a->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // The product picture, centred.
  ASSERT_FALSE(a->Picture_product->pixmap().isNull());
  EXPECT_EQ(a->Picture_product->pixmap().size(), QSize(200, 109));
  // A tolerance of 2 pixels allows for rounding when the window or picture width is odd.
  EXPECT_NEAR(a->Picture_product->geometry().center().x(), a->width() / 2, 2);
  EXPECT_TRUE(a->Picture_company->pixmap().isNull());
  // Opening the window must not raise any message box.
  EXPECT_TRUE(dialogs.Texts().isEmpty());
  EXPECT_GT(qm::memory_status().initial_phys, 0);  // read at start-up
  a->Command_OK->click();
  EXPECT_FALSE(a->isVisible());
}

TEST_F(About, AddressStaysEmptyWithoutNameResolution) {
  // With no resolved address, the label keeps only its prefix, and exactly one message is shown.
  // Its wording is compared word for word.
  w->host_lookup.resolve = [](const QString&) { return QList<QHostAddress>{}; };
  qm::ui::Frm_about* a = Open_About();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Lbl_IP->text(), QStringLiteral("Local IP address = "));
  EXPECT_EQ(
      dialogs.Texts(),
      QStringList{"Windows Sockets are not responding. Unable to successfully get Host Name."});
}

TEST_F(About, ClicksOnTheFolderAndTheCompanyPicture) {
  qm::ui::Frm_about* a = Open_About();
  ASSERT_TRUE(a);
  std::vector<QUrl> opened;
  // Replaces the URL opener, so a click does not launch a file manager. Each URL is recorded and
  // reported as opened.
  a->open_url = [&](const QUrl& u) {
    opened.push_back(u);
    return true;
  };
  Mouse_Click(a->Label_userapp, Qt::LeftButton);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], QUrl::fromLocalFile(qm::app().User_Folder));

  // Without Ctrl nothing; with Ctrl the main window's "Specials" comes out.
  Mouse_Click(a->Picture_company, Qt::LeftButton);
  // A plain click leaves Specials hidden. Ctrl is taken from key events sent to the About window,
  // so the press must come before the click and the release after it.
  EXPECT_FALSE(w->menu_specials->menuAction()->isVisible());
  Key_Press(a, Qt::Key_Control);
  Mouse_Click(a->Picture_company, Qt::LeftButton);
  Key_Release(a, Qt::Key_Control);
  EXPECT_TRUE(w->menu_specials->menuAction()->isVisible());
}

TEST_F(About, FormMenuPrintsThePictureAndHidesDebugUntilCtrl) {
  qm::ui::Frm_about* a = Open_About();
  ASSERT_TRUE(a);
  EXPECT_FALSE(a->menu_debug->menuAction()->isVisible());
  EXPECT_FALSE(a->menu_sources->menuAction()->isVisible());
  // Emitting aboutToShow directly runs the menu's show handler without opening a popup. Debug
  // appears only if Ctrl is down at that moment.
  a->menu_form->aboutToShow();
  EXPECT_FALSE(a->menu_debug->menuAction()->isVisible());
  Key_Press(a, Qt::Key_Control);
  a->menu_form->aboutToShow();
  Key_Release(a, Qt::Key_Control);
  EXPECT_TRUE(a->menu_debug->menuAction()->isVisible());

  // No printer: the window's picture goes to the preview.
  a->item_print->trigger();
  const std::vector<qm::Page_Item>& items = w->output->Preview()->Page().Items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].kind, qm::Page_Item::Kind::Picture);
  EXPECT_EQ(items[0].picture.size(), a->grab().size());
  Expect_No_Reports();

  // Fixed_Now pins the clock while it is in scope. 09:05:07 makes the zero padding of the hour and
  // minute visible in the ISOnow line.
  const qm::Fixed_Now at(QDateTime(QDate(2026, 12, 11), QTime(9, 5, 7)));
  a->item_date_formats->trigger();
  ASSERT_EQ(dialogs.Texts().size(), 1);
  // The message lines are joined with CRLF, and only the last two of the five are checked.
  const QStringList lines = dialogs.Texts()[0].split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.size(), 5);
  EXPECT_EQ(lines[3], QStringLiteral("ISODate = 2026-12-11"));
  EXPECT_EQ(lines[4], QStringLiteral("ISOnow = 2026-12-11 09:05:07"));
}

TEST_F(About, PrinterTestPrintsTwoLinesUnderItsTitleAndRestoresTheCaption) {
  const QString caption = w->windowTitle();
  QStringList titles;
  // Records each caption change. The first one must be the print test title, and the caption must
  // end up as it was before.
  QObject::connect(w, &QWidget::windowTitleChanged, [&](const QString& t) { titles << t; });
  w->Menu_Item(w->menu_specials, QStringLiteral("printer test"))->trigger();
  EXPECT_EQ(Page_Texts(), (QStringList{"Testing A,B,C", "Testing 1,2,3"}));
  EXPECT_EQ(titles.value(0), QString::fromLatin1(qm::Print_Test_Title));
  EXPECT_EQ(w->windowTitle(), caption);
  Expect_No_Reports();
}

TEST_F(About, DiskPerformanceShowsTheRate) {
  w->disk_test.path = Tmp("perftest");
  w->disk_test.blocks = 3;
  w->disk_test.block_size = 200000;
  // A stale file already at the test path must be removed without any prompt, so only the rate
  // message is expected.
  Save_Bytes(Tmp("perftest"), Bytes(10, 1));  // left over: removed silently
  w->Menu_Item(w->menu_specials, QStringLiteral("Disk performance"))->trigger();
  ASSERT_EQ(dialogs.Texts().size(), 1);
  // The rate is a whole number, optionally with one decimal digit, followed by " MBytes/sec".
  EXPECT_TRUE(QRegularExpression(R"(^\d+(\.\d)? MBytes/sec$)").match(dialogs.Texts()[0]).hasMatch())
      << dialogs.Texts()[0].toStdString();
  // The test file is deleted afterwards, and no override cursor is left behind.
  EXPECT_FALSE(QFile::exists(Tmp("perftest")));
  EXPECT_FALSE(QApplication::overrideCursor());
}

TEST_F(About, RenameFileMovesTheClosedFile) {
  struct Case {
    const char* name;
    std::optional<QString> answer;
    int32_t error;  // 0: no report
    bool moved;
  };
  // An existing target for the "existing" case. Its 5-byte length is checked at the end to show
  // that the rename never overwrote it.
  Save_Bytes(Tmp("taken.kv2"), Bytes(5, 1));
  // The four cases are a free name, a cancelled prompt (nullopt), an empty answer, and a name that
  // is already taken. The expected error numbers are compared as given.
  const std::vector<Case> cases = {
      {"renamed", Tmp("renamed.kv2"), 0, true},
      {"cancelled", std::nullopt, 0, false},
      {"empty", QString(), 52, false},
      {"existing", Tmp("taken.kv2"), 58, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case opens its own source heat, so a file moved by one case cannot affect the next.
    const QString path = Heat(QString::fromLatin1(c.name) + QStringLiteral("_src.kv2"));
    const int64_t length = qm::File_Length(path);
    Open(path);
    // The logs are cleared after Open, so only the rename prompt and its reports are counted.
    dialogs.Clear();
    reports.clear();
    dialogs.Input_With(c.answer);
    w->Menu_Item(w->menu_debug, QStringLiteral("Rename File"))->trigger();
    // In all four cases the heat ends up closed, even when nothing is moved.
    EXPECT_FALSE(w->core.File_Is_Open());
    ASSERT_EQ(dialogs.records().size(), 1u);
    EXPECT_EQ(dialogs.records()[0].text, QStringLiteral("New filename?"));
    EXPECT_EQ(dialogs.records()[0].title, QStringLiteral("Name change"));
    EXPECT_EQ(dialogs.records()[0].detail, path);
    EXPECT_EQ(QFile::exists(path), !c.moved);
    if (c.moved) {
      // The moved content is checked by matching the original byte length.
      EXPECT_EQ(qm::File_Length(*c.answer), length);
    }
    if (c.error) {
      ASSERT_EQ(reports.size(), 1u);
      EXPECT_EQ(reports[0].errproc, QStringLiteral("rename_file of Form frm_kanot_2"));
      EXPECT_EQ(reports[0].errnum, c.error);
    } else {
      EXPECT_TRUE(reports.empty());
    }
  }
  EXPECT_EQ(qm::File_Length(Tmp("taken.kv2")), 5);
}

}  // namespace
}  // namespace qmtest
