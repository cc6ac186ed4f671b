#include "platform/file_handle.h"

#include <unistd.h>

namespace tolvane::platform {

bool FileHandle::close() {
    if (native_ == none)
        return true;
    // Linux frees the descriptor even when close reports an error: never retried.
    const int result = ::close(static_cast<int>(std::exchange(native_, none)));
    return result == 0;
}

}  // namespace tolvane::platform
