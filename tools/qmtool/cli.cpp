/*
 * Keeps one command's dialogs and error reports on the command line, and registers the
 * subcommands. A Session swaps in scripted dialogs and an error-report view for its lifetime and
 * restores the previous dialogs when destroyed. Each dialog text is echoed on standard error.
 * Finish turns the flags gathered on the way into the exit status. Args removes each option as it
 * is asked for, so what remains is positional or unknown.
 */
#include "cli.h"

#include "capture_file/avi_handler.h"
#include "shell/error_report.h"

#include <QTextStream>

#include <algorithm>

namespace qmtool {

class Session::View : public qm::Error_Report_View {
 public:
  explicit View(Session& s) : s_(s) {}
  void Show_Report(const QString& text) override {
    // Set before printing, so Finish returns Exit_Failed even when the command itself ends with
    // ok.
    s_.failure_reported_ = true;
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QTextStream(stderr) << t;
  }

 private:
  Session& s_;
};

Session::Session() {
  dialogs_.on_record = [this](const qm::Scripted_Dialogs::Record& r) {
    QTextStream err(stderr);
    err << r.text << "\n";
    // A question with more than OK, or an input request, asked once the script has no answers left
    // counts as refused; plain OK messages never do.
    if (r.kind == qm::Scripted_Dialogs::Record::Kind::Message && r.buttons != qm::Buttons::OK &&
        dialogs_.Script_Empty())
      question_refused_ = true;
    if (r.kind == qm::Scripted_Dialogs::Record::Kind::Input && dialogs_.Script_Empty())
      question_refused_ = true;
  };
  previous_ = qm::Set_Dialogs(&dialogs_);
  view_ = new View(*this);
  qm::Install_Error_Report();
  qm::Set_Error_Report_View(view_);
}

Session::~Session() {
  // The view is unhooked before it is deleted, so no late report reaches a freed view.
  qm::Set_Error_Report_View(nullptr);
  qm::Set_Dialogs(previous_);
  delete view_;
}

int Session::Finish(bool ok) const {
  // A report outranks a refusal, and a refusal outranks ok: Finish(true) after a refused question
  // gives 3.
  if (failure_reported_) return Exit_Failed;
  if (question_refused_) return Exit_Cancelled;
  return ok ? Exit_Ok : Exit_Failed;
}

bool Args::Flag(const QString& name) {
  const qsizetype i = args_.indexOf(name);
  if (i < 0) return false;
  args_.removeAt(i);
  return true;
}

std::optional<QString> Args::Value(const QString& name) {
  const qsizetype i = args_.indexOf(name);
  // A trailing "--name" with no value yields nullopt and stays in args_, so it shows up in
  // Leftover_Options.
  if (i < 0 || i + 1 >= args_.size()) return std::nullopt;
  QString v = args_.at(i + 1);
  args_.remove(i, 2);
  return v;
}

std::optional<int32_t> Args::Number(const QString& name, bool& bad) {
  const std::optional<QString> v = Value(name);
  if (!v) return std::nullopt;
  bool ok = false;
  // On a non-number toInt gives 0; the option is still consumed and 0 returned, so callers must
  // check `bad`.
  const int32_t n = v->toInt(&ok);
  if (!ok) bad = true;
  return n;
}

QStringList Args::Positional() const {
  QStringList out;
  // Values are only dropped by Value, so call Value and Number before Positional or they count as
  // files.
  for (const QString& a : args_)
    if (!a.startsWith(QStringLiteral("--"))) out << a;
  return out;
}

QStringList Args::Leftover_Options() const {
  QStringList out;
  for (const QString& a : args_)
    if (a.startsWith(QStringLiteral("--"))) out << a;
  return out;
}

namespace {
std::vector<Command>& Registry() {
  static std::vector<Command> r;
  return r;
}
}  // namespace

Registrar::Registrar(Command c) {
  Registry().push_back(std::move(c));
  // Re-sorting on each insertion keeps Commands() in name order whatever order the files' static
  // initialisers run.
  std::sort(Registry().begin(), Registry().end(),
            [](const Command& a, const Command& b) { return a.name < b.name; });
}

const std::vector<Command>& Commands() {
  return Registry();
}

bool Capture_File_There(const QString& path) {
  const QString message = qm::Not_A_File_Message(path);
  if (message.isEmpty()) return true;
  qm::MsgBox(message);
  return false;
}

int Usage_Error(const QString& cmd, const QString& message) {
  QTextStream err(stderr);
  err << "qmtool " << cmd << ": " << message << "\n";
  for (const Command& c : Commands())
    if (c.name == cmd) err << "usage: qmtool " << c.usage << "\n";
  return Exit_Usage;
}

}  // namespace qmtool
