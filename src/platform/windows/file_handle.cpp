/*
 * Closes a handle once: the member is already none when CloseHandle runs, even if that fails.
 */
#include "platform/file_handle.h"

#include <windows.h>

namespace tolvane::platform {

bool FileHandle::close() {
    if (native_ == none)
        return true;
    return ::CloseHandle(reinterpret_cast<HANDLE>(std::exchange(native_, none))) != 0;
}

}  // namespace tolvane::platform
