#pragma once

// What a test reads of a file through the system's own calls, apart from the layer it tests:
// its dates to the system's precision, whether it is hidden, and long paths made and removed.

#include "platform/file_attributes.h"
#include "platform/utf8_paths.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace tolvane::testing {

#ifdef _WIN32

// Windows' wide calls take a path beyond 260 characters only with this prefix.
inline std::filesystem::path beyond_260(const std::filesystem::path& path) {
    return std::filesystem::path(L"\\\\?\\" +
                                 std::filesystem::absolute(path).make_preferred().wstring());
}

inline platform::FileDates dates_of(const std::filesystem::path& path) {
    const HANDLE file = ::CreateFileW(beyond_260(path).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    FILETIME accessed{}, written{};
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open " + platform::utf8_of(path));
    ::GetFileTime(file, nullptr, &accessed, &written);
    ::CloseHandle(file);
    const auto steps = [](const FILETIME& t) {
        return (std::uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return {platform::date_of_windows_file_time(steps(accessed)),
            platform::date_of_windows_file_time(steps(written))};
}

inline bool is_hidden(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(beyond_260(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
}

inline void make_hidden(const std::filesystem::path& path) {
    ::SetFileAttributesW(beyond_260(path).c_str(), FILE_ATTRIBUTE_HIDDEN);
}

#else

inline std::filesystem::path beyond_260(const std::filesystem::path& path) {
    return path;
}

inline platform::FileDates dates_of(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw std::runtime_error("cannot stat " + path.string());
    return {{st.st_atim.tv_sec, std::int32_t(st.st_atim.tv_nsec)},
            {st.st_mtim.tv_sec, std::int32_t(st.st_mtim.tv_nsec)}};
}

// A POSIX system hides what starts with a dot.
inline bool is_hidden(const std::filesystem::path& path) {
    return platform::utf8_of(path.filename()).rfind('.', 0) == 0;
}

inline void make_hidden(const std::filesystem::path&) {}

#endif

}  // namespace tolvane::testing
