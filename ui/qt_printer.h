#pragma once

#include <QByteArray>
#include <QPageLayout>
#include <string>

#include "core/printer.h"

namespace mivona {

// The system's default printer: the memo is drawn into a PDF document on
// the printer's page size and margins, then handed to CUPS as one job
// titled "Mivona", checking every answer, so that a queue that refuses the
// job is a failure the user sees.
class QtPrinter : public Printer {
 public:
  bool PrintDocument(const std::u16string& text) override;

  // The text's lines as they stand, in the application's font, with no
  // wrapping, header, footer or page number; empty when drawing failed.
  static QByteArray RenderPdf(const std::u16string& text, const QPageLayout& layout);
};

}  // namespace mivona
