#pragma once

#include <QDateTime>
#include <QFontMetricsF>
#include <QLocale>

#include "core/clock.h"

namespace mivona {

// The general date form of the locale: short date, a space, the long time
// without a time zone; the date alone at exactly 00:00:00.
QString FormatGeneralDate(const QDateTime& when, const QLocale& locale);

// The widest text that FormatGeneralDate gives in the locale, in a face.
QString WidestGeneralDate(const QFontMetricsF& metrics, const QLocale& locale);

class SystemClock : public Clock {
 public:
  std::u16string GeneralDateText() override;
};

}  // namespace mivona
