/*
 * Adjusts a drop for the removed row: 1 to 4 gives 3.
 */
#include "panel/rules/drop_row.h"

namespace quorel {

int dropRow(int releasedOver, int dragFrom) {
    return releasedOver > dragFrom ? releasedOver - 1 : releasedOver;
}

}  // namespace quorel
