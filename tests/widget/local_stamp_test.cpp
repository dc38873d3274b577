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

class LocalStampTexts : public testing::TestWithParam<StampCase> {};

TEST_P(LocalStampTexts, ShortDateAndTimeWithSecondsWithoutZone) {
    const StampCase& c = GetParam();
    const LocalStamp stamp = localStamp(QDateTime(QDate(2026, 12, 16), c.time), QLocale(c.locale));
    EXPECT_EQ(stamp.date, c.date);
    EXPECT_EQ(stamp.dateTime, c.dateTime);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LocalStampTexts,
    testing::Values(
        // 12-hour clock with its marker
        StampCase{"en_US", QTime(10, 20, 30), "12/16/26", "12/16/26 10:20:30 AM"},
        StampCase{"en_US", QTime(22, 5, 9), "12/16/26", "12/16/26 10:05:09 PM"},
        StampCase{"en_US", QTime(0, 0, 1), "12/16/26", "12/16/26 12:00:01 AM"},
        StampCase{"en_US", QTime(12, 0, 0), "12/16/26", "12/16/26 12:00:00 PM"},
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
    QString format;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.locale; }

class ZonelessTimeFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(ZonelessTimeFormat, DropsOnlyTheZoneAndWhatWentWithIt) {
    EXPECT_EQ(timeFormatWithoutZone(QLocale(GetParam().locale)), GetParam().format);
}

INSTANTIATE_TEST_SUITE_P(Table, ZonelessTimeFormat,
                         testing::Values(FormatCase{"en_US", "h:mm:ss AP"},
                                         FormatCase{"de_DE", "HH:mm:ss"},
                                         FormatCase{"zh_CN", "HH:mm:ss"},
                                         FormatCase{"fa_IR", "H:mm:ss"},       // "(t)"
                                         FormatCase{"bg_BG", "H:mm:ss 'ч'."},  // quoted text kept
                                         FormatCase{"ko_KR", "AP h시 m분 s초"}),
                         [](const auto& row) { return test::paramName(row.param.locale); });

}  // namespace
}  // namespace quorel
