// A menu taller than its monitor says so: an arrow in a band below its rows
// while rows lie below, and above them once rows were scrolled away; a menu
// that fits has no bands and its height of before.
#include <QImage>
#include <QScrollBar>
#include <QTest>

#include <string>
#include <vector>

#include "support/param_name.h"
#include "widget/support/form_fixture.h"

namespace quorel::test {
namespace {

std::string menuOfRows(int rows) {
    std::vector<Entry> entries;
    for (int row = 1; row <= rows; ++row)
        entries.push_back({"Row " + std::to_string(row), "run" + std::to_string(row)});
    return "[OPTIONS]\r\nAbout=0\r\nSpeed=100000\r\n" + menuSectionText(1, entries);
}

class ScrollMarks : public FormFixture {
protected:
    void showRows(int rows) {
        writeIni(menuOfRows(rows));
        showMenu(1, 500);
        ASSERT_TRUE(slideToRest());
    }
    TListBox& list() { return *panel().ListBox1; }
    // Whether the arrow shows in the band above or below the rows: the
    // band's middle pixel in the rows' text colour, in the panel as drawn.
    struct Marks {
        bool above = false;
        bool below = false;
        friend bool operator==(const Marks&, const Marks&) = default;
        friend void PrintTo(const Marks& m, std::ostream* out) {
            *out << "above " << m.above << ", below " << m.below;
        }
    };
    Marks marks() {
        const QImage image = panel().grab().toImage();
        const QRect inside = list().contentsRect().translated(list().mapTo(&panel(), QPoint(0, 0)));
        const int middle = inside.left() + inside.width() / 2;
        const QColor text = list().palette().color(QPalette::Text);
        const int band = TListBox::kMarkHeight;
        return {QColor(image.pixel(middle, inside.top() + band / 2)) == text,
                QColor(image.pixel(middle, inside.bottom() - band / 2)) == text};
    }
};

TEST_F(ScrollMarks, AMenuThatFitsHasNoBandsAndItsHeightOfBefore) {
    showRows(47);  // 47 x 16 + 12 = 764 on a monitor 768 high
    EXPECT_EQ(panel().Height(), 764);
    EXPECT_FALSE(list().Scrolls());
    EXPECT_EQ(list().viewport()->height(), 47 * 16);
    EXPECT_EQ(marks(), Marks{});
}

TEST_F(ScrollMarks, ATallMenuMarksTheRowsBelowThenAboveAsItScrolls) {
    showRows(60);
    EXPECT_EQ(panel().Height(), 767);
    ASSERT_TRUE(list().Scrolls());
    // The bands take no row's place: the first row is whole below the upper one.
    EXPECT_EQ(list().visualItemRect(list().item(0)).top(), 0);
    EXPECT_EQ(list().viewport()->geometry().top(), list().frameWidth() + TListBox::kMarkHeight);
    EXPECT_EQ(marks(), (Marks{false, true}));

    // Row 51 in view: rows lie above and below.
    for (int i = 0; i < 50; ++i) QTest::keyClick(&list(), Qt::Key_Down);
    EXPECT_GT(list().ScrollOffset(), 0);
    EXPECT_EQ(marks(), (Marks{true, true}));

    QTest::keyClick(&list(), Qt::Key_End);
    EXPECT_EQ(list().ItemIndex(), 59);
    EXPECT_EQ(marks(), (Marks{true, false}));
    // The last row lies whole above the lower band.
    EXPECT_EQ(list().visualItemRect(list().item(59)).bottom(), list().viewport()->height() - 1);

    QTest::keyClick(&list(), Qt::Key_Home);
    EXPECT_EQ(marks(), (Marks{false, true}));
}

TEST_F(ScrollMarks, AMenuThatGrowsPastTheMonitorGetsItsMarks) {
    showRows(47);
    ASSERT_FALSE(list().Scrolls());
    platform.answer("Text in menu:", "Row 48");
    platform.answer("Command:", "run48");
    platform.answer("Text in menu:", "Row 49");
    platform.answer("Command:", "run49");
    typeChar('_');
    typeChar('_');
    EXPECT_EQ(panel().Height(), 767);
    EXPECT_TRUE(list().Scrolls());
    // The new last row is selected and in view: nothing lies below it.
    EXPECT_EQ(list().ItemIndex(), 48);
    EXPECT_EQ(marks(), (Marks{true, false}));
}

}  // namespace
}  // namespace quorel::test
