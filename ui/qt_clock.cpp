#include "ui/qt_clock.h"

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

std::u16string SystemClock::GeneralDateText() {
  return FromQt(FormatGeneralDate(QDateTime::currentDateTime(), QLocale()));
}

}  // namespace mivona
