/*
 * Reads a path from an environment variable, where one set to an empty value counts as unset.
 */
#include "platform/environment.h"

#include <cstdlib>

namespace tolvane::platform {

std::optional<std::filesystem::path> environment_path(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    return std::filesystem::path(value);
}

}  // namespace tolvane::platform
