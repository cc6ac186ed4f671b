#include "platform/physical_memory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace tolvane::platform {
namespace {

// The kernel's own account of the same memory, in kilobytes.
TEST(PhysicalMemory, IsWhatTheKernelCounts) {
    std::ifstream meminfo("/proc/meminfo");
    std::string label, unit;
    std::uint64_t kilobytes = 0;
    ASSERT_TRUE(meminfo >> label >> kilobytes >> unit);
    ASSERT_EQ(label, "MemTotal:");
    ASSERT_EQ(unit, "kB");
    const std::uint64_t bytes = physical_memory();
    // Both come from the same count of pages, one in pages and one in kilobytes rounded down.
    EXPECT_GE(bytes, kilobytes * 1024);
    EXPECT_LT(bytes, kilobytes * 1024 + 4096);
}

}  // namespace
}  // namespace tolvane::platform
