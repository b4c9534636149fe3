#pragma once

#include <QIODevice>
#include <QPageLayout>
#include <string_view>

namespace mivona {

// Writes the memo's lines as they stand to out as a PDF document titled
// "Mivona", in the application's font, with no wrapping, header, footer or
// page number, a page at a time as they fill; false when drawing or writing
// failed.
bool RenderMemoPdf(std::u16string_view text, const QPageLayout& layout, QIODevice* out);

}  // namespace mivona
