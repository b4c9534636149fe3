#include "ui/qt_printer.h"

#include <cups/cups.h>

#include <QBuffer>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <memory>

#include "ui/qt_text.h"

namespace mivona {
namespace {

constexpr char kJobTitle[] = "Mivona";

bool Succeeded(ipp_status_t status) { return status < IPP_STATUS_REDIRECTION_OTHER_SITE; }

struct DestinationDeleter {
  void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
struct InfoDeleter {
  void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};

}  // namespace

QByteArray QtPrinter::RenderPdf(const std::u16string& text, const QPageLayout& layout) {
  QByteArray pdf;
  QBuffer buffer(&pdf);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  writer.setTitle(QString::fromLatin1(kJobTitle));
  writer.setCreator(QString::fromLatin1(kJobTitle));
  writer.setPageLayout(layout);

  QPainter painter;
  if (!painter.begin(&writer)) return {};
  const QFontMetricsF metrics(painter.font(), &writer);
  const qreal pageHeight = writer.pageLayout().paintRectPixels(writer.resolution()).height();
  qreal y = 0;
  const QStringList lines = MemoToEditorText(text).split(QLatin1Char('\n'));
  // The text ends with a line end, which starts no line of its own.
  const qsizetype count = lines.size() - (lines.size() > 1 && lines.back().isEmpty() ? 1 : 0);
  for (qsizetype i = 0; i < count; ++i) {
    if (y > 0 && y + metrics.height() > pageHeight) {
      if (!writer.newPage()) return {};
      y = 0;
    }
    painter.drawText(QPointF(0, y + metrics.ascent()), lines[i]);
    y += metrics.lineSpacing();
  }
  if (!painter.end()) return {};
  return pdf;
}

bool QtPrinter::PrintDocument(const std::u16string& text) {
  std::unique_ptr<cups_dest_t, DestinationDeleter> dest(
      cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr));
  if (!dest) return false;

  // The destination's own page size and margins.
  const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromLocal8Bit(dest->name));
  const QPrinter pagePrinter(info, QPrinter::HighResolution);
  const QByteArray pdf = RenderPdf(text, pagePrinter.pageLayout());
  if (pdf.isEmpty()) return false;

  // The scheduler takes the job, for its own queues as for the printers it
  // found on the network.
  http_t* const http = CUPS_HTTP_DEFAULT;
  std::unique_ptr<cups_dinfo_t, InfoDeleter> destInfo(cupsCopyDestInfo(http, dest.get()));
  if (!destInfo) return false;
  int job = 0;
  if (!Succeeded(cupsCreateDestJob(http, dest.get(), destInfo.get(), &job, kJobTitle, 0, nullptr)))
    return false;
  if (cupsStartDestDocument(http, dest.get(), destInfo.get(), job, kJobTitle, CUPS_FORMAT_PDF, 0, nullptr,
                            1) != HTTP_STATUS_CONTINUE) {
    cupsCancelDestJob(http, dest.get(), job);
    return false;
  }
  const bool sent = cupsWriteRequestData(http, pdf.constData(), static_cast<std::size_t>(pdf.size())) ==
                    HTTP_STATUS_CONTINUE;
  const bool finished = Succeeded(cupsFinishDestDocument(http, dest.get(), destInfo.get()));
  if (sent && finished) return true;
  cupsCancelDestJob(http, dest.get(), job);
  return false;
}

}  // namespace mivona
