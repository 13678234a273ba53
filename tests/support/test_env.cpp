#include "support/test_env.h"

#include "platform/app_globals.h"
#include "results_output/ui/printer_device.h"

namespace qmtest {

void Environment::SetUp() {
  qm::Quaymark_Initialization();
}

void Test::SetUp() {
  previous_dialogs_ = qm::Set_Dialogs(&dialogs);
  previous_sink_ =
      qm::Set_Failure_Sink([this](const qm::Failure_Report& r) { reports.push_back(r); });
  // Tests never reach the machine's printers; a test with its own print
  // queue puts Qt's lookup back.
  previous_printers_ = qm::ui::Set_Printer_Lookup([] { return qm::Printer_Query{}; });
  ASSERT_TRUE(tmp.isValid());
}

void Test::TearDown() {
  qm::ui::Set_Printer_Lookup(std::move(previous_printers_));
  qm::Set_Failure_Sink(std::move(previous_sink_));
  qm::Set_Dialogs(previous_dialogs_);
}

void Test::Expect_No_Reports() const {
  for (const auto& r : reports)
    ADD_FAILURE() << "unexpected error report: " << r.errproc.toStdString() << ": " << r.errnum
                  << " " << r.errdesc.toStdString();
}

}  // namespace qmtest
