#pragma once

#include <cstdint>

namespace tolvane::platform {

// The machine's physical memory in bytes, or 0 when the system does not say.
std::uint64_t physical_memory();

}  // namespace tolvane::platform
