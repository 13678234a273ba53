#pragma once
// The default printer through Qt's print support (CUPS on Linux): what
// Check_Printer asks, and sending a finished page to it.

#include "results_output/print_page.h"
#include "results_output/printing.h"

#include <QString>

#include <functional>

namespace qm::ui {

// Printer count, default printer's name and page size in twips.
Printer_Query Query_Default_Printer();

// How the default printer is looked up (tests answer "none" unless they
// bring their own print queue); nullptr puts Qt's lookup back. Returns the
// previous one.
using Printer_Lookup = std::function<Printer_Query()>;
Printer_Lookup Set_Printer_Lookup(Printer_Lookup lookup);

// Prints the page on the default printer; false when it could not print.
bool Print_Page_On_Printer(const Page_Canvas& page, const QString& title);

// Check_Printer with the default printer, margins and footer.
void Check_Printer_And_Footer();

}  // namespace qm::ui
