/*
 * Makes glibc's allocator keep freed memory for reuse, or hand it back on request; with another C
 * library both calls do nothing.
 */
#include "platform/heap_tuning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tolvane::platform {

void keep_freed_blocks(unsigned long largest_kept, unsigned long trim_above) {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(largest_kept));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(trim_above));
#else
    (void)largest_kept;
    (void)trim_above;
#endif
}

void return_free_heap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace tolvane::platform
