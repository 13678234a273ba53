// quaymark: the desktop program.
#include "build_info.h"
#include "platform/app_globals.h"
#include "shell/ui/application.h"

#include <QApplication>
#include <QTextStream>

#include <cstring>

namespace {
// Option pairs a flag with its help text; both are string literals, which lets the table below be
// constexpr.
struct Option {
  const char* name;
  const char* text;
};
// The options: --help lists them, and the manual page is made from --help.
constexpr Option Options[] = {
    {"--help", "print this help and exit"},
    {"--version", "print the version and exit"},
};

// The usage text comes first, then one line per entry of Options with the name padded to 12
// characters, so "--help" (6 characters) gets 6 spaces before its text.
void Print_Help(QTextStream& out) {
  out << "usage: quaymark [FILE]\n"
         "       quaymark --help | --version\n"
         "Opens FILE, the capture file of a heat (KV2, KV1, VDV, AVI or raw DV),\n"
         "for timing; without FILE the window opens empty.\n\n"
         "Options:\n";
  for (const Option& o : Options)
    out << "  " << QString::fromLatin1(o.name).leftJustified(12) << o.text << "\n";
  out << "\nSettings are kept in Quaymark.ini in $XDG_DATA_HOME/Quaymark\n"
         "(~/.local/share/Quaymark). The command-line tool is qmtool(1); qmtrace(1)\n"
         "prints the trace lines of a running quaymark.\n";
}
}  // namespace

// Each argument is checked in order, and the first one that is --version or --help decides the
// answer: "quaymark --help --version" prints the help.
int main(int argc, char** argv) {
  // Answered before any window or application object: no display needed.
  for (int i = 1; i < argc; ++i) {
    QTextStream out(stdout);
    if (std::strcmp(argv[i], "--version") == 0) {
      out << qm::Product_Name_Text() << " " << QM_VERSION_MAJOR << "." << QM_VERSION_MINOR << "."
          << QM_VERSION_PATCH << " " << QM_BUILD_STAMP << "\n";
      return 0;
    }
    if (std::strcmp(argv[i], "--help") == 0) {
      Print_Help(out);
      return 0;
    }
  }
  // The name is set before Run_Application, so anything it reads through
  // QCoreApplication::applicationName sees "Quaymark".
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Quaymark"));
  return qm::ui::Run_Application(app);
}
