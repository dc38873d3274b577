// One motion step per frame of the screen: the interval for a refresh rate.
#include <gtest/gtest.h>

#include <limits>

#include "panel/frame_interval.h"

namespace quorel {
namespace {

struct RateCase {
    const char* name;
    double refreshRate;
    int intervalMs;
};

class FrameInterval : public ::testing::TestWithParam<RateCase> {};

TEST_P(FrameInterval, OneFrameInWholeMilliseconds) {
    EXPECT_EQ(frameIntervalMs(GetParam().refreshRate), GetParam().intervalMs);
}

INSTANTIATE_TEST_SUITE_P(
    , FrameInterval,
    ::testing::Values(RateCase{"SixtyHertz", 60.0, 17}, RateCase{"NtscRate", 59.94, 17},
                      RateCase{"FiftyHertz", 50.0, 20}, RateCase{"ThirtyHertz", 30.0, 33},
                      RateCase{"SeventyFiveHertz", 75.0, 13},
                      // Faster screens still step no faster than every 10 ms.
                      RateCase{"HundredHertz", 100.0, 10}, RateCase{"OneFortyFourHertz", 144.0, 10},
                      // No rate reported: 60 Hz.
                      RateCase{"NoRate", 0.0, 17}, RateCase{"NegativeRate", -60.0, 17},
                      RateCase{"NotANumber", std::numeric_limits<double>::quiet_NaN(), 17},
                      RateCase{"Infinite", std::numeric_limits<double>::infinity(), 17}),
    [](const auto& rate) { return std::string(rate.param.name); });

}  // namespace
}  // namespace quorel
