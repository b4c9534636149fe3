#pragma once

#include <QFont>

namespace mivona {

// The face the windows were laid out in, the default of the desktop they
// were drawn on: ＭＳ Ｐゴシック. Where it is not installed its same-metrics
// IPA face stands in, by Qt's substitution, so that no font list is read
// before the splash shows; ＭＳ ゴシック likewise.
inline constexpr char16_t kDesignFamily[] = u"ＭＳ Ｐゴシック";

// The design face at a size, the substitutions made first.
QFont DesignFont(qreal pointSize, bool bold = false);

}  // namespace mivona
