// The strip and the panel on scripted monitors: several top edges, monitors
// that change while the program runs, and menus taller than their monitor.
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <string>
#include <vector>

#include "strip/top_edge.h"
#include "support/param_name.h"
#include "widget/support/form_fixture.h"

namespace quorel::test {
namespace {

// Rows are numbered from 1 while the list counts from 0, so item 60 shows "Row 61" and runs
// "run61". The huge Speed keeps a slide short even for a panel thousands of pixels high.
std::string menuOfRows(int rows) {
    std::vector<Entry> entries;
    for (int row = 1; row <= rows; ++row)
        entries.push_back({"Row " + std::to_string(row), "run" + std::to_string(row)});
    return "[OPTIONS]\r\nAbout=0\r\nSpeed=100000\r\n" + menuSectionText(1, entries);
}

// The strip's windows on the other monitors' top edges.
std::vector<TopEdge*> otherEdges() {
    // With a single monitor the list is expected to be empty: the strip itself does not count as a
    // TopEdge. The windows belong to the program and may go at the next changeScreens, so fetch
    // the list anew after one.
    std::vector<TopEdge*> edges;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* edge = qobject_cast<TopEdge*>(window)) edges.push_back(edge);
    return edges;
}

class ScreensTest : public FormFixture {
protected:
    void SetUp() override { writeIni(menuOfRows(1)); }
};

const ScreenArea kLeft{0, 0, 1024, 768};
const ScreenArea kRight{1024, 0, 1024, 768};

TEST_F(ScreensTest, EveryMonitorsTopEdgeGetsAStripAndLosesItWhenTheMonitorGoes) {
    // The third monitor starts 200 pixels down the desktop, so its edge lies at y 200 and not at
    // 0. The first area in the list acts as the primary monitor, the one strip() covers.
    platform.changeScreens({kLeft, kRight, ScreenArea{2048, 200, 800, 600}});
    EXPECT_EQ(strip().geometry(), QRect(0, 0, 1024, 1));
    std::vector<QRect> places;
    for (const TopEdge* edge : otherEdges()) places.push_back(edge->geometry());
    // Qt promises no order for its top-level widgets, so the places are sorted by x before the
    // comparison.
    std::sort(places.begin(), places.end(),
              [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
    EXPECT_EQ(places, (std::vector<QRect>{QRect(1024, 0, 1024, 1), QRect(2048, 200, 800, 1)}));

    platform.changeScreens({ScreenArea{0, 0, 1280, 1024}});
    EXPECT_EQ(strip().geometry(), QRect(0, 0, 1280, 1));
    EXPECT_TRUE(otherEdges().empty());
}

struct EdgeClick {
    const char* name;
    int edge;  // 0: the strip (primary monitor); 1: the other monitor's edge
    int x;     // in that window
    // Where the panel must stand after its slide, in desktop coordinates, unlike x, which counts
    // from the clicked window's left edge.
    QRect rest;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
    // message instead of the object's bytes.
    friend void PrintTo(const EdgeClick& c, std::ostream* out) { *out << c.name; }
};

class EdgeClickTest : public ScreensTest, public ::testing::WithParamInterface<EdgeClick> {};

// Primary on the right this time, so that the strip's own coordinates do not
// start at the desktop's left edge; the other monitor lies lower.
TEST_P(EdgeClickTest, APressDropsThePanelOnItsMonitorKeptWithinThatMonitorsEdges) {
    const EdgeClick c = GetParam();
    platform.changeScreens({kRight, ScreenArea{0, 100, 1024, 768}});
    // Two monitors leave one other edge, so index 0 is the right one. If it was not made, at()
    // throws and the test fails there.
    QWidget* target = c.edge == 0 ? static_cast<QWidget*>(&strip()) : otherEdges().at(0);
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(c.x, 0));
    ASSERT_TRUE(panel().isVisible());
    ASSERT_TRUE(slideToRest());
    EXPECT_EQ(panel().geometry(), c.rest);
}

// The panel is 200 wide and centred on the click, then kept between the monitor's left edge and
// its right edge less 200. A click at 6 on the primary gives 1024 + 6 - 100 = 930, moved to 1024;
// one at 1023 gives 1947, moved back to 2048 - 200 = 1848. The lower monitor's top is 100, so its
// panel rests at 101.
INSTANTIATE_TEST_SUITE_P(
    , EdgeClickTest,
    ::testing::Values(EdgeClick{"PrimaryMiddle", 0, 500, QRect(1424, 1, 200, 28)},
                      EdgeClick{"PrimaryNearItsLeftEdge", 0, 6, QRect(1024, 1, 200, 28)},
                      EdgeClick{"PrimaryAtItsRightEdge", 0, 1023, QRect(1848, 1, 200, 28)},
                      EdgeClick{"OtherMiddle", 1, 500, QRect(400, 101, 200, 28)},
                      EdgeClick{"OtherAtItsRightEdge", 1, 1020, QRect(824, 101, 200, 28)},
                      EdgeClick{"OtherAtItsLeftEdge", 1, 3, QRect(0, 101, 200, 28)}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ScreensTest, AKeyDropsThePanelInTheMiddleOfTheMonitorTheUserWorksOn) {
    platform.changeScreens({kLeft, kRight});
    // The middle of a monitor 1024 wide puts the panel at 512 - 100 = 412 from its left edge, so
    // at 1024 + 412 = 1436 on the right one. That one comes first, so a panel that simply stayed
    // on the primary monitor would fail in the first round.
    for (const auto& [screen, left] : {std::pair{kRight, 1436}, std::pair{kLeft, 412}}) {
        windows.workScreen = screen;
        QTest::keyClick(&strip(), '1');
        ASSERT_TRUE(slideToRest());
        EXPECT_EQ(panel().geometry(), QRect(left, 1, 200, 28)) << "monitor at " << screen.left;
        // Closed so that the next key starts with no menu showing and has to place the panel
        // afresh.
        panel().Close();
    }
}

// Where the window system names the monitor only later (Wayland), a key's
// menu waits for it; a later key takes its place, and a click on the strip
// meanwhile drops the click's menu, which the late answer leaves alone.
TEST_F(ScreensTest, AKeyWaitingForTheMonitorGivesWayToALaterKeyOrAClick) {
    // Three menus, so that MenuNo tells which trigger won: the earlier key, the later key or the
    // right button.
    writeIni(menuOfRows(1) + menuSectionText(2, {{"Two", "run2"}}) +
             menuSectionText(3, {{"Three", "run3"}}));
    platform.changeScreens({kLeft, kRight});
    windows.screenTellsLater = true;
    windows.workScreen = kRight;

    QTest::keyClick(&strip(), '1');
    QTest::keyClick(&strip(), '2');
    EXPECT_FALSE(panel().isVisible()) << "the panel dropped before the monitor was named";
    // One answer serves both keys: it must drop the menu of the later key, and on the monitor it
    // names, the right one.
    windows.answerWorkScreen();
    ASSERT_TRUE(panel().isVisible());
    EXPECT_EQ(panel().MenuNo(), 2);
    ASSERT_TRUE(slideToRest());
    EXPECT_EQ(panel().geometry(), QRect(1436, 1, 200, 28));
    panel().Close();

    // The key waits again while the click goes ahead on the primary monitor. Were the late answer
    // still obeyed, the panel would show menu 2 at 1436 instead of menu 3 at 500 - 100 = 400.
    QTest::keyClick(&strip(), '2');
    QTest::mouseClick(&strip(), Qt::RightButton, Qt::NoModifier, QPoint(500, 0));
    ASSERT_TRUE(slideToRest());
    windows.answerWorkScreen();
    EXPECT_EQ(panel().MenuNo(), 3);
    EXPECT_EQ(panel().geometry(), QRect(400, 1, 200, 28));
    EXPECT_TRUE(panel().isVisible());
}

TEST_F(ScreensTest, AChangeOfTheScreenKeepsAShowingPanelOnItAndWritesNothing) {
    // A click at 1000 asks for left 900, which the right edge limits to 1024 - 200 = 824. From
    // there a narrower monitor must push the panel.
    showMenu(1, 1000);
    ASSERT_TRUE(slideToRest());
    ASSERT_EQ(panel().geometry(), QRect(824, 1, 200, 28));
    const std::string before = readIni();

    platform.changeScreens({ScreenArea{0, 0, 800, 600}});
    EXPECT_EQ(strip().geometry(), QRect(0, 0, 800, 1));
    // 824 would lie beyond a monitor 800 wide, so the panel moves to 800 - 200 = 600, still at
    // rest one pixel below the top.
    EXPECT_EQ(panel().geometry(), QRect(600, 1, 200, 28));

    // Another primary monitor, the old one gone: the panel goes to it.
    platform.changeScreens({ScreenArea{1920, 0, 1280, 1024}});
    EXPECT_EQ(strip().geometry(), QRect(1920, 0, 1280, 1));
    // 600 lies left of a monitor that starts at 1920, so the panel is brought to that monitor's
    // left edge.
    EXPECT_EQ(panel().geometry(), QRect(1920, 1, 200, 28));
    EXPECT_TRUE(panel().isVisible());
    EXPECT_EQ(readIni(), before);
}

// --- menus taller than their monitor ------------------------------------------

struct TallCase {
    int rows;
    int screenHeight;
    int panelHeight;
};

class PanelHeightTest : public ScreensTest, public ::testing::WithParamInterface<TallCase> {};

TEST_P(PanelHeightTest, FollowsTheRowsDownToTheMonitorsBottom) {
    const TallCase c = GetParam();
    // Replaces the one-row file from SetUp; it has to be written before showMenu, which loads the
    // menu.
    writeIni(menuOfRows(c.rows));
    platform.changeScreens({ScreenArea{0, 0, 1024, c.screenHeight}});
    showMenu(1, 500);
    ASSERT_TRUE(slideToRest());
    EXPECT_EQ(panel().geometry(), QRect(400, 1, 200, c.panelHeight));
}

// A panel needs 16 pixels a row plus 12, and has the monitor's height less 1, as it rests at y 1.
// So 47 rows give 764 and fit in 767, while 48 would need 780 and are cut to 767. 5000 rows need
// 80012; on the monitor 40000 high the expected height is 32767, not 39999, so there another limit
// than the monitor applies.
INSTANTIATE_TEST_SUITE_P(Rows, PanelHeightTest,
                         ::testing::Values(TallCase{47, 768, 764}, TallCase{48, 768, 767},
                                           TallCase{200, 768, 767}, TallCase{5000, 768, 767},
                                           TallCase{5000, 40000, 32767}, TallCase{3, 30, 29}),
                         [](const auto& row) {
                             // The name holds both numbers because 5000 rows occur twice, and
                             // GoogleTest wants the names within a suite to be unique.
                             return test::paramName(
                                 std::to_string(row.param.rows) + " rows on a monitor " +
                                 std::to_string(row.param.screenHeight) + " high");
                         });

class TallMenuTest : public ScreensTest {
protected:
    void SetUp() override {
        // The base class's SetUp is not called, as this file replaces its one-row menu. The
        // ASSERTs below also guard the tests: after a fatal failure in SetUp, GoogleTest does not
        // run the test body.
        writeIni(menuOfRows(200));
        showMenu(1, 500);
        ASSERT_TRUE(slideToRest());
        ASSERT_EQ(panel().Height(), 767);
    }
    TListBox& list() { return *panel().ListBox1; }
    bool selectedRowInView() {
        const int row = list().ItemIndex();
        if (row < 0) return false;
        // Both rectangles are in viewport coordinates, and contains() wants the whole row inside,
        // so a row cut off at an edge counts as out of view.
        return list().viewport()->rect().contains(list().visualItemRect(list().item(row)));
    }
    void wheelDown(QPoint at, int notches) {
        for (int i = 0; i < notches; ++i) {
            // Qt counts 120 units of angle to one wheel notch, and a negative y turns towards the
            // user, which scrolls down.
            QWheelEvent wheel(at, list().viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(list().viewport(), &wheel);
        }
    }
};

TEST_F(TallMenuTest, KeysReachTheLastRowAndKeepTheSelectionInView) {
    QTest::keyClick(&list(), Qt::Key_End);
    EXPECT_EQ(list().ItemIndex(), 199);
    EXPECT_TRUE(selectedRowInView());
    QTest::keyClick(&list(), Qt::Key_Home);
    // Sixty steps from item 0 end on item 60, far below the rows that fit at first, so the list
    // must have scrolled along.
    for (int i = 0; i < 60; ++i) QTest::keyClick(&list(), Qt::Key_Down);
    EXPECT_EQ(list().ItemIndex(), 60);
    EXPECT_TRUE(selectedRowInView());
    typeChar(13);
    ASSERT_TRUE(slideOut());
    ASSERT_EQ(platform.launches.size(), 1u);
    EXPECT_EQ(platform.launches[0].commandLine, "run61");
}

TEST_F(TallMenuTest, HotTrackingCountsTheRowsScrolledAway) {
    // The scroll bar counts pixels: 10 rows of 16 are scrolled off, so the row shown first is item
    // 10 and the one shown fourth is item 13.
    list().verticalScrollBar()->setValue(10 * 16);
    moveOverRow(0);
    EXPECT_EQ(list().ItemIndex(), 10);
    moveOverRow(3);
    EXPECT_EQ(list().ItemIndex(), 13);
}

TEST_F(TallMenuTest, TheWheelScrollsAndTheSelectionFollowsThePointerToTheLastRow) {
    // Four pixels above the viewport's bottom lies in the last row once the list is fully
    // scrolled: content height 3200 - 4 = 3196, and 3196 / 16 gives item 199. No mouse move is
    // sent, so the selection has to follow from the wheel events alone.
    const QPoint bottom(20, list().viewport()->height() - 4);
    wheelDown(bottom, 400);
    EXPECT_EQ(list().ScrollOffset(), 200 * 16 - list().viewport()->height());
    EXPECT_EQ(list().ItemIndex(), 199);
    EXPECT_TRUE(selectedRowInView());
    QTest::mouseClick(list().viewport(), Qt::LeftButton, Qt::NoModifier, bottom);
    ASSERT_TRUE(slideOut());
    ASSERT_EQ(platform.launches.size(), 1u);
    EXPECT_EQ(platform.launches[0].commandLine, "run200");
}

TEST_F(TallMenuTest, AShiftDragOnTheScrolledListMovesTheRowUnderThePointer) {
    list().verticalScrollBar()->setValue(100 * 16);
    QWidget* viewport = list().viewport();
    // From the row shown third (101 + 2 = row 103) to above the row shown first (101).
    QTest::mousePress(viewport, Qt::LeftButton, Qt::ShiftModifier, rowPoint(2));
    // Built by hand to carry a held left button and Shift: the move itself changes no button, so
    // the first argument is NoButton and the second LeftButton.
    QMouseEvent move(QEvent::MouseMove, rowPoint(0), viewport->mapToGlobal(rowPoint(0)),
                     Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::ShiftModifier, rowPoint(0));
    const std::string saved = readIni();
    // Rows 100 and 104 are part of the searched text to show that the neighbours on both sides
    // kept their places.
    EXPECT_NE(
        saved.find(
            "Row 100=run100\r\nRow 103=run103\r\nRow 101=run101\r\nRow 102=run102\r\nRow 104="),
        std::string::npos)
        << saved.substr(0, 200);
}

TEST_F(TallMenuTest, AMonitorMadeSmallerShortensThePanelAndKeepsTheSelectionInView) {
    // The last row is the hardest to keep: it sits at the bottom of the list, so it drops out of
    // view when the panel shrinks unless the list scrolls again.
    QTest::keyClick(&list(), Qt::Key_End);
    platform.changeScreens({ScreenArea{0, 0, 1024, 400}});
    EXPECT_EQ(panel().Height(), 399);
    EXPECT_EQ(list().ItemIndex(), 199);
    EXPECT_TRUE(selectedRowInView());
}

}  // namespace
}  // namespace quorel::test
