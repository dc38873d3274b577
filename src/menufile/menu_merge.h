#pragma once
// The three-way merge of one menu: the rows as the panel loaded them, as the
// file holds them now (another program, or this program on another display,
// may have written meanwhile), and as the user edited them.
//
// An entry is its text and its command, compared byte for byte: texts that
// differ only in case are two entries, and every separator has the empty
// text (its "_N" key is renumbered on each save and says nothing). Equal
// entries are told apart by their place: each of the two later versions is
// aligned with the loaded one by a longest common subsequence, and what is
// not aligned is a change, a run of loaded rows replaced by other rows
// (either run may be empty: a pure addition or a pure removal).
//
// The rule:
//  - Rows neither side changed stay.
//  - A change made by one side only is taken as it is.
//  - Changes of both sides that touch the same loaded rows, or add rows at
//    the same place, meet. Where they made the same change, it is taken once.
//    Otherwise the user's version of those rows wins, and the rows the other
//    writer added there stay beside it, just before it; a row of the other
//    version that is also a loaded row the user changed or removed goes, and
//    a row both added is kept once. Nothing another writer added is lost.
//  - Changes that only border each other (a row added just below a row the
//    other side changed) do not meet: both are taken.
//
// Rows of the user's version come out in the user's order. When the file did
// not change, the result is the user's version itself.

#include <vector>

#include "menufile/menu_file.h"

namespace quorel {

struct MergedMenu {
    MenuLists menu;
    // For each row of the user's version, its row in `menu`; -1 for a row
    // that the other writer removed and the user left as it was.
    std::vector<int> editedRowAt;
};

// The lists of each version must be of equal length (Failure otherwise).
MergedMenu mergeMenus(const MenuLists& loaded, const MenuLists& onDisk, const MenuLists& edited);

}  // namespace quorel
