// The strip's place and its triggers: which menu drops where.
#include <QGuiApplication>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <ostream>
#include <string>

#include "menufile/first_menu.h"
#include "menufile/menu_file.h"
#include "support/param_name.h"
#include "widget/support/form_fixture.h"

namespace quorel::test {
namespace {

// Menu n has n rows, so the row count alone tells which menu was loaded. Tests also compare the
// file with this text to show that nothing was saved.
const std::string kMenus = "[OPTIONS]\r\nAbout=0\r\nSpeed=100\r\n" +
                           menuSectionText(1, {{"One", "one"}}) +
                           menuSectionText(2, {{"Two", "two"}, {"Too", "too"}}) +
                           menuSectionText(3, {{"Three", "3"}, {"Tree", "t"}, {"Thee", "e"}});

class StripTest : public FormFixture {
protected:
    // The file is written after the forms have started, so the tests work on this text and not on
    // what the start-up step left.
    void SetUp() override { writeIni(kMenus); }
};

TEST_F(StripTest, LiesAcrossTheTopEdgeOnePixelHigh) {
    EXPECT_EQ(strip().geometry(), QRect(0, 0, 1024, 1));
    EXPECT_EQ(strip().windowTitle().toStdString(), "Quorel");
    EXPECT_EQ(strip().cursor().shape(), Qt::UpArrowCursor);
    EXPECT_TRUE(strip().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(strip().windowFlags().testFlag(Qt::FramelessWindowHint));
}

struct ButtonCase {
    Qt::MouseButton button;
    int menuNo;
    // Entries in that menu in kMenus; the expected panel height follows from it.
    int rows;
};

std::string buttonName(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton:
            return "left";
        case Qt::MiddleButton:
            return "middle";
        case Qt::RightButton:
            return "right";
        // Qt::MouseButton has many more values than the three used here, so the switch needs a way
        // out for the rest.
        default:
            return "other";
    }
}
// Serves both as the printed form of a case and, through paramName, as the test's name, so the two
// agree.
std::string ruleOf(const ButtonCase& c) {
    return buttonName(c.button) + " button drops menu " + std::to_string(c.menuNo);
}
void PrintTo(const ButtonCase& c, std::ostream* out) { *out << ruleOf(c); }

class StripButtonTest : public StripTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(StripButtonTest, EachButtonDropsItsMenuCentredOnTheClick) {
    const ButtonCase c = GetParam();
    QTest::mouseClick(&strip(), c.button, Qt::NoModifier, QPoint(500, 0));
    EXPECT_EQ(panel().MenuNo(), c.menuNo);
    EXPECT_TRUE(panel().isVisible());
    EXPECT_EQ(panel().ListBox1->rowCount(), c.rows);
    ASSERT_TRUE(slideToRest());
    // Left is 500 - 100, half the panel's width. The height is 16 a row plus 12: 28, 44 and 60 for
    // the three menus.
    EXPECT_EQ(panel().geometry(), QRect(400, 1, 200, 16 * c.rows + 12));
}

INSTANTIATE_TEST_SUITE_P(Buttons, StripButtonTest,
                         ::testing::Values(ButtonCase{Qt::LeftButton, 1, 1},
                                           ButtonCase{Qt::MiddleButton, 2, 2},
                                           ButtonCase{Qt::RightButton, 3, 3}),
                         [](const auto& row) { return paramName(ruleOf(row.param)); });

TEST_F(StripTest, AClickWhileAMenuShowsShowsTheNewMenuAtTheNewPlaceWithoutSlidingOut) {
    showMenu(1, 500);
    ASSERT_TRUE(slideToRest());
    // No slide is driven by hand after this click, so the checks below see the state the click
    // itself leaves behind.
    showMenu(3, 700);
    // Timer2 drives the slide out; were it running, the old menu would be rolling away before the
    // new one came.
    EXPECT_FALSE(panel().Timer2->isActive()) << "no slide-out";
    EXPECT_EQ(panel().MenuNo(), 3);
    EXPECT_EQ(panel().Top(), 1) << "a step of 100 brings it to rest at once";
    EXPECT_EQ(panel().Left(), 600);
    EXPECT_EQ(panel().ListBox1->rows(), (std::vector<std::string>{"Three", "Tree", "Thee"}));
}

struct PlaceCase {
    const char* name;
    int screenWidth;
    int x;  // -1: the key 1, at the middle of the screen
    // The expected left edge of the panel, which is 200 wide.
    int left;
};

class PlacementTest : public StripTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(PlacementTest, ThePanelIsCentredOnTheTriggerAndKeptOnTheScreen) {
    const PlaceCase c = GetParam();
    // Set before the trigger, since the panel's place is worked out from the screen width when the
    // menu drops.
    platform.width = c.screenWidth;
    if (c.x < 0) {
        QTest::keyClick(&strip(), '1');
    } else {
        showMenu(1, c.x);
    }
    ASSERT_TRUE(slideToRest());
    EXPECT_EQ(panel().Left(), c.left);
    // Compared twice on purpose: Left() is the form's own property, geometry() is where the widget
    // really stands.
    EXPECT_EQ(panel().geometry().topLeft(), QPoint(c.left, 1));
}

// A click at 30 gives 30 - 100 = -70, kept at 0; one at 1014 gives 914, kept at 1024 - 200 = 824.
// The odd width halves with the remainder dropped: 1023 / 2 - 100 = 411. On a screen 150 wide both
// limits cannot hold, and the right one wins: 150 - 200 = -50, so the panel's left part is cut
// off.
INSTANTIATE_TEST_SUITE_P(Places, PlacementTest,
                         ::testing::Values(PlaceCase{"NearTheLeftEdge", 1024, 30, 0},
                                           PlaceCase{"AtTheLeftEdge", 1024, 0, 0},
                                           PlaceCase{"Centred", 1024, 500, 400},
                                           PlaceCase{"NearTheRightEdge", 1024, 1014, 824},
                                           PlaceCase{"AtTheRightEdge", 1024, 1023, 824},
                                           PlaceCase{"KeyOnAnEvenWidth", 1024, -1, 412},
                                           PlaceCase{"KeyOnAnOddWidth", 1023, -1, 411},
                                           PlaceCase{"ScreenNarrowerThanThePanel", 150, 70, -50}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(StripTest, TheKeyTwoSetsMenuTwoAndTheMiddleOfTheScreen) {
    for (const int width : {1024, 1023}) {
        platform.width = width;
        // Ends the menu of the round before, so the second width is tested from the same state as
        // the first.
        panel().Close();
        char key = '2';
        // The handler takes the key by reference and could change it, which is why it is called
        // directly here and the variable checked afterwards.
        strip().FormKeyPress(key);
        EXPECT_EQ(key, '2') << "the key is left unchanged";
        EXPECT_EQ(panel().MenuNo(), 2);
        EXPECT_EQ(panel().Left(), width / 2 - 100) << width;
    }
}

TEST_F(StripTest, OtherKeysShowNothing) {
    // '0' and '4' are the neighbours of the valid range 1 to 3. MenuNo stays 0 as long as no menu
    // was dropped.
    for (const char key : {'a', '0', '4', ' '}) {
        QTest::keyClick(&strip(), key);
        EXPECT_EQ(panel().MenuNo(), 0) << key;
        EXPECT_FALSE(panel().isVisible()) << key;
    }
}

// A key other than 1 to 3 can reach the strip while a menu shows (a
// focus-follows-mouse window manager gives the strip the focus): it changes
// nothing, and an edit in the open panel is saved into the menu it shows.
TEST_F(StripTest, AnotherKeyWhileAMenuShowsLeavesItsNumberAndTheNextEditGoesToIt) {
    showMenu(2, 500);
    ASSERT_TRUE(slideToRest());
    // '_' adds an entry when typed in the panel, as the edit below shows; on the strip it must not
    // do so.
    for (const char key : {'a', '0', '4', ' ', '+', '_'}) {
        QTest::keyClick(&strip(), key);
        EXPECT_EQ(panel().MenuNo(), 2) << key;
        EXPECT_TRUE(panel().isVisible()) << key;
        EXPECT_EQ(panel().Top(), 1) << key;
    }
    EXPECT_EQ(readIni(), kMenus) << "a key on the strip saved something";

    // The answers are queued before the key, because the handler asks its questions while typeChar
    // is still running.
    platform.answer("Text in menu:", "New");
    platform.answer("Command:", "new");
    typeChar('_');
    // Saving moves the edited menu's section to the end of the file, so MENU2 now follows MENU3,
    // with the new entry last in it.
    EXPECT_EQ(readIni(), "[OPTIONS]\r\nAbout=0\r\nSpeed=100\r\n" +
                             menuSectionText(1, {{"One", "one"}}) +
                             menuSectionText(3, {{"Three", "3"}, {"Tree", "t"}, {"Thee", "e"}}) +
                             menuSectionText(2, {{"Two", "two"}, {"Too", "too"}, {"New", "new"}}));
    EXPECT_EQ(platform.unusedAnswers(), 0u);
}

TEST_F(StripTest, AKeyWhileAMenuShowsClosesItAndDropsTheNewOne) {
    showMenu(1, 100);
    ASSERT_TRUE(slideToRest());
    QTest::keyClick(&strip(), '3');
    EXPECT_EQ(panel().MenuNo(), 3);
    EXPECT_EQ(panel().ListBox1->rowCount(), 3) << "menu 3 was loaded, not kept under a new number";
    // The first menu was clicked at 100 and so stood at 0; 1024 / 2 - 100 = 412 shows that the key
    // placed the panel anew.
    EXPECT_EQ(panel().Left(), 412);
}

TEST_F(StripTest, LosingActivationRollsTheIdlePanelAwayAndRunsNothing) {
    showMenu(3, 500);
    ASSERT_TRUE(slideToRest());
    about().Show();
    // The signal is emitted by hand, so the test does not depend on a window system taking the
    // focus away.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(panel().Timer2->isActive());
    // With an empty command the end of the slide has nothing to launch, which the check after
    // slideOut confirms.
    EXPECT_EQ(panel().Command(), "");
    EXPECT_FALSE(about().isVisible());
    ASSERT_TRUE(slideOut());
    EXPECT_FALSE(panel().isVisible());
    EXPECT_TRUE(platform.launches.empty());
}

TEST_F(StripTest, LosingActivationWhileTheKeyHandlerRunsLeavesThePanelInPlace) {
    showMenu(3, 500);
    ASSERT_TRUE(slideToRest());
    about().Show();
    // The loss comes while the key handler's first dialog is open.
    platform.whileAsked = [&] { strip().AppDeactivate(); };
    // Cancelling the first question ends the key handler without an edit, right after whileAsked
    // has reported the loss of activation.
    platform.cancel("Text in menu:");
    typeChar('=');
    // Checked after the handler has returned: the loss it ignored is not made up for later.
    EXPECT_FALSE(panel().Timer2->isActive());
    EXPECT_TRUE(panel().isVisible());
    EXPECT_EQ(panel().Top(), 1);
    EXPECT_FALSE(about().isVisible()) << "the About box closes all the same";
}

TEST_F(StripTest, TheStartUpStepWritesTheMenuFileAndShowsTheAboutBox) {
    // SetUp has just written the file; it must be gone for the step to write the first menu.
    std::remove(iniPath().c_str());
    strip().Timer1Timer();
    EXPECT_EQ(readIni(), firstMenuText(FakePlatform::everyRole()));
    EXPECT_TRUE(about().isVisible());
    EXPECT_FALSE(strip().Timer1->isActive());
}

TEST_F(StripTest, TheStartUpStepLeavesTheAboutBoxClosedWhenSwitchedOff) {
    // kMenus holds About=0, which keeps the box closed, and the file exists, so the step must
    // leave it byte for byte as it was.
    strip().Timer1Timer();
    EXPECT_EQ(readIni(), kMenus);
    EXPECT_FALSE(about().isVisible());
}

}  // namespace
}  // namespace quorel::test
