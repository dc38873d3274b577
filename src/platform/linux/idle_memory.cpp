#include "platform/linux/idle_memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace quorel::os {

namespace {

// Room left untouched below the running frame: the frames of the calls made
// from here, madvise's own among them.
constexpr std::uintptr_t kKeptBelowFrame = 16 * 1024;

// The lowest address of the main thread's stack mapping, from
// /proc/self/maps; 0 when it cannot be read.
std::uintptr_t mainStackBottom() {
    std::FILE* maps = std::fopen("/proc/self/maps", "re");
    if (maps == nullptr) return 0;
    std::uintptr_t bottom = 0;
    char line[512];
    while (std::fgets(line, sizeof line, maps) != nullptr) {
        if (std::strstr(line, "[stack]") == nullptr) continue;
        unsigned long low = 0, high = 0;
        if (std::sscanf(line, "%lx-%lx", &low, &high) == 2) bottom = low;
        break;
    }
    std::fclose(maps);
    return bottom;
}

}  // namespace

void releaseIdleMemory() {
    const auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    const std::uintptr_t bottom = mainStackBottom();
    // Another thread's frame lies outside the main stack's mapping.
    if (bottom != 0 && frame > bottom + kKeptBelowFrame && getpid() == gettid()) {
        const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        const std::uintptr_t end = (frame - kKeptBelowFrame) & ~(page - 1);
        if (end > bottom) ::madvise(reinterpret_cast<void*>(bottom), end - bottom, MADV_DONTNEED);
    }
    ::malloc_trim(0);
}

void shareOneHeap() { ::mallopt(M_ARENA_MAX, 1); }

}  // namespace quorel::os
