#include "platform/qt/local_stamp.h"

#include <gtest/gtest.h>
#include "support/param_name.h"

namespace quorel {
namespace {

struct StampCase {
    const char* locale;
    QTime time;
    std::string date;
    std::string dateTime;
};

void PrintTo(const StampCase& c, std::ostream* os) {
    *os << c.locale << " " << c.time.toString().toStdString();
}

// The blank a locale puts between the time and its AM/PM marker, as its own
// short time shows it: a space in older locale data (Qt 6.4), a narrow
// no-break space, U+202F, for en_US in newer (Qt 6.8).
std::string markerBlank(const QLocale& locale) {
    const QString shown = locale.toString(QTime(10, 20), QLocale::ShortFormat);
    const qsizetype from = shown.indexOf(u"20") + 2;
    const qsizetype to = shown.indexOf(locale.amText());
    return to > from ? shown.mid(from, to - from).toStdString()
                     : "(none in " + shown.toStdString() + ")";
}

// The expected text with each '_' read as the locale's blank before its
// marker, which must be one of the two.
std::string withMarkerBlank(std::string text, const QLocale& locale) {
    if (text.find('_') == std::string::npos) return text;
    const std::string blank = markerBlank(locale);
    EXPECT_TRUE(blank == " " || blank == "\u202F") << "blank before the marker: " << blank;
    for (size_t at = text.find('_'); at != std::string::npos;
         at = text.find('_', at + blank.size()))
        text.replace(at, 1, blank);
    return text;
}

class LocalStampTexts : public testing::TestWithParam<StampCase> {};

TEST_P(LocalStampTexts, ShortDateAndTimeWithSecondsWithoutZone) {
    const StampCase& c = GetParam();
    const QLocale locale(c.locale);
    const LocalStamp stamp = localStamp(QDateTime(QDate(2026, 12, 16), c.time), locale);
    EXPECT_EQ(stamp.date, c.date);
    EXPECT_EQ(stamp.dateTime, withMarkerBlank(c.dateTime, locale));
}

INSTANTIATE_TEST_SUITE_P(
    Table, LocalStampTexts,
    testing::Values(
        // 12-hour clock with its marker; '_' is the locale's blank before it
        StampCase{"en_US", QTime(10, 20, 30), "12/16/26", "12/16/26 10:20:30_AM"},
        StampCase{"en_US", QTime(22, 5, 9), "12/16/26", "12/16/26 10:05:09_PM"},
        StampCase{"en_US", QTime(0, 0, 1), "12/16/26", "12/16/26 12:00:01_AM"},
        StampCase{"en_US", QTime(12, 0, 0), "12/16/26", "12/16/26 12:00:00_PM"},
        // exactly midnight: the date alone, milliseconds not counted
        StampCase{"en_US", QTime(0, 0, 0), "12/16/26", "12/16/26"},
        StampCase{"en_US", QTime(0, 0, 0, 999), "12/16/26", "12/16/26"},
        StampCase{"de_DE", QTime(0, 0, 0), "16.12.26", "16.12.26"},
        // 24-hour clocks
        StampCase{"de_DE", QTime(10, 20, 30), "16.12.26", "16.12.26 10:20:30"},
        StampCase{"de_DE", QTime(9, 5, 7), "16.12.26", "16.12.26 09:05:07"},
        StampCase{"nl_NL", QTime(10, 20, 30), "16-12-2026", "16-12-2026 10:20:30"},
        StampCase{"nl_NL", QTime(23, 59, 59), "16-12-2026", "16-12-2026 23:59:59"},
        StampCase{"en_GB", QTime(10, 20, 30), "16/12/2026", "16/12/2026 10:20:30"},
        // the zone in front of the time
        StampCase{"zh_CN", QTime(10, 20, 30), "2026/12/16", "2026/12/16 10:20:30"}),
    [](const auto& row) {
        return test::paramName(std::string(row.param.locale) + " at " +
                               row.param.time.toString("HH:mm:ss.zzz").toStdString());
    });

struct FormatCase {
    const char* locale;
    std::string shown;  // 10:20:30 in the format; '_' as above
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.locale; }

class ZonelessTimeFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(ZonelessTimeFormat, DropsOnlyTheZoneAndWhatWentWithIt) {
    const QLocale locale(GetParam().locale);
    const QString format = timeFormatWithoutZone(locale);
    EXPECT_EQ(locale.toString(QTime(10, 20, 30), format).toStdString(),
              withMarkerBlank(GetParam().shown, locale))
        << "format " << format.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, ZonelessTimeFormat,
                         testing::Values(FormatCase{"en_US", "10:20:30_AM"},
                                         FormatCase{"de_DE", "10:20:30"},
                                         FormatCase{"zh_CN", "10:20:30"},     // zone in front
                                         FormatCase{"fa_IR", "۱۰:۲۰:۳۰"},     // "(t)"
                                         FormatCase{"bg_BG", "10:20:30 ч."},  // quoted text kept
                                         FormatCase{"ko_KR", "오전 10시 20분 30초"}),
                         [](const auto& row) { return test::paramName(row.param.locale); });

}  // namespace
}  // namespace quorel
