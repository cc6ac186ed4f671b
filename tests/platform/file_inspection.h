#pragma once

// What a test reads of a file through the system's own calls, apart from the layer it tests:
// its dates to the system's precision, whether it is hidden, and folders beyond 260 characters
// made, listed and emptied (the C++ library's own calls do not reach them on Windows).

#include "platform/file_attributes.h"
#include "platform/utf8_paths.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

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

inline void make_folder(const std::filesystem::path& path) {
    if (!::CreateDirectoryW(beyond_260(path).c_str(), nullptr))
        throw std::runtime_error("cannot make " + platform::utf8_of(path));
}

// The names in `folder` (UTF-8), sorted.
inline std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((beyond_260(folder).wstring() + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot list " + platform::utf8_of(folder));
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(platform::utf8_of(std::filesystem::path(name)));
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

// Removes a file or an empty folder.
inline void remove_name(const std::filesystem::path& path) {
    const std::wstring wide = beyond_260(path).wstring();
    if (!::DeleteFileW(wide.c_str()) && !::RemoveDirectoryW(wide.c_str()))
        throw std::runtime_error("cannot remove " + platform::utf8_of(path));
}

#else

inline std::filesystem::path beyond_260(const std::filesystem::path& path) {
    return path;
}

inline platform::FileDates dates_of(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw std::runtime_error("cannot stat " + path.string());
    return {{st.st_atim.tv_sec, std::uint32_t(st.st_atim.tv_nsec)},
            {st.st_mtim.tv_sec, std::uint32_t(st.st_mtim.tv_nsec)}};
}

// A POSIX system hides what starts with a dot.
inline bool is_hidden(const std::filesystem::path& path) {
    return platform::utf8_of(path.filename()).rfind('.', 0) == 0;
}

inline void make_hidden(const std::filesystem::path&) {}

inline void make_folder(const std::filesystem::path& path) {
    std::filesystem::create_directory(path);
}

inline std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(platform::utf8_of(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

inline void remove_name(const std::filesystem::path& path) {
    std::filesystem::remove(path);
}

#endif

}  // namespace tolvane::testing
