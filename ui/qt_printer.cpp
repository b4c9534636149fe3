#include "qt_printer.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>
#include <QTextOption>

#include "qt_text.h"

namespace mivona {

bool QtPrinter::PrintDocument(const std::u16string& text) {
  const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
  if (defaultPrinter.isNull()) return false;
  QPrinter printer(defaultPrinter, QPrinter::HighResolution);
  printer.setDocName(QStringLiteral("Mivona"));
  printer.setPageMargins(printer.pageLayout().margins(), printer.pageLayout().units());

  // Lines are laid out as they stand: no wrapping, no header or page number.
  QTextDocument document;
  QTextOption option = document.defaultTextOption();
  option.setWrapMode(QTextOption::NoWrap);
  document.setDefaultTextOption(option);
  document.setPlainText(MemoToEditorText(text));
  document.print(&printer);
  return printer.printerState() != QPrinter::Error && printer.printerState() != QPrinter::Aborted;
}

}  // namespace mivona
