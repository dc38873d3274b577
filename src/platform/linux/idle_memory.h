#pragma once
// Memory a resting program no longer uses, given back to the system.
//
// Showing a menu for the first time loads the fonts and paints: the heap
// keeps free pages behind, and the main thread's stack is left touched
// tens of kilobytes deep although the program rests a few frames from its
// top. Both stay resident until they are given back.

namespace quorel::os {

// Gives back the heap's free pages (malloc_trim) and the pages of the
// calling thread's stack below the running frame (madvise MADV_DONTNEED:
// they read as zero when they are next used, which no frame relies on).
// Call from the main thread; from another thread the stack is left alone.
void releaseIdleMemory();

// Lets the program's threads share the main heap instead of each keeping a
// heap of its own: the toolkit's few threads allocate little. Call before
// any thread is started.
void shareOneHeap();

}  // namespace quorel::os
