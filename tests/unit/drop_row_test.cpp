#include "panel/rules/drop_row.h"

#include <gtest/gtest.h>

namespace quorel {
namespace {

struct DropCase {
    int dragFrom;
    int releasedOver;
    int dropAt;
};

// A, B, C, D, E in rows 0 to 4: the entry always lands directly above the
// entry under the mouse, so moving down inserts one row higher.
TEST(DropRow, PutsTheEntryAboveTheRowUnderTheMouse) {
    const DropCase cases[] = {
        {1, 3, 2},    // B onto D: A C B D E
        {3, 1, 1},    // D onto B: A D B C E
        {4, 0, 0},    // E onto A: E A B C D
        {1, 4, 3},    // B onto E: A C D B E
        {1, 2, 1},    // B onto C: unchanged
        {1, 1, 1},    // B onto itself: unchanged
        {0, -1, -1},  // no row under the mouse: appended
        {3, -1, -1},
    };
    for (const DropCase& c : cases) {
        EXPECT_EQ(dropRow(c.releasedOver, c.dragFrom), c.dropAt)
            << "dragged " << c.dragFrom << ", released over " << c.releasedOver;
    }
}

}  // namespace
}  // namespace quorel
