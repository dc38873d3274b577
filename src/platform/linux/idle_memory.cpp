/*
 * Limits glibc's malloc to a single arena through mallopt.
 */
#include "platform/linux/idle_memory.h"

#include <malloc.h>

namespace quorel::os {

void shareOneHeap() { ::mallopt(M_ARENA_MAX, 1); }

}  // namespace quorel::os
