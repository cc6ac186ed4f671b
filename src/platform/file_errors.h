#pragma once

#include <system_error>

namespace tolvane::platform {

// The file calls of the platform fail with a std::error_code: the system's own code and wording
// (errno on POSIX systems, Windows' codes there), compared with std::errc where the core tells
// reasons apart (a file missing, a name taken), or one of these, which each system reports alike.
enum class FileErrc {
    // Something else than a regular file where one was to be read: a folder, a FIFO, a device.
    not_a_regular_file = 1,
    // A folder was to be entered, and a link (or anything that is no folder) stood in its place.
    not_a_folder_here,
};

const std::error_category& file_category();

inline std::error_code make_error_code(FileErrc e) {
    return {static_cast<int>(e), file_category()};
}

}  // namespace tolvane::platform

template <>
struct std::is_error_code_enum<tolvane::platform::FileErrc> : std::true_type {};
