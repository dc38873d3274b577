/*
 * Writes a moment as a short date and as date with time, using the locale's own formats.
 * localStamp() takes the long time format, which timeFormatWithoutZone() first strips of its zone
 * tokens in one pass from left to right.
 */
#include "platform/qt/local_stamp.h"

namespace quorel {

namespace {

qsizetype skipBlanks(const QString& format, qsizetype at) {
    while (at < format.size() && format[at] == u' ') ++at;
    return at;
}

qsizetype chopBlanks(QString& text) {
    qsizetype chopped = 0;
    while (text.endsWith(u' ')) {
        text.chop(1);
        ++chopped;
    }
    return chopped;
}

}  // namespace

QString timeFormatWithoutZone(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format[i];
        // A t inside quotes is text, not a zone token. With no closing quote, the rest of the
        // format counts as quoted.
        if (c == u'\'') {  // quoted literal text, copied whole ('' is a quote)
            const qsizetype closing = format.indexOf(u'\'', i + 1);
            const qsizetype end = closing < 0 ? format.size() : closing + 1;
            out += QStringView(format).mid(i, end - i);
            i = end;
            continue;
        }
        if (c != u't') {
            out += c;
            ++i;
            continue;
        }
        qsizetype after = i;
        while (after < format.size() && format[after] == u't') ++after;
        // For "HH:mm:ss (t)" the opening parenthesis is already in the output, so it is taken back
        // there and the closing one skipped.
        if (out.endsWith(u'(') && after < format.size() && format[after] == u')') {
            out.chop(1);
            ++after;
        }
        const bool blankBefore = chopBlanks(out) > 0;
        const qsizetype next = skipBlanks(format, after);
        const bool blankAfter = next > after;
        // A zone between two blanks leaves one: "HH:mm t AP" becomes "HH:mm AP". At either end
        // nothing is added.
        if (!out.isEmpty() && next < format.size() && blankBefore && blankAfter) out += u' ';
        i = next;
    }
    return out.trimmed();
}

LocalStamp localStamp(const QDateTime& when, const QLocale& locale) {
    const QString date = locale.toString(when.date(), QLocale::ShortFormat);
    const QTime time = when.time();
    QString dateTime = date;
    if (time.hour() != 0 || time.minute() != 0 || time.second() != 0) {
        dateTime += u' ' + locale.toString(time, timeFormatWithoutZone(locale));
    }
    return {date.toStdString(), dateTime.toStdString()};
}

}  // namespace quorel
