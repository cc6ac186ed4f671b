#include "platform/physical_memory.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tolvane::platform {
namespace {

// The run's memory budget is a share of this: a wrong unit (pages, kilobytes) or an overflow
// would make it absurd either way.
TEST(PhysicalMemory, IsKnownAndOfAPlausibleSize) {
    const std::uint64_t bytes = physical_memory();
    EXPECT_GE(bytes, std::uint64_t(256) << 20);
    EXPECT_LE(bytes, std::uint64_t(1) << 50);
    EXPECT_EQ(bytes % 4096, 0u) << "a whole number of pages";
}

}  // namespace
}  // namespace tolvane::platform
