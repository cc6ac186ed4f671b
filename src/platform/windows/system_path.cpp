#include "platform/windows/system_path.h"

#include "platform/windows/wide_text.h"

#include <system_error>

namespace tolvane::platform {

std::wstring system_path(const std::filesystem::path& path) {
    // Already so (such as the name a NewFile is written by): as it stands, since the library's
    // own reading of a path takes that prefix apart.
    if (path.native().starts_with(LR"(\\?\)"))
        return path.native();
    if (path.is_absolute())
        return long_path(path);
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return long_path(error ? path : absolute);
}

}  // namespace tolvane::platform
