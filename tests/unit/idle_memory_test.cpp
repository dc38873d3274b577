// Giving back the memory a deep call left touched: the stack pages below
// the running frame leave the resident set, and what the running frames hold
// is untouched; from another thread the main stack is left alone.
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/linux/idle_memory.h"

namespace quorel::os {
namespace {

// The resident kilobytes of the main thread's stack mapping.
long stackResidentKb() {
    std::ifstream smaps("/proc/self/smaps");
    bool inStack = false;
    for (std::string line; std::getline(smaps, line);) {
        if (line.find("[stack]") != std::string::npos) {
            inStack = true;
        } else if (inStack && line.rfind("Rss:", 0) == 0) {
            std::istringstream fields(line.substr(4));
            long kb = 0;
            fields >> kb;
            return kb;
        }
    }
    return -1;
}

// Touches a megabyte of stack below the caller, as font loading and
// painting do, and gives a checksum of what it wrote.
__attribute__((noinline)) long touchStack() {
    volatile char block[1024 * 1024];
    for (std::size_t i = 0; i < sizeof block; i += 512) block[i] = static_cast<char>(i / 512);
    long sum = 0;
    for (std::size_t i = 0; i < sizeof block; i += 512) sum += block[i];
    return sum;
}

TEST(IdleMemory, TheStackBelowTheRunningFrameLeavesTheResidentSetAndTheFramesKeepTheirData) {
    volatile long kept[64];
    for (int i = 0; i < 64; ++i) kept[i] = i * 7919L;

    touchStack();
    const long deep = stackResidentKb();
    ASSERT_GT(deep, 1024);
    releaseIdleMemory();
    const long rested = stackResidentKb();
    EXPECT_LT(rested, deep - 900) << "deep " << deep << " kB, after " << rested << " kB";

    for (int i = 0; i < 64; ++i) EXPECT_EQ(kept[i], i * 7919L);
    // The pages given back serve the next deep call as before.
    EXPECT_EQ(touchStack(), touchStack());
}

TEST(IdleMemory, FromAnotherThreadTheMainStackIsLeftAlone) {
    touchStack();
    const long deep = stackResidentKb();
    std::thread([] { releaseIdleMemory(); }).join();
    EXPECT_GE(stackResidentKb(), deep - 8);
}

}  // namespace
}  // namespace quorel::os
