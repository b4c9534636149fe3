#include <cups/cups.h>

#include <QIODevice>
#include <QLibrary>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QSizeF>
#include <memory>
#include <type_traits>

#include "ui/memo_pdf.h"
#include "ui/system_printer.h"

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
  decltype(&cupsGetDestMediaDefault) getDestMediaDefault = nullptr;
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
    resolve(c.getDestMediaDefault, "cupsGetDestMediaDefault");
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

// The destination's default paper and its margins, as the scheduler has
// them. A queue that names none (a raw queue) gets the paper of the
// country's custom and margins of 10 points.
QPageLayout PageLayoutOf(const CupsCalls& cups, cups_dest_t* dest, cups_dinfo_t* info) {
  cups_size_t size{};
  if (cups.getDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info, 0, &size) && size.width > 0 &&
      size.length > 0) {
    // CUPS measures in hundredths of a millimetre.
    const QPageSize paper(QSizeF(size.width / 100.0, size.length / 100.0), QPageSize::Millimeter, QString(),
                          QPageSize::FuzzyMatch);
    return QPageLayout(paper, QPageLayout::Portrait,
                       QMarginsF(size.left, size.top, size.right, size.bottom) / 100.0,
                       QPageLayout::Millimeter);
  }
  const QPageSize paper(QLocale().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter
                                                                                   : QPageSize::A4);
  return QPageLayout(paper, QPageLayout::Portrait, QMarginsF(10, 10, 10, 10), QPageLayout::Point);
}

// The body of a CUPS request: what is written goes to the scheduler.
class CupsRequestBody : public QIODevice {
 public:
  explicit CupsRequestBody(const CupsCalls& cups) : cups_(cups) { open(QIODevice::WriteOnly); }
  bool isSequential() const override { return true; }
  // A write failed: the document did not reach the scheduler whole.
  bool Failed() const { return failed_; }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    if (failed_ || cups_.writeRequestData(CUPS_HTTP_DEFAULT, data, static_cast<std::size_t>(size)) !=
                       HTTP_STATUS_CONTINUE) {
      failed_ = true;
      return -1;
    }
    return size;
  }

 private:
  const CupsCalls& cups_;
  bool failed_ = false;
};

struct DestinationDeleter {
  void operator()(cups_dest_t* dest) const { Cups()->freeDests(1, dest); }
};
struct InfoDeleter {
  void operator()(cups_dinfo_t* info) const { Cups()->freeDestInfo(info); }
};

}  // namespace

bool SystemPrinter::PrintDocument(const std::u16string& text) {
  const CupsCalls* const cups = Cups();
  if (!cups) return false;
  std::unique_ptr<cups_dest_t, DestinationDeleter> dest(
      cups->getNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr));
  if (!dest) return false;

  // The scheduler takes the job, for its own queues as for the printers it
  // found on the network.
  http_t* const http = CUPS_HTTP_DEFAULT;
  std::unique_ptr<cups_dinfo_t, InfoDeleter> destInfo(cups->copyDestInfo(http, dest.get()));
  if (!destInfo) return false;
  // Asked before the job starts: while the document is sent, the connection
  // carries nothing else.
  const QPageLayout layout = PageLayoutOf(*cups, dest.get(), destInfo.get());
  int job = 0;
  if (!Succeeded(cups->createDestJob(http, dest.get(), destInfo.get(), &job, kJobTitle, 0, nullptr)))
    return false;
  if (cups->startDestDocument(http, dest.get(), destInfo.get(), job, kJobTitle, CUPS_FORMAT_PDF, 0, nullptr,
                              1) != HTTP_STATUS_CONTINUE) {
    cups->cancelDestJob(http, dest.get(), job);
    return false;
  }
  // The document goes to the scheduler as it is drawn: it is never held
  // whole. A drawing that fails part-way cancels the job.
  CupsRequestBody body(*cups);
  const bool sent = RenderMemoPdf(text, layout, &body) && !body.Failed();
  const bool finished = Succeeded(cups->finishDestDocument(http, dest.get(), destInfo.get()));
  if (sent && finished) return true;
  cups->cancelDestJob(http, dest.get(), job);
  return false;
}

}  // namespace mivona
