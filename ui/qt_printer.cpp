#include "ui/qt_printer.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include "ui/qt_text.h"

namespace mivona {

bool QtPrinter::PrintDocument(const std::u16string& text) {
  const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
  if (defaultPrinter.isNull()) return false;
  QPrinter printer(defaultPrinter, QPrinter::HighResolution);
  printer.setDocName(QStringLiteral("Mivona"));

  // The printer's own font, margins and page size; each line as it stands,
  // with no wrapping, header, footer or page number.
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  const QFontMetricsF metrics(painter.font(), &printer);
  const qreal pageHeight = printer.pageRect(QPrinter::DevicePixel).height();
  qreal y = 0;
  const QStringList lines = MemoToEditorText(text).split(QLatin1Char('\n'));
  // The text ends with a line end, which starts no line of its own.
  const qsizetype count = lines.size() - (lines.size() > 1 && lines.back().isEmpty() ? 1 : 0);
  for (qsizetype i = 0; i < count; ++i) {
    if (y > 0 && y + metrics.height() > pageHeight) {
      if (!printer.newPage()) return false;
      y = 0;
    }
    painter.drawText(QPointF(0, y + metrics.ascent()), lines[i]);
    y += metrics.lineSpacing();
  }
  return painter.end() && printer.printerState() != QPrinter::Error &&
         printer.printerState() != QPrinter::Aborted;
}

}  // namespace mivona
