// The running instance's requests reaching the forms: `quorel --menu N`
// drops menu N where the key N would.
#include <QCoreApplication>
#include <QTest>

#include <string>
#include <vector>

#include "app/instance_start.h"
#include "widget/support/form_fixture.h"

namespace quorel::test {
namespace {

using os::Request;

constexpr int kBoundMs = 5000;

const ScreenArea kLeft{0, 0, 1024, 768};
const ScreenArea kRight{1024, 0, 1024, 768};

class InstanceRequestsTest : public FormFixture {
protected:
    void SetUp() override {
        writeIni("[OPTIONS]\r\nAbout=0\r\nSpeed=100\r\n" + menuSectionText(1, {{"One", "one"}}) +
                 menuSectionText(2, {{"Two", "two"}, {"Too", "too"}}) +
                 menuSectionText(3, {{"Three", "3"}, {"Tree", "t"}, {"Thee", "e"}}));
        platform.changeScreens({kLeft, kRight});
        windows.workScreen = kRight;
    }
    InstanceServer::Handler handle = instanceRequests(platform, windows);
};

TEST_F(InstanceRequestsTest, MenuNDropsMenuNInTheMiddleOfTheMonitorTheUserWorksOn) {
    const std::vector<std::vector<std::string>> rows{
        {"One"}, {"Two", "Too"}, {"Three", "Tree", "Thee"}};
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE("menu " + std::to_string(n));
        EXPECT_EQ(handle(Request{Request::Kind::Menu, n}), "ok");
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel().MenuNo() == n; }, kBoundMs));
        ASSERT_TRUE(slideToRest());
        EXPECT_EQ(panel().ListBox1->rows(), rows[static_cast<size_t>(n - 1)]);
        EXPECT_EQ(panel().geometry().topLeft(), QPoint(1436, 1));
    }
}

// While the keyboard goes back to another program and the window system has
// not answered yet, the panel stays where its slide-out ended and takes no
// input; a request that comes meanwhile waits behind the hand-over, and its
// menu drops once the panel has gone.
TEST_F(InstanceRequestsTest, AMenuAskedForWhileTheKeyboardIsHandedBackDropsOnceThePanelHasGone) {
    windows.keyboardGoesBack = true;
    windows.answersHandOverLater = true;
    EXPECT_EQ(handle(Request{Request::Kind::Menu, 1}), "ok");
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel().MenuNo() == 1; }, kBoundMs));
    ASSERT_TRUE(slideToRest());
    typeChar(27);
    ASSERT_TRUE(slideOut());
    ASSERT_TRUE(panel().isVisible());
    ASSERT_TRUE(panel().Closing());
    // An edit key now would ask for a text (the platform fails the test on
    // a dialog it did not expect).
    typeChar('=');

    EXPECT_EQ(handle(Request{Request::Kind::Menu, 2}), "ok");
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(panel().MenuNo(), 1);
    EXPECT_TRUE(panel().Closing());

    windows.answerHandOver();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return panel().isVisible() && !panel().Closing() && panel().MenuNo() == 2; },
        kBoundMs));
    EXPECT_EQ(panel().ListBox1->rows(), (std::vector<std::string>{"Two", "Too"}));
    EXPECT_EQ(panel().geometry().left(), 1436);
}

}  // namespace
}  // namespace quorel::test
