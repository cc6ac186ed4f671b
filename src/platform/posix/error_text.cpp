/*
 * Copies strerror's message at once, as a later call may overwrite its buffer.
 */
#include "platform/error_text.h"

#include <cstring>

namespace tolvane::platform {

std::string error_text(int error) {
    return std::strerror(error);
}

}  // namespace tolvane::platform
