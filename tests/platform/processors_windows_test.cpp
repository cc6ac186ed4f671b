#include "platform/processors.h"

#include <gtest/gtest.h>

#include <bit>

#include <windows.h>

namespace tolvane::platform {
namespace {

// A process confined to some processors (a job object, `start /affinity`) counts those, not the
// machine's.
TEST(UsableProcessors, AreThoseOfTheAffinityMask) {
    DWORD_PTR process = 0, system = 0;
    ASSERT_TRUE(::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system));
    EXPECT_EQ(usable_processors(), unsigned(std::popcount(std::uint64_t(process))));
    const DWORD_PTR lowest = process & (~process + 1);
    if (!::SetProcessAffinityMask(::GetCurrentProcess(), lowest))
        GTEST_SKIP() << "this system does not let a process narrow its own affinity";
    const unsigned narrowed = usable_processors();
    ::SetProcessAffinityMask(::GetCurrentProcess(), process);
    EXPECT_EQ(narrowed, 1u);
}

}  // namespace
}  // namespace tolvane::platform
