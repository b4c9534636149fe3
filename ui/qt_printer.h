#pragma once

#include <QIODevice>
#include <QPageLayout>
#include <string>
#include <string_view>

#include "core/printer.h"

namespace mivona {

// The system's default printer: the memo is drawn into a PDF document on
// the printer's default paper and margins, which goes to CUPS as one job
// titled "Mivona" while it is drawn, checking every answer, so that a queue
// that refuses the job is a failure the user sees.
class QtPrinter : public Printer {
 public:
  bool PrintDocument(const std::u16string& text) override;

  // Writes the text's lines as they stand to out as a PDF document, in the
  // application's font, with no wrapping, header, footer or page number;
  // false when drawing or writing failed.
  static bool RenderPdf(std::u16string_view text, const QPageLayout& layout, QIODevice* out);
};

}  // namespace mivona
