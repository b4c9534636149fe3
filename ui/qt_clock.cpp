#include "ui/qt_clock.h"

#include <tuple>
#include <utility>

#include "ui/qt_text.h"

namespace mivona {
namespace {

// Qt's long time formats name the time zone and, for some locales, spell the
// units out ("H時mm分ss秒 t"); the desktop's long time is the short time with
// seconds ("H:mm:ss"). Build that from the short form.
QString LongTimeFormat(const QLocale& locale) {
  QString format = locale.timeFormat(QLocale::ShortFormat);
  if (format.contains(QLatin1String("ss"))) return format;
  const qsizetype minutes = format.indexOf(QLatin1String("mm"));
  if (minutes < 0) return locale.timeFormat(QLocale::LongFormat).remove(QLatin1Char('t')).trimmed();
  QString separator = QStringLiteral(":");
  if (minutes > 0 && !QChar(format[minutes - 1]).isLetter()) separator = format[minutes - 1];
  format.insert(minutes + 2, separator + QLatin1String("ss"));
  return format;
}

}  // namespace

QString FormatGeneralDate(const QDateTime& when, const QLocale& locale) {
  const QString date = locale.toString(when.date(), QLocale::ShortFormat);
  const QTime time = when.time();
  if (time.hour() == 0 && time.minute() == 0 && time.second() == 0) return date;
  return date + QLatin1Char(' ') + locale.toString(when.time(), LongTimeFormat(locale));
}

QString WidestGeneralDate(const QFontMetricsF& metrics, const QLocale& locale) {
  // A date is as wide as its parts together: each is made its widest in
  // turn, over this century's years.
  QDate date(2026, 12, 31);
  QTime time(23, 59, 59);
  auto width = [&](QDate d, QTime t) {
    return metrics.horizontalAdvance(FormatGeneralDate(QDateTime(d, t), locale));
  };
  auto widen = [&](int from, int to, auto with) {
    for (int value = from; value <= to; ++value) {
      const auto [d, t] = with(value);
      if (d.isValid() && t.isValid() && width(d, t) > width(date, time))
        std::tie(date, time) = std::pair(d, t);
    }
  };
  widen(2000, 2099, [&](int year) { return std::pair(QDate(year, date.month(), date.day()), time); });
  widen(1, 31, [&](int day) { return std::pair(QDate(date.year(), 12, day), time); });
  widen(1, 12, [&](int month) { return std::pair(QDate(date.year(), month, date.day()), time); });
  widen(0, 23, [&](int hour) { return std::pair(date, QTime(hour, time.minute(), time.second())); });
  widen(0, 59, [&](int minute) { return std::pair(date, QTime(time.hour(), minute, time.second())); });
  widen(1, 59, [&](int second) { return std::pair(date, QTime(time.hour(), time.minute(), second)); });
  return FormatGeneralDate(QDateTime(date, time), locale);
}

std::u16string SystemClock::GeneralDateText() {
  return FromQt(FormatGeneralDate(QDateTime::currentDateTime(), QLocale()));
}

}  // namespace mivona
