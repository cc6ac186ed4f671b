#include "platform/heap_tuning.h"

namespace tolvane::platform {

// The Windows heap keeps and coalesces freed blocks by itself, and offers no threshold to move.
void keep_freed_blocks(unsigned long, unsigned long) {}

void return_free_heap() {}

}  // namespace tolvane::platform
