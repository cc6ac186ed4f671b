#pragma once

namespace tolvane::platform {

// Keeps freed blocks of up to `largest_kept` bytes in the heap for the next allocation, and
// trims it only above `trim_above`, where the C library would otherwise hand each large block back
// to the system on free and the next file pay again for zeroed pages. Nothing where the C library
// has no such knobs.
void keep_freed_blocks(unsigned long largest_kept, unsigned long trim_above);

// Hands the heap's free memory back to the system.
void return_free_heap();

}  // namespace tolvane::platform
