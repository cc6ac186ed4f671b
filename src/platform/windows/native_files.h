#pragma once

// What the Windows files of the platform share: Windows' codes as std::error_code, handles, times,
// and opening a name relative to an open folder. Included by src/platform/windows alone.

#include "platform/file_handle.h"
#include "platform/file_times.h"

#include <windows.h>

#include <string_view>
#include <system_error>

namespace tolvane::platform {

// Windows' error codes (GetLastError's), worded by the system in UTF-8; the common ones compare
// equal to their std::errc (ERROR_FILE_NOT_FOUND to no_such_file_or_directory...).
const std::error_category& windows_category();

inline std::error_code windows_error(DWORD code) {
    return {static_cast<int>(code), windows_category()};
}

inline std::error_code last_error() {
    return windows_error(::GetLastError());
}

inline HANDLE native(const FileHandle& file) {
    return reinterpret_cast<HANDLE>(file.native());
}

inline FileHandle owned(HANDLE handle) {
    return FileHandle(reinterpret_cast<FileHandle::Native>(handle));
}

// Windows keeps times as tenths of microseconds since 1601.
FileTime file_time_of(LARGE_INTEGER ticks);
FileTime file_time_of(const FILETIME& time);

// Every program may go on reading, writing, renaming and removing what we open, as on POSIX
// systems; renaming over a file that is open (an output replacing its own source) needs it too.
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens `name` (one name) relative to the open folder `parent`, as NtCreateFile does with a root
// folder: the folder's own path is never looked up again, so renaming it or anything above it,
// or putting a link in its place, changes nothing. Names are compared ignoring case, as Windows'
// own calls compare them. `options` are NtCreateFile's (FILE_DIRECTORY_FILE...);
// FILE_SYNCHRONOUS_IO_NONALERT is always added, so the handle reads and writes as CreateFileW's.
FileHandle open_relative(const FileHandle& parent, std::string_view name, ACCESS_MASK access,
                         ULONG disposition, ULONG options, std::error_code& ec);

// Whether a reparse point of that tag names another place (a symbolic link, a junction, a mount
// point): what POSIX systems call a link. A file kept in the cloud is a reparse point too, but
// not a link. A tag that says nothing (Windows never gives 0; Wine lists its links so) is taken
// for a link: what it leads to is unknown.
inline bool is_link_tag(DWORD attributes, DWORD tag) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           (tag == 0 || IsReparseTagNameSurrogate(tag));
}

// Whether the open file is a link (is_link_tag).
bool is_link(HANDLE file);

// The attributes and size of an open file, with GetFileInformationByHandle.
bool information_of(HANDLE file, BY_HANDLE_FILE_INFORMATION& info, std::error_code& ec);

}  // namespace tolvane::platform
