#include "platform/processors.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <thread>

namespace tolvane::platform {
namespace {

// A thread confined as `taskset` confines a process counts the processors left to it, not the
// machine's: one lane per core of the whole machine would crowd the few it may use.
TEST(UsableProcessors, AreThoseOfTheAffinityMask) {
    unsigned told_whole = 0, told_narrowed = 0, mask_size = 0;
    std::thread([&] {
        cpu_set_t whole;
        CPU_ZERO(&whole);
        ASSERT_EQ(::sched_getaffinity(0, sizeof whole, &whole), 0);
        mask_size = unsigned(CPU_COUNT(&whole));
        told_whole = usable_processors();
        cpu_set_t narrowed;
        CPU_ZERO(&narrowed);
        for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < 2; ++cpu) {
            if (CPU_ISSET(cpu, &whole)) {
                CPU_SET(cpu, &narrowed);
                ++kept;
            }
        }
        ASSERT_EQ(::sched_setaffinity(0, sizeof narrowed, &narrowed), 0);
        told_narrowed = usable_processors();
    }).join();
    EXPECT_EQ(told_whole, mask_size);
    EXPECT_EQ(told_narrowed, std::min(mask_size, 2u));
}

}  // namespace
}  // namespace tolvane::platform
