/*
 * Sets and reads a path's access and modification times through a Windows file handle. Opened
 * holds that handle for the length of one call, and the two converters pass between
 * platform::FileTime and FILETIME, the 64-bit count split into halves. Failures are thrown as
 * std::system_error with the system's code and the path.
 */
#include "file_dates.h"

#include <windows.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/file_attributes.h"
#include "platform/utf8_paths.h"
#include "platform/windows/wide_text.h"

namespace tolvane::testing {
namespace {

// The file opened for its attributes alone, closed when the scope ends.
class Opened {
  public:
    // FILE_FLAG_BACKUP_SEMANTICS lets CreateFileW open folders too.
    Opened(const std::filesystem::path& path, DWORD access)
        : handle_(::CreateFileW(platform::long_path(path).c_str(), access,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)) {
        // Throwing here means the destructor never runs, so it only ever closes a valid handle.
        if (handle_ == INVALID_HANDLE_VALUE)
            fail("cannot open", path);
    }
    ~Opened() { ::CloseHandle(handle_); }
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;

    HANDLE handle() const { return handle_; }

    // Reads the thread's last error, so call it straight after the failed call, before another
    // system call can replace it.
    [[noreturn]] static void fail(const char* what, const std::filesystem::path& path) {
        throw std::system_error(int(::GetLastError()), std::system_category(),
                                std::string(what) + " " + platform::utf8_of(path));
    }

  private:
    HANDLE handle_;
};

FILETIME file_time_of(const platform::FileTime& time) {
    // A count of 0x0000000500000007 gives low 7 and high 5; time_of joins them again.
    const std::uint64_t steps = platform::windows_file_time(time);
    return {DWORD(steps & 0xFFFFFFFF), DWORD(steps >> 32)};
}

platform::FileTime time_of(const FILETIME& time) {
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    return platform::date_of_windows_file_time((std::uint64_t(time.dwHighDateTime) << 32) |
                                               time.dwLowDateTime);
}

}  // namespace

void set_dates_at(const std::filesystem::path& path, const platform::FileTimes& dates) {
    const Opened file(path, FILE_WRITE_ATTRIBUTES);
    const FILETIME accessed = file_time_of(dates.accessed);
    const FILETIME modified = file_time_of(dates.modified);
    // The null stands for the creation time, which stays as it was.
    if (!::SetFileTime(file.handle(), nullptr, &accessed, &modified))
        Opened::fail("cannot set the dates of", path);
}

platform::FileTimes dates_at(const std::filesystem::path& path) {
    const Opened file(path, FILE_READ_ATTRIBUTES);
    FILETIME accessed{}, modified{};
    if (!::GetFileTime(file.handle(), nullptr, &accessed, &modified))
        Opened::fail("cannot read the dates of", path);
    return {time_of(accessed), time_of(modified)};
}

}  // namespace tolvane::testing
