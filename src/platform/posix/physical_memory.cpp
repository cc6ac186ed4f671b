/*
 * Multiplies page count by page size, widened to 64 bits first to avoid overflow; 0 means unknown.
 */
#include "platform/physical_memory.h"

#include <unistd.h>

namespace tolvane::platform {

std::uint64_t physical_memory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page_size = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page_size <= 0)
        return 0;
    return std::uint64_t(pages) * std::uint64_t(page_size);
}

}  // namespace tolvane::platform
