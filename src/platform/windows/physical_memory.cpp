/*
 * Gives the total physical memory in bytes, or 0 when Windows cannot tell.
 */
#include "platform/physical_memory.h"

#include <windows.h>

namespace tolvane::platform {

std::uint64_t physical_memory() {
    MEMORYSTATUSEX status{};
    // The call fails unless the size is set beforehand.
    status.dwLength = sizeof status;
    if (!::GlobalMemoryStatusEx(&status))
        return 0;
    return status.ullTotalPhys;
}

}  // namespace tolvane::platform
