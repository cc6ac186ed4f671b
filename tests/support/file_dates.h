#pragma once

#include "platform/file_times.h"

#include <filesystem>

namespace tolvane::testing {

// A file's access and modification times set and read by the system's own calls, apart from the
// program's: each system's file in tests/support, chosen in CMake. Both throw when the system
// refuses.
void set_dates_at(const std::filesystem::path& path, const platform::FileTimes& dates);
platform::FileTimes dates_at(const std::filesystem::path& path);

}  // namespace tolvane::testing
