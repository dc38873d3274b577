// Reordering the panel's menu by Shift+drag, driven by real mouse events on
// the list; what counts is the order in the menu file and what runs.
#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <optional>

#include "widget/support/form_fixture.h"

namespace quorel::test {
namespace {

using Lines = std::vector<std::string>;

const std::vector<Entry> kFiveRows{{"A", "a"}, {"B", "b"}, {"C", "c"}, {"D", "d"}, {"E", "e"}};

std::optional<Qt::CursorShape> overrideCursor() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    if (cursor == nullptr) return std::nullopt;
    return cursor->shape();
}

class DragTest : public FormFixture {
protected:
    // Shows menu 1 holding these entries. With `speed` 1000 it is at rest
    // at once; a small one leaves it sliding in.
    void openMenu(const std::vector<Entry>& entries, const std::string& more = "",
                  int speed = 1000) {
        writeIni("[OPTIONS]\r\nSpeed=" + std::to_string(speed) + "\r\n" + more +
                 menuSectionText(1, entries));
        showMenu(1, 500);
    }
    QWidget* viewport() { return panel().ListBox1->viewport(); }

    void press(int row, Qt::KeyboardModifiers modifiers) {
        QTest::mousePress(viewport(), Qt::LeftButton, modifiers, rowPoint(row));
    }
    // A move with the left button held, as the pointer goes to another row.
    void dragOver(int row, Qt::KeyboardModifiers modifiers) {
        const QPoint at = rowPoint(row);
        QMouseEvent move(QEvent::MouseMove, at, viewport()->mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport(), &move);
    }
    void release(int row, Qt::KeyboardModifiers modifiers) {
        QTest::mouseRelease(viewport(), Qt::LeftButton, modifiers, rowPoint(row));
    }
    void drag(int from, int to, Qt::KeyboardModifiers modifiers = Qt::ShiftModifier) {
        press(from, modifiers);
        dragOver(to, modifiers);
        release(to, modifiers);
    }

    std::optional<Lines> menu1() const { return sectionLines(readIni(), "MENU1"); }

    void TearDown() override {
        while (QGuiApplication::overrideCursor() != nullptr)
            QGuiApplication::restoreOverrideCursor();
        EXPECT_TRUE(platform.failures.empty()) << platform.failures.front();
        EXPECT_TRUE(platform.dialogs.empty());
    }
};

// The moved entry ends directly above the entry that was under the mouse,
// whichever way it moved; Ctrl and Alt held as well make no difference.
TEST_F(DragTest, MovesTheEntryAboveTheRowItIsReleasedOver) {
    struct Case {
        int from;
        int to;
        Qt::KeyboardModifiers modifiers;
        Lines saved;
    };
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Case cases[] = {
        {1, 3, shift, {"A=a", "C=c", "B=b", "D=d", "E=e"}},
        {3, 1, shift, {"A=a", "D=d", "B=b", "C=c", "E=e"}},
        {4, 0, shift, {"E=e", "A=a", "B=b", "C=c", "D=d"}},
        {1, 4, shift, {"A=a", "C=c", "D=d", "B=b", "E=e"}},
        {1, 2, shift, {"A=a", "B=b", "C=c", "D=d", "E=e"}},
        {1, 1, shift, {"A=a", "B=b", "C=c", "D=d", "E=e"}},
        {1, 3, shift | Qt::ControlModifier, {"A=a", "C=c", "B=b", "D=d", "E=e"}},
        {3, 1, shift | Qt::AltModifier, {"A=a", "D=d", "B=b", "C=c", "E=e"}},
        {4, 0, shift | Qt::ControlModifier | Qt::AltModifier, {"E=e", "A=a", "B=b", "C=c", "D=d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.from) + " onto row " + std::to_string(c.to) +
                     ", modifiers " + std::to_string(c.modifiers.toInt()));
        platform.clearRecords();
        openMenu(kFiveRows);
        press(c.from, c.modifiers);
        EXPECT_EQ(overrideCursor(), Qt::DragMoveCursor);
        dragOver(c.to, c.modifiers);
        release(c.to, c.modifiers);
        EXPECT_EQ(overrideCursor(), std::nullopt);
        EXPECT_EQ(menu1(), c.saved);
        EXPECT_EQ(panel().ListBox1->rowCount(), 5);
        EXPECT_FALSE(panel().Timer2->isActive()) << "a drag runs nothing";
        panel().Close();
    }
}

TEST_F(DragTest, ADropThatKeepsTheOrderWritesNothingAndOneThatMovesRewritesTheSection) {
    // A separator written "_=" comes back "_n=" once the section is rewritten.
    openMenu({{"A", "a"}, {"_", ""}, {"B", "b"}});
    drag(0, 1);  // onto the row below: the order stays
    EXPECT_EQ(menu1(), (Lines{"A=a", "_=", "B=b"}));
    drag(2, 0);
    EXPECT_EQ(menu1(), (Lines{"B=b", "A=a", "_2="}));
}

TEST_F(DragTest, ADropBelowTheRowsAppends) {
    openMenu(kFiveRows);
    press(1, Qt::ShiftModifier);
    dragOver(7, Qt::ShiftModifier);  // below the last row: no row is selected
    EXPECT_EQ(panel().ListBox1->ItemIndex(), -1);
    release(7, Qt::ShiftModifier);
    EXPECT_EQ(menu1(), (Lines{"A=a", "C=c", "D=d", "E=e", "B=b"}));
}

TEST_F(DragTest, SeparatorsAndWorkingDirectoriesMoveWithTheirEntries) {
    const std::string workDir = dir.file("work b");
    std::filesystem::create_directory(workDir);
    openMenu({{"A", "a"}, {"_x", "sep"}, {"B", "b"}, {"C", "c"}},
             "[WORKDIRECTORY]\r\nb=" + workDir + "\r\n");
    drag(1, 3);  // the separator, with its own command, above C
    EXPECT_EQ(menu1(), (Lines{"A=a", "B=b", "_2=sep", "C=c"}));
    drag(1, 0);  // B to the top
    EXPECT_EQ(menu1(), (Lines{"B=b", "A=a", "_2=sep", "C=c"}));
    EXPECT_EQ(panel().ListBox2->rows(), (Lines{"b", "a", "sep", "c"}));

    clickRow(0);
    EXPECT_EQ(panel().Command(), "b");
    ASSERT_TRUE(slideOut());
    ASSERT_EQ(platform.launches.size(), 1u);
    EXPECT_EQ(platform.launches[0].commandLine, "b");
    EXPECT_EQ(platform.launches[0].startFolder, workDir);
}

TEST_F(DragTest, ShiftLetGoBeforeTheButtonIsAPlainClick) {
    openMenu(kFiveRows);
    press(1, Qt::ShiftModifier);
    dragOver(3, Qt::ShiftModifier);
    release(3, Qt::NoModifier);
    EXPECT_EQ(overrideCursor(), std::nullopt);
    EXPECT_EQ(menu1(), (Lines{"A=a", "B=b", "C=c", "D=d", "E=e"}));
    EXPECT_TRUE(panel().Timer2->isActive());
    EXPECT_EQ(panel().Command(), "d");
}

TEST_F(DragTest, APressWithoutShiftMovesNothingAndRunsNothing) {
    openMenu(kFiveRows);
    drag(1, 1);  // a drag before leaves its starting row behind
    const std::string before = readIni();
    press(1, Qt::NoModifier);
    EXPECT_EQ(overrideCursor(), std::nullopt);
    dragOver(3, Qt::ShiftModifier);
    release(3, Qt::ShiftModifier);
    EXPECT_EQ(readIni(), before);
    EXPECT_EQ(panel().ListBox1->rows(), (Lines{"A", "B", "C", "D", "E"}));
    EXPECT_FALSE(panel().Timer2->isActive());
}

TEST_F(DragTest, AReleaseDuringTheSlideInDoesNothingAtAll) {
    openMenu(kFiveRows, "", 1);
    ASSERT_TRUE(panel().Timer1->isActive());
    const std::string before = readIni();
    press(1, Qt::ShiftModifier);
    release(3, Qt::ShiftModifier);
    EXPECT_EQ(overrideCursor(), Qt::DragMoveCursor) << "the drag cursor stays";
    EXPECT_EQ(readIni(), before);

    // Once the panel rests, a drag moves the entry, and the cursor is back.
    ASSERT_TRUE(slideToRest());
    drag(1, 3);
    EXPECT_EQ(overrideCursor(), std::nullopt);
    EXPECT_EQ(menu1(), (Lines{"A=a", "C=c", "B=b", "D=d", "E=e"}));
}

}  // namespace
}  // namespace quorel::test
