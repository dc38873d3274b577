/*
 * Finds the first listed screen containing a point, so where screens overlap the earlier one wins.
 */
#include "platform/screens.h"

namespace quorel {

ScreenArea screenAt(const std::vector<ScreenArea>& screens, int x, int y) {
    for (const ScreenArea& screen : screens)
        if (screen.contains(x, y)) return screen;
    return screens.front();
}

}  // namespace quorel
