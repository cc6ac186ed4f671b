#pragma once

#include <cerrno>
#include <system_error>

namespace tolvane::platform {

// The reason of the call that just failed, in the C library's words (strerror's).
inline std::error_code last_error() {
    return {errno, std::generic_category()};
}

}  // namespace tolvane::platform
