#include "ui/qt_printer.h"

#include <cups/cups.h>

#include <QBuffer>
#include <QFontMetricsF>
#include <QLibrary>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <memory>
#include <type_traits>

#include "ui/qt_text.h"

namespace mivona {
namespace {

constexpr char kJobTitle[] = "Mivona";

bool Succeeded(ipp_status_t status) { return status < IPP_STATUS_REDIRECTION_OTHER_SITE; }

// The libcups calls that printing makes. The library, with GnuTLS, Kerberos
// and Avahi behind it, is loaded when the memo is first printed: linked in,
// it would hold 3 MB of the program's memory from the start, printed or not.
struct CupsCalls {
  decltype(&cupsGetNamedDest) getNamedDest = nullptr;
  decltype(&cupsFreeDests) freeDests = nullptr;
  decltype(&cupsCopyDestInfo) copyDestInfo = nullptr;
  decltype(&cupsFreeDestInfo) freeDestInfo = nullptr;
  decltype(&cupsCreateDestJob) createDestJob = nullptr;
  decltype(&cupsStartDestDocument) startDestDocument = nullptr;
  decltype(&cupsWriteRequestData) writeRequestData = nullptr;
  decltype(&cupsFinishDestDocument) finishDestDocument = nullptr;
  decltype(&cupsCancelDestJob) cancelDestJob = nullptr;
  bool complete = false;
};

// Nothing when libcups cannot be loaded: then nothing can be printed.
const CupsCalls* Cups() {
  static const CupsCalls calls = [] {
    CupsCalls c;
    QLibrary library(QStringLiteral("cups"), 2);  // stays loaded
    if (!library.load()) return c;
    bool all = true;
    auto resolve = [&](auto& call, const char* name) {
      call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(library.resolve(name));
      all = all && call;
    };
    resolve(c.getNamedDest, "cupsGetNamedDest");
    resolve(c.freeDests, "cupsFreeDests");
    resolve(c.copyDestInfo, "cupsCopyDestInfo");
    resolve(c.freeDestInfo, "cupsFreeDestInfo");
    resolve(c.createDestJob, "cupsCreateDestJob");
    resolve(c.startDestDocument, "cupsStartDestDocument");
    resolve(c.writeRequestData, "cupsWriteRequestData");
    resolve(c.finishDestDocument, "cupsFinishDestDocument");
    resolve(c.cancelDestJob, "cupsCancelDestJob");
    c.complete = all;
    return c;
  }();
  return calls.complete ? &calls : nullptr;
}

struct DestinationDeleter {
  void operator()(cups_dest_t* dest) const { Cups()->freeDests(1, dest); }
};
struct InfoDeleter {
  void operator()(cups_dinfo_t* info) const { Cups()->freeDestInfo(info); }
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
  const CupsCalls* const cups = Cups();
  if (!cups) return false;
  std::unique_ptr<cups_dest_t, DestinationDeleter> dest(
      cups->getNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr));
  if (!dest) return false;

  // The destination's own page size and margins.
  const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromLocal8Bit(dest->name));
  const QPrinter pagePrinter(info, QPrinter::HighResolution);
  const QByteArray pdf = RenderPdf(text, pagePrinter.pageLayout());
  if (pdf.isEmpty()) return false;

  // The scheduler takes the job, for its own queues as for the printers it
  // found on the network.
  http_t* const http = CUPS_HTTP_DEFAULT;
  std::unique_ptr<cups_dinfo_t, InfoDeleter> destInfo(cups->copyDestInfo(http, dest.get()));
  if (!destInfo) return false;
  int job = 0;
  if (!Succeeded(cups->createDestJob(http, dest.get(), destInfo.get(), &job, kJobTitle, 0, nullptr)))
    return false;
  if (cups->startDestDocument(http, dest.get(), destInfo.get(), job, kJobTitle, CUPS_FORMAT_PDF, 0, nullptr,
                              1) != HTTP_STATUS_CONTINUE) {
    cups->cancelDestJob(http, dest.get(), job);
    return false;
  }
  const bool sent = cups->writeRequestData(http, pdf.constData(), static_cast<std::size_t>(pdf.size())) ==
                    HTTP_STATUS_CONTINUE;
  const bool finished = Succeeded(cups->finishDestDocument(http, dest.get(), destInfo.get()));
  if (sent && finished) return true;
  cups->cancelDestJob(http, dest.get(), job);
  return false;
}

}  // namespace mivona
