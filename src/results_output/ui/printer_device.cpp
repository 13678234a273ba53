/*
 * Looks up the default printer and prints finished pages on a real printer. The lookup lives in a
 * function-local static that tests can replace through Set_Printer_Lookup; when it is empty,
 * Ask_Qt questions Qt's print support. Print_Page_On_Printer picks the printer named in the print
 * setup, or the default, sets the sheet from the page's twips and renders the page over the whole
 * paper.
 */
#include "results_output/ui/printer_device.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>

namespace qm::ui {

namespace {

// Created on first use and shared by every caller.
Printer_Lookup& Lookup() {
  static Printer_Lookup l;
  return l;
}

// With no printers, the result carries a count of 0 and default fields. Sizes go from points to
// twips at 20 per point, so A4's 595.28 pt width becomes 11906.
Printer_Query Ask_Qt() {
  Printer_Query q;
  const QList<QPrinterInfo> all = QPrinterInfo::availablePrinters();
  q.printers = static_cast<int>(all.size());
  if (all.isEmpty()) return q;
  QPrinterInfo def = QPrinterInfo::defaultPrinter();
  // With no default set, the first listed printer stands in.
  if (def.isNull()) def = all.first();
  q.device_name = def.printerName();
  const QPageSize size = def.defaultPageSize();
  if (size.isValid()) {
    const QSizeF pt = size.size(QPageSize::Point);
    q.page_width = static_cast<int32_t>(std::lround(pt.width() * 20));
    q.page_height = static_cast<int32_t>(std::lround(pt.height() * 20));
  }
  return q;
}

}  // namespace

Printer_Lookup Set_Printer_Lookup(Printer_Lookup lookup) {
  // Returns the lookup that was in force, which is empty if none had been set.
  Printer_Lookup old = std::move(Lookup());
  Lookup() = std::move(lookup);
  return old;
}

Printer_Query Query_Default_Printer() {
  return Lookup() ? Lookup()() : Ask_Qt();
}

bool Print_Page_On_Printer(const Page_Canvas& page, const QString& title) {
  // The printer the frame offers, by name; the default when it has none.
  const QString name = print_setup().Printer_Device_Name;
  QPrinterInfo info = name.isEmpty() ? QPrinterInfo() : QPrinterInfo::printerInfo(name);
  // An empty or unknown name falls back to the default printer.
  if (info.isNull()) info = QPrinterInfo::defaultPrinter();
  QPrinter printer(info, QPrinter::HighResolution);
  // Without a usable printer, nothing is drawn and the result is false.
  if (!printer.isValid()) return false;
  printer.setDocName(title);
  printer.setFullPage(true);
  // Twips divided by 20 give points; FuzzyMatch lets Qt snap to a nearby standard paper size.
  printer.setPageSize(QPageSize(QSizeF(page.Width / 20.0, page.Height / 20.0), QPageSize::Point,
                                QString(), QPageSize::FuzzyMatch));
  QPainter p;
  if (!p.begin(&printer)) return false;
  // Full-page mode puts the origin at the paper's corner, so the page's own margins are the only
  // ones used.
  const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
  Render_Page(p, page, QRectF(0, 0, paper.width(), paper.height()));
  return p.end();
}

void Check_Printer_And_Footer() {
  Check_Printer(Query_Default_Printer());
  Compute_Print_Margins();
  Make_Print_footer();
}

}  // namespace qm::ui
