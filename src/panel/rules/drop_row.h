#pragma once
// Where a Shift+dragged entry is put back. The entry is taken out of its
// row first, so when it moves down every row below it has moved up by one:
// dropping it at t - 1 puts it directly above the entry that was under the
// mouse, whichever way it moved.

namespace quorel {

// releasedOver: the row under the mouse at the release (-1 when none);
// dragFrom: the row the drag began on (0 or more). The result is the row
// to insert at after the removal; -1 means after the last row.
int dropRow(int releasedOver, int dragFrom);

}  // namespace quorel
