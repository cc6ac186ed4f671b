#pragma once

#include <filesystem>
#include <optional>

namespace tolvane::platform {

// The environment variable `name` (ASCII) as a path, when it is set and not empty: taken in the
// system's own form (bytes on POSIX systems, UTF-16 on Windows), so that no letter is lost to the
// C runtime's narrow encoding.
std::optional<std::filesystem::path> environment_path(const char* name);

}  // namespace tolvane::platform
