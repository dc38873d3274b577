#pragma once
// The texts of one instant as the locale writes them: the short date, and the
// date with the time of day (hours, minutes, seconds and the AM/PM marker
// where the locale has one, never a time zone).

#include <QDateTime>
#include <QLocale>
#include <QString>

#include "platform/platform.h"

namespace quorel {

// The locale's long time format without its time-zone tokens (t, tt, ttt,
// tttt) and the blanks or parentheses that went with them.
QString timeFormatWithoutZone(const QLocale& locale);

// date: the locale's short date. dateTime: the date, then, unless the time is
// exactly 0:00:00 (milliseconds do not count), one blank and the time.
LocalStamp localStamp(const QDateTime& when, const QLocale& locale);

}  // namespace quorel
