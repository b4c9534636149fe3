#include "ui/memo_pdf.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>

#include "core/text_lines.h"
#include "ui/qt_text.h"

namespace mivona {

bool DrawMemoPages(std::u16string_view text, QPagedPaintDevice& device) {
  QPainter painter;
  if (!painter.begin(&device)) return false;
  const QFontMetricsF metrics(painter.font(), &device);
  const qreal pageHeight = device.pageLayout().paintRectPixels(device.logicalDpiY()).height();
  qreal y = 0;
  bool drawn = true;
  // Line by line from the memo itself: no copy of the whole text. A line end
  // at the end of the text starts no line of its own.
  ForEachLine(text, [&](std::u16string_view line) {
    if (y > 0 && y + metrics.height() > pageHeight) {
      drawn = device.newPage();
      y = 0;
    }
    painter.drawText(QPointF(0, y + metrics.ascent()), ToQt(line));
    y += metrics.lineSpacing();
    return drawn;
  });
  return painter.end() && drawn;
}

bool RenderMemoPdf(std::u16string_view text, const QPageLayout& layout, QIODevice* out) {
  QPdfWriter writer(out);
  writer.setTitle(QStringLiteral("Mivona"));
  writer.setCreator(QStringLiteral("Mivona"));
  writer.setPageLayout(layout);
  return DrawMemoPages(text, writer);
}

}  // namespace mivona
