// The error window, headless.
#include "shell/ui/error_form.h"
#include "platform/app_globals.h"
#include "shell/error_report.h"
#include "shell/startup.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QUrlQuery>

#include <memory>
#include <optional>

namespace {

// Fixture: each test gets a fresh error form, with the user folder (and so the error log) in the
// temporary folder. The form is wired in as the view of the installed error report, so a trapped
// error opens this form.
class Error_Form_Test : public qmtest::Test {
 protected:
  // The globals are copied before User_Folder is changed, so TearDown can put them back.
  // printer_available answers false so that only the print tests that set it see a printer.
  // open_url records each link instead of handing it to the desktop.
  void SetUp() override {
    qmtest::Test::SetUp();
    saved_ = qm::app();
    qm::app().User_Folder = tmp.path();
    form = std::make_unique<qm::ui::KVS_error_form>();
    form->printer_available = [] { return false; };
    form->open_url = [this](const QUrl& u) {
      opened.push_back(u);
      return true;
    };
    qm::Install_Error_Report();
    qm::Set_Error_Report_View(form.get());
  }
  void TearDown() override {
    // The form goes first, while the globals it was built with are still in place.
    form.reset();
    qm::app() = saved_;
    qmtest::Test::TearDown();
  }
  // Reads the error log where the report writes it under User_Folder; an absent log reads as an
  // empty string.
  QString Log() {
    QFile f(qm::Error_Log_Path());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  // Raises file-not-found inside a trapped call placed in procedure proc of form frm_kanot_2. No
  // line is set, so the report says "line: 0" with error number 53 (see the Load_Lanes check
  // below).
  static void Fail_In(const char* proc) {
    qm::Trapped(qm::Where_Form(proc, "frm_kanot_2"), [] { qm::Raise(qm::Err_File_Not_Found); });
  }
  std::unique_ptr<qm::ui::KVS_error_form> form;
  std::vector<QUrl> opened;

 private:
  qm::App_Globals saved_;
};

// Checks the form's captions, fonts, frame and window flags, the button order and its registration
// as a loaded window.
TEST_F(Error_Form_Test, LayoutCaptionsAndStaysOnTop) {
  EXPECT_EQ(form->windowTitle(), "Quaymark, Free version error");
  EXPECT_EQ(form->Lbl_heading->text(), "Quaymark, Free version error report");
  EXPECT_GT(form->Lbl_heading->font().pointSizeF(), form->err_lbl->font().pointSizeF());
  EXPECT_EQ(form->err_lbl->frameShape(), QFrame::Box);
  EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_FALSE(form->isModal());
  // The form is created but not shown; only a report or an explicit show makes it visible.
  EXPECT_FALSE(form->isVisible());  // loaded hidden
  EXPECT_EQ(form->Text_error_comments->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(form->Text_error_comments->parentWidget()->property("title").toString(),
            "Enter comments here");

  // Button positions and the progress bar are checked after show. The progress bar stays hidden
  // until a print runs.
  form->show();
  EXPECT_TRUE(form->Progress->isHidden());
  const QList<QPushButton*> buttons = {form->Cmd_print_error, form->Cmd_save_log, form->Cmd_mailto,
                                       form->Cmd_continue, form->Cmd_exit};
  const QStringList captions = {"Print report", "Save in log file", "Send mail", "Continue",
                                "Exit program"};
  // Each button must carry its caption and sit to the right of the button before it, in the order
  // of the captions list.
  for (int i = 0; i < buttons.size(); ++i) {
    EXPECT_EQ(buttons[i]->text(), captions[i]);
    if (i > 0) {
      EXPECT_GT(buttons[i]->x(), buttons[i - 1]->x()) << "left to right";
    }
  }
  // The exit sequence finds it among the loaded windows.
  const auto loaded = qm::Loaded_Windows();
  EXPECT_NE(std::find(loaded.begin(), loaded.end(), form.get()), loaded.end());
}

// A second report replaces the text of the first on the same form. The typed comments are not
// cleared by Continue or by the new report.
TEST_F(Error_Form_Test, ReportsReplaceEachOtherAndCommentsSurvive) {
  Fail_In("Attach_Time");
  ASSERT_TRUE(form->isVisible());
  form->Text_error_comments->setPlainText("timing lane 3");
  form->Cmd_continue->click();
  EXPECT_FALSE(form->isVisible());

  Fail_In("Load_Lanes");
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(form->err_lbl->text().startsWith(
      "Location of error: Load_Lanes of Form frm_kanot_2 line: 0\nerror description: 53, "))
      << form->err_lbl->text().toStdString();
  EXPECT_FALSE(form->err_lbl->text().contains("Attach_Time"));
  EXPECT_EQ(form->Text_error_comments->toPlainText(), "timing lane 3");

  // Both entries in the log, the second with the comments; "Save in log
  // file" appends the report on show once more.
  form->Cmd_save_log->click();
  const QString log = Log();
  // Three entries: one for each of the two failures, and one more from Save in log file for the
  // report on show.
  EXPECT_EQ(log.count("Location of error: "), 3);
  EXPECT_EQ(log.count("Location of error: Attach_Time of Form frm_kanot_2"), 1);
  EXPECT_EQ(log.count("Location of error: Load_Lanes of Form frm_kanot_2"), 2);
  // The first failure was logged before anything was typed, so the comments close only the two
  // later entries, each followed by the line of asterisks.
  EXPECT_EQ(log.count("\r\ntiming lane 3\r\n*****"), 2);
  // Neither the reports nor the save raise a message box.
  EXPECT_TRUE(dialogs.records().empty());
}

// With no printer, only the "No printer availible" message appears (spelling as the form shows
// it), and prepare_printer is never called.
TEST_F(Error_Form_Test, PrintWithoutPrinterSaysSo) {
  bool prepared = false;
  form->prepare_printer = [&](QPrinter&) { prepared = true; };
  Fail_In("Attach_Time");
  form->Cmd_print_error->click();
  EXPECT_EQ(dialogs.Texts(), QStringList{"No printer availible"});
  EXPECT_FALSE(prepared);
}

// prepare_printer sends the page to a PDF file in the temporary folder. The PDF header and a size
// above 1000 bytes show that a page was drawn. The progress bar is hidden again once printing
// ends.
TEST_F(Error_Form_Test, PrintPutsThePageOnThePrinter) {
  const QString pdf = Tmp("report.pdf");
  form->printer_available = [] { return true; };
  form->prepare_printer = [&](QPrinter& p) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(pdf);
  };
  Fail_In("Attach_Time");
  form->Cmd_print_error->click();
  EXPECT_TRUE(dialogs.records().empty());
  EXPECT_TRUE(form->Progress->isHidden());
  QFile f(pdf);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.read(5) == "%PDF-");
  EXPECT_GT(f.size(), 1000);

  // A printer that cannot start the page: "Printer error".
  form->prepare_printer = [&](QPrinter& p) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(Tmp("no-such-folder/report.pdf"));
  };
  form->Cmd_print_error->click();
  EXPECT_EQ(dialogs.Texts(), QStringList{"Printer error"});
  EXPECT_TRUE(form->Progress->isHidden());
}

// Send mail opens one mailto link addressed to the maker's e-mail. Its body holds the report lines
// after two blanks and ends with the typed comments.
TEST_F(Error_Form_Test, SendMailHandsTheDesktopAMailtoLink) {
  Fail_In("Attach_Time");
  form->Text_error_comments->setPlainText("see lane 3");
  form->Cmd_mailto->click();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].scheme(), "mailto");
  EXPECT_EQ(opened[0].path(), qm::Maker().email);
  const QString body = QUrlQuery(opened[0]).queryItemValue("body", QUrl::FullyDecoded);
  EXPECT_TRUE(body.contains("  Location of error: Attach_Time of Form frm_kanot_2"));
  EXPECT_TRUE(body.endsWith("  see lane 3"));
}

// The end-program hook records the exit status instead of ending the test process, and the old
// hook is put back right after the click. Exit ends with status 0 and asks no confirmation.
TEST_F(Error_Form_Test, ExitProgramEndsAtOnceAndUnloadLeaves) {
  std::optional<int> ended;
  const auto saved = qm::Set_End_Program_Hook([&](int s) { ended = s; });
  form->Cmd_exit->click();
  qm::Set_End_Program_Hook(saved);
  EXPECT_EQ(ended, 0);
  EXPECT_TRUE(dialogs.records().empty()) << "no confirmation";

  // Unload detaches the form from the error report and drops it from the loaded windows.
  form->Unload();
  EXPECT_EQ(qm::Error_View(), nullptr);
  const auto loaded = qm::Loaded_Windows();
  EXPECT_EQ(std::find(loaded.begin(), loaded.end(), form.get()), loaded.end());
  // Unload schedules the form's own deletion. Releasing the pointer keeps the unique_ptr from
  // deleting it a second time, and the deferred delete is then run here.
  form.release();  // Unload deletes it later
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
