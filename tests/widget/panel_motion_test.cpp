// The panel's slide-in and slide-out, stepped tick by tick.
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "panel/frame_interval.h"

#include "widget/support/form_fixture.h"

namespace quorel::test {
namespace {

// Three rows of 16 pixels and a 6-pixel margin above and below make the panel 60 high, the figure
// behind the expected positions below.
const std::vector<Entry> kThreeRows{{"One", "one"}, {"Two", "two"}, {"Three", "three"}};

// The showing takes a step of its own, so that position stands apart in topAfterShow and slideIn
// starts with the first timer tick. A step that already reaches the resting place leaves
// slidingAfterShow false and slideIn empty.
struct SlideCase {
    const char* name;
    std::string speedLine;  // the OPTIONS line, empty for none
    int topAfterShow;
    bool slidingAfterShow;
    std::vector<int> slideIn;   // Top after each further slide-in tick
    std::vector<int> slideOut;  // Top after each slide-out tick
};

class SlideTest : public FormFixture, public ::testing::WithParamInterface<SlideCase> {};

TEST_P(SlideTest, MovesByTheStepAndRestsOnePixelBelowTheEdge) {
    const SlideCase& c = GetParam();
    std::string options = "[OPTIONS]\r\nAbout=0\r\n";
    if (!c.speedLine.empty()) options += c.speedLine + "\r\n";
    writeIni(options + menuSectionText(1, kThreeRows));

    showMenu(1, 500);
    ASSERT_TRUE(panel().isVisible());
    EXPECT_EQ(panel().Height(), 60);
    EXPECT_EQ(panel().Top(), c.topAfterShow);
    EXPECT_EQ(panel().Timer1->isActive(), c.slidingAfterShow);
    EXPECT_EQ(slideInTops(), c.slideIn);
    EXPECT_EQ(panel().Top(), 1);
    // The panel is 200 wide and centred on the 500 given to showMenu, hence a left edge of 400.
    EXPECT_EQ(panel().geometry(), QRect(400, 1, 200, 60)) << "the window is where the panel says";

    // RollUp starts the slide-out without moving the panel; the first entry of slideOut comes from
    // the first tick.
    panel().RollUp("");
    EXPECT_EQ(slideOutTops(), c.slideOut);
    EXPECT_FALSE(panel().isVisible());
    EXPECT_FALSE(panel().Timer1->isActive());
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, SlideTest,
    ::testing::Values(
        SlideCase{"Speed50", "Speed=50", -10, true, {1}, {-49, -99}},
        SlideCase{"SpeedMissing", "", -30, true, {0, 1}, {-29, -59, -89}},
        SlideCase{"SpeedNotANumber", "Speed=fast", -30, true, {0, 1}, {-29, -59, -89}},
        SlideCase{"SpeedLargerThanThePanel", "Speed=62", 1, false, {}, {-61}},
        SlideCase{"SpeedZeroCountsAsMissing", "Speed=0", -30, true, {0, 1}, {-29, -59, -89}},
        SlideCase{"SpeedNegativeCountsAsMissing", "Speed=-5", -30, true, {0, 1}, {-29, -59, -89}},
        SlideCase{"SpeedHeightPlusOneLeavesInTwoSteps", "Speed=61", 1, false, {}, {-60, -121}},
        SlideCase{"SpeedHuge", "Speed=99999999999", 1, false, {}, {1 - (1 << 24)}}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace quorel::test

namespace quorel::test {
namespace {

// A step of 20 on a panel 60 high needs several ticks each way (-40, -20, 0, 1 coming in), so a
// test can act in the middle of a motion.
class MotionTest : public FormFixture {
protected:
    void SetUp() override {
        writeIni("[OPTIONS]\r\nAbout=0\r\nSpeed=20\r\n" + menuSectionText(1, kThreeRows));
    }
};

// Both motions step once per frame of the panel's screen; the first
// slide-in step is taken at the showing, before any tick.
TEST_F(MotionTest, BothMotionsTickOncePerFrameOfThePanelsScreen) {
    const QScreen* screen = QGuiApplication::screenAt(QPoint(500, 0));
    ASSERT_NE(screen, nullptr);
    const int frame = frameIntervalMs(screen->refreshRate());
    showMenu(1, 500);
    EXPECT_EQ(panel().Top(), -60 + 20) << "one step at the showing";
    ASSERT_TRUE(panel().Timer1->isActive());
    EXPECT_EQ(panel().Timer1->interval(), frame);
    ASSERT_TRUE(slideToRest());
    panel().RollUp("");
    ASSERT_TRUE(panel().Timer2->isActive());
    EXPECT_EQ(panel().Timer2->interval(), frame);
}

TEST_F(MotionTest, HotTrackingIsOffWhileThePanelSlidesInAndOut) {
    showMenu(1, 500);
    ASSERT_TRUE(panel().Timer1->isActive());
    moveOverRow(2);
    EXPECT_EQ(panel().ListBox1->ItemIndex(), 0)
        << "the first row stays selected during the slide-in";

    ASSERT_TRUE(slideToRest());
    moveOverRow(2);
    EXPECT_EQ(panel().ListBox1->ItemIndex(), 2) << "at rest the selection follows the mouse";

    panel().RollUp("");
    // One tick by hand brings Top to -19, so the panel is under way but far from gone.
    panel().Timer2Timer();
    ASSERT_TRUE(panel().Timer2->isActive());
    moveOverRow(1);
    EXPECT_EQ(panel().ListBox1->ItemIndex(), 2) << "no tracking during the slide-out";
}

TEST_F(MotionTest, EscDuringTheSlideOutDropsThePendingCommand) {
    showMenu(1, 500);
    ASSERT_TRUE(slideToRest());
    clickRow(1);
    // A click only stores the row's command; it is launched when the slide-out ends, which leaves
    // time to drop or replace it.
    EXPECT_EQ(panel().Command(), "two");
    panel().Timer2Timer();
    ASSERT_TRUE(panel().Timer2->isActive());

    typeChar(27);
    EXPECT_EQ(panel().Command(), "");
    ASSERT_TRUE(slideOut());
    EXPECT_FALSE(panel().isVisible());
    EXPECT_TRUE(platform.launches.empty()) << "nothing runs";
}

TEST_F(MotionTest, APlainClickDuringTheSlideOutReplacesThePendingCommand) {
    showMenu(1, 500);
    ASSERT_TRUE(slideToRest());
    clickRow(0);
    panel().Timer2Timer();
    ASSERT_TRUE(panel().Timer2->isActive());

    clickRow(2);
    EXPECT_EQ(panel().Command(), "three");
    ASSERT_TRUE(slideOut());
    // Exactly one launch: the first row's command was overwritten, not queued.
    ASSERT_EQ(platform.launches.size(), 1U);
    EXPECT_EQ(platform.launches[0].commandLine, "three");
}

TEST_F(MotionTest, AClickDuringTheSlideInDoesNothing) {
    showMenu(1, 500);
    ASSERT_TRUE(panel().Timer1->isActive());
    clickRow(1);
    EXPECT_FALSE(panel().Timer2->isActive());
    EXPECT_EQ(panel().Command(), "");
}

TEST_F(MotionTest, ARollUpOnAHiddenPanelTakesOneStepAndRunsNothing) {
    ASSERT_FALSE(panel().isVisible());
    const int top = panel().Top();
    panel().RollUp("");
    panel().Timer2Timer();
    EXPECT_FALSE(panel().Timer2->isActive());
    EXPECT_FALSE(panel().isVisible());
    // The step is taken even while hidden, and since it puts the panel beyond its height above the
    // edge, that single tick also stops the timer.
    EXPECT_EQ(panel().Top(), top - panel().Speed());
    EXPECT_TRUE(platform.launches.empty());
}

TEST_F(MotionTest, ASlideInTickCancelsARollUpMadeDuringTheSlideIn) {
    showMenu(1, 500);
    panel().RollUp("two");
    // RollUp leaves the slide-in timer running, so both are active here. Calling Timer1Timer
    // directly fixes which of them ticks first.
    ASSERT_TRUE(panel().Timer1->isActive() && panel().Timer2->isActive());
    panel().Timer1Timer();
    EXPECT_FALSE(panel().Timer2->isActive());
    ASSERT_TRUE(slideToRest());
    EXPECT_EQ(panel().Top(), 1);
    EXPECT_TRUE(panel().isVisible());
}

TEST_F(MotionTest, SeparatorRowsRunNothing) {
    // This replaces the file from SetUp; "_=" is read as a separator, which is row 1. Clicking it
    // still rolls the panel up, but with no command to launch.
    writeIni("[OPTIONS]\r\nAbout=0\r\n[MENU1]\r\nOne=one\r\n_=\r\n");
    showMenu(1, 500);
    ASSERT_TRUE(slideToRest());
    clickRow(1);
    ASSERT_TRUE(slideOut());
    EXPECT_FALSE(panel().isVisible());
    EXPECT_TRUE(platform.launches.empty());
}

}  // namespace
}  // namespace quorel::test
