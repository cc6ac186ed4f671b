#include "platform/processors.h"

#include <bit>
#include <thread>

#include <windows.h>

namespace tolvane::platform {

unsigned usable_processors() {
    // Within the process's processor group, which is all a process of up to 64 processors has.
    DWORD_PTR process = 0, system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0)
        return unsigned(std::popcount(std::uint64_t(process)));
    const unsigned machine = std::thread::hardware_concurrency();
    return machine > 0 ? machine : 1;
}

}  // namespace tolvane::platform
