#include "platform/processors.h"

#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace tolvane::platform {

unsigned usable_processors() {
#ifdef __linux__
    // The calling thread's mask: the process's own unless a thread narrowed it.
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (::sched_getaffinity(0, sizeof mask, &mask) == 0) {
        const int count = CPU_COUNT(&mask);
        if (count > 0)
            return unsigned(count);
    }
#endif
    const unsigned machine = std::thread::hardware_concurrency();
    return machine > 0 ? machine : 1;
}

}  // namespace tolvane::platform
