#include <QPrinter>
#include <QPrinterInfo>

#include "ui/memo_pdf.h"
#include "ui/system_printer.h"

namespace mivona {

bool SystemPrinter::PrintDocument(const std::u16string& text) {
  const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
  if (defaultPrinter.isNull()) return false;
  // The driver's default paper and margins, as the printer is set up.
  QPrinter printer(defaultPrinter, QPrinter::HighResolution);
  printer.setDocName(QStringLiteral("Mivona"));
  printer.setCreator(QStringLiteral("Mivona"));
  // Drawing ends the document with the spooler; a job it refused or could
  // not finish leaves the printer in its error state.
  return DrawMemoPages(text, printer) && printer.printerState() != QPrinter::Error;
}

}  // namespace mivona
