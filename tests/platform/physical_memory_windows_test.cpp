#include "platform/physical_memory.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace tolvane::platform {
namespace {

// The memory the system can use is at most what is installed, and most of it.
TEST(PhysicalMemory, IsWithinWhatIsInstalled) {
    ULONGLONG installed_kilobytes = 0;
    if (!::GetPhysicallyInstalledSystemMemory(&installed_kilobytes))
        GTEST_SKIP() << "the firmware does not tell the installed memory";
    const std::uint64_t bytes = physical_memory();
    EXPECT_LE(bytes, installed_kilobytes * 1024);
    EXPECT_GE(bytes, installed_kilobytes * 1024 / 2);
}

}  // namespace
}  // namespace tolvane::platform
