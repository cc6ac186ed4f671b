/*
 * Sets and reads a path's access and modification times with the POSIX calls, seconds and
 * nanoseconds kept apart. Both directions follow a symbolic link to its target, and a failed call
 * is thrown as std::system_error with errno.
 */
#include "file_dates.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tolvane::testing {

void set_dates_at(const std::filesystem::path& path, const platform::FileTimes& dates) {
    // utimensat takes the access time first, then the modification time.
    const timespec times[2] = {{dates.accessed.seconds, long(dates.accessed.nanoseconds)},
                               {dates.modified.seconds, long(dates.modified.nanoseconds)}};
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        throw std::system_error(errno, std::generic_category(), "utimensat " + path.string());
}

platform::FileTimes dates_at(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw std::system_error(errno, std::generic_category(), "stat " + path.string());
    // tv_nsec stays below 1,000,000,000, so it fits 32 bits.
    return {{st.st_atim.tv_sec, std::uint32_t(st.st_atim.tv_nsec)},
            {st.st_mtim.tv_sec, std::uint32_t(st.st_mtim.tv_nsec)}};
}

}  // namespace tolvane::testing
