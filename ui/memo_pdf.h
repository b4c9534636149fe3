#pragma once

#include <QIODevice>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <string_view>

namespace mivona {

// Draws the memo's lines as they stand on device's pages, in the
// application's font, with no wrapping, header, footer or page number, a
// page at a time as they fill; false when drawing failed.
bool DrawMemoPages(std::u16string_view text, QPagedPaintDevice& device);

// The same as a PDF document titled "Mivona", written to out; false when
// drawing or writing failed.
bool RenderMemoPdf(std::u16string_view text, const QPageLayout& layout, QIODevice* out);

}  // namespace mivona
