#pragma once
// The panel as a failure message describes it.

#include <string>

#include "e2e/support/x_session.h"

namespace quorel::e2e {

// "the panel is not shown", or "the panel is shown, " and its place and size.
std::string panelState(const XSession& x);

}  // namespace quorel::e2e
