// The panel passes the user's key or click on to the program it starts: it
// asks the window system for the activation while it still shows, and the
// slide-out's last step waits for the answer, the window system keeping
// the bound.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <string>
#include <vector>

#include "widget/support/form_fixture.h"

namespace quorel::test {
namespace {

class LaunchActivationTest : public FormFixture {
protected:
    void SetUp() override {
        writeIni("[OPTIONS]\r\nAbout=0\r\n" + menuSectionText(1, {{"Editor", "gedit notes"}}));
        showMenu(1, 500);
        ASSERT_TRUE(slideToRest());
    }
    // Enter on the list, stamped by the toolkit with `time`.
    void enterAt(std::uint64_t time) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        enter.setTimestamp(time);
        QApplication::sendEvent(panel().ListBox1, &enter);
    }
};

TEST_F(LaunchActivationTest, TheLaunchCarriesTheActivationOfTheKeyThatChoseTheRow) {
    windows.activation.environment = {"DESKTOP_STARTUP_ID=quorel/Editor/1-0-host_TIME4242"};
    enterAt(4242);
    ASSERT_EQ(windows.activationsAsked.size(), 1u);
    EXPECT_EQ(windows.activationsAsked[0].name, "Editor");
    EXPECT_EQ(windows.activationsAsked[0].inputTime, 4242u);
    ASSERT_TRUE(slideOut());
    ASSERT_EQ(platform.launches.size(), 1u);
    EXPECT_EQ(platform.launches[0].commandLine, "gedit notes");
    EXPECT_EQ(platform.launches[0].activation,
              std::vector<std::string>{"DESKTOP_STARTUP_ID=quorel/Editor/1-0-host_TIME4242"});
}

TEST_F(LaunchActivationTest, TheLastStepWaitsForALateActivationOffTheScreen) {
    windows.activationTellsLater = true;
    enterAt(7);
    EXPECT_FALSE(slideOut()) << "the slide-out ended before the activation came";
    EXPECT_TRUE(platform.launches.empty());
    EXPECT_LT(panel().Top() + panel().Height(), 0) << "the waiting panel is still on the screen";
    windows.answerActivation({{"XDG_ACTIVATION_TOKEN=tok", "DESKTOP_STARTUP_ID=tok"}, {}});
    panel().Timer2Timer();
    EXPECT_FALSE(panel().Timer2->isActive());
    EXPECT_FALSE(panel().isVisible());
    ASSERT_EQ(platform.launches.size(), 1u);
    EXPECT_EQ(platform.launches[0].activation,
              (std::vector<std::string>{"XDG_ACTIVATION_TOKEN=tok", "DESKTOP_STARTUP_ID=tok"}));
}

TEST_F(LaunchActivationTest, AnActivationWithNothingToPassLaunchesAsBefore) {
    windows.activationTellsLater = true;
    enterAt(7);
    slideOut();
    windows.answerActivation({});
    ASSERT_TRUE(slideOut());
    ASSERT_EQ(platform.launches.size(), 1u);
    EXPECT_TRUE(platform.launches[0].activation.empty());
}

TEST_F(LaunchActivationTest, EscWhileTheActivationIsAskedForRunsNothing) {
    windows.activationTellsLater = true;
    enterAt(7);
    panel().RollUp("");  // the user went to another program meanwhile
    windows.answerActivation({{"DESKTOP_STARTUP_ID=late_TIME7"}, {}});
    ASSERT_TRUE(slideOut());
    EXPECT_TRUE(platform.launches.empty());
}

}  // namespace
}  // namespace quorel::test
