#pragma once
// Waiting for something a test can observe, with a bound, never a fixed
// sleep: the shelf's waitFor, under the end-to-end library's namespace.

#include "support/wait.h"

namespace quorel::e2e {

using namespace std::chrono_literals;
using test::waitFor;

}  // namespace quorel::e2e
