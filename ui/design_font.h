#pragma once

#include <QFont>

namespace mivona {

// A design font named "ＭＳ Ｐゴシック", or the same-metrics IPA font where
// that is not installed.
QFont DesignFont(qreal pointSize, bool bold = false);

}  // namespace mivona
