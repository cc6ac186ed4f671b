/*
 * Lifts the block on one libvips loader for the length of a single callback.
 */
#include "own_output.h"

#include <mutex>

namespace tolvane {

vips::VImage with_loader_allowed(const char* loader, const std::function<vips::VImage()>& open) {
    if (!loader)
        return open();
    // Not recursive: an `open` that came back in here with a loader would deadlock.
    static std::mutex opening;
    const std::lock_guard lock(opening);
    vips_operation_block_set(loader, FALSE);
    try {
        vips::VImage opened = open();
        vips_operation_block_set(loader, TRUE);
        return opened;
    } catch (...) {
        vips_operation_block_set(loader, TRUE);
        throw;
    }
}

}  // namespace tolvane
