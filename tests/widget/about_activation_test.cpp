// The About box and the activation of the program's other windows: the strip
// activated by a window manager on its own keeps the box up and active; a
// menu dropped from the strip, or another window, closes it.
#include <QApplication>
#include <QTest>

#include "widget/support/form_fixture.h"

namespace quorel::test {
namespace {

class AboutActivation : public FormFixture {
protected:
    void SetUp() override {
        writeIni("[OPTIONS]\r\nSpeed=50\r\n" + menuSectionText(1, {{"One", "one"}}));
        strip().show();
        about().Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&about()));
    }
};

TEST_F(AboutActivation, TheStripMadeActiveWithoutAClickLeavesTheBoxShownAndActive) {
    strip().activateWindow();
    // The box takes the activation back as soon as it sees it go.
    EXPECT_TRUE(QTest::qWaitFor([&] { return about().isActiveWindow(); }, 2000))
        << "active: "
        << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle().toStdString()
                                         : "none");
    EXPECT_TRUE(about().isVisible());
}

TEST_F(AboutActivation, AMenuDroppedFromTheStripClosesTheBox) {
    showMenu(1, 500);
    strip().activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !about().isVisible(); }, 2000));
    EXPECT_TRUE(panel().isVisible());
}

}  // namespace
}  // namespace quorel::test
