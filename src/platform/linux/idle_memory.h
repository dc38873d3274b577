#pragma once
// The heap of a program that rests most of its life.

namespace quorel::os {

// Lets the program's threads share the main heap instead of each keeping a
// heap of its own: the toolkit's few threads allocate little. Call before
// any thread is started.
void shareOneHeap();

}  // namespace quorel::os
