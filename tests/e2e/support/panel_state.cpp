/*
 * Words the panel's state for a failure message, from one lookup of the window titled "Quorel
 * menu" at the call.
 */
#include "e2e/support/panel_state.h"

#include <sstream>

#include "e2e/support/windows.h"

namespace quorel::e2e {

std::string panelState(const XSession& x) {
    const auto geometry = shownGeometry(x, "Quorel menu");
    if (!geometry) return "the panel is not shown";
    std::ostringstream text;
    text << "the panel is shown, " << *geometry;
    return text.str();
}

}  // namespace quorel::e2e
